// The question at start-up about a save in place that the program did not
// finish: it names the file, puts the old text back or keeps the file, and
// the copy goes either way.
#include "common/DocumentFixture.h"
#include "common/TypedQuestions.h"

#include "controls/MessageDialogs.h"

#include "shell/UnfinishedSaves.h"
#include "text/VeFileSave.h"

#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unfinished_save_test {

namespace {

class UnfinishedSaves : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(copies.isValid());
        SetSaveCopyFolder(copies.path());
    }
    void TearDown() override
    {
        SetSaveCopyFolder(QString());
        DocumentFixture::TearDown();
    }

    // A file with a second name (so it is written in place) and a program
    // that stops half-way through saving it.
    void CrashWhileSaving(const QString &name, const QByteArray &old)
    {
        WriteFile(name, old);
        const QString second = Path(name + QStringLiteral(".link"));
        QFile::remove(second);
        ASSERT_EQ(::link(QFile::encodeName(Path(name)).constData(), QFile::encodeName(second).constData()), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            SaveFile(Path(name), [](QIODevice &out) {
                out.write(QByteArray(100000, 'n'));
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_NE(ReadFile(name), old);
    }

    QStringList Copies() const { return QDir(copies.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir copies;
};

} // namespace

TEST_F(UnfinishedSaves, TheStartOffersTheOldTextBack)
{
    const QByteArray old(200000, 'o');
    CrashWhileSaving(QStringLiteral("put-back.php"), old);
    CrashWhileSaving(QStringLiteral("kept.php"), old);
    CrashWhileSaving(QStringLiteral("later.php"), old);
    const QByteArray mixed = ReadFile(QStringLiteral("kept.php"));
    const QByteArray putBackMixed = ReadFile(QStringLiteral("put-back.php"));
    const QByteArray laterMixed = ReadFile(QStringLiteral("later.php"));
    // Sorted by the copies' names: kept.php is asked about first. Cancel (the
    // default) leaves both texts for the next start.
    answers = {mrNo, mrCancel, mrYes};
    EXPECT_EQ(OfferUnfinishedSaves(), 1);
    ASSERT_EQ(messages.size(), 4) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"%1\"").arg(Path(QStringLiteral("kept.php")))))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("\"%1\"").arg(Path(QStringLiteral("later.php")))));
    EXPECT_TRUE(messages[2].contains(QStringLiteral("\"%1\"").arg(Path(QStringLiteral("put-back.php")))));
    EXPECT_EQ(kinds[0], TMessageKind::mkQuestionCancel);
    EXPECT_EQ(ReadFile(QStringLiteral("put-back.php")), old);
    EXPECT_EQ(ReadFile(QStringLiteral("put-back.php.link")), old);
    EXPECT_EQ(ReadFile(QStringLiteral("kept.php")), mixed);
    EXPECT_EQ(ReadFile(QStringLiteral("later.php")), laterMixed);
    // What the old text replaced is kept, and the user is told where; the
    // copy and the journal of later.php stay for the next start.
    QStringList replaced = Copies().filter(QStringLiteral(".replaced"));
    ASSERT_EQ(replaced.size(), 1) << Copies().join(u' ').toStdString();
    EXPECT_EQ(Copies().size(), 3) << Copies().join(u' ').toStdString();
    const QString kept = copies.filePath(replaced[0]);
    EXPECT_EQ(kinds[3], TMessageKind::mkInformation);
    EXPECT_TRUE(messages[3].contains(kept)) << messages[3].toStdString();
    EXPECT_EQ(ReadFile(kept), putBackMixed);
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The next start asks about later.php alone.
    answers = {mrYes};
    OfferUnfinishedSaves();
    ASSERT_EQ(messages.size(), 6);
    EXPECT_TRUE(messages[4].contains(Path(QStringLiteral("later.php"))));
    EXPECT_EQ(ReadFile(QStringLiteral("later.php")), old);
    EXPECT_EQ(Copies().filter(QStringLiteral(".replaced")).size(), 2) << Copies().join(u' ').toStdString();
    EXPECT_EQ(Copies().size(), 2) << Copies().join(u' ').toStdString();
}

// A file that another program put right after the stop is said to be
// changed, and Enter keeps it.
TEST_F(UnfinishedSaves, AFileChangedSinceTheStopIsKeptOnEnter)
{
    const QByteArray old(200000, 'o');
    CrashWhileSaving(QStringLiteral("repaired.php"), old);
    const QByteArray repaired = "<?php\n// put right by hand after the crash, 59 bytes long!\n";
    WriteFile(QStringLiteral("repaired.php"), repaired);
    answers = {mrCancel};
    EXPECT_EQ(OfferUnfinishedSaves(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(kinds[0], TMessageKind::mkQuestionCancel);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("changed since"))) << messages[0].toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("repaired.php")), repaired);
    answers = {mrNo};
    EXPECT_EQ(OfferUnfinishedSaves(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("repaired.php")), repaired);
    EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();
}

// Where the file's name leads elsewhere since the stop (a link to another
// file, another file put at the name, a folder, nothing), the old text goes
// to a new file if the user wants: nothing the name leads to is written, and
// the file the crash left mixed is not touched through another name either.
TEST_F(UnfinishedSaves, ANameThatLeadsElsewhereNowIsNeverWrittenThrough)
{
    struct TCase {
        const char *Name;
        std::function<void(const QString &)> Change; // given the file's path
        const char *Said;
        const char *NewFile; // where the old text goes
    };
    const QString other = Path(QStringLiteral("other.php"));
    const TCase cases[] = {
        {"a link to another file",
         [&](const QString &page) {
             QFile::remove(page);
             ASSERT_TRUE(QFile::link(other, page));
         },
         "leads to another file", ".recovered"},
        {"another file renamed over the name",
         [&](const QString &page) {
             const QString fresh = page + QStringLiteral(".fresh");
             QFile file(fresh);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("someone else's text");
             file.close();
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(page).constData()), 0);
         },
         "leads to another file", ".recovered"},
        {"a folder at the name",
         [&](const QString &page) {
             QFile::remove(page);
             ASSERT_TRUE(QDir().mkdir(page));
         },
         "leads to another file", ".recovered"},
        {"nothing at the name", [&](const QString &page) { QFile::remove(page); }, "no longer there", ""},
    };
    const QByteArray old(200000, 'o');
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        kinds.clear();
        WriteFile(QStringLiteral("other.php"), "the other file");
        const QString page = Path(QStringLiteral("page.php"));
        CrashWhileSaving(QStringLiteral("page.php"), old);
        const QByteArray mixed = ReadFile(QStringLiteral("page.php.link"));
        c.Change(page);
        const QByteArray atName = ReadFile(QStringLiteral("page.php"));
        // Cancel first: the question comes again at the next start.
        answers = {mrCancel};
        EXPECT_EQ(OfferUnfinishedSaves(), 0);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.Said))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("new file"))) << messages[0].toStdString();
        answers = {mrYes};
        OfferUnfinishedSaves();
        ASSERT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
        const QString made = page + QString::fromLatin1(c.NewFile);
        EXPECT_EQ(kinds[2], TMessageKind::mkInformation);
        EXPECT_TRUE(messages[2].contains(QStringLiteral("\"%1\"").arg(made))) << messages[2].toStdString();
        EXPECT_EQ(ReadFile(made), old);
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        // Nothing else was written.
        EXPECT_EQ(ReadFile(QStringLiteral("other.php")), "the other file");
        if (made != page) {
            EXPECT_EQ(ReadFile(QStringLiteral("page.php")), atName);
        }
        EXPECT_EQ(ReadFile(QStringLiteral("page.php.link")), mixed);
        EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();
        QFile::remove(made);
        QDir().rmdir(page);
        QFile::remove(page);
        QFile::remove(page + QStringLiteral(".link"));
    }
}

// A new file that cannot be written says so, and the copy stays for the
// next start.
TEST_F(UnfinishedSaves, AFailedNewFileKeepsTheCopy)
{
    const QByteArray old(200000, 'o');
    QDir().mkdir(Path(QStringLiteral("sub")));
    CrashWhileSaving(QStringLiteral("sub/page.php"), old);
    // The whole folder is gone: no new file can be made there.
    const QString page = Path(QStringLiteral("sub/page.php"));
    ASSERT_TRUE(QDir(Path(QStringLiteral("sub"))).removeRecursively());
    answers = {mrYes};
    OfferUnfinishedSaves();
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_EQ(kinds[1], TMessageKind::mkError);
    EXPECT_TRUE(messages[1].contains(page)) << messages[1].toStdString();
    EXPECT_EQ(Copies().size(), 2) << "the copy and its journal stay";
    QDir().mkdir(Path(QStringLiteral("sub")));
    answers = {mrYes};
    OfferUnfinishedSaves();
    EXPECT_EQ(ReadFile(QStringLiteral("sub/page.php")), old);
    EXPECT_TRUE(Copies().isEmpty());
}

// The offer comes at start-up, when the user may already type: no typed key
// answers it other than with Cancel, which keeps both texts.
TEST_F(UnfinishedSaves, NoTypedKeyAnswersTheOfferOtherThanWithCancel)
{
    CrashWhileSaving(QStringLiteral("typed.php"), QByteArray(200000, 'o'));
    const QByteArray mixed = ReadFile(QStringLiteral("typed.php"));
    InstallMessageDialogs(); // the real box; the fixture puts its own back
    for (const TTyping &typing : TypingsThatMayMeetAQuestion()) {
        SCOPED_TRACE(typing.Name);
        TTypedQuestions typed(typing.Keys);
        EXPECT_EQ(OfferUnfinishedSaves(), 0);
        ASSERT_EQ(typed.Seen.size(), 1u);
        EXPECT_FALSE(typed.Seen[0].AnsweredByTyping);
        EXPECT_EQ(ReadFile(QStringLiteral("typed.php")), mixed);
        EXPECT_EQ(Copies().size(), 2) << "the copy and its journal stay";
    }
}

} // namespace unfinished_save_test
