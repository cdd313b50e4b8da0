#include "platform/SingleInstance.h"
#include "platform/ExistingFile.h"
#include "platform/ProcessLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A connection that has not sent a whole message by then is dropped.
constexpr int kReceiveTimeout = 10000;

// An X display names the same screen with or without its screen number
// (":1" and ":1.0"), and "unix:1" is ":1".
QString DisplayOfX(QString display)
{
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0)
        return display;
    const qsizetype dot = display.indexOf(u'.', colon);
    if (dot >= 0)
        display.truncate(dot);
    if (display.startsWith(QStringLiteral("unix:")))
        display.remove(0, 4);
    return display;
}

// A part of a file name: kept as it is where it is short and plain, else a
// digest of it (a display may be a long path with slashes).
QString NamePart(const QString &value)
{
    QString plain = value;
    plain.replace(u':', u'_');
    const bool simple = plain.size() <= 24 && std::all_of(plain.begin(), plain.end(), [](QChar c) {
                            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                   c == u'_' || c == u'-' || c == u'.';
                        });
    if (simple)
        return plain;
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A socket file's name longer than this gives way to a short one of its
// digest, so that it fits a socket address after the folder's descriptor.
constexpr qsizetype kLongestSocketName = 80;

// Fills in the address; false when the path does not fit.
bool AddressOf(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Whether the process at the other end of the connection is the same user.
bool PeerIsUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits for events on fd until deadline; false when it passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace

// One connection of a later start, until its message has come whole.
class TSingleInstance::TConnection : public QObject
{
public:
    TConnection(int fd, QObject *parent) : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this)
    {
        QTimer::singleShot(kReceiveTimeout, this, [this] { deleteLater(); });
    }
    ~TConnection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

    int Fd() const { return m_fd; }
    QSocketNotifier &Notifier() { return m_notifier; }
    QByteArray Buffer;

private:
    int m_fd;
    QSocketNotifier m_notifier;
};

QString TSingleInstance::SessionName()
{
    QString name = QString::fromUtf16(kInstanceName);
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (!session.isEmpty())
        name += QStringLiteral("-s") + NamePart(session);
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        name += QStringLiteral("-w") + NamePart(wayland);
    const QString x = qEnvironmentVariable("DISPLAY");
    if (!x.isEmpty())
        name += QStringLiteral("-x") + NamePart(DisplayOfX(x));
    return name;
}

TSingleInstance::TSingleInstance(const QString &name) : m_name(name), m_folder(RuntimeFolder())
{
    if (m_folder.isEmpty())
        return;
    // Held open for a socket path too long to name whole, and only where it
    // is a folder of the user's that others cannot enter.
    m_folderFd = ::open(QFile::encodeName(m_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {
    };
    if (m_folderFd >= 0 && (::fstat(m_folderFd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

int TSingleInstance::SocketAt(QByteArray &name) const
{
    if (m_folderFd >= 0) {
        name = SocketName();
        return m_folderFd;
    }
    name = QFile::encodeName(SocketPath());
    return AT_FDCWD;
}

TSingleInstance::~TSingleInstance()
{
    m_notifier.reset(); // and the connections with it
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        QByteArray name;
        ::unlinkat(SocketAt(name), name.constData(), 0);
    }
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QString TSingleInstance::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    // In the shared temporary folder anyone may have made our name first. A
    // name that is not a private folder of the user's is left alone, and a
    // folder of our own is made beside it under a name nobody can foresee;
    // every start finds that one again as the first by name among those of
    // the user's that are private.
    const QString temp = QDir::tempPath();
    const QString own = temp + QStringLiteral("/vantora-runtime-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    QString why;
    if (IsPrivateFolder(native, &why))
        return own;
    const QString prefix = QFileInfo(own).fileName() + u'.';
    const auto firstPrivate = [&temp, &prefix] {
        QStringList names = QDir(temp).entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::System);
        names.sort();
        for (const QString &name : names)
            if (IsPrivateFolder(QFile::encodeName(temp + u'/' + name)))
                return temp + u'/' + name;
        return QString();
    };
    QString folder = firstPrivate();
    if (folder.isEmpty()) {
        QByteArray made = QFile::encodeName(own) + ".XXXXXX";
        if (!::mkdtemp(made.data()))
            return {};
        // A start beside this one may have made one too: both take the first.
        folder = firstPrivate();
        if (folder != QFile::decodeName(made))
            ::rmdir(made.constData());
    }
    if (!why.isEmpty())
        why[0] = why[0].toLower();
    if (!folder.isEmpty())
        qWarning("Vantora: %s is not used (%s); the program meets its later starts in %s instead", native.constData(),
                 qPrintable(why), qPrintable(folder));
    return folder;
}

QString TSingleInstance::LockFilePath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + m_name + QStringLiteral(".lock");
}

QString TSingleInstance::SocketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + QFile::decodeName(SocketName());
}

QByteArray TSingleInstance::SocketName() const
{
    const QByteArray name = QFile::encodeName(m_name) + ".socket";
    if (name.size() <= kLongestSocketName)
        return name;
    return "Vantora-" + QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16) + ".socket";
}

bool TSingleInstance::SocketAddress(sockaddr_un &address) const
{
    if (m_folder.isEmpty())
        return false;
    if (AddressOf(QFile::encodeName(SocketPath()), address))
        return true;
    // Too long a path: the same file reached through the folder held open.
    return m_folderFd >= 0 &&
           AddressOf("/proc/self/fd/" + QByteArray::number(m_folderFd) + '/' + SocketName(), address);
}

int TSingleInstance::Connect() const
{
    sockaddr_un address;
    if (!SocketAddress(address))
        return -1;
    // Not blocking: a first instance that takes no connections fails it at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // The names go to the user's own program only.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || !PeerIsUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void TSingleInstance::SetTimeouts(int connectMilliseconds, int acknowledgeMilliseconds)
{
    m_connectTimeout = connectMilliseconds;
    m_acknowledgeTimeout = acknowledgeMilliseconds;
}

bool TSingleInstance::IsServing() const
{
    return m_listenFd >= 0;
}

void TSingleInstance::EndServing()
{
    // Said before the socket goes: a start that finds no socket then knows to wait.
    if (m_lock)
        m_lock->NoteEnding();
    if (m_listenFd < 0)
        return;
    m_notifier->setEnabled(false);
    // A hand-over in progress is closed unanswered: its sender sees the end
    // coming and waits for it.
    for (TConnection *connection : m_notifier->findChildren<TConnection *>(Qt::FindDirectChildrenOnly))
        delete connection;
    ::close(m_listenFd);
    m_listenFd = -1;
    QByteArray name;
    ::unlinkat(SocketAt(name), name.constData(), 0);
}

QByteArray TSingleInstance::EncodeMessage(const QStringList &files)
{
    QByteArray payload;
    for (const QString &file : files) {
        payload += QFile::encodeName(file);
        payload += '\0';
    }
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    return message + payload;
}

bool TSingleInstance::DecodeMessage(QByteArrayView bytes, QStringList &files)
{
    if (bytes.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(bytes.data());
    if (length > quint32(kMaxMessage) || bytes.size() != 4 + qsizetype(length))
        return false;
    QByteArrayView payload = bytes.sliced(4);
    if (!payload.isEmpty() && payload.back() != '\0')
        return false;
    QStringList result;
    while (!payload.isEmpty()) {
        const qsizetype end = payload.indexOf('\0');
        if (end == 0)
            return false; // an empty name
        result.append(QFile::decodeName(payload.first(end).toByteArray()));
        payload = payload.sliced(end + 1);
    }
    files = result;
    return true;
}

TSingleInstance::TStartResult TSingleInstance::Start(const QStringList &arguments, const QString &workingFolder,
                                                     const QStringList &notes)
{
    if (m_folder.isEmpty())
        return srFirstInstance; // nowhere to meet: run alone

    QStringList files;
    const QDir base(workingFolder);
    for (const QString &argument : arguments)
        files.append(QDir::cleanPath(base.absoluteFilePath(argument)));
    for (const QString &note : notes)
        if (!note.isEmpty() && !note.startsWith(u'/'))
            files.append(note);
    const QByteArray message = EncodeMessage(files);

    // The lock lives as long as the program; a holder that dies lets go of it.
    m_lock = std::make_unique<TProcessLock>(LockFilePath());

    const QDeadlineTimer deadline(m_connectTimeout);
    QDeadlineTimer endDeadline;
    bool waiting = false;
    for (;;) {
        if (m_lock->TryLock()) {
            Listen();
            return srFirstInstance;
        }
        // An instance that is ending takes no files: the next one, this one,
        // does once it is gone.
        if (!waiting && m_lock->HolderEnding()) {
            waiting = true;
            endDeadline.setRemainingTime(m_endTimeout);
            qWarning("Vantora: waiting for the running instance to end (at most %d s)", m_endTimeout / 1000);
        }
        if (waiting) {
            if (endDeadline.hasExpired()) {
                qWarning("Vantora: the running instance has not ended after %d s; not starting another one beside it "
                         "(start again once it has ended)",
                         m_endTimeout / 1000);
                return srStillEnding;
            }
            QThread::msleep(50);
            continue;
        }
        const int fd = Connect();
        if (fd >= 0) {
            const bool handed = HandOver(fd, message);
            ::close(fd);
            if (handed)
                return srHandedOver;
            // Not taken: it may have begun to end meanwhile.
            if (m_lock->HolderEnding())
                continue;
            break;
        }
        // The first instance may still be starting, or may have just ended.
        if (deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    qWarning("Vantora: the running instance did not take the files; starting another one");
    if (m_lock->TryLock())
        Listen();
    return srFirstInstance;
}

bool TSingleInstance::Listen()
{
    const QString path = SocketPath();
    QByteArray name;
    const int at = SocketAt(name);
    // A socket file left by a first instance that died is in the way.
    ::unlinkat(at, name.constData(), 0);
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const char *problem = nullptr;
    if (fd < 0)
        problem = std::strerror(errno);
    else if (!SocketAddress(address))
        problem = "the name is too long";
    else if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
             ::fchmodat(at, name.constData(), S_IRWXU, 0) != 0 || ::listen(fd, 50) != 0)
        problem = std::strerror(errno);
    if (problem) {
        qWarning("Vantora: cannot listen on %s: %s", qPrintable(path), problem);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Accept(); });
    return true;
}

void TSingleInstance::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting, or out of descriptors until some close
        }
        if (!PeerIsUser(fd)) {
            ::close(fd);
            continue;
        }
        auto *connection = new TConnection(fd, m_notifier.get());
        QObject::connect(&connection->Notifier(), &QSocketNotifier::activated, connection,
                         [this, connection] { Receive(connection); });
    }
}

void TSingleInstance::Receive(TConnection *connection)
{
    char block[4096];
    for (;;) {
        const ssize_t n = ::recv(connection->Fd(), block, sizeof block, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            connection->Notifier().setEnabled(false);
            connection->deleteLater(); // the sender gave up, or failed
            return;
        }
        connection->Buffer.append(block, n);
        if (connection->Buffer.size() > 4 + kMaxMessage)
            break;
    }
    const QByteArray &buffer = connection->Buffer;
    if (buffer.size() < 4)
        return;
    const qsizetype length = qsizetype(qFromBigEndian<quint32>(buffer.constData()));
    QStringList files;
    if (length > kMaxMessage || buffer.size() > 4 + length ||
        (buffer.size() == 4 + length && !DecodeMessage(buffer, files))) {
        connection->Notifier().setEnabled(false);
        connection->deleteLater();
        return;
    }
    if (buffer.size() < 4 + length)
        return;
    // Acknowledged on receipt: the sender need not wait while the files are
    // opened (which may ask questions).
    const char answer = kAcknowledge;
    [[maybe_unused]] const ssize_t sent = ::send(connection->Fd(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    connection->Notifier().setEnabled(false);
    connection->deleteLater();
    // Handled from the event loop, not from inside this connection's
    // notification: a question asked while opening runs an event loop of its own.
    QTimer::singleShot(0, m_notifier.get(), [this, files] {
        if (OnFilesReceived)
            OnFilesReceived(files);
    });
}

bool TSingleInstance::HandOver(int fd, const QByteArray &message)
{
    const QDeadlineTimer deadline(m_acknowledgeTimeout);
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.constData() + sent, std::size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    for (;;) {
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n == 1)
            return answer == kAcknowledge;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline))
            continue;
        return false;
    }
}
