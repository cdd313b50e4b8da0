// Every test program runs in a home of its own: each folder where the
// program's parts write for the user lies inside it, private to the process,
// so tests run side by side (and the user) share none of them; the home goes
// when the test program ends, and a forked child that ends leaves it be.

#include "platform/OwnedFile.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolder.h"
#include "text/VeFileSave.h"
#include "text/VeKeptText.h"

#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QByteArray>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace own_home_test {

namespace {

QString Canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

TEST(OwnHome, EveryFolderWrittenForTheUserIsInTheProgramsOwnHome)
{
    const QString home = Canonical(QDir::homePath());
    ASSERT_FALSE(home.isEmpty()) << "the home does not exist";
    const passwd *user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_NE(home, Canonical(QFile::decodeName(user->pw_dir))) << "the user's own home";
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(home).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());

    const struct {
        const char *What;
        QString Path;
    } places[] = {
        {"settings", UserFolderPath()},
        {"templates", UserTemplatePath()},
        {"copies a save makes", SaveCopyFolder()},
        {"record of the files being made", OwnedFileRecordFolder()},
        {"kept texts (cache)", KeptTextFolders().value(0)},
        {"kept texts (settings)", KeptTextFolders().value(1)},
        {"kept texts (runtime)", KeptTextFolders().value(2)},
        {"single instance's socket", TSingleInstance::RuntimeFolder()},
        {"toolkit's settings (file dialogs)", QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)},
        {"toolkit's cache", QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)},
        {"toolkit's data", QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)},
        {"toolkit's runtime", QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.What);
        ASSERT_FALSE(place.Path.isEmpty());
        EXPECT_TRUE(QDir::cleanPath(place.Path).startsWith(home + u'/')) << place.Path.toStdString();
    }
}

TEST(OwnHome, AForkedChildThatEndsLeavesTheHome)
{
    const QString home = QDir::homePath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::exit(0); // through the program's own end, as a careless child would
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(QFileInfo(home).isDir()) << "the child took its parent's home";
}

// Another run of this program (listing its tests is enough), given a
// temporary folder of its own.
struct TRun {
    int ExitCode = -1;
    QByteArray Output, Errors;
};

TRun RunSelf(const QString &temporary)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    run.setProcessEnvironment(environment);
    run.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {QStringLiteral("--gtest_list_tests")});
    TRun result;
    if (run.waitForFinished(kPatienceMs) && run.exitStatus() == QProcess::NormalExit)
        result.ExitCode = run.exitCode();
    result.Output = run.readAllStandardOutput();
    result.Errors = run.readAllStandardError();
    return result;
}

TEST(OwnHome, EachRunMakesItsHomeInTheTemporaryFolderAndLeavesNothing)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const TRun run = RunSelf(temporary.path());
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Output.contains("OwnHome.")) << run.Output.toStdString();
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // Where no home can be made, the run says so and runs no test.
    const TRun homeless = RunSelf(temporary.filePath(QStringLiteral("missing")));
    EXPECT_NE(homeless.ExitCode, 0);
    EXPECT_TRUE(homeless.Errors.contains("no home of its own")) << homeless.Errors.toStdString();
    EXPECT_FALSE(homeless.Output.contains("OwnHome.")) << homeless.Output.toStdString();
}

} // namespace

} // namespace own_home_test
