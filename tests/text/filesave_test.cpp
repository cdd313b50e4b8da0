// Saving files so that owner, group, permission bits, hard links and symbolic
// links stay, and so that a failure or a crash leaves the old or the new text
// whole. Cases that the superuser makes moot run in a child process as the
// user nobody; a full disk is a small memory file system mounted in a child's
// own mount namespace.
#include "common/ChildWithin.h"
#include "common/FileBytes.h"
#include "common/QtPrint.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeTextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace filesave_test {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool Save(const QString &name, const QByteArray &bytes)
{
    return SaveFile(name, [&](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

struct stat StatOf(const QString &name)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(name).constData(), &st);
    return st;
}

// Runs the check in a child process and returns what it reported: empty when
// all was well, else what went wrong (or how the child ended).
QString InChild(const std::function<QString()> &check)
{
    return ChildWithin(check);
}

// Becomes the user nobody (in a child).
QString BecomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
        return QStringLiteral("cannot become nobody");
    return QString();
}

// Mounts a memory file system of `bytes` at the folder in a mount namespace
// of the calling (child) process; empty when done.
QString MountSmallDisk(const QString &folder, int bytes)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("skip: no mount namespace");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("skip: cannot make mounts private");
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return QStringLiteral("skip: cannot mount");
    return QString();
}

class FileSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_copies.isValid());
        // Others (the user nobody) pass through the folders.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(m_copies.path()).constData(), 0777);
        SetSaveCopyFolder(m_copies.path());
    }
    void TearDown() override { SetSaveCopyFolder(QString()); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QStringList Copies() const { return QDir(m_copies.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
    QTemporaryDir m_copies;
};

} // namespace

// The method follows from what a new file could keep.
TEST(FileSaveMethod, RenameOnlyWhereEverythingCanBeKept)
{
    const struct {
        const char *what;
        TVeSaveFacts facts;
        TVeSaveMethod method;
    } cases[] = {
        {"new file", {false, 0, 0, 0, 1, true, false}, TVeSaveMethod::Rename},
        {"own file", {true, 1000, 1000, 0100644, 1, true, true}, TVeSaveMethod::Rename},
        {"read-only folder", {true, 1000, 1000, 0100644, 1, false, true}, TVeSaveMethod::InPlace},
        {"hard links", {true, 1000, 1000, 0100644, 2, true, true}, TVeSaveMethod::InPlace},
        {"owner or group out of reach", {true, 0, 33, 0100664, 1, true, false}, TVeSaveMethod::InPlace},
        {"mounted at its name", {true, 1000, 1000, 0100644, 1, true, true, true}, TVeSaveMethod::InPlace},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseSaveMethod(c.facts), c.method) << c.what;
}

TEST_F(FileSave, OwnerGroupModeAndLinksStay)
{
    const QString site = Path(QStringLiteral("site.php"));
    WriteFile(site, "old");
    ASSERT_EQ(::chown(QFile::encodeName(site).constData(), 12345, 54321), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(site).constData(), 0640), 0);
    const ino_t inode = StatOf(site).st_ino;
    ASSERT_TRUE(Save(site, "new"));
    EXPECT_EQ(ReadFile(site), "new");
    EXPECT_EQ(StatOf(site).st_uid, 12345u);
    EXPECT_EQ(StatOf(site).st_gid, 54321u);
    EXPECT_EQ(StatOf(site).st_mode & 07777, 0640u);
    EXPECT_NE(StatOf(site).st_ino, inode) << "a single-named file is replaced whole";

    const QString readOnly = Path(QStringLiteral("ro.php"));
    WriteFile(readOnly, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    EXPECT_TRUE(IsReadOnlyFile(readOnly));
    EXPECT_FALSE(IsReadOnlyFile(site));
    ASSERT_TRUE(Save(readOnly, "new"));
    EXPECT_EQ(StatOf(readOnly).st_mode & 07777, 0444u);

    const QString linked = Path(QStringLiteral("a.php"));
    const QString second = Path(QStringLiteral("b.php"));
    WriteFile(linked, "old");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(second).constData()), 0);
    ASSERT_TRUE(Save(linked, "new text"));
    EXPECT_EQ(ReadFile(second), "new text");
    EXPECT_EQ(StatOf(linked).st_ino, StatOf(second).st_ino);
    EXPECT_EQ(StatOf(linked).st_nlink, 2u);
    ASSERT_TRUE(Save(second, "x")); // shorter: the rest is cut
    EXPECT_EQ(ReadFile(linked), "x");

    const QString link = Path(QStringLiteral("link.php"));
    ASSERT_TRUE(QFile::link(site, link));
    ASSERT_TRUE(Save(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(site), "through the link");
    EXPECT_EQ(StatOf(site).st_uid, 12345u);

    const QString fresh = Path(QStringLiteral("new.php"));
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(Save(fresh, "made"));
    ::umask(mask);
    EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0644u);
    EXPECT_TRUE(Copies().isEmpty());
    EXPECT_EQ(Files(), QStringList({QStringLiteral("a.php"), QStringLiteral("b.php"), QStringLiteral("link.php"),
                                    QStringLiteral("new.php"), QStringLiteral("ro.php"), QStringLiteral("site.php")}));
}

// What the superuser would get anyway, as an ordinary user.
TEST_F(FileSave, AsAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to start as the superuser to become nobody";
    const QString folder = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString inLocked = folder + QStringLiteral("/page.php");
    WriteFile(inLocked, "old");
    ASSERT_EQ(::chown(QFile::encodeName(inLocked).constData(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // A file of nobody's in group 33, which nobody is no member of.
    const QString shared = Path(QStringLiteral("shared.php"));
    WriteFile(shared, "old");
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), kNobody, 33), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0664), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    const QString other = Path(QStringLiteral("other.php")); // root's, read-only to others
    WriteFile(other, "root's");

    EXPECT_EQ(InChild([&] {
                  QString report = BecomeNobody();
                  if (!report.isEmpty())
                      return report;
                  if (ChooseSaveMethod(SaveFactsOf(inLocked)) != TVeSaveMethod::InPlace)
                      report += QStringLiteral("locked folder: not in place; ");
                  if (!Save(inLocked, "new"))
                      report += QStringLiteral("locked folder: not saved; ");
                  if (ChooseSaveMethod(SaveFactsOf(shared)) != TVeSaveMethod::InPlace)
                      report += QStringLiteral("foreign group: not in place; ");
                  if (!Save(shared, "new"))
                      report += QStringLiteral("foreign group: not saved; ");
                  if (!IsReadOnlyFile(other))
                      report += QStringLiteral("root's file not read-only; ");
                  try {
                      Save(other, "mine");
                      report += QStringLiteral("root's file saved; ");
                  } catch (const EFCreateError &error) {
                      if (!error.Message().contains(QStringLiteral("Permission denied")))
                          report += error.Message();
                  }
                  return report;
              }),
              QString());
    EXPECT_EQ(ReadFile(inLocked), "new");
    EXPECT_EQ(ReadFile(shared), "new");
    EXPECT_EQ(StatOf(shared).st_gid, 33u);
    EXPECT_EQ(StatOf(shared).st_mode & 07777, 0664u);
    EXPECT_EQ(ReadFile(other), "root's");
    EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A full disk: the save fails with the system's reason, by either method, and
// the old file is whole.
TEST_F(FileSave, FullDiskKeepsTheOldFile)
{
    const QString disk = Path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    const QByteArray old(20000, 'o');
    const QByteArray big(400000, 'n');
    const QString report = InChild([&] {
        QString result = MountSmallDisk(disk, 64 * 1024);
        if (!result.isEmpty())
            return result;
        const QString single = disk + QStringLiteral("/single.php");
        const QString linked = disk + QStringLiteral("/linked.php");
        for (const QString &name : {single, linked}) {
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size())
                return QStringLiteral("cannot write ") + name;
        }
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(disk + QStringLiteral("/other")).constData());
        for (const QString &name : {single, linked}) {
            try {
                // Through the text writer, which gives up at the first refused write.
                TVeEditStringList list;
                list.SetTextStr(QString::fromLatin1(big));
                SaveToFile(list, name, seUTF8, false);
                result += name + QStringLiteral(": saved; ");
            } catch (const EFCreateError &error) {
                if (!error.Message().contains(QStringLiteral("No space left on device")) ||
                    !error.Message().contains(name))
                    result += error.Message() + QStringLiteral("; ");
            }
            if (ReadFile(name) != old)
                result += name + QStringLiteral(": old text lost; ");
        }
        if (QDir(disk).entryList(QDir::Files | QDir::Hidden).size() != 3)
            result += QStringLiteral("left behind: ") + QDir(disk).entryList(QDir::Files | QDir::Hidden).join(u' ');
        return result;
    });
    if (report.startsWith(QStringLiteral("skip:")))
        GTEST_SKIP() << report.toStdString();
    EXPECT_EQ(report, QString());
    EXPECT_TRUE(Copies().isEmpty()) << "the copy goes once the old file is back";
}

// A program that stops in the middle of a save leaves the old text whole: in
// the file itself, or in the copy of a file written in place, which the next
// start offers back; what the stop left beside the file goes.
TEST_F(FileSave, ACrashMidWayIsOfferedBackAtTheNextStart)
{
    const QByteArray old(300000, 'o');
    const QString single = Path(QStringLiteral("single.php"));
    const QString linked = Path(QStringLiteral("linked.php"));
    const QString other = Path(QStringLiteral("other"));
    const auto crashWhileSaving = [](const QString &name, int before) {
        const QString report = InChild([&] {
            SaveFile(name, [before](QIODevice &out) {
                out.write(QByteArray(before, 'n'));
                ::kill(::getpid(), SIGKILL); // the crash, after the first bytes (if any) reached the file
                return true;
            });
            return QStringLiteral("lived on");
        });
        EXPECT_EQ(report, QStringLiteral("child ended by signal 9"));
    };
    const auto reset = [&] {
        WriteFile(single, old);
        WriteFile(linked, old);
        if (!QFileInfo::exists(other)) {
            ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(other).constData()), 0);
        }
    };

    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "put back" : "kept as it is");
        reset();
        crashWhileSaving(single, 200000);
        crashWhileSaving(linked, 200000);
        EXPECT_EQ(ReadFile(single), old) << "the new file was not renamed in";
        EXPECT_EQ(Files().size(), 4) << "the new file of the usual way is still there: "
                                     << Files().join(u' ').toStdString();
        const QByteArray mixed = ReadFile(linked);
        EXPECT_NE(mixed, old) << "written in place: the new bytes had begun";

        const std::vector<TVeUnfinishedSave> found = FindUnfinishedSaves();
        EXPECT_EQ(Files(), QStringList({QStringLiteral("linked.php"), QStringLiteral("other"),
                                        QStringLiteral("single.php")}))
            << "the new file of the stopped save beside single.php goes";
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].FileName, linked);
        EXPECT_EQ(ReadFile(found[0].CopyName), old);
        EXPECT_FALSE(found[0].Changed) << "the file is as the stop left it";
        if (restore) {
            const QString kept = RestoreUnfinishedSave(found[0]);
            EXPECT_EQ(ReadFile(linked), old);
            EXPECT_EQ(ReadFile(other), old) << "put back in place: the link stays";
            EXPECT_EQ(StatOf(linked).st_nlink, 2u);
            EXPECT_EQ(ReadFile(kept), mixed) << "what the old text replaced is kept";
            EXPECT_EQ(StatOf(kept).st_mode & 07777, 0600u);
            EXPECT_EQ(Copies(), QStringList(QFileInfo(kept).fileName()));
            QFile::remove(kept);
        } else {
            DiscardUnfinishedSave(found[0]);
            EXPECT_EQ(ReadFile(linked), mixed);
        }
        EXPECT_TRUE(Copies().isEmpty()) << Copies().join(u' ').toStdString();
        EXPECT_TRUE(FindUnfinishedSaves().empty()) << "asked once";
    }

    // Stopped before the first byte reached the file: nothing to ask.
    reset();
    crashWhileSaving(linked, 0);
    EXPECT_EQ(Copies().size(), 2) << "the copy and its journal";
    EXPECT_TRUE(FindUnfinishedSaves().empty());
    EXPECT_TRUE(Copies().isEmpty());
    EXPECT_EQ(ReadFile(linked), old);

    // The next save of the file removes what a stopped one left beside it.
    crashWhileSaving(single, 1000);
    ASSERT_EQ(Files().size(), 4);
    ASSERT_TRUE(Save(single, "saved"));
    EXPECT_EQ(Files().size(), 3) << Files().join(u' ').toStdString();
    EXPECT_EQ(ReadFile(single), "saved");
}

// The next start tells a file as the stop left it from one that another
// program wrote since: only the first may take the old text back unasked.
TEST_F(FileSave, AChangeAfterTheStopIsTold)
{
    const QString name = Path(QStringLiteral("big.php"));
    const QString other = Path(QStringLiteral("big-link.php"));
    const QByteArray old(3 << 20, 'o');
    const QByteArray repaired = "<?php\n// put right by hand after the crash, 59 bytes long!\n";
    ASSERT_EQ(repaired.size(), 59);
    // The stop comes after 2.5 MiB of the new text went out in pieces.
    const auto crash = [&] {
        WriteFile(name, old);
        if (StatOf(name).st_nlink < 2) {
            QFile::remove(other);
            ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()), 0);
        }
        const QString report = InChild([&] {
            SaveFile(name, [](QIODevice &out) {
                out.write(QByteArray(5 << 19, 'n'));
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            return QStringLiteral("lived on");
        });
        ASSERT_EQ(report, QStringLiteral("child ended by signal 9"));
    };
    const auto journal = [&] {
        const QStringList names = QDir(m_copies.path()).entryList({QStringLiteral("*.journal")}, QDir::Files);
        return names.size() == 1 ? m_copies.filePath(names[0]) : QString();
    };
    // Sets the file's time back to what it was, as a careful program might.
    const auto keepTime = [&](const std::function<void()> &change) {
        const struct stat before = StatOf(name);
        change();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0), 0);
    };
    const auto patch = [&](qint64 at, const QByteArray &bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // Drops the journal's last line: the stop came after a piece reached the
    // file but before the journal said so.
    const auto stopWithinPiece = [&] {
        QByteArray text = ReadFile(journal());
        text.chop(1);
        text.truncate(text.lastIndexOf('\n') + 1);
        WriteFile(journal(), text);
    };

    struct Case {
        const char *what;
        std::function<void()> after;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"as the stop left it", [] {}, false},
        {"stopped within a piece", stopWithinPiece, false},
        {"stopped within a piece, then the old part edited",
         [&] {
             stopWithinPiece();
             keepTime([&] { patch((5 << 19) + 1000, "x"); });
         },
         true},
        {"repaired by another program", [&] { WriteFile(name, repaired); }, true},
        {"one written byte changed, same size and time", [&] { keepTime([&] { patch(1000, "x"); }); }, true},
        {"replaced by another file with the same bytes",
         [&] {
             const QByteArray now = ReadFile(name);
             ASSERT_TRUE(QFile::remove(name));
             WriteFile(name, now);
         },
         true},
        {"gone", [&] { ASSERT_TRUE(QFile::remove(name)); }, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        crash();
        ASSERT_FALSE(journal().isEmpty());
        test.after();
        const std::vector<TVeUnfinishedSave> found = FindUnfinishedSaves();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Changed, test.changed);
        DiscardUnfinishedSave(found[0]);
    }

    // Putting the old text back over the repair keeps the repair.
    crash();
    WriteFile(name, repaired);
    const std::vector<TVeUnfinishedSave> found = FindUnfinishedSaves();
    ASSERT_EQ(found.size(), 1u);
    const QString kept = RestoreUnfinishedSave(found[0]);
    EXPECT_EQ(ReadFile(name), old);
    EXPECT_EQ(ReadFile(other), old);
    EXPECT_EQ(ReadFile(kept), repaired);
    EXPECT_EQ(StatOf(kept).st_mode & 07777, 0600u);
}

// A save that runs is none of the look's business, in this process or another.
TEST_F(FileSave, ASaveThatRunsIsLeftAlone)
{
    const QString linked = Path(QStringLiteral("linked.php"));
    WriteFile(linked, "old");
    ASSERT_EQ(
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(Path(QStringLiteral("other"))).constData()), 0);
    const QString single = Path(QStringLiteral("single.php"));
    WriteFile(single, "old");
    for (const QString &name : {linked, single}) {
        std::size_t seen = 99;
        QStringList during;
        ASSERT_TRUE(SaveFile(name, [&](QIODevice &out) {
            out.write("new");
            seen = FindUnfinishedSaves().size();
            during = Copies() + Files();
            return true;
        }));
        EXPECT_EQ(seen, 0u);
        EXPECT_EQ(during.size(), 5) << during.join(u' ').toStdString();
        EXPECT_EQ(ReadFile(name), "new");
    }
    EXPECT_TRUE(Copies().isEmpty());
    EXPECT_EQ(Files().size(), 3);
}

// An access control list in its stored form: the owner rw, the given user r,
// the group r, mask r, others nothing.
QByteArray AccessList(uint32_t user)
{
    QByteArray bytes;
    const auto put32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char(v >> (8 * i)));
    };
    const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        bytes.append(char(tag & 0xFF)).append(char(tag >> 8)).append(char(perm & 0xFF)).append(char(perm >> 8));
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, user);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return bytes;
}

QByteArray Attribute(const QString &file, const char *name)
{
    char value[256];
    const ssize_t n = ::getxattr(QFile::encodeName(file).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
}

// The usual way keeps extended attributes and the access list, and takes
// none that the folder would hand down.
TEST_F(FileSave, AttributesAndAccessListsStay)
{
    const QString site = Path(QStringLiteral("site.php"));
    WriteFile(site, "old");
    const QByteArray path = QFile::encodeName(site);
    if (::setxattr(path.constData(), "user.origin", "upload", 6, 0) != 0)
        GTEST_SKIP() << "no extended attributes here";
    const QByteArray list = AccessList(4321);
    ASSERT_EQ(::setxattr(path.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0), 0);
    const ino_t inode = StatOf(site).st_ino;
    ASSERT_TRUE(Save(site, "new"));
    EXPECT_EQ(ReadFile(site), "new");
    EXPECT_NE(StatOf(site).st_ino, inode) << "by the usual way";
    EXPECT_EQ(Attribute(site, "user.origin"), "upload");
    EXPECT_EQ(Attribute(site, "system.posix_acl_access"), list);
    EXPECT_EQ(StatOf(site).st_mode & 0777, 0640u);

    // A folder that hands down an access list to new files: the saved file
    // keeps the (lack of a) list it had.
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    const QString page = shared + QStringLiteral("/page.php");
    WriteFile(page, "old");
    ::chmod(QFile::encodeName(page).constData(), 0600);
    ASSERT_EQ(::setxattr(QFile::encodeName(shared).constData(), "system.posix_acl_default", list.constData(),
                         size_t(list.size()), 0),
              0);
    ASSERT_TRUE(Save(page, "new"));
    EXPECT_EQ(Attribute(page, "system.posix_acl_access"), "<none>");
    EXPECT_EQ(StatOf(page).st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.php")});
}

// A single file mounted over another name takes no rename: it is written in
// place.
TEST_F(FileSave, ABoundFileIsWrittenInPlace)
{
    const QString source = Path(QStringLiteral("source.php"));
    const QString bound = Path(QStringLiteral("bound.php"));
    WriteFile(source, "the source");
    WriteFile(bound, "under the mount");
    const QString report = InChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no mount namespace");
        if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(bound).constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            return QStringLiteral("skip: cannot bind");
        if (!Save(bound, "saved through the mount"))
            return QStringLiteral("not saved");
        if (ChooseSaveMethod(SaveFactsOf(bound)) != TVeSaveMethod::InPlace)
            return QStringLiteral("not seen as a mount");
        return ReadFile(bound) == "saved through the mount" ? QString() : QString::fromLatin1(ReadFile(bound));
    });
    if (report.startsWith(QStringLiteral("skip:")))
        GTEST_SKIP() << report.toStdString();
    EXPECT_EQ(report, QString());
    EXPECT_EQ(ReadFile(source), "saved through the mount");
    EXPECT_EQ(ReadFile(bound), "under the mount");
    EXPECT_EQ(Files().size(), 2) << Files().join(u' ').toStdString();
    EXPECT_TRUE(Copies().isEmpty());
}

// A copy folder that cannot be made or written is named, and the file is
// unchanged.
TEST_F(FileSave, ACopyFolderThatFailsIsNamed)
{
    const QString linked = Path(QStringLiteral("linked.php"));
    WriteFile(linked, "old");
    ASSERT_EQ(
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(Path(QStringLiteral("other"))).constData()), 0);
    WriteFile(Path(QStringLiteral("plain")), "a file, not a folder");
    const QString folder = Path(QStringLiteral("plain/copies"));
    SetSaveCopyFolder(folder);
    try {
        Save(linked, "new");
        ADD_FAILURE() << "saved without a copy";
    } catch (const EFCreateError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"%1\"").arg(folder))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(linked)) << error.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(linked), "old");

    // A full one: a small memory file system.
    const QString disk = Path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    WriteFile(linked, QByteArray(200000, 'o'));
    const QString report = InChild([&] {
        QString result = MountSmallDisk(disk, 64 * 1024);
        if (!result.isEmpty())
            return result;
        SetSaveCopyFolder(disk);
        try {
            Save(linked, "new");
            return QStringLiteral("saved");
        } catch (const EFCreateError &error) {
            if (!error.Message().contains(QStringLiteral("\"%1\"").arg(disk)) ||
                !error.Message().contains(QStringLiteral("No space left on device")))
                result = error.Message();
        }
        if (!QDir(disk).entryList(QDir::Files | QDir::Hidden).isEmpty())
            result += QStringLiteral(" left: ") + QDir(disk).entryList(QDir::Files | QDir::Hidden).join(u' ');
        return result;
    });
    if (report.startsWith(QStringLiteral("skip:")))
        GTEST_SKIP() << report.toStdString();
    EXPECT_EQ(report, QString());
    EXPECT_EQ(ReadFile(linked), QByteArray(200000, 'o'));
}

bool SaveCopy(const QString &name, const QString &original, const QByteArray &bytes)
{
    return SaveCopyFile(name, original, [&](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

// A copy of a file (a backup) is never more readable than the file.
TEST_F(FileSave, ACopyLooksLikeItsOriginal)
{
    const QString secret = Path(QStringLiteral("secret.php"));
    WriteFile(secret, "password");
    const QByteArray path = QFile::encodeName(secret);
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.constData(), 12345, 54321), 0);
    }
    const bool attributes = ::setxattr(path.constData(), "user.origin", "upload", 6, 0) == 0;

    const QString fresh = Path(QStringLiteral("secret.~php"));
    const QString stale = Path(QStringLiteral("stale.~php"));
    WriteFile(stale, "older");
    ::chmod(QFile::encodeName(stale).constData(), 0644);
    const QString planted = Path(QStringLiteral("planted.~php"));
    const QString victim = Path(QStringLiteral("victim"));
    WriteFile(victim, "keep");
    ASSERT_TRUE(QFile::link(victim, planted));
    for (const QString &copy : {fresh, stale, planted}) {
        SCOPED_TRACE(copy.toStdString());
        ASSERT_TRUE(SaveCopy(copy, secret, "password"));
        EXPECT_EQ(ReadFile(copy), "password");
        EXPECT_FALSE(QFileInfo(copy).isSymLink());
        EXPECT_EQ(StatOf(copy).st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(StatOf(copy).st_uid, 12345u);
            EXPECT_EQ(StatOf(copy).st_gid, 54321u);
        }
        if (attributes) {
            EXPECT_EQ(Attribute(copy, "user.origin"), "upload");
        }
    }
    EXPECT_EQ(ReadFile(victim), "keep");

    // A copy made by someone who cannot give it the owner is theirs alone.
    if (!root)
        return;
    const QString shared = Path(QStringLiteral("shared.php"));
    WriteFile(shared, "group readable");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    const QString copy = Path(QStringLiteral("shared.~php"));
    EXPECT_EQ(InChild([&] {
                  const QString report = BecomeNobody();
                  if (!report.isEmpty())
                      return report;
                  return SaveCopy(copy, shared, "group readable") ? QString() : QStringLiteral("not saved");
              }),
              QString());
    EXPECT_EQ(StatOf(copy).st_uid, kNobody);
    EXPECT_EQ(StatOf(copy).st_mode & 07777, 0600u);
}

// A copy (a backup) is always a new file renamed over its name: a hard link
// planted there by another user never receives the text, and where the name
// cannot be replaced there is no copy, only an error, and nothing at the name
// changes.
TEST_F(FileSave, ACopyNeverWritesIntoAFileItDidNotMake)
{
    const QString secret = Path(QStringLiteral("secret.php"));
    WriteFile(secret, "$db_password");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);

    // Another's file, readable by its owner, linked at the backup name.
    const QString planted = Path(QStringLiteral("att"));
    WriteFile(planted, "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0666), 0);
    const QString backup = Path(QStringLiteral("secret-3a9dfce9.~php"));
    ASSERT_EQ(::link(QFile::encodeName(planted).constData(), QFile::encodeName(backup).constData()), 0);
    ASSERT_TRUE(SaveCopy(backup, secret, "$db_password"));
    EXPECT_EQ(ReadFile(planted), "keep");
    EXPECT_EQ(StatOf(planted).st_nlink, 1u);
    EXPECT_EQ(ReadFile(backup), "$db_password");
    EXPECT_EQ(StatOf(backup).st_mode & 07777, 0600u);
    EXPECT_EQ(StatOf(backup).st_nlink, 1u);

    if (::geteuid() != 0)
        return; // the cases below need a second user
    // The shared folder (sticky, open to all) where another user planted a
    // link to a file of theirs: the saver may not replace that name.
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString theirs = shared + QStringLiteral("/att");
    WriteFile(theirs, "keep");
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    const QString sharedBackup = shared + QStringLiteral("/mine-3a9dfce9.~php");
    ASSERT_EQ(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(sharedBackup).constData()), 0);
    // A site folder the user cannot write, with a group-writable backup left
    // by another.
    const QString site = Path(QStringLiteral("www"));
    ASSERT_TRUE(QDir().mkdir(site));
    ASSERT_EQ(::chmod(QFile::encodeName(site).constData(), 0755), 0);
    const QString page = site + QStringLiteral("/index.php");
    WriteFile(page, "<?php // mine");
    ASSERT_EQ(::chown(QFile::encodeName(page).constData(), kNobody, kNogroup), 0);
    const QString siteBackup = site + QStringLiteral("/index.~php");
    WriteFile(siteBackup, "older");
    ASSERT_EQ(::chmod(QFile::encodeName(siteBackup).constData(), 0666), 0);
    const QString mine = Path(QStringLiteral("mine.php"));
    WriteFile(mine, "$db_password");
    ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0600), 0);

    const struct {
        QString backup, original;
    } cases[] = {{sharedBackup, mine}, {siteBackup, page}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.backup.toStdString());
        EXPECT_EQ(InChild([&] {
                      const QString report = BecomeNobody();
                      if (!report.isEmpty())
                          return report;
                      try {
                          SaveCopy(c.backup, c.original, "copied");
                      } catch (const EFCreateError &error) {
                          return error.Message().contains(c.backup) ? QString() : error.Message();
                      }
                      return QStringLiteral("a copy was made");
                  }),
                  QString());
    }
    EXPECT_EQ(ReadFile(theirs), "keep");
    EXPECT_EQ(ReadFile(siteBackup), "older");
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(QDir(site).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A write that gives up, or raises, leaves everything as it was.
TEST_F(FileSave, AWriteThatGivesUpChangesNothing)
{
    const QString single = Path(QStringLiteral("single.php"));
    const QString linked = Path(QStringLiteral("linked.php"));
    WriteFile(single, "old");
    WriteFile(linked, "old");
    ASSERT_EQ(
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(Path(QStringLiteral("other"))).constData()), 0);
    for (const QString &name : {single, linked}) {
        EXPECT_FALSE(SaveFile(name, [](QIODevice &) { return false; }));
        EXPECT_THROW(SaveFile(name,
                              [](QIODevice &out) -> bool {
                                  out.write(QByteArray(100000, 'n'));
                                  throw EVeEncoding(QStringLiteral("cannot"));
                              }),
                     EVeEncoding);
        EXPECT_EQ(ReadFile(name), "old");
    }
    EXPECT_TRUE(Copies().isEmpty());
    EXPECT_EQ(Files().size(), 3) << Files().join(u' ').toStdString();
}

} // namespace filesave_test
