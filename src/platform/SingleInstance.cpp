#include "platform/SingleInstance.h"
#include "platform/ProcessLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A connection that has not sent a whole message by then is dropped.
constexpr int kReceiveTimeout = 10000;

bool IsPrivateFolder(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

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

} // namespace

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

TSingleInstance::TSingleInstance(const QString &name) : m_name(name), m_folder(RuntimeFolder()) {}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString TSingleInstance::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/vantora-runtime-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(own) ? own : QString();
}

QString TSingleInstance::LockFilePath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + m_name + QStringLiteral(".lock");
}

QString TSingleInstance::SocketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + m_name + QStringLiteral(".socket");
}

void TSingleInstance::SetTimeouts(int connectMilliseconds, int acknowledgeMilliseconds)
{
    m_connectTimeout = connectMilliseconds;
    m_acknowledgeTimeout = acknowledgeMilliseconds;
}

bool TSingleInstance::IsServing() const
{
    return m_server && m_server->isListening();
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

TSingleInstance::TStartResult TSingleInstance::Start(const QStringList &arguments, const QString &workingFolder)
{
    if (m_folder.isEmpty())
        return srFirstInstance; // nowhere to meet: run alone

    QStringList files;
    const QDir base(workingFolder);
    for (const QString &argument : arguments)
        files.append(QDir::cleanPath(base.absoluteFilePath(argument)));
    const QByteArray message = EncodeMessage(files);

    // The lock lives as long as the program; a holder that dies lets go of it.
    m_lock = std::make_unique<TProcessLock>(LockFilePath());

    const QDeadlineTimer deadline(m_connectTimeout);
    for (;;) {
        if (m_lock->TryLock()) {
            Listen();
            return srFirstInstance;
        }
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 200)))) {
            if (HandOver(socket, message))
                return srHandedOver;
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
    // A socket file left by a first instance that died is in the way.
    QLocalServer::removeServer(SocketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        qWarning("Vantora: cannot listen on %s: %s", qPrintable(SocketPath()), qPrintable(m_server->errorString()));
        return false;
    }
    QLocalServer *server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kReceiveTimeout, socket, [socket] { socket->abort(); });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                if (buffer.size() >= 4) {
                    const qsizetype length = qsizetype(qFromBigEndian<quint32>(buffer.constData()));
                    if (length > kMaxMessage || buffer.size() > 4 + length) {
                        socket->abort();
                        return;
                    }
                    if (buffer.size() == 4 + length) {
                        QStringList files;
                        if (!DecodeMessage(buffer, files)) {
                            socket->abort();
                            return;
                        }
                        // Acknowledged on receipt: the sender need not wait
                        // while the files are opened (which may ask questions).
                        socket->setProperty("buffer", QByteArray());
                        socket->write(QByteArray(1, kAcknowledge));
                        socket->flush();
                        socket->disconnectFromServer();
                        // Handled from the event loop, not from inside this
                        // socket's signal: a question asked while opening runs
                        // an event loop of its own, in which the socket may end.
                        QTimer::singleShot(0, m_server.get(), [this, files] {
                            if (OnFilesReceived)
                                OnFilesReceived(files);
                        });
                        return;
                    }
                }
                socket->setProperty("buffer", buffer);
            });
        }
    });
    return true;
}

bool TSingleInstance::HandOver(QLocalSocket &socket, const QByteArray &message)
{
    const QDeadlineTimer deadline(m_acknowledgeTimeout);
    if (socket.write(message) != message.size())
        return false;
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAcknowledge;
}
