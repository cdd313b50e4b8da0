#pragma once
// A real FTP server (pyftpdlib, run by the system's Python 3) on loopback,
// serving a folder to one user with every permission. Started by the
// constructor (a failed start is tried once more, then the test is told why),
// killed by Kill or the destructor. The script lies beside this header; its
// options (a refused rename, a short transfer, a dropped connection, a slow
// one...) are listed there. Configure changes them on the running server, so
// that a test of several misbehaviours starts the interpreter once.

#include "HelperStart.h"
#include "Patience.h"
#include "TestPaths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

class TPyFtpServer
{
public:
    TPyFtpServer(const std::string &root, const std::string &user, const std::string &password,
                 const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args = {"/usr/bin/python3", "-u",
                                          SourcePath(QStringLiteral("tests/common/ftp_server.py")).toStdString(),
                                          root, user, password};
        args.insert(args.end(), options.begin(), options.end());
        StartHelper("The FTP server (python3 with pyftpdlib)", [&] { return Start(args); });
    }
    ~TPyFtpServer() { Kill(); }
    TPyFtpServer(const TPyFtpServer &) = delete;
    TPyFtpServer &operator=(const TPyFtpServer &) = delete;

    // 0 when the server did not start.
    int Port() const { return m_port; }

    // Gives the running server these options in place of its own (as if it
    // had been started with them); returns once they are in effect.
    bool Configure(const std::vector<std::string> &options)
    {
        std::string line = "configure";
        for (const std::string &option : options)
            line += " " + option;
        line += "\n";
        return m_pid > 0 && write(m_input, line.data(), line.size()) == ssize_t(line.size()) &&
               ReadLine() == "configured";
    }

    // Closes every control connection (the server keeps listening); returns
    // once the server has done so.
    bool DropConnections()
    {
        if (m_pid <= 0 || ::kill(m_pid, SIGUSR1) != 0)
            return false;
        return ReadLine() == "dropped";
    }

    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Reap();
        }
        CloseFds();
    }

private:
    // One start: empty once the server listens, else why it does not.
    std::string Start(std::vector<std::string> args)
    {
        Kill();
        m_port = 0;
        std::string errorName = QDir::tempPath().toStdString() + "/vantora-ftp-server-XXXXXX";
        char *errorPath = errorName.data();
        const int errorFd = mkstemp(errorPath);
        if (errorFd < 0)
            return "no file for its error output";
        close(errorFd);
        int output[2];
        int input[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return "no pipe";
        if (pipe2(input, O_CLOEXEC) != 0) {
            close(output[0]);
            close(output[1]);
            return "no pipe";
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errorPath, O_WRONLY | O_TRUNC, 0);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        close(input[0]);
        m_output = output[0];
        m_input = input[1];
        if (spawned != 0) {
            m_pid = -1;
            unlink(errorPath);
            CloseFds();
            return std::string("it could not be run: ") + strerror(spawned);
        }
        // The first line is the port.
        m_port = std::atoi(ReadLine().c_str());
        if (m_port > 0) {
            unlink(errorPath);
            return {};
        }
        // Dead, or silent for longer than any start takes.
        int status = 0;
        const bool ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
        if (ended)
            m_pid = -1;
        Kill();
        m_port = 0;
        std::string why = ended ? DescribeWaitStatus(status)
                                : "it printed no port within " + std::to_string(kPatienceMs / 1000) + " s";
        if (FILE *file = std::fopen(errorPath, "r")) {
            char chunk[4096];
            std::string text;
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
                text.append(chunk, n);
            std::fclose(file);
            why += "; its error output: " + (text.empty() ? std::string("(none)") : text);
        }
        unlink(errorPath);
        return why;
    }

    void Reap()
    {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    void CloseFds()
    {
        for (int *fd : {&m_output, &m_input}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    // The next line the server prints, without its line break.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (m_pid > 0 && m_output >= 0) {
            pollfd p{m_output, POLLIN, 0};
            if (poll(&p, 1, kPatienceMs) <= 0 || read(m_output, &c, 1) != 1 || c == '\n')
                break;
            line.push_back(c);
        }
        return line;
    }

    int m_output = -1;
    int m_input = -1;
    pid_t m_pid = -1;
    int m_port = 0;
};
