#pragma once
// Whether a given process listens on a TCP port. Tests run side by side, and
// a port one server gives up is soon taken by another test's server: "nobody
// answers there any more" cannot be asked of the port, only of the process.
// The kernel's table of sockets says which sockets listen on the port; the
// process's open files say which sockets are its own.

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

inline std::set<unsigned long> SocketInodesOf(pid_t pid)
{
    std::set<unsigned long> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return inodes;
    while (const dirent *entry = readdir(dir)) {
        char target[128];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1)
            inodes.insert(inode);
    }
    closedir(dir);
    return inodes;
}

// True when `pid` holds a socket listening on `port` (IPv4 or IPv6).
inline bool ProcessListensOn(pid_t pid, int port)
{
    const std::set<unsigned long> own = SocketInodesOf(pid);
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeouts;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeouts >> inode;
            const auto colon = local.rfind(':');
            if (state != "0A" || colon == std::string::npos) // 0A: listening
                continue;
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && own.count(inode))
                return true;
        }
    }
    return false;
}

inline bool ThisProcessListensOn(int port) { return ProcessListensOn(getpid(), port); }
