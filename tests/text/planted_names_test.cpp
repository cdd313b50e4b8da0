// In a folder others may write (a shared web root), another user may put a
// named pipe, a socket, a device, a link or a file of their own at a name a
// save makes or a start comes back to: the new file of a save beside the
// user's file, a journal and the old text it keeps, a kept unsaved text.
// Nothing the program does waits on such a thing (each check runs in a child
// that is killed, failing the test, should it hang), and nothing takes it for
// the program's own: it is left as it is, and the user's files are too.
#include "common/ChildWithin.h"
#include "common/FileBytes.h"
#include "common/LinkSwapper.h"
#include "common/PlantedNames.h"
#include "common/QtPrint.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeKeptText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace planted_names_test {

namespace {

// What a save killed after its first bytes wrote (they reach the file in
// pieces of 64 KiB).
const QByteArray kNew(70000, 'n');

bool GiveAway(const QString &name)
{
    return ::chown(QFile::encodeName(name).constData(), kPlanter, kPlanter) == 0;
}

class PlantedNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.isValid());
        ASSERT_TRUE(m_copies.isValid());
        // A shared web root.
        ::chmod(QFile::encodeName(m_site.path()).constData(), 01777);
        SetSaveCopyFolder(m_copies.path());
    }
    void TearDown() override { SetSaveCopyFolder(QString()); }

    QString Site(const QString &name) const { return m_site.filePath(name); }
    QString Copy(const QString &name) const { return m_copies.filePath(name); }
    QStringList Copies(const QString &end) const
    {
        return QDir(m_copies.path()).entryList({u'*' + end}, QDir::Files | QDir::Hidden | QDir::System);
    }
    QStringList Leftovers() const
    {
        return QDir(m_site.path()).entryList({QStringLiteral("*.saving")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    QByteArray LeftoverBytes() const
    {
        QByteArray bytes;
        for (const QString &left : Leftovers())
            bytes += ReadFile(Site(left));
        return bytes;
    }

    // A save of the file killed after its first bytes: written in place
    // (the file has another name) or by a new file beside it.
    void CrashWhileSaving(const QString &name)
    {
        const QString report = ChildWithin([&] {
            SaveFile(name, [](QIODevice &out) {
                out.write(kNew);
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            return QStringLiteral("lived on");
        });
        ASSERT_EQ(report, QStringLiteral("child ended by signal 9"));
    }

    QTemporaryDir m_site;
    QTemporaryDir m_copies;
};

} // namespace

// Ctrl+S, and a backup made beside a file: what stands at the name of a
// stopped save's new file is passed by, and the save is done.
TEST_F(PlantedNames, ASaveAndABackupPassByWhatStandsAtALeftoverName)
{
    const QString notes = Site(QStringLiteral("notes.txt"));
    for (const bool backup : {false, true}) {
        for (const TPlant plant : AllPlants()) {
            SCOPED_TRACE(std::string(backup ? "backup, " : "save, ") + PlantName(plant));
            const QString name = Site(backup ? QStringLiteral("index.php.bak") : QStringLiteral("index.php"));
            const QString original = Site(QStringLiteral("index.php"));
            WriteFile(original, "old");
            WriteFile(notes, "the user's notes");
            const QString planted = Site(u'.' + QFileInfo(name).fileName() + QStringLiteral(".AbCdEf.saving"));
            const QString problem = Plant(plant, planted, notes);
            if (problem.startsWith(QStringLiteral("skip:")))
                continue;
            ASSERT_EQ(problem, QString());
            const QString report = ChildWithin([&] {
                const auto write = [](QIODevice &out) { return out.write("new") == 3; };
                const bool saved = backup ? SaveCopyFile(name, original, write) : SaveFile(name, write);
                return saved ? QString() : QStringLiteral("not saved");
            });
            EXPECT_EQ(report, QString());
            EXPECT_EQ(ReadFile(name), "new");
            EXPECT_EQ(PlantStays(plant, planted), QString());
            EXPECT_EQ(ReadFile(notes), "the user's notes");
            EXPECT_EQ(Leftovers(), QStringList{QFileInfo(planted).fileName()}) << "no new file is left";
            QFile::remove(planted);
            QFile::remove(name);
        }
    }
}

// The start after a save of the usual way was stopped: its journal names the
// new file, and what stands at that name now is passed by; the journal goes.
TEST_F(PlantedNames, AStartPassesByWhatStandsWhereAStoppedSaveLeftItsNewFile)
{
    const QString index = Site(QStringLiteral("index.php"));
    const QString notes = Site(QStringLiteral("notes.txt"));
    for (const TPlant plant : AllPlants()) {
        SCOPED_TRACE(PlantName(plant));
        WriteFile(index, "old");
        WriteFile(notes, "the user's notes");
        CrashWhileSaving(index);
        ASSERT_EQ(Leftovers().size(), 1);
        ASSERT_EQ(Copies(QStringLiteral(".journal")).size(), 1);
        const QString leftover = Site(Leftovers()[0]);
        ASSERT_TRUE(QFile::remove(leftover));
        const QString problem = Plant(plant, leftover, notes);
        if (problem.startsWith(QStringLiteral("skip:"))) {
            QDir(m_copies.path()).removeRecursively();
            QDir().mkpath(m_copies.path());
            continue;
        }
        ASSERT_EQ(problem, QString());
        const QString report = ChildWithin(
            [] { return FindUnfinishedSaves().empty() ? QString() : QStringLiteral("a save was offered back"); });
        EXPECT_EQ(report, QString());
        EXPECT_EQ(PlantStays(plant, leftover), QString());
        EXPECT_EQ(ReadFile(notes), "the user's notes");
        EXPECT_EQ(ReadFile(index), "old");
        EXPECT_TRUE(Copies(QStringLiteral(".journal")).isEmpty()) << "the journal goes";
        QFile::remove(leftover);
    }
}

// The start reads only journals, and the old texts they keep, of the user's
// own: what stands at such a name in the copy folder holds nothing up and is
// never offered back into the user's file.
TEST_F(PlantedNames, AStartReadsOnlyJournalsAndOldTextsOfTheUsersOwn)
{
    ::chmod(QFile::encodeName(m_copies.path()).constData(), 01777);
    const QString index = Site(QStringLiteral("index.php"));
    const QString other = Site(QStringLiteral("other-name.php"));
    const QString notes = Site(QStringLiteral("notes.txt"));
    // A file with two names is written in place: a journal and a copy of its
    // old text are made.
    const auto crashInPlace = [&] {
        WriteFile(index, "old");
        QFile::remove(other);
        ASSERT_EQ(::link(QFile::encodeName(index).constData(), QFile::encodeName(other).constData()), 0);
        CrashWhileSaving(index);
        ASSERT_EQ(Copies(QStringLiteral(".journal")).size(), 1);
        ASSERT_EQ(Copies(QStringLiteral(".old")).size(), 1);
        ASSERT_TRUE(ReadFile(index) == kNew) << "the save had begun to write";
    };
    for (const bool journal : {true, false}) {
        for (const TPlant plant : AllPlants()) {
            SCOPED_TRACE(std::string(journal ? "the journal is " : "the old text is ") + PlantName(plant));
            WriteFile(notes, "the user's notes");
            crashInPlace();
            const QString at = Copy((journal ? Copies(QStringLiteral(".journal")) : Copies(QStringLiteral(".old")))[0]);
            // Another's is a true one given away: as another would forge it.
            QString problem;
            if (plant == TPlant::OthersFile)
                problem = GiveAway(at) ? QString() : QStringLiteral("skip: cannot give a file away");
            else
                problem = QFile::remove(at) ? Plant(plant, at, notes) : QStringLiteral("cannot remove");
            if (problem.startsWith(QStringLiteral("skip:"))) {
                for (const QString &name : QDir(m_copies.path()).entryList(QDir::Files | QDir::System))
                    QFile::remove(Copy(name));
                continue;
            }
            ASSERT_EQ(problem, QString());
            const QString report = ChildWithin([] {
                const std::vector<TVeUnfinishedSave> found = FindUnfinishedSaves();
                return found.empty() ? QString() : QStringLiteral("offered back: ") + found[0].CopyName;
            });
            EXPECT_EQ(report, QString());
            if (plant != TPlant::OthersFile) {
                EXPECT_EQ(PlantStays(plant, at), QString());
            }
            EXPECT_TRUE(QFileInfo::exists(at) || QFileInfo(at).isSymLink()) << "what another put there stays";
            EXPECT_TRUE(ReadFile(index) == kNew) << "the user's file is left as it is";
            EXPECT_EQ(ReadFile(notes), "the user's notes");
            for (const QString &name : QDir(m_copies.path()).entryList(QDir::Files | QDir::System))
                QFile::remove(Copy(name));
        }
    }
}

// Once a stopped save was offered, the old text it kept is read only while
// it is a regular file of the user's: put back or written to a new file,
// what stands there instead is refused with its reason.
TEST_F(PlantedNames, PuttingBackTheOldTextTakesOnlyTheUsersOwnCopy)
{
    const QString index = Site(QStringLiteral("index.php"));
    const QString other = Site(QStringLiteral("other-name.php"));
    const QString notes = Site(QStringLiteral("notes.txt"));
    for (const TPlant plant : AllPlants()) {
        SCOPED_TRACE(PlantName(plant));
        WriteFile(index, "old");
        WriteFile(notes, "the user's notes");
        QFile::remove(other);
        ASSERT_EQ(::link(QFile::encodeName(index).constData(), QFile::encodeName(other).constData()), 0);
        CrashWhileSaving(index);
        const std::vector<TVeUnfinishedSave> found = FindUnfinishedSaves();
        ASSERT_EQ(found.size(), 1u);
        const QString copy = found[0].CopyName;
        QString problem;
        if (plant == TPlant::OthersFile)
            problem = GiveAway(copy) ? QString() : QStringLiteral("skip: cannot give a file away");
        else
            problem = QFile::remove(copy) ? Plant(plant, copy, notes) : QStringLiteral("cannot remove");
        if (problem.startsWith(QStringLiteral("skip:"))) {
            DiscardUnfinishedSave(found[0]);
            continue;
        }
        ASSERT_EQ(problem, QString());
        const QString report = ChildWithin([&] {
            QString wrong;
            for (const bool toNewFile : {false, true}) {
                try {
                    const QString made =
                        toNewFile ? RestoreUnfinishedSaveToNewFile(found[0]) : RestoreUnfinishedSave(found[0]);
                    wrong += QStringLiteral("put back into ") + made + u'\n';
                } catch (const EVeClassError &error) {
                    const QString message = error.Message();
                    if (!message.contains(QStringLiteral("not a regular file")) &&
                        !message.contains(QStringLiteral("a symbolic link")) &&
                        !message.contains(QStringLiteral("another user")))
                        wrong += QStringLiteral("no reason: ") + message + u'\n';
                }
            }
            return wrong;
        });
        EXPECT_EQ(report, QString());
        EXPECT_TRUE(ReadFile(index) == kNew) << "the user's file is left as it is";
        EXPECT_EQ(ReadFile(notes), "the user's notes");
        EXPECT_FALSE(QFileInfo::exists(index + QStringLiteral(".recovered")));
        DiscardUnfinishedSave(found[0]);
    }
}

// Kept unsaved texts: only the user's own are offered back, and a named pipe
// at a document's name is not waited on for its digest.
TEST_F(PlantedNames, OnlyTheUsersOwnKeptTextsAreOfferedBack)
{
    QTemporaryDir kept, elsewhere;
    ASSERT_TRUE(kept.isValid() && elsewhere.isValid());
    ::chmod(QFile::encodeName(kept.path()).constData(), 01777);
    TVeKeptText text;
    text.Caption = QStringLiteral("Untitled");
    text.Text = QStringLiteral("typed and unsaved");
    const QString notes = Site(QStringLiteral("notes.txt"));
    for (const TPlant plant : AllPlants()) {
        SCOPED_TRACE(PlantName(plant));
        for (const QString &name : QDir(kept.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(kept.filePath(name));
        // A true kept text: given away, or elsewhere (for the link to lead to).
        SetKeptTextFolders({plant == TPlant::OthersFile ? kept.path() : elsewhere.path()});
        const QString truly = KeepText(text);
        ASSERT_FALSE(truly.isEmpty());
        SetKeptTextFolders({kept.path()});
        const QString at = kept.filePath(QStringLiteral("planted.unsaved"));
        QString problem;
        if (plant == TPlant::OthersFile)
            problem = GiveAway(truly) ? QString() : QStringLiteral("skip: cannot give a file away");
        else
            problem = Plant(plant, at, truly);
        if (problem.startsWith(QStringLiteral("skip:")))
            continue;
        ASSERT_EQ(problem, QString());
        const QString report = ChildWithin([] {
            const std::vector<TVeKeptText> found = FindKeptTexts();
            return found.empty() ? QString() : QStringLiteral("offered: ") + found[0].Path;
        });
        EXPECT_EQ(report, QString());
    }
    SetKeptTextFolders({});

    const QString pipe = Site(QStringLiteral("index.php"));
    ASSERT_EQ(Plant(TPlant::Pipe, pipe), QString());
    const QString report =
        ChildWithin([&] { return FileDigest(pipe).isEmpty() ? QString() : QStringLiteral("a digest of a pipe"); });
    EXPECT_EQ(report, QString());
}

// Save As (and an export, a print to a file: they save the same way) onto a
// name in the shared folder where another user put a link: the save follows
// it only where the system would (the user's own link), else it is refused
// with the reason, and the file it leads to stays as it was.
TEST_F(PlantedNames, ASaveFollowsAnotherUsersLinkInASharedFolderNever)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    const QString missing = home.filePath(QStringLiteral("missing.txt"));
    struct Case {
        const char *What;
        QString To;
        bool Another;
    };
    const Case cases[] = {
        {"another's link to the user's notes", notes, true},
        {"another's dangling link", missing, true},
        {"the user's own link", notes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(notes, "the user's notes");
        ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
        const QString name = Site(QStringLiteral("new.php"));
        const QByteArray link = QFile::encodeName(name);
        ASSERT_EQ(::symlink(QFile::encodeName(c.To).constData(), link.constData()), 0);
        if (c.Another && ::lchown(link.constData(), kPlanter, kPlanter) != 0)
            GTEST_SKIP() << "no link can be given to another user here";
        QString reason;
        try {
            EXPECT_TRUE(SaveFile(name, [](QIODevice &out) { return out.write("<?php echo 1;") == 13; }));
        } catch (const EFCreateError &error) {
            reason = QString::fromUtf8(error.what());
        }
        struct stat st {
        };
        ASSERT_EQ(::lstat(link.constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
        if (c.Another) {
            EXPECT_TRUE(reason.contains(QStringLiteral("is a symbolic link that another user put in a folder all "
                                                       "users share, and it is not followed")))
                << reason.toStdString();
            EXPECT_EQ(ReadFile(notes), QByteArray("the user's notes"));
            EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is made where it leads";
        } else {
            EXPECT_EQ(reason, QString());
            EXPECT_EQ(ReadFile(notes), QByteArray("<?php echo 1;"));
        }
        EXPECT_EQ(Leftovers(), QStringList());
        ASSERT_TRUE(QFile::remove(name));
    }
}

// Another user swaps their file at the name with their link to the user's
// private notes, as fast as the system allows, while the user saves there:
// by a new file renamed in (their file has one name), in place (it has two),
// as a new file (their link comes and goes), and a backup copy made at the
// name. The notes are never written: each save wrote the other user's file
// (or put a new file at the name) or was refused, saying that nothing was
// written.
TEST_F(PlantedNames, ASwappedInLinkNeverLeadsASaveIntoTheUsersFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    const QByteArray secret = "the user's private notes\n";
    WriteFile(notes, secret);
    ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0600), 0);
    const QString original = home.filePath(QStringLiteral("index.php"));
    WriteFile(original, "<?php // the user's page\n");
    const QString name = Site(QStringLiteral("new.php"));
    QByteArray text;
    const auto write = [&text](QIODevice &out) { return out.write(text) == text.size(); };
    struct Row {
        const char *What;
        TLinkSwapper::TKind Kind;
        std::function<bool()> Save;
        bool LinkStays; // a save writes their file; a copy replaces whatever is at its name
    };
    const Row rows[] = {
        {"a new file renamed over theirs", TLinkSwapper::TKind::FileAndLink, [&] { return SaveFile(name, write); },
         true},
        {"their file written in place", TLinkSwapper::TKind::FileWithTwoNames,
         [&] { return SaveFile(name, write); },
         true},
        {"a new file where their link comes and goes", TLinkSwapper::TKind::LinkOrNothing,
         [&] { return SaveFile(name, write); },
         true},
        {"a backup copy at the name", TLinkSwapper::TKind::FileAndLink,
         [&] { return SaveCopyFile(name, original, write); },
         false},
    };
    constexpr int kTries = 300;
    QSet<QByteArray> landed; // every text that stood at their names, in any row
    for (const Row &row : rows) {
        SCOPED_TRACE(row.What);
        int saved = 0, refused = 0, moved = 0, tries = 0;
        QStringList wrong;
        TLinkSwapper swapper;
        QByteArray theirs = "theirs\n"; // what their file holds
        landed.insert(theirs);
        for (int i = 0; i < kTries && wrong.size() < 5; ++i, ++tries) {
            // Each try saves a text of its own.
            text = "<?php echo '" + QByteArray(row.What) + ": saved " + QByteArray::number(i) + "';\n";
            if (!swapper.Resume()) {
                const QString problem = swapper.Start(name, notes, row.Kind);
                if (problem.startsWith(QStringLiteral("skip:")))
                    GTEST_SKIP() << problem.toStdString();
                ASSERT_EQ(problem, QString());
            }
            QString said;
            bool done = false;
            try {
                done = row.Save();
            } catch (const EFCreateError &error) {
                said = error.Message();
            }
            // (A file of the user's own at the name ends the swapper, which
            // may not move it: it starts again.)
            swapper.Pause();
            if (ReadFile(notes) != secret) {
                wrong.append(QStringLiteral("try %1: the notes were written").arg(i));
                WriteFile(notes, secret);
            }
            if (row.LinkStays && !swapper.LinkStays())
                wrong.append(QStringLiteral("try %1: their link was replaced").arg(i));
            // A save that did not write their file leaves it whole, at one of
            // their names or, where they moved the names about between the
            // save's two exchanges, at the name of the save's new file.
            const bool checksTheirs = row.LinkStays && row.Kind != TLinkSwapper::TKind::LinkOrNothing;
            if (!done && checksTheirs && !(swapper.RegularBytes() + LeftoverBytes()).contains(theirs))
                wrong.append(QStringLiteral("try %1: their file is gone (%2)").arg(i).arg(said));
            const bool movedAbout = said.contains(QStringLiteral("moved the files at its name about"));
            if (done || movedAbout) {
                // Their file holds the text now (their moves put it at their name).
                theirs = text;
                landed.insert(text);
            }
            if (done && swapper.RegularBytes().contains(text))
                ++saved;
            else if (!done && said.contains(QStringLiteral("Nothing was written.")) &&
                     !(swapper.RegularBytes() + LeftoverBytes()).contains(text))
                ++refused;
            else if (movedAbout)
                ++moved;
            else
                wrong.append(QStringLiteral("try %1: %2").arg(i).arg(done ? QStringLiteral("saved nowhere") : said));
        }
        swapper.Stop();
        std::cout << "[          ] " << row.What << ": " << saved << " saved, " << refused << " refused, " << moved
                  << " refused as moved about, of " << tries << " tries\n";
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
        // What is left at a new file's name is only ever a file of theirs, moved there by them.
        for (const QString &left : Leftovers())
            EXPECT_TRUE(landed.contains(ReadFile(Site(left))))
                << "a new file is left beside the name: " << left.toStdString();
    }
}

} // namespace planted_names_test
