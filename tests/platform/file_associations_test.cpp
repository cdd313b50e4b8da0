// File associations in temporary XDG folders: the desktop entry, the
// defaults in mimeapps.list, the type of our own for an unknown extension,
// and taking them off again without touching other programs' entries.

#include "platform/FileAssociations.h"
#include "platform/IniFile.h"

#include "common/KeptThreads.h"
#include "common/QtPrint.h"
#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace file_associations_test {

namespace {

// Reads the whole file as UTF-8 and gives an empty string when it cannot be opened, so a missing
// file fails the later contains() checks instead of stopping the test.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each test gets its own temporary root holding a data and a config folder, and SetUp points the
// XDG variables at them so the code under test and any xdg-mime it runs see the same places. The
// folders are not made here; tests make them as they need them.
class FileAssociationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // DataHome comes first and ConfigHome second, both under the temporary root.
        m_places = {m_root.filePath(QStringLiteral("data")), m_root.filePath(QStringLiteral("config"))};
        // xdg-mime reads the same folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_places.DataHome));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_places.ConfigHome));
    }

    // Reads the semicolon-ended list of desktop entries that mimeapps.list names as the default
    // for a type, for example "vantora.desktop;other.desktop;"; an absent key reads as an empty
    // string.
    QString Default(const QString &type) const
    {
        const TIniFile list(m_places.ConfigHome + QStringLiteral("/mimeapps.list"));
        return list.ReadString(QStringLiteral("Default Applications"), type, QString());
    }

    // What the desktop's own tool answers; empty when it is not installed.
    static QString XdgDefault(const QString &type)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        // A marker instead of an empty answer, so the caller can tell a missing tool from a tool
        // that names no default.
        if (tool.isEmpty())
            return QStringLiteral("<no xdg-mime>");
        QProcess process;
        process.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
        // Waits at most kPatienceMs; whatever output came by then is returned, trimmed of its
        // newline.
        process.waitForFinished(kPatienceMs);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The desktop's tools run on after an update: they are done before their folders go.
    void TearDown() override { EXPECT_TRUE(KeptThreadsDropped()); }

    // Declared before m_places and removed only when the fixture is destroyed, after TearDown has
    // waited for the kept tool threads.
    QTemporaryDir m_root;
    TAssociationPlaces m_places;
};

TEST_F(FileAssociationsTest, AddsAndRemovesOnlyItsOwnEntries)
{
    // A path with a space, so the Exec line has to quote it.
    TFileAssociations associations(QStringLiteral("/opt/my tools/vantora"), QString(), m_places);
    const QString php = associations.MimeTypeOf(QStringLiteral(".php"));
    const QString html = associations.MimeTypeOf(QStringLiteral(".html"));
    // .php must resolve to a type the system already knows, not to one of our own.
    ASSERT_FALSE(php.startsWith(QStringLiteral("application/x-vantora-"))) << php.toStdString();
    const QString jpeg = associations.MimeTypeOf(QStringLiteral(".jpg"));
    // .jpg and .jpeg share one type; the second Update relies on this when .jpg goes but .jpeg
    // stays.
    EXPECT_EQ(associations.MimeTypeOf(QStringLiteral(".jpeg")), jpeg);
    // An unknown extension gets a type of our own: the prefix plus the extension without its dot.
    const QString custom = associations.MimeTypeOf(QStringLiteral(".zqv"));
    EXPECT_EQ(custom, QStringLiteral("application/x-vantora-zqv"));

    // Another program is the default for HTML before us.
    {
        // The config folder does not exist yet. The braces end the list's life before Update reads
        // it.
        QDir().mkpath(m_places.ConfigHome);
        TIniFile list(associations.MimeAppsPath());
        list.WriteString(QStringLiteral("Default Applications"), html, QStringLiteral("other.desktop;"));
        list.WriteString(QStringLiteral("Added Associations"), html, QStringLiteral("other.desktop;"));
    }

    QString error;
    // The first list holds the extensions associated before, the second those wanted now. Six
    // entries give four types in MimeType, because .jpg and .jpeg share one and the empty entry
    // adds none.
    ASSERT_TRUE(associations.Update({},
                                    {QStringLiteral(".php"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".html"), QStringLiteral(".zqv"), QString()},
                                    &error))
        << error.toStdString();
    const QString desktop = ReadText(associations.DesktopFilePath());
    EXPECT_TRUE(desktop.contains(QStringLiteral("Exec=\"/opt/my tools/vantora\" %F\n"))) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains(QStringLiteral("MimeType=%1;%2;%3;%4;\n").arg(php, jpeg, html, custom)))
        << desktop.toStdString();
    EXPECT_EQ(Default(php), QStringLiteral("vantora.desktop;"));
    // Our entry is put in front, and the earlier default of another program is kept after it.
    EXPECT_EQ(Default(html), QStringLiteral("vantora.desktop;other.desktop;"));
    EXPECT_EQ(Default(custom), QStringLiteral("vantora.desktop;"));
    const QString package = ReadText(associations.MimePackagePath(QStringLiteral("zqv")));
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.zqv\"/>"))) << package.toStdString();
    const QString xdg = XdgDefault(php);
    if (xdg != QStringLiteral("<no xdg-mime>")) {
        EXPECT_EQ(xdg, QStringLiteral("vantora.desktop"));
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        // update-mime-database runs on kept threads; globs2 can only be checked once they have
        // finished.
        ASSERT_TRUE(KeptThreadsDropped());
        EXPECT_TRUE(QFileInfo::exists(m_places.DataHome + QStringLiteral("/mime/globs2")));
    }

    // Meanwhile another program takes HTML over; .jpg goes but .jpeg keeps the type.
    {
        TIniFile list(associations.MimeAppsPath());
        list.WriteString(QStringLiteral("Default Applications"), html, QStringLiteral("taker.desktop;"));
    }
    // Before: all five extensions; now: .php and .jpeg. The .jpeg type stays, the .zqv type and
    // its package go, and HTML, now taken over by another program, is left as that program wrote
    // it.
    ASSERT_TRUE(associations.Update({QStringLiteral(".php"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".html"), QStringLiteral(".zqv")},
                                    {QStringLiteral(".php"), QStringLiteral(".jpeg")}, &error))
        << error.toStdString();
    EXPECT_EQ(Default(php), QStringLiteral("vantora.desktop;"));
    EXPECT_EQ(Default(jpeg), QStringLiteral("vantora.desktop;"));
    EXPECT_EQ(Default(html), QStringLiteral("taker.desktop;"));
    EXPECT_EQ(Default(custom), QString());
    EXPECT_FALSE(QFileInfo::exists(associations.MimePackagePath(QStringLiteral("zqv"))));
    EXPECT_TRUE(ReadText(associations.DesktopFilePath()).contains(QStringLiteral("MimeType=%1;%2;\n").arg(php, jpeg)));
    {
        const TIniFile list(associations.MimeAppsPath());
        // Another program's added association is never touched, even for a type we no longer
        // claim.
        EXPECT_EQ(list.ReadString(QStringLiteral("Added Associations"), html, QString()),
                  QStringLiteral("other.desktop;"));
    }

    // Taking the last one off leaves no entry of ours; the desktop entry stays, naming no type.
    ASSERT_TRUE(associations.Update({QStringLiteral(".php"), QStringLiteral(".jpeg")}, {}, &error))
        << error.toStdString();
    EXPECT_EQ(Default(php), QString());
    EXPECT_EQ(Default(jpeg), QString());
    EXPECT_FALSE(ReadText(associations.MimeAppsPath()).contains(QStringLiteral("vantora.desktop")));
    // The desktop entry stays with an empty MimeType value.
    EXPECT_TRUE(ReadText(associations.DesktopFilePath()).contains(QStringLiteral("MimeType=\n")));
}

TEST_F(FileAssociationsTest, AnUpdateNeverWaitsForTheDesktopsTools)
{
    // Tools that take as long as the test likes (half a minute at most, so
    // that an update that waits for them fails instead of hanging).
    const QString tools = m_root.filePath(QStringLiteral("tools"));
    // Once this file exists the fake tools finish. They poll every 0.01 s for at most 3000 rounds,
    // about 30 s, so a waiting Update fails rather than hangs.
    const QString release = m_root.filePath(QStringLiteral("release"));
    ASSERT_TRUE(QDir().mkpath(tools));
    for (const char *name : {"update-mime-database", "update-desktop-database"}) {
        QFile tool(tools + u'/' + QLatin1String(name));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // Each script marks its run by making "ran" in the folder given as its first argument,
        // which the checks below show is DataHome/mime or DataHome/applications.
        tool.write(QStringLiteral("#!/bin/sh\ni=0\nwhile [ ! -e '%1' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                  "touch \"$1/ran\"\n")
                       .arg(release)
                       .toUtf8());
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The tools folder is put in front of PATH so the fake tools are found before any installed
    // ones. PATH is restored right after Update, once the tools have been started.
    qputenv("PATH", QFile::encodeName(tools) + ':' + path);
    // Earlier tests' threads must be gone, or Kept() below would count them too.
    ASSERT_TRUE(KeptThreadsDropped()) << "threads of other tests";
    TFileAssociations associations(QStringLiteral("/usr/bin/vantora"), QString(), m_places);
    QString error;
    const bool updated = associations.Update({}, {QStringLiteral(".php"), QStringLiteral(".zqv")}, &error);
    qputenv("PATH", path);
    ASSERT_TRUE(updated) << error.toStdString();
    const QString mimeRan = m_places.DataHome + QStringLiteral("/mime/ran");
    const QString desktopRan = m_places.DataHome + QStringLiteral("/applications/ran");
    EXPECT_EQ(TThreadKeeper::Kept(), 2) << "both tools run on";
    // No "ran" file yet shows that Update returned while the tool was still polling.
    EXPECT_FALSE(QFileInfo::exists(mimeRan)) << "the update waited for the tool";
    EXPECT_FALSE(QFileInfo::exists(desktopRan)) << "the update waited for the tool";
    // Releasing the tools lets them write their marks, and KeptThreadsDropped then waits for both.
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_TRUE(KeptThreadsDropped());
    EXPECT_TRUE(QFileInfo::exists(mimeRan));
    EXPECT_TRUE(QFileInfo::exists(desktopRan));
}

TEST_F(FileAssociationsTest, UnwritableConfigurationIsReported)
{
    // The configuration folder's place is taken by a file.
    QFile blocker(m_places.ConfigHome);
    // A plain file at the config folder's path makes mimeapps.list impossible to create beneath
    // it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFileAssociations associations(QStringLiteral("/usr/bin/vantora"), QString(), m_places);
    QString error;
    // Update reports failure, and its error names the file it could not write.
    EXPECT_FALSE(associations.Update({}, {QStringLiteral(".php")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("mimeapps.list"))) << error.toStdString();
    // What could be written was: the desktop entry.
    EXPECT_TRUE(QFileInfo::exists(associations.DesktopFilePath()));
}

TEST(FileAssociations, ExecLineQuotesWhereTheDesktopEntryNeedsIt)
{
    // A space or a quote leads to quoting, and % is doubled. Inside quotes, $ and " each get two
    // backslashes in the resulting text, as in "/opt/\\$x/vantora" %F.
    const struct {
        const char *Path;
        const char *Exec;
    } cases[] = {
        {"/usr/bin/vantora", "/usr/bin/vantora %F"},           {"/opt/a b/vantora", "\"/opt/a b/vantora\" %F"},
        {"/opt/100%/vantora", "/opt/100%%/vantora %F"},        {"/opt/$x/vantora", "\"/opt/\\\\$x/vantora\" %F"},
        {"/opt/q\"t/vantora", "\"/opt/q\\\\\"t/vantora\" %F"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFileAssociations::ExecLine(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Exec)) << c.Path;
}

} // namespace

} // namespace file_associations_test
