#pragma once
// Whether a given process listens on a TCP port. Tests run side by side, and
// a port one server gives up is soon taken by another test's server: "nobody
// answers there any more" cannot be asked of the port, only of the process.
// The kernel's table of sockets says which sockets listen on the port; the
// process's open files say which sockets are its own. Whether a server is
// gone is asked of its sockets (their inodes), which no other server shares.

#include <cstdio>
#include <fstream>
#include <map>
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

// The sockets listening now (IPv4 and IPv6), by inode, with their ports.
inline std::map<unsigned long, int> ListeningSocketsNow()
{
    std::map<unsigned long, int> sockets;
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
            sockets[inode] = std::stoi(local.substr(colon + 1), nullptr, 16);
        }
    }
    return sockets;
}

// The sockets of `pid` that listen on `port`.
inline std::set<unsigned long> ListeningSocketsOf(pid_t pid, int port)
{
    const std::set<unsigned long> own = SocketInodesOf(pid);
    std::set<unsigned long> found;
    for (const auto &[inode, listened] : ListeningSocketsNow())
        if (listened == port && own.count(inode))
            found.insert(inode);
    return found;
}

// The ports `pid` listens on.
inline std::set<int> PortsListenedOnBy(pid_t pid)
{
    const std::set<unsigned long> own = SocketInodesOf(pid);
    std::set<int> ports;
    for (const auto &[inode, port] : ListeningSocketsNow())
        if (own.count(inode))
            ports.insert(port);
    return ports;
}

// True when any of these sockets still listens, in whatever process holds
// it now (a child that inherited it counts). Another test's server on the
// same port is another socket.
inline bool AnyStillListens(const std::set<unsigned long> &sockets)
{
    for (const auto &entry : ListeningSocketsNow())
        if (sockets.count(entry.first))
            return true;
    return false;
}

// True when `pid` holds a socket listening on `port` (IPv4 or IPv6).
inline bool ProcessListensOn(pid_t pid, int port) { return !ListeningSocketsOf(pid, port).empty(); }

inline bool ThisProcessListensOn(int port) { return ProcessListensOn(getpid(), port); }
