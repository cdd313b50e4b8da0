#pragma once
// One running program per user session and display. The first start takes a lock file and
// listens on a local socket, both in the user's runtime folder
// ($XDG_RUNTIME_DIR). A later start finds the lock taken, connects, sends its
// command-line file names made absolute, waits until the first instance has
// received them, and ends; without file names the first instance is only
// brought to the front. When the hand-over fails, the later start runs as a
// first instance instead. A socket left behind by a program that died is
// removed by the next first instance. The lock's and socket's name carries
// the login session and the display, so that a start on another display (or
// in another login of the same user) gets a window of its own there instead
// of handing its files to a window nobody sees.
//
// A first instance that is ending (keeping its unsaved texts, closing) holds
// its lock until it is gone but takes no hand-over: it says so in its lock
// file. A later start then waits for it to end (saying so on its terminal,
// for at most a bound) and starts as the only instance, instead of handing
// its files to a program that is going or running beside it.
//
// However long the runtime folder's name, the socket is reached: where its
// path does not fit a socket address, it is named through the descriptor of
// the folder held open ("/proc/self/fd/N/<name>"). Both ends check that the
// other is the same user.
//
// Wire form of a hand-over: a 4-byte big-endian length, then the file names
// (and the notes after them) in the file system's encoding, each followed by
// a zero byte. The first
// instance answers with one acknowledgement byte as soon as the message has
// arrived whole, before it handles the files.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;
class TProcessLock;
struct sockaddr_un;

// The fixed name of the program's lock and socket.
inline constexpr const char16_t *kInstanceName = u"Vantora-{735B7FFC-E9BE-4410-A719-BBBAFB321C18}";

class TSingleInstance
{
public:
    enum TStartResult {
        srFirstInstance,
        srHandedOver,
        srStillEnding, // the running instance was ending and did not end in time: start nothing
    };

    explicit TSingleInstance(const QString &name = SessionName());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // Call once, with the event loop's thread: hands the arguments over to a
    // running instance (relative names are resolved against workingFolder) or
    // becomes the first instance. The notes (what this start could not open,
    // said in lines) go with the names, as they are, after them: no note is
    // an absolute name, which tells them apart.
    TStartResult Start(const QStringList &arguments, const QString &workingFolder, const QStringList &notes = {});

    // Whether this first instance owns the lock and receives hand-overs.
    bool IsServing() const;

    // The program is ending: no more hand-overs are taken (a start meanwhile
    // waits for the end), while the lock is held until the program is gone.
    void EndServing();

    // Called on the event loop's thread for each hand-over, with absolute file
    // names (and the sender's notes, which are not), after the sender got its
    // acknowledgement; an empty list asks to come to the front.
    std::function<void(const QStringList &files)> OnFilesReceived;

    // How long a later start tries to reach the first instance, and how long
    // it waits for the acknowledgement.
    void SetTimeouts(int connectMilliseconds, int acknowledgeMilliseconds);
    // How long a later start waits for an ending instance to be gone.
    void SetEndTimeout(int milliseconds) { m_endTimeout = milliseconds; }

    QString LockFilePath() const;
    QString SocketPath() const;

    // $XDG_RUNTIME_DIR when it is an absolute path of a folder, else a private
    // folder of ours in the temporary folder (mode 0700, owned by the user):
    // "vantora-runtime-<uid>", or where something else holds that name, the
    // first by name of the user's private "vantora-runtime-<uid>.XXXXXX"
    // (made when there is none). Empty when none can be had.
    static QString RuntimeFolder();

    // The name of this login session's and display's instance: the fixed
    // name, followed by the session ($XDG_SESSION_ID) and the display
    // ($WAYLAND_DISPLAY, $DISPLAY without its screen number) where they are
    // set; the fixed name alone where none is.
    static QString SessionName();

    static QByteArray EncodeMessage(const QStringList &files);
    // Decodes one complete message (length included); false for anything else.
    static bool DecodeMessage(QByteArrayView bytes, QStringList &files);

    static constexpr char kAcknowledge = 0x06;
    static constexpr qsizetype kMaxMessage = 1 << 20;

private:
    class TConnection;

    QByteArray SocketName() const;
    // The socket file's folder and name for the *at calls: the folder held
    // open and the name in it, else AT_FDCWD and the whole path.
    int SocketAt(QByteArray &name) const;
    // The socket's address; false when even the short way does not fit.
    bool SocketAddress(sockaddr_un &address) const;
    int Connect() const;
    bool Listen();
    void Accept();
    void Receive(TConnection *connection);
    bool HandOver(int fd, const QByteArray &message);

    QString m_name;
    QString m_folder;
    int m_connectTimeout = 3000;
    int m_acknowledgeTimeout = 10000;
    int m_endTimeout = 120000;
    int m_folderFd = -1; // the runtime folder, held open
    std::unique_ptr<TProcessLock> m_lock;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier; // the listening socket's; the parent of the connections
};
