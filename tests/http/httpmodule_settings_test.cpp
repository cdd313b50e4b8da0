// The server module's settings at creation, read from a real settings file
// and seen by a script run through the real PHP CGI interpreter.

#include "HttpTestClient.h"

#include "platform/IniFile.h"
#include "http/HttpModule.h"
#include "http/ServerStrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace httpmodule_settings_test {

namespace {

void WriteFile(const QString &path, const QByteArray &content)
{
    // Parent folders come first, so nested paths such as site/admin.php can be written; a failed
    // ASSERT here ends only this helper.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

TEST(HttpModuleSettings, StoredValuesReachTheServerAndTheScripts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.filePath("site");
    // Prints SERVER_ADMIN, the INI's highlight.comment and the loaded INI path joined by '|', so
    // one reply shows all three reached PHP.
    WriteFile(site + "/admin.php",
              "<?php echo $_SERVER['SERVER_ADMIN'], '|', ini_get('highlight.comment'), '|', php_ini_loaded_file();\n");
    // A space in the name: the INI path must reach PHP unsplit.
    const QString ini = dir.filePath("my php.ini");
    WriteFile(ini, "highlight.comment = \"#123456\"\n");
    // TimeOut is stored in seconds; the check below expects 3600 to become 3600000 milliseconds.
    WriteFile(dir.filePath("settings.dat"), "[HttpServer]\nPort=39211\nTimeOut=3600\nServerAdmin=admin@site.test\n"
                                            "[Environment]\nINI=" +
                                                ini.toUtf8() + "\n");
    const TIniFile settings(dir.filePath("settings.dat"));

    THttpModule module(dir.path());
    module.DataModuleCreate(settings, dir.filePath("program"));
    EXPECT_EQ(module.DefaultPort(), 39211);
    EXPECT_EQ(module.CgiRunner().Options().TimeOut, 3600000);
    EXPECT_EQ(module.CgiRunner().Options().ServerAdmin, "admin@site.test");
    EXPECT_EQ(THttpModule::ReadIndexFiles(settings), QString::fromLatin1(kDefaultIndexFiles));

    // A busy port is skipped: the server runs on the stored one or above it.
    module.SettingsSource = [&] {
        // Site root, index files, interpreter, script pattern and an empty last field; the run
        // needs php-cgi at /usr/bin/php-cgi.
        return TServerSettings{site, THttpModule::ReadIndexFiles(settings), "/usr/bin/php-cgi", "*.php", QString()};
    };
    ASSERT_TRUE(module.ActivateServer(true));
    // Read after activation, this is the port actually taken, which may lie above 39211 when that
    // one is busy.
    const int port = module.DefaultPort();
    EXPECT_GE(port, 39211);
    const THttpReply reply = SendRawHttp(port, "GET /admin.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                                   "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(reply.Body, "admin@site.test|#123456|" + ini.toStdString());
    module.ActivateServer(false);
}

TEST(HttpModuleSettings, MissingOrUnusableValuesTakeTheirDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The bundled INI under the program folder is the expected fallback whenever the stored INI is
    // missing or names no file.
    const QString bundled = dir.filePath("program/php5/php.ini");
    WriteFile(bundled, "\n");
    struct TCase {
        QByteArray Text;
        int Port;
        int TimeOut;
        QString PhpIni;
    };
    // Port 0, 65536 and "http", and time-out 0, -5 and "x" all take the defaults; 65535 and 1 are
    // kept, 1 second becoming 1000 milliseconds, and a missing INI file falls back to the bundled
    // one.
    const TCase cases[] = {
        {"", kDefaultServerPort, kDefaultServerTimeOutSeconds * 1000, bundled},
        {"[HttpServer]\nPort=0\nTimeOut=0\n", kDefaultServerPort, kDefaultServerTimeOutSeconds * 1000, bundled},
        {"[HttpServer]\nPort=65536\nTimeOut=-5\n", kDefaultServerPort, kDefaultServerTimeOutSeconds * 1000, bundled},
        {"[HttpServer]\nPort=http\nTimeOut=x\n", kDefaultServerPort, kDefaultServerTimeOutSeconds * 1000, bundled},
        {"[HttpServer]\nPort=65535\nTimeOut=1\n[Environment]\nINI=/no/such/php.ini\n", 65535, 1000, bundled},
    };
    for (const TCase &test : cases) {
        WriteFile(dir.filePath("settings.dat"), test.Text);
        const TIniFile settings(dir.filePath("settings.dat"));
        // A new module for each case, so no value read in an earlier case can remain.
        THttpModule module(dir.path());
        module.DataModuleCreate(settings, dir.filePath("program"));
        EXPECT_EQ(module.DefaultPort(), test.Port) << test.Text.constData();
        EXPECT_EQ(module.CgiRunner().Options().TimeOut, test.TimeOut) << test.Text.constData();
        EXPECT_EQ(module.CgiRunner().Options().ServerAdmin, kCgiServerAdmin);
        EXPECT_EQ(QString::fromStdString(module.CgiRunner().Options().PHPIniPath), test.PhpIni);
    }
}

} // namespace

} // namespace httpmodule_settings_test
