// The copies of unsaved texts that a preview runs: a start after a program
// that was stopped before it removed them (killed, its display gone) removes
// the ones it left, and only those: never a file of the user's at a similar
// name, one changed since, or one a running program still uses.
#include "common/FileBytes.h"
#include "platform/OwnedFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace owned_file_test {

namespace {

TOwnedFile Make(const QString &path, const QByteArray &bytes)
{
    QString error;
    TOwnedFile made = CreateOwnedFile([&path](int attempt) { return attempt == 0 ? path : QString(); }, 1, 0600, -1,
                                      [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); }, &error);
    EXPECT_TRUE(made.Valid()) << error.toStdString();
    return made;
}

// A program that makes the copies and is killed before it removes them.
void KilledAfterMaking(const QStringList &paths)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<TOwnedFile> kept;
        for (const QString &path : paths)
            kept.push_back(Make(path, "<?php echo 'unsaved';\n"));
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
}

} // namespace

TEST(LeftCopies, TheNextStartRemovesOnlyWhatAStoppedProgramMadeAndLeftAsItWas)
{
    QTemporaryDir site, records;
    ASSERT_TRUE(site.isValid() && records.isValid());
    SetOwnedFileRecordFolder(records.path());
    const auto at = [&site](const char *name) { return site.filePath(QString::fromLatin1(name)); };

    // The user's own file of the same form, never made by the program.
    WriteFile(at("mine~tmp~.php"), "the user's");
    KilledAfterMaking({at("form~tmp~.php"), at("edited~tmp~.php"), at("replaced~tmp~.php"), at("moved~tmp~.php")});
    for (const char *name : {"form~tmp~.php", "edited~tmp~.php", "replaced~tmp~.php", "moved~tmp~.php"})
        ASSERT_TRUE(QFile::exists(at(name))) << name;
    // Since the stop: one copy written to by the user (same size), one
    // replaced by a file of the user's, one renamed and a link put at its name.
    {
        QFile edited(at("edited~tmp~.php"));
        ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
        ASSERT_TRUE(edited.seek(6));
        edited.write("X");
    }
    QFile::remove(at("replaced~tmp~.php"));
    WriteFile(at("replaced~tmp~.php"), "<?php echo 'unsaved';\n");
    ASSERT_TRUE(QFile::rename(at("moved~tmp~.php"), at("moved.php")));
    ASSERT_TRUE(QFile::link(at("moved.php"), at("moved~tmp~.php")));
    // A copy this program still holds is not left behind.
    const TOwnedFile live = Make(at("live~tmp~.php"), "live");

    const QStringList removed = RemoveLeftOwnedFiles();
    EXPECT_EQ(removed, QStringList{at("form~tmp~.php")});
    EXPECT_FALSE(QFile::exists(at("form~tmp~.php")));
    EXPECT_EQ(ReadFile(at("mine~tmp~.php")), "the user's");
    EXPECT_EQ(ReadFile(at("edited~tmp~.php")), "<?php Xcho 'unsaved';\n");
    EXPECT_EQ(ReadFile(at("replaced~tmp~.php")), "<?php echo 'unsaved';\n");
    EXPECT_EQ(ReadFile(at("moved.php")), "<?php echo 'unsaved';\n");
    EXPECT_TRUE(QFileInfo(at("moved~tmp~.php")).isSymLink());
    EXPECT_EQ(ReadFile(at("live~tmp~.php")), "live");
    // The stopped program's record went; the running one's stays until its
    // copy goes.
    EXPECT_EQ(QDir(records.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(RemoveLeftOwnedFiles().isEmpty());
    EXPECT_TRUE(RemoveOwnedFile(live));
    EXPECT_TRUE(QDir(records.path()).entryList(QDir::Files).isEmpty());

    // The record is the user's alone.
    KilledAfterMaking({at("again~tmp~.php")});
    const QStringList left = QDir(records.path()).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(records.filePath(left[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(RemoveLeftOwnedFiles(), QStringList{at("again~tmp~.php")});
    SetOwnedFileRecordFolder(QString());
}

} // namespace owned_file_test
