#pragma once
// What another user may put at a name the program made or will make, in a
// folder others may write: a named pipe (which holds an open without a
// partner for good), a socket, a device, a symbolic link to one of the user's
// files, or a file of their own. Tests run as the superuser, so another's
// file is one given to the user nobody; a device is made with mknod.
//
// What another user may swap in, in such a folder, for a file the user has
// open (SwappedKinds): a named pipe, a socket, a link to a named pipe, or a
// folder.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

enum class TPlant { Pipe, Socket, Device, Link, OthersFile, LinkToPipe, Folder };

inline const std::vector<TPlant> &AllPlants()
{
    static const std::vector<TPlant> all{TPlant::Pipe, TPlant::Socket, TPlant::Device, TPlant::Link,
                                         TPlant::OthersFile};
    return all;
}

inline const std::vector<TPlant> &SwappedKinds()
{
    static const std::vector<TPlant> kinds{TPlant::Pipe, TPlant::Socket, TPlant::LinkToPipe, TPlant::Folder};
    return kinds;
}

inline const char *PlantName(TPlant plant)
{
    switch (plant) {
    case TPlant::Pipe:
        return "a named pipe";
    case TPlant::Socket:
        return "a socket";
    case TPlant::Device:
        return "a device";
    case TPlant::Link:
        return "a link to the user's file";
    case TPlant::OthersFile:
        return "another user's file";
    case TPlant::LinkToPipe:
        return "a link to a named pipe";
    case TPlant::Folder:
        return "a folder";
    }
    return "?";
}

inline constexpr uid_t kPlanter = 65534; // nobody
inline constexpr char kPlantedBytes[] = "planted by another user\n";

// Puts the plant at path; a link leads to linkTarget (a file of the user's),
// a link to a pipe to a pipe made at linkTarget.
// Empty when done, "skip: ..." where the system allows no such thing here,
// else what failed.
inline QString Plant(TPlant plant, const QString &path, const QString &linkTarget = QString())
{
    const QByteArray name = QFile::encodeName(path);
    switch (plant) {
    case TPlant::Pipe:
        return ::mkfifo(name.constData(), 0666) == 0 ? QString() : QStringLiteral("mkfifo failed");
    case TPlant::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path)
            return QStringLiteral("skip: the socket's name is too long");
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd); // the socket's name stays
        return bound ? QString() : QStringLiteral("bind failed");
    }
    case TPlant::Device:
        // A device like /dev/null.
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                   ? QString()
                   : QStringLiteral("skip: no device can be made here");
    case TPlant::Link:
        return ::symlink(QFile::encodeName(linkTarget).constData(), name.constData()) == 0
                   ? QString()
                   : QStringLiteral("symlink failed");
    case TPlant::OthersFile: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return QStringLiteral("cannot make the file");
        const bool written = ::write(fd, kPlantedBytes, sizeof kPlantedBytes - 1) == ssize_t(sizeof kPlantedBytes - 1);
        ::close(fd);
        if (!written)
            return QStringLiteral("cannot write the file");
        if (::chown(name.constData(), kPlanter, kPlanter) != 0) {
            ::unlink(name.constData());
            return QStringLiteral("skip: no file can be given to another user here");
        }
        return QString();
    }
    case TPlant::LinkToPipe:
        if (::mkfifo(QFile::encodeName(linkTarget).constData(), 0666) != 0)
            return QStringLiteral("mkfifo failed");
        return Plant(TPlant::Link, path, linkTarget);
    case TPlant::Folder:
        return ::mkdir(name.constData(), 0777) == 0 ? QString() : QStringLiteral("mkdir failed");
    }
    return QStringLiteral("?");
}

// Puts the plant at path in place of the file there, as another user does in
// a folder all may write.
inline QString SwapIn(TPlant plant, const QString &path, const QString &linkTarget = QString())
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("the file cannot be removed");
    return Plant(plant, path, linkTarget);
}

// Empty when the plant is still at path as it was put there, else what changed.
inline QString PlantStays(TPlant plant, const QString &path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("it was removed");
    bool kind = false;
    switch (plant) {
    case TPlant::Pipe:
        kind = S_ISFIFO(st.st_mode);
        break;
    case TPlant::Socket:
        kind = S_ISSOCK(st.st_mode);
        break;
    case TPlant::Device:
        kind = S_ISCHR(st.st_mode);
        break;
    case TPlant::Link:
    case TPlant::LinkToPipe:
        kind = S_ISLNK(st.st_mode);
        break;
    case TPlant::Folder:
        kind = S_ISDIR(st.st_mode);
        break;
    case TPlant::OthersFile: {
        kind = S_ISREG(st.st_mode) && st.st_uid == kPlanter;
        QFile file(path);
        if (kind && (!file.open(QIODevice::ReadOnly) || file.readAll() != kPlantedBytes))
            return QStringLiteral("its bytes changed");
        break;
    }
    }
    return kind ? QString() : QStringLiteral("it was replaced");
}
