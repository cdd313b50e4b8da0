// A private file's text is never readable by anyone else, not for a moment:
// every file the program makes that holds a user's text is born with no more
// access than it ends with. For each way such a file is made, a watcher opens
// each new file the moment the folder says it appeared, and the one door for
// new files tells the bits each had at its making; every new file must have
// come through that door.
#include "common/DocumentFixture.h"

#include "editor/CustomVeEdit.h"
#include "export/VeExporterHTML.h"
#include "platform/NewFile.h"
#include "platform/OwnedFile.h"
#include "print/VePrintOutput.h"
#include "text/VeFileSave.h"
#include "text/VeKeptText.h"

#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_files_test {

namespace {

// Watches folders for new files; opens each the moment it is told of it and
// notes its permission bits (the most seen, should they change while it looks).
class TCreationWatcher
{
public:
    explicit TCreationWatcher(const QStringList &folders)
    {
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        for (const QString &folder : folders) {
            const int wd = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), IN_CREATE);
            if (wd >= 0)
                m_folders[wd] = QFile::encodeName(folder);
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~TCreationWatcher() { Stop(); }

    bool Valid() const { return m_inotify >= 0 && m_stop >= 0 && !m_folders.empty(); }

    // Ends the watch once every creation so far was looked at.
    std::map<QByteArray, mode_t> Stop()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            (void)!::write(m_stop, &one, sizeof one);
            m_thread.join();
            ::close(m_inotify);
            ::close(m_stop);
        }
        return m_seen;
    }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // The events queued before the stop are read first.
            Drain();
            if (fds[1].revents & POLLIN) {
                Drain();
                return;
            }
        }
    }

    void Drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || (event->mask & IN_ISDIR) || !m_folders.count(event->wd))
                    continue;
                const QByteArray path = m_folders[event->wd] + '/' + QByteArray(event->name);
                mode_t bits = 0;
                const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                struct stat st {};
                if (fd >= 0) {
                    if (::fstat(fd, &st) == 0)
                        bits = st.st_mode & 07777;
                    ::close(fd);
                } else if (::lstat(path.constData(), &st) == 0) {
                    bits = st.st_mode & 07777;
                }
                m_seen[path] |= bits;
            }
        }
    }

    int m_inotify = -1;
    int m_stop = -1;
    std::map<int, QByteArray> m_folders;
    std::map<QByteArray, mode_t> m_seen;
    std::thread m_thread;
};

class PrivateFiles : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        for (const QTemporaryDir *folder : {&copies, &kept, &records})
            ASSERT_TRUE(folder->isValid());
        SetSaveCopyFolder(copies.path());
        SetKeptTextFolders({kept.path()});
        SetOwnedFileRecordFolder(records.path());
        // What a umask of 022 leaves of 0666 would be readable by all.
        m_umask = ::umask(022);
        SetNewFileWatch([this](const QByteArray &path, mode_t made) {
            std::lock_guard lock(m_madeMutex);
            m_made[path] |= made;
        });
    }
    void TearDown() override
    {
        SetNewFileWatch(nullptr);
        ::umask(m_umask);
        SetOwnedFileRecordFolder(QString());
        SetKeptTextFolders({});
        SetSaveCopyFolder(QString());
        DocumentFixture::TearDown();
    }

    // A private file (0600) with a line of text, open in a window.
    TEditorForm *OpenPrivate(const QString &name)
    {
        WriteFile(name, "<?php echo 'secret';\n");
        ::chmod(QFile::encodeName(Path(name)).constData(), 0600);
        TEditorForm *form = Open(name);
        m_forms.push_back(form);
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(QStringLiteral("// more\n"));
        return form;
    }

    std::map<QByteArray, mode_t> Made()
    {
        std::lock_guard lock(m_madeMutex);
        return m_made;
    }
    void ForgetMade()
    {
        std::lock_guard lock(m_madeMutex);
        m_made.clear();
    }

    QTemporaryDir copies, kept, records;
    std::vector<TEditorForm *> m_forms;
    mode_t m_umask = 022;
    std::mutex m_madeMutex;
    std::map<QByteArray, mode_t> m_made;
};

} // namespace

TEST_F(PrivateFiles, NoWayInMakesAFileOthersCanReadForAMoment)
{
    // A second name makes the save write in place (with its journal and the
    // copy of the old text in the copy folder).
    const auto linked = [this](const QString &name) {
        TEditorForm *form = OpenPrivate(name);
        QFile::remove(Path(name + QStringLiteral(".second")));
        ::link(QFile::encodeName(Path(name)).constData(), QFile::encodeName(Path(name + QStringLiteral(".second"))).constData());
        return form;
    };
    const auto privateFile = [this](const QString &name) {
        WriteFile(name, "old private text\n");
        ::chmod(QFile::encodeName(Path(name)).constData(), 0600);
        return Path(name);
    };
    struct TWay {
        const char *Name;
        std::function<void()> Prepare; // before the watch: the private originals
        std::function<void()> Make;    // the way in, watched
    };
    TEditorForm *form = nullptr;
    QString target;
    const TWay ways[] = {
        {"Ctrl+S of a private file (a new file renamed over it)",
         [&] { form = OpenPrivate(QStringLiteral("save.php")); }, [&] { ASSERT_TRUE(form->DoSaveFile(false)); }},
        {"Ctrl+S of a private file with a second name (written in place)",
         [&] { form = linked(QStringLiteral("inplace.php")); }, [&] { ASSERT_TRUE(form->DoSaveFile(false)); }},
        {"the backup copy a save makes",
         [&] {
             QFile::remove(Path(QStringLiteral("backup.~php")));
             form = OpenPrivate(QStringLiteral("backup.php"));
         },
         [&] {
             ASSERT_TRUE(form->DoSaveFile(true));
             ASSERT_TRUE(QFileInfo::exists(Path(QStringLiteral("backup.~php"))));
         }},
        {"the copy a preview or a syntax check runs", [&] { form = OpenPrivate(QStringLiteral("preview.php")); },
         [&] {
             ASSERT_FALSE(form->SaveToTemporaryFile(dir.path()).isEmpty());
             form->DropTemporaryCopy();
         }},
        {"a kept unsaved text", [] {},
         [&] {
             TVeKeptText text;
             text.FileName = Path(QStringLiteral("kept.php"));
             text.Caption = QStringLiteral("kept.php");
             text.Text = QStringLiteral("unsaved secret");
             const QString name = KeepText(text);
             ASSERT_FALSE(name.isEmpty());
             QFile::remove(name);
         }},
        {"an export written over a private file",
         [&] {
             form = OpenPrivate(QStringLiteral("export.php"));
             target = privateFile(QStringLiteral("export.html"));
         },
         [&] {
             TVeExporterHTML html;
             html.SetHighlighter(form->Editor->Highlighter());
             ASSERT_TRUE(html.ExportAllToFile(QStringList{QStringLiteral("secret")}, target));
         }},
        {"a print to a file written over a private file", [&] { target = privateFile(QStringLiteral("print.pdf")); },
         [&] {
             TVePdfOutput pdf(target);
             ASSERT_TRUE(pdf.Begin(QStringLiteral("secret")));
             ASSERT_TRUE(pdf.End()) << pdf.ErrorString().toStdString();
         }},
    };
    const QStringList folders = {dir.path(), copies.path(), kept.path(), records.path()};
    for (const TWay &way : ways) {
        SCOPED_TRACE(way.Name);
        // A few rounds, for the watcher's chance to open a new file between
        // its making and a change of its bits.
        for (int round = 0; round < 8; ++round) {
            way.Prepare();
            ForgetMade();
            TCreationWatcher watcher(folders);
            ASSERT_TRUE(watcher.Valid());
            way.Make();
            const std::map<QByteArray, mode_t> seen = watcher.Stop();
            const std::map<QByteArray, mode_t> made = Made();
            ASSERT_FALSE(made.empty());
            for (const auto &[path, bits] : made)
                EXPECT_EQ(bits & 077, 0u) << path.constData() << " was made with " << std::oct << bits;
            for (const auto &[path, bits] : seen) {
                EXPECT_EQ(bits & 077, 0u) << path.constData() << " was seen with " << std::oct << bits;
                EXPECT_TRUE(made.count(path)) << path.constData() << " was made around the door";
            }
            for (TEditorForm *form : m_forms)
                delete form->parentWidget();
            m_forms.clear();
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A new file where none was gets what the umask leaves of 0666 at once, and
// a file that will have a wider mode than its owner's part starts with the
// owner's part alone: the door never makes a file wider than it ends.
TEST_F(PrivateFiles, TheDoorMakesNewFilesAtTheirFinalBitsOrNarrower)
{
    struct TCase {
        const char *Name;
        std::function<TNewFileMode()> Mode; // taken once the umask is set
        mode_t Umask;
        mode_t Expected;
    };
    const TCase cases[] = {
        {"shared, umask 022", [] { return TNewFileMode::Shared(); }, 022, 0644},
        {"shared, umask 077", [] { return TNewFileMode::Shared(); }, 077, 0600},
        {"private, umask 0", [] { return TNewFileMode::Private(); }, 0, 0600},
        {"becoming 0640, umask 0", [] { return TNewFileMode::Becoming(0640); }, 0, 0600},
        {"becoming 0444, umask 0", [] { return TNewFileMode::Becoming(0444); }, 0, 0400},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ::umask(c.Umask);
        const QByteArray path = QFile::encodeName(Path(QString::fromLatin1(c.Name)));
        const int fd = CreateNewFile(path, c.Mode(), O_WRONLY);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.Expected);
        // Written to even where its own bits say no.
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        // Never at a name that is taken, a link (even dangling) included.
        EXPECT_EQ(CreateNewFile(path, c.Mode(), O_WRONLY), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    const QByteArray link = QFile::encodeName(Path(QStringLiteral("dangling")));
    ASSERT_EQ(::symlink(QFile::encodeName(Path(QStringLiteral("target"))).constData(), link.constData()), 0);
    EXPECT_EQ(CreateNewFile(link, TNewFileMode::Private(), O_WRONLY), -1);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("target"))));
}

} // namespace private_files_test
