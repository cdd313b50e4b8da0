// Names the program made or makes, in folders others may write: what another
// user puts at such a name (a named pipe, a socket, a device, a link, a file
// of their own) never holds the program in an open and is never taken for
// the program's own file: not by the door itself, not by the lock of a
// running program, not by the start that removes what a stopped one left.
#include "common/ChildWithin.h"
#include "common/FileBytes.h"
#include "common/PlantedNames.h"
#include "common/QtPrint.h"
#include "platform/ExistingFile.h"
#include "platform/OwnedFile.h"
#include "platform/ProcessLock.h"
#include "platform/WalkedName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace existing_file_test {

namespace {

const char *RefusalName(TFileRefusal refusal)
{
    switch (refusal) {
    case TFileRefusal::None:
        return "opened";
    case TFileRefusal::System:
        return "system";
    case TFileRefusal::Link:
        return "link";
    case TFileRefusal::NotRegular:
        return "not regular";
    case TFileRefusal::NotOwn:
        return "not own";
    }
    return "?";
}

} // namespace

// Every kind of thing at the name, under each rule and each access: only a
// regular file of the allowed owner is opened, nothing waits, and an opened
// file does blocking I/O and closes on exec.
TEST(ExistingFile, OpensOnlyARegularFileOfTheAllowedOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("own"));
    WriteFile(own, "the user's");
    const auto None = TFileRefusal::None, System = TFileRefusal::System, Link = TFileRefusal::Link,
               NotRegular = TFileRefusal::NotRegular, NotOwn = TFileRefusal::NotOwn;
    struct Row {
        QString name;
        std::function<QString(const QString &)> make;
        // Expected under (own, no link), (anyone, no link), (own, link followed), (anyone, link followed).
        TFileRefusal expected[4];
    };
    const auto plant = [&](TPlant kind) { return [kind, &own](const QString &at) { return Plant(kind, at, own); }; };
    const std::vector<Row> rows = {
        {QStringLiteral("own"), [](const QString &) { return QString(); }, {None, None, None, None}},
        {QStringLiteral("other"), plant(TPlant::OthersFile), {NotOwn, None, NotOwn, None}},
        {QStringLiteral("pipe"), plant(TPlant::Pipe), {NotRegular, NotRegular, NotRegular, NotRegular}},
        {QStringLiteral("socket"), plant(TPlant::Socket), {NotRegular, NotRegular, NotRegular, NotRegular}},
        {QStringLiteral("device"), plant(TPlant::Device), {NotRegular, NotRegular, NotRegular, NotRegular}},
        {QStringLiteral("link"), plant(TPlant::Link), {Link, Link, None, None}},
        {QStringLiteral("link-to-pipe"),
         [&](const QString &at) {
             return QFile::link(dir.filePath(QStringLiteral("pipe")), at) ? QString() : QStringLiteral("no link");
         },
         {Link, Link, NotRegular, NotRegular}},
        {QStringLiteral("dangling"),
         [&](const QString &at) {
             return QFile::link(dir.filePath(QStringLiteral("none")), at) ? QString() : QStringLiteral("no link");
         },
         {Link, Link, System, System}},
        {QStringLiteral("folder"),
         [](const QString &at) { return QDir().mkdir(at) ? QString() : QStringLiteral("no folder"); },
         {NotRegular, NotRegular, NotRegular, NotRegular}},
        {QStringLiteral("nothing"), [](const QString &) { return QString(); }, {System, System, System, System}},
    };
    std::vector<const Row *> made;
    for (const Row &row : rows) {
        const QString problem = row.make(dir.filePath(row.name));
        if (problem.startsWith(QStringLiteral("skip:")))
            std::cout << "[  NOTE    ] no " << row.name.toStdString() << ": " << problem.toStdString() << '\n';
        else if (problem.isEmpty())
            made.push_back(&row);
        else
            FAIL() << row.name.toStdString() << ": " << problem.toStdString();
    }

    const QString report = ChildWithin([&] {
        QString wrong;
        const std::pair<TFileWhose, TFileLinks> rules[4] = {{TFileWhose::Own, TFileLinks::Refuse},
                                                            {TFileWhose::Anyone, TFileLinks::Refuse},
                                                            {TFileWhose::Own, TFileLinks::Follow},
                                                            {TFileWhose::Anyone, TFileLinks::Follow}};
        for (const Row *row : made) {
            for (int rule = 0; rule < 4; ++rule) {
                for (const int access : {O_RDONLY, O_WRONLY, O_RDWR}) {
                    const TExistingFile opened = OpenExistingFile(QFile::encodeName(dir.filePath(row->name)), access,
                                                                  rules[rule].first, rules[rule].second);
                    const QString where =
                        QStringLiteral("%1, rule %2, access %3: ").arg(row->name).arg(rule).arg(access);
                    if (opened.Refusal != row->expected[rule])
                        wrong += where + QString::fromLatin1(RefusalName(opened.Refusal)) + u'\n';
                    if (bool(opened) != (opened.Refusal == TFileRefusal::None))
                        wrong += where + QStringLiteral("descriptor and refusal disagree\n");
                    if (!opened && opened.Reason().isEmpty())
                        wrong += where + QStringLiteral("no reason given\n");
                    if (opened) {
                        if (::fcntl(opened.Fd, F_GETFL) & O_NONBLOCK)
                            wrong += where + QStringLiteral("left non-blocking\n");
                        if (!(::fcntl(opened.Fd, F_GETFD) & FD_CLOEXEC))
                            wrong += where + QStringLiteral("not closed on exec\n");
                        ::close(opened.Fd);
                    }
                }
            }
        }
        const TExistingFile pipe = OpenExistingFile(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))), O_WRONLY);
        if (pipe.Reason() != QStringLiteral("It is a named pipe, not a regular file"))
            wrong += QStringLiteral("the pipe's reason: ") + pipe.Reason() + u'\n';
        return wrong;
    });
    EXPECT_EQ(report, QString());
    EXPECT_EQ(ReadFile(own), "the user's");
    EXPECT_EQ(PlantStays(TPlant::OthersFile, dir.filePath(QStringLiteral("other"))), QString());
}

// Made where the name is free (0600, the user's), never through a link, and
// a taken name is taken only as the rules allow.
TEST(ExistingFile, MakesAFileOnlyWhereTheNameIsFree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    const TExistingFile made = OpenExistingFile(QFile::encodeName(fresh), O_RDWR | O_CREAT);
    ASSERT_TRUE(made) << made.Reason().toStdString();
    ::close(made.Fd);
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);

    const QString target = dir.filePath(QStringLiteral("target"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(target, dangling));
    const TExistingFile through = OpenExistingFile(QFile::encodeName(dangling), O_RDWR | O_CREAT);
    EXPECT_EQ(through.Refusal, TFileRefusal::Link);
    const TExistingFile followed =
        OpenExistingFile(QFile::encodeName(dangling), O_RDWR | O_CREAT, TFileWhose::Own, TFileLinks::Follow);
    EXPECT_FALSE(followed);
    EXPECT_FALSE(QFile::exists(target)) << "nothing is made where a link leads";

    const QString report = ChildWithin([&] {
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        const QString problem = Plant(TPlant::Pipe, pipe);
        if (!problem.isEmpty())
            return problem;
        const TExistingFile opened = OpenExistingFile(QFile::encodeName(pipe), O_WRONLY | O_CREAT);
        return opened.Refusal == TFileRefusal::NotRegular ? QString() : QStringLiteral("the pipe was not refused");
    });
    EXPECT_EQ(report, QString());
}

// The one walk of a name: a link on the way is followed where the system's
// guard of shared folders would follow it (in a sticky folder all may write,
// only the user's own link or the folder owner's; anywhere else, any link),
// by reading that very link, and the walk ends in the folder that holds the
// file, with the file's name there.
TEST(WalkedName, LinksAreFollowedAsTheSystemWould)
{
    QTemporaryDir home, shared, theirs, group;
    ASSERT_TRUE(home.isValid() && shared.isValid() && theirs.isValid() && group.isValid());
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    WriteFile(notes, "the user's notes");
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs.path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(group.path()).constData(), 0777), 0);
    if (::chown(QFile::encodeName(theirs.path()).constData(), kPlanter, kPlanter) != 0)
        GTEST_SKIP() << "no folder can be given to another user here";
    // A link at `at` to `to`, of the user's or of another.
    const auto link = [](const QString &to, const QString &at, bool another) {
        const QByteArray name = QFile::encodeName(at);
        return ::symlink(QFile::encodeName(to).constData(), name.constData()) == 0 &&
               (!another || ::lchown(name.constData(), kPlanter, kPlanter) == 0);
    };
    const QString homeName = QFileInfo(home.path()).fileName();
    const QString realHome = QFileInfo(home.path()).canonicalFilePath();
    const QString realNotes = realHome + QStringLiteral("/notes.txt");
    const QString planted = shared.filePath(QStringLiteral("new.php"));
    ASSERT_TRUE(link(notes, planted, true));
    const QString dangling = shared.filePath(QStringLiteral("dangling.php"));
    ASSERT_TRUE(link(home.filePath(QStringLiteral("made.php")), dangling, true));
    const QString own = shared.filePath(QStringLiteral("own.php"));
    ASSERT_TRUE(link(notes, own, false));
    const QString ownDangling = shared.filePath(QStringLiteral("own-dangling.php"));
    ASSERT_TRUE(link(home.filePath(QStringLiteral("made.php")), ownDangling, false));
    const QString owners = theirs.filePath(QStringLiteral("owners.php"));
    ASSERT_TRUE(link(notes, owners, true));
    const QString plain = group.filePath(QStringLiteral("plain.php"));
    ASSERT_TRUE(link(notes, plain, true));
    const QString folder = shared.filePath(QStringLiteral("site"));
    ASSERT_TRUE(link(home.path(), folder, true));
    const QString ownFolder = shared.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(link(home.path(), ownFolder, false));
    const QString chain = home.filePath(QStringLiteral("chain.php"));
    ASSERT_TRUE(link(planted, chain, false));
    const QString relative = shared.filePath(QStringLiteral("relative.php"));
    ASSERT_TRUE(link(QStringLiteral("../") + homeName + QStringLiteral("/notes.txt"), relative, true));
    const QString loopA = home.filePath(QStringLiteral("loop-a.php"));
    const QString loopB = home.filePath(QStringLiteral("loop-b.php"));
    ASSERT_TRUE(link(loopB, loopA, false));
    ASSERT_TRUE(link(loopA, loopB, false));
    struct Case {
        const char *What;
        QString Path;    // the name the program is given
        QString Refused; // the link not followed
        QString Reached; // where the walk ended (a file or a name still free)
        bool Exists;
        int Error;
    };
    const Case cases[] = {
        {"another's link to the user's file", planted, planted, QString(), false, 0},
        {"another's dangling link", dangling, dangling, QString(), false, 0},
        {"the user's own link", own, QString(), realNotes, true, 0},
        {"the user's own link to a file still to be made", ownDangling, QString(),
         realHome + QStringLiteral("/made.php"), false, 0},
        {"a link of the folder's owner", owners, QString(), realNotes, true, 0},
        {"another's link in a folder that is not sticky", plain, QString(), realNotes, true, 0},
        {"another's link to a folder on the way", folder + QStringLiteral("/notes.txt"), folder, QString(), false, 0},
        {"the user's link to a folder on the way", ownFolder + QStringLiteral("/notes.txt"), QString(), realNotes, true,
         0},
        {"the user's link to another's link", chain, planted, QString(), false, 0},
        {"another's relative link", relative, relative, QString(), false, 0},
        {"no link at all", notes, QString(), realNotes, true, 0},
        {"a name still to be made", shared.filePath(QStringLiteral("fresh.php")), QString(),
         QFileInfo(shared.path()).canonicalFilePath() + QStringLiteral("/fresh.php"), false, 0},
        {". and .. parts", shared.path() + QStringLiteral("/./../") + homeName + QStringLiteral("/./notes.txt"),
         QString(), realNotes, true, 0},
        {".. after a followed link: the folder above where it led",
         ownFolder + QStringLiteral("/../") + homeName + QStringLiteral("/notes.txt"), QString(), realNotes, true, 0},
        {"a loop of links", loopA, QString(), QString(), false, ELOOP},
        {"a folder at the end", home.path() + QStringLiteral("/."), QString(), QString(), false, EISDIR},
        {"a missing folder on the way", home.filePath(QStringLiteral("gone/x.php")), QString(), QString(), false,
         ENOENT},
        {"a file taken for a folder", notes + QStringLiteral("/x.php"), QString(), QString(), false, ENOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const TWalkedName walked = WalkName(QFile::encodeName(c.Path));
        EXPECT_EQ(QFile::decodeName(walked.Refused), c.Refused);
        EXPECT_EQ(walked.Error, c.Error);
        EXPECT_EQ(bool(walked), !c.Reached.isEmpty());
        if (!walked)
            continue;
        EXPECT_EQ(QFile::decodeName(walked.Path), c.Reached);
        EXPECT_EQ(walked.Exists(), c.Exists);
        // The folder and name it hands back lead to that very file.
        struct stat there {
        };
        const bool found = ::fstatat(walked.Folder, walked.Name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        EXPECT_EQ(found, c.Exists);
        if (found) {
            EXPECT_TRUE(S_ISREG(there.st_mode));
            EXPECT_EQ(there.st_ino, walked.Stat.st_ino);
            EXPECT_TRUE(walked.Unchanged());
        }
    }

    // A link kept at the end (what a backup replaces whole) is not followed,
    // by any rule.
    const TWalkedName kept = WalkName(QFile::encodeName(planted), TFileLinks::Refuse);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept.Refused.isEmpty());
    EXPECT_TRUE(S_ISLNK(kept.Stat.st_mode));
}

// After the walk, the name is not taken again: another thing put at it since
// is seen (Unchanged), and an open at the walk's folder and name without
// following links refuses a link put there.
TEST(WalkedName, WhatWasPutAtTheNameSinceIsSeen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath(QStringLiteral("new.php"));
    const QString victim = dir.filePath(QStringLiteral("notes.txt"));
    const QString link = dir.filePath(QStringLiteral("link"));
    WriteFile(page, "page");
    WriteFile(victim, "the user's notes");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    const TWalkedName walked = WalkName(QFile::encodeName(page));
    ASSERT_TRUE(walked.Exists());
    EXPECT_TRUE(walked.Unchanged());
    // The link swapped in for the page, as another user would.
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(link).constData(), AT_FDCWD, QFile::encodeName(page).constData(),
                          RENAME_EXCHANGE),
              0);
    EXPECT_FALSE(walked.Unchanged());
    const TExistingFile opened = OpenExistingFileAt(walked.Folder, walked.Name, O_WRONLY, TFileWhose::Anyone);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.Refusal, TFileRefusal::Link);
    // Another regular file at the name is not the one walked to.
    ASSERT_TRUE(QFile::remove(page));
    WriteFile(page, "another file");
    EXPECT_FALSE(walked.Unchanged());
    const TExistingFile other = OpenExistingFileAt(walked.Folder, walked.Name, O_RDONLY, TFileWhose::Anyone);
    ASSERT_TRUE(other);
    EXPECT_FALSE(walked.IsFile(other.Fd));
    ::close(other.Fd);
    // A free name stays free, or is seen taken.
    const TWalkedName fresh = WalkName(QFile::encodeName(dir.filePath(QStringLiteral("fresh.php"))));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh.Exists());
    EXPECT_TRUE(fresh.Unchanged());
    WriteFile(dir.filePath(QStringLiteral("fresh.php")), "came since");
    EXPECT_FALSE(fresh.Unchanged());
    EXPECT_EQ(ReadFile(victim), "the user's notes");
}

// The lock of a running program (its single instance): what another put at
// the lock's name is never taken for it, nor written.
TEST(PlantedNames, TheLockOfARunningProgram)
{
    for (const TPlant plant : AllPlants()) {
        SCOPED_TRACE(PlantName(plant));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("notes.txt"));
        WriteFile(target, "the user's notes");
        const QString lock = dir.filePath(QStringLiteral("vantora.lock"));
        const QString problem = Plant(plant, lock, target);
        if (problem.startsWith(QStringLiteral("skip:")))
            continue;
        ASSERT_EQ(problem, QString());
        const QString report = ChildWithin([&] {
            TProcessLock taken(lock);
            return taken.TryLock() ? QStringLiteral("taken") : QString();
        });
        EXPECT_EQ(report, QString());
        EXPECT_EQ(PlantStays(plant, lock), QString());
        EXPECT_EQ(ReadFile(target), "the user's notes");
    }
    // A free name gives a lock of the user's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TProcessLock lock(dir.filePath(QStringLiteral("vantora.lock")));
    EXPECT_TRUE(lock.TryLock());
}

// The start that removes the copies a stopped program left reads only
// records of the user's own: a record that is a pipe holds nothing up, and
// one another user wrote (or a link to one) removes nothing of the user's.
TEST(PlantedNames, TheRecordsOfCopiesAStoppedProgramLeft)
{
    for (const TPlant plant : AllPlants()) {
        SCOPED_TRACE(PlantName(plant));
        QTemporaryDir site, records, elsewhere;
        ASSERT_TRUE(site.isValid() && records.isValid() && elsewhere.isValid());
        const QString copy = site.filePath(QStringLiteral("page~tmp~.php"));
        const QString record = records.filePath(QStringLiteral("AbCdEf.made"));
        // A true record, of a program killed after it made the copy: the
        // link leads to one elsewhere, another's record is one given away.
        const auto killedAfterMaking = [&](const QString &folder) {
            SetOwnedFileRecordFolder(folder);
            const pid_t pid = ::fork();
            if (pid == 0) {
                QString error;
                const TOwnedFile made =
                    CreateOwnedFile([&](int attempt) { return attempt == 0 ? copy : QString(); }, 1, 0600, -1,
                                    [](QIODevice &out) { return out.write("x") == 1; }, &error);
                ::kill(::getpid(), made.Valid() ? SIGKILL : SIGTERM);
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            SetOwnedFileRecordFolder(records.path());
        };
        QString problem;
        if (plant == TPlant::Link) {
            killedAfterMaking(elsewhere.path());
            const QStringList made = QDir(elsewhere.path()).entryList(QDir::Files);
            ASSERT_EQ(made.size(), 1);
            problem = Plant(plant, record, elsewhere.filePath(made[0]));
        } else if (plant == TPlant::OthersFile) {
            killedAfterMaking(records.path());
            const QStringList made = QDir(records.path()).entryList(QDir::Files);
            ASSERT_EQ(made.size(), 1);
            if (::chown(QFile::encodeName(records.filePath(made[0])).constData(), kPlanter, kPlanter) != 0)
                problem = QStringLiteral("skip: no file can be given to another user here");
        } else {
            problem = Plant(plant, record);
        }
        SetOwnedFileRecordFolder(records.path());
        if (problem.startsWith(QStringLiteral("skip:")))
            continue;
        ASSERT_EQ(problem, QString());
        const QString report = ChildWithin([&] {
            const QStringList removed = RemoveLeftOwnedFiles();
            return removed.isEmpty() ? QString() : QStringLiteral("removed ") + removed.join(u' ');
        });
        EXPECT_EQ(report, QString());
        if (plant != TPlant::OthersFile) {
            EXPECT_EQ(PlantStays(plant, record), QString());
        }
        if (plant == TPlant::Link || plant == TPlant::OthersFile) {
            EXPECT_EQ(ReadFile(copy), "x") << "the file another's record names stays";
        }
        EXPECT_EQ(QDir(records.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 1);
    }
    SetOwnedFileRecordFolder(QString());
}

} // namespace existing_file_test
