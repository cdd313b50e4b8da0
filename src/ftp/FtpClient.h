#pragma once
// The FTP client: our own RFC 959 client on blocking sockets.
//
// Why our own: a transfer library such as libcurl runs its own log-in
// sequence, so the proxy kinds below that send SITE or OPEN (or a proxy log-in)
// before the user's log-in cannot be expressed with it; and the explorer keeps
// one stateful session open (PWD, CWD, LIST, RNFR/RNTO between transfers),
// which fits a one-request-per-call library badly.
//
// Threading: every call blocks until the server has answered, so the client
// runs on a worker thread, never on the user-interface thread. One thread
// drives a client at a time; only Cancel may be called from another thread.
// The events are called on the driving thread.
//
// Transfers (RETR, STOR) always use binary type, and so does SIZE (servers
// refuse SIZE in ASCII type). Listings use ASCII type.
//
// Passive mode opens the data connection to the control connection's peer:
// the address in a "227" reply is ignored (it is often a private address of
// the server's network, and following it would let a server aim us at any
// host). EPSV is used on IPv6, and on IPv4 when the server refuses PASV. In
// active mode, PORT (IPv4) or EPRT (IPv6) names a port we listen on, and only
// a connection from the server's own address is accepted.
//
// Every command line is checked: CR, LF and NUL are refused in it, so no
// argument (a file name, a folder, a raw command) can add a command.
//
// The log (OnLog) gets whole lines:
//   "COMMAND:> " and the line sent, without trailing blanks; a PASS command
//                (whatever follows it) is logged as "COMMAND:> PASS *";
//   the lines received, as they came, without trailing blanks;
//   "STATUS:> " and a status text; "EXCEPTION:> " and a message (LogException).
// The passwords (user's and proxy's) never appear in a log line, a reply text
// passed on or an exception message: where a server echoes one, each
// occurrence of a password of 4 or more characters is replaced by "*".
//
// Log-in sequences by proxy type ("host" is the target host, followed by
// ":port" when its port is not 21; "user"/"pass" are the account's
// credentials, "puser"/"ppass" the proxy's). Without a proxy the client
// connects to the host; with one, to the proxy's host and port:
//   fpcmNone         USER user, PASS pass
//   fpcmUserSite     USER user@host, PASS pass
//   fpcmSite         [USER puser, PASS ppass], SITE host, USER user, PASS pass
//   fpcmOpen         [USER puser, PASS ppass], OPEN host, USER user, PASS pass
//   fpcmUserPass     USER puser, PASS ppass, USER user@host, PASS pass
//   fpcmTransparent  [USER puser, PASS ppass], USER user, PASS pass
// (the bracketed proxy log-in is sent when a proxy user name is set). PASS is
// sent only when USER is answered with 331 or 332; 230 ends a log-in at once.

#include "ftp/FtpListParser.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpSocket.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QIODevice;

// The stored "ProxyType" values, in the order of the proxy options' list.
enum TFtpProxyType {
    fpcmNone = 0,
    fpcmUserSite = 1,
    fpcmSite = 2,
    fpcmOpen = 3,
    fpcmUserPass = 4,
    fpcmTransparent = 5,
};

struct TFtpProxySettings {
    TFtpProxyType ProxyType = fpcmNone;
    std::string Host;
    std::string UserName;
    std::string Password;
    int Port = 21;
};

enum TFtpTransferType { ftASCII, ftBinary };

// The conventional password of an anonymous log-in.
inline constexpr std::string_view kFtpAnonymousUser = "anonymous";
inline constexpr std::string_view kFtpAnonymousPassword = "guest@example.com";

class TFtpClient
{
public:
    TFtpClient();
    ~TFtpClient(); // closes the connections without QUIT
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // The connection; set before Connect. Strings are UTF-8.
    std::string Host;
    int Port = 21;
    std::string Username;
    std::string Password;
    bool Passive = true;
    TFtpProxySettings ProxySettings;
    int ConnectTimeout = 30000; // milliseconds to open a connection; 0: no limit
    int IdleTimeout = 60000;    // milliseconds a reply or data may keep us waiting; 0: no limit

    // Events.
    std::function<void(const std::string &line)> OnLog;
    std::function<void(std::int64_t expected)> OnWorkBegin; // -1 when the size is unknown
    // Bytes so far: on the first chunk, then at most 20 times a second, and
    // the total at the end of the data.
    std::function<void(std::int64_t count)> OnWork;
    std::function<void()> OnWorkEnd;
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void()> OnAfterClientLogin;
    // Each entry of a detailed listing as soon as it is parsed, while the rest
    // still arrives (the whole listing is in DirectoryListing once List ends).
    std::function<void(const TFtpListEntry &entry)> OnListEntry;
    // When set, each entry of a detailed listing handed over as soon as it is
    // parsed, without its raw line; it does not join DirectoryListing.
    std::function<void(TFtpListEntry &&entry)> TakeListEntry;

    // Connects and logs in. Throws EFtpError (the connection is then closed).
    void Connect();
    // QUIT and close; errors on the way are ignored.
    void Quit();
    // Closes the connections without a word to the server.
    void Disconnect();
    bool Connected() const { return m_control.IsOpen(); }
    // Whether the connection is still open, found without a command: a server
    // that closed it, or said it would (421), is noticed here, and the
    // connection is closed on our side too. Lines the server sent unasked go
    // to the log.
    bool CheckAlive();

    // From any thread: the running or next operation stops with EFtpCancelled
    // and the connection is closed (a cancelled transfer leaves the control
    // connection in an unknown state). Connect clears it.
    void Cancel();

    void ChangeDir(const std::string &folder);
    void ChangeDirUp();
    std::string RetrieveCurrentDir(); // PWD

    // LIST (details) or NLST with an optional specifier, in ASCII type; the
    // lines as received. A detailed listing is also parsed into DirectoryListing.
    std::vector<std::string> List(const std::string &specifier = std::string(), bool details = true);
    // LIST as above, parsed into DirectoryListing only: the lines are not kept.
    void ListEntries(const std::string &specifier = std::string());
    const TFtpListing &DirectoryListing() const { return m_listing; }
    // Hands the last parsed listing over, leaving DirectoryListing empty.
    TFtpListing TakeDirectoryListing() { return std::exchange(m_listing, TFtpListing()); }

    // RETR into dest (written from its current position) / STOR from source
    // (read to its end), in binary type. Get returns the number of bytes
    // received.
    std::int64_t Get(const std::string &name, QIODevice &dest);
    void Put(QIODevice &source, const std::string &name);
    // Whether the server refused the last transfer command itself (RETR,
    // STOR, LIST answered at once with an error, no data sent).
    bool LastTransferRefused() const { return m_transferRefused; }

    // SIZE in binary type; -1 when the server cannot tell (a 5xx reply).
    std::int64_t Size(const std::string &name);
    void Delete(const std::string &name);
    void RemoveDir(const std::string &name);
    void MakeDir(const std::string &name);
    void Rename(const std::string &from, const std::string &to);
    // "SITE " + command; throws when the server refuses.
    TFtpReply Site(const std::string &command);
    // "SITE CHMOD <mode in octal> <name>", mode 0 to 07777.
    void Chmod(int mode, const std::string &name);
    void Noop();
    // A command as typed; the reply whatever its code.
    TFtpReply Quote(const std::string &command);

    void SetTransferType(TFtpTransferType type);
    TFtpTransferType TransferType() const { return m_type; }
    const TFtpReply &LastReply() const { return m_lastReply; }

    // "EXCEPTION:> " and the message to the log.
    void LogException(const std::exception &error);
    void LogStatus(const std::string &text);

    // The text with the passwords replaced (see above).
    std::string Scrub(std::string text) const;

private:
    void Login(const std::string &user, const std::string &pass, const char *who);
    void SendCommand(const std::string &line);
    TFtpReply ReadReply();
    TFtpReply Command(const std::string &line);
    // The reply must have one of the classes (2 = 2xx...); throws otherwise.
    TFtpReply Expect(const std::string &line, int firstClass, int lastClass);
    [[noreturn]] void Fail(const TFtpReply &reply, const std::string &what);
    bool ReadLine(std::string &line);
    void RequireConnection() const;

    // A data transfer: command, then the data in (sink) or out (source).
    using TSink = std::function<void(const char *, std::size_t)>;
    using TSource = std::function<std::size_t(char *, std::size_t)>;
    // Returns the number of bytes moved.
    std::int64_t Transfer(const std::string &command, const TSink &sink, const TSource &source, std::int64_t expected);
    TFtpSocket OpenPassive();
    // LIST or NLST; the received text goes to text when it is given.
    void RunList(const std::string &specifier, bool details, std::string *text);

    TFtpSocket m_control;
    std::string m_buffer; // received but not yet read control bytes
    std::atomic<bool> m_cancel{false};
    TFtpTransferType m_type = ftASCII;
    bool m_typeKnown = false;
    TFtpReply m_lastReply;
    TFtpListing m_listing;
    bool m_epsvOnly = false; // the server refused PASV
    bool m_transferRefused = false;
};
