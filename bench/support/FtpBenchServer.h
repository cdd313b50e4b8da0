#pragma once
// What the FTP benchmarks share: a real FTP server (pyftpdlib) on loopback
// serving a folder that holds one 100 MB file of random bytes and, made on
// first use, a folder of 50,000 small files; the same bytes in a file outside
// the served folder (the upload source); and curl run against the same server
// so that each run has its own yardstick.

#include "../../tests/common/PyFtpServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

inline constexpr qint64 kFtpBenchFileSize = 100 << 20;
inline constexpr int kFtpBenchManyEntries = 50000;
inline const std::string kFtpBenchUser = "bench";
inline const std::string kFtpBenchPassword = "bench-password";

struct TFtpBenchServer {
    QTemporaryDir Root;      // served
    QTemporaryDir SourceDir; // not served: the upload source and downloaded copies
    QString Source;
    QByteArray Bytes; // the file's content
    std::unique_ptr<TPyFtpServer> Server;

    TFtpBenchServer()
    {
        std::mt19937 random(7);
        Bytes = QByteArray(kFtpBenchFileSize, Qt::Uninitialized);
        for (char &c : Bytes)
            c = char(random());
        Source = SourceDir.filePath(QStringLiteral("upload.bin"));
        for (const QString &path : {Root.filePath(QStringLiteral("big.bin")), Source}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(Bytes);
        }
        Server = std::make_unique<TPyFtpServer>(Root.path().toStdString(), kFtpBenchUser, kFtpBenchPassword);
    }

    int Port() const { return Server->Port(); }

    std::string Url(const std::string &name) const
    {
        return "ftp://" + kFtpBenchUser + ":" + kFtpBenchPassword + "@127.0.0.1:" + std::to_string(Port()) + "/" + name;
    }

    // The served folder "many" of kFtpBenchManyEntries files of a few bytes,
    // under names of the usual web types; false when it cannot be made.
    bool MakeManyFolder()
    {
        if (m_manyMade)
            return true;
        const QString folder = Root.filePath(QStringLiteral("many"));
        if (!QDir().mkpath(folder))
            return false;
        static const char *const kExtensions[] = {"php", "html", "css", "js", "txt", "png", "inc", "json"};
        for (int i = 0; i < kFtpBenchManyEntries; ++i) {
            QFile file(folder + QStringLiteral("/page-%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(kExtensions[i % 8]));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(QByteArray(i % 4096, 'x'));
        }
        m_manyMade = true;
        return true;
    }

    // Removes a file from the served folder (between upload iterations).
    void Remove(const QString &name) const { QFile::remove(Root.filePath(name)); }

private:
    bool m_manyMade = false;
};

inline TFtpBenchServer &FtpBenchServer()
{
    static TFtpBenchServer server;
    return server;
}

// Runs curl with the arguments; its exit code, -1 when it did not run.
inline int RunCurl(const std::vector<std::string> &arguments)
{
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-S"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
