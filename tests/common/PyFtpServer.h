#pragma once
// A real FTP server (pyftpdlib, run by the system's Python 3) on loopback,
// serving a folder to one user with every permission. Started by the
// constructor, killed by Kill or the destructor. The script lies beside this
// header; its options (a refused rename, a short transfer, a dropped
// connection, a slow one...) are listed there.

#include "Patience.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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
        // Not by __FILE__: a compiler cache may have made that path relative
        // to the build folder.
        std::string script = VANTORA_SOURCE_DIR;
        script.append("/tests/common/ftp_server.py");
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        const std::string python = "/usr/bin/python3";
        std::vector<std::string> args = {python, "-u", script, root, user, password};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_output = pipeFds[0];
        // The first line is the port.
        m_port = std::atoi(ReadLine().c_str());
        if (m_port <= 0)
            Kill();
    }
    ~TPyFtpServer()
    {
        Kill();
        if (m_output >= 0)
            close(m_output);
    }
    TPyFtpServer(const TPyFtpServer &) = delete;
    TPyFtpServer &operator=(const TPyFtpServer &) = delete;

    // 0 when the server did not start (python3-pyftpdlib missing).
    int Port() const { return m_port; }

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
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
    }

private:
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
    pid_t m_pid = -1;
    int m_port = 0;
};
