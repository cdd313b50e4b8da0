/*
 * Implements an FTP client over the control connection m_control. Commands go out through
 * SendCommand, and replies come back through ReadLine and ReadReply, which build multi-line
 * replies and keep unread bytes in m_buffer. Connect opens the connection, waits for the greeting
 * and logs in, directly or through a proxy scheme; later calls throw EFtpError without a
 * connection. Transfer opens a data connection per command and streams into a sink or from a
 * source. Every logged line passes through Scrub, and an atomic cancel flag is checked before each
 * command and data chunk.
 */
#include "ftp/FtpClient.h"

#include "ftp/FtpError.h"

#include <QIODevice>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr std::size_t kMaxLineLength = 8192;       // a longer reply line is an error
constexpr std::size_t kDataBufferSize = 256 << 10; // one read or write of a data connection
// Incoming data wakes the reading thread in batches of this many bytes: a
// server that writes a long listing a line or two at a time would otherwise
// wake it thousands of times, each costing both sides processor time.
constexpr int kDataReceiveBatch = 32 << 10;
// Progress goes out at most this often (a fast loopback transfer moves
// thousands of chunks a second, and each notice costs the listener a repaint).
constexpr auto kWorkInterval = std::chrono::milliseconds(50);

// Trims only trailing spaces and tabs; other whitespace stays.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// Matches PASS as the first word, ignoring leading spaces and ASCII case (clearing bit 0x20 turns
// lower-case letters into upper-case), so ' pass x' and 'PASS' count but 'PASSWD' does not.
bool IsPassCommand(std::string_view line)
{
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    if (line.size() - pos < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((line[pos + i] & ~0x20) != "PASS"[i])
            return false;
    return line.size() == pos + 4 || line[pos + 4] == ' ';
}

QString FromUtf8(const std::string &text)
{
    // The explicit length keeps any embedded NUL bytes.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Runs at the end of a scope.
template <typename F> struct TScopeExit {
    // Runs even when the scope is left by an exception; Transfer uses it for OnWorkEnd.
    F Action;
    ~TScopeExit() { Action(); }
};
// Lets TScopeExit{lambda} deduce the lambda's type.
template <typename F> TScopeExit(F) -> TScopeExit<F>;

} // namespace

TFtpClient::TFtpClient() = default;

TFtpClient::~TFtpClient()
{
    // Closes the socket without the log line or OnDisconnected that Disconnect gives.
    m_control.Close();
}

// Replaces each occurrence of the password and the proxy password with a single '*'. Secrets under
// 4 characters are left alone, so a short one does not mask ordinary text. A secret 'abcd' in 'x
// abcd y abcd' gives 'x * y *'; each search resumes after the previous match.
std::string TFtpClient::Scrub(std::string text) const
{
    for (const std::string *secret : {&Password, &ProxySettings.Password}) {
        if (secret->size() < 4)
            continue;
        std::string scrubbed;
        std::size_t from = 0;
        for (std::size_t pos = text.find(*secret); pos != std::string::npos; pos = text.find(*secret, from)) {
            scrubbed.append(text, from, pos - from);
            scrubbed += '*';
            from = pos + secret->size();
        }
        // from stays 0 only when the secret was not found (a match at position 0 moves it past the
        // secret), and then the text is kept as it is.
        if (from == 0)
            continue;
        scrubbed.append(text, from, std::string::npos);
        text = std::move(scrubbed);
    }
    return text;
}

void TFtpClient::LogStatus(const std::string &text)
{
    if (OnLog)
        OnLog("STATUS:> " + TrimRight(Scrub(text)));
}

void TFtpClient::LogException(const std::exception &error)
{
    if (!OnLog)
        return;
    // An EVeError gives its own message; other exceptions give what().
    const auto *veError = dynamic_cast<const EVeError *>(&error);
    const std::string message = veError ? veError->Message().toStdString() : std::string(error.what());
    OnLog("EXCEPTION:> " + Scrub(message));
}

void TFtpClient::Cancel()
{
    // Only sets the flag; the running call sees it at its next check and throws EFtpCancelled.
    // Connect clears it again.
    m_cancel.store(true);
}

void TFtpClient::Disconnect()
{
    // Does nothing on a connection already closed, so it logs and calls OnDisconnected only once.
    if (!m_control.IsOpen())
        return;
    m_control.Close();
    m_buffer.clear();
    LogStatus("Disconnected.");
    if (OnDisconnected)
        OnDisconnected();
}

// Reads what the server sent, without waiting and up to about the line limit, to learn whether an
// idle connection still stands.
bool TFtpClient::CheckAlive()
{
    if (!m_control.IsOpen())
        return false;
    bool closed = false;
    char chunk[4096];
    while (!closed && m_buffer.size() <= kMaxLineLength) {
        const std::size_t n = m_control.ReceiveNow(chunk, sizeof chunk, closed);
        if (n == 0)
            break;
        m_buffer.append(chunk, n);
    }
    // Nothing was asked, so whatever came is no reply to a command of ours:
    // logged and dropped. "421" announces the end of the connection.
    bool closing = false;
    for (std::size_t end = m_buffer.find('\n'); end != std::string::npos; end = m_buffer.find('\n')) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (OnLog)
            OnLog(TrimRight(Scrub(line)));
        // Any 421 line marks the end, even if more lines follow it.
        closing = closing || line.compare(0, 3, "421") == 0;
    }
    // A closed socket, a 421, or an unfinished line longer than kMaxLineLength (one ReadLine would
    // refuse anyway) each close the connection.
    if (closed || closing || m_buffer.size() > kMaxLineLength) {
        Disconnect();
        return false;
    }
    return true;
}

void TFtpClient::RequireConnection() const
{
    if (!m_control.IsOpen())
        throw EFtpError(QStringLiteral("Not connected"));
}

void TFtpClient::Fail(const TFtpReply &reply, const std::string &what)
{
    // A reply with one line gives that line, a multi-line one gives the code and the joined text,
    // and a reply with no lines gives only the code.
    std::string text = reply.Lines.empty() ? std::to_string(reply.Code) : reply.Lines.front();
    if (reply.Lines.size() > 1)
        text = std::to_string(reply.Code) + " " + reply.Text();
    (void)what;
    throw EFtpError(FromUtf8(Scrub(TrimRight(text))), reply.Code);
}

void TFtpClient::SendCommand(const std::string &line)
{
    RequireConnection();
    // Refuses CR, LF and NUL anywhere in the line, so no argument can split into two commands on
    // the wire; the string_view of length 3 is what includes the NUL.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw EFtpError(QStringLiteral("A command argument holds a line break or a NUL character"));
    if (m_cancel.load())
        throw EFtpCancelled(QStringLiteral("Operation cancelled"));
    if (OnLog)
        OnLog("COMMAND:> " + (IsPassCommand(line) ? std::string("PASS *") : TrimRight(Scrub(line))));
    const std::string wire = line + "\r\n";
    try {
        m_control.SendAll(wire.data(), wire.size(), IdleTimeout, m_cancel);
    } catch (const EFtpError &) {
        Disconnect();
        throw;
    }
}

// Gives the next line without its LF or a CR before it, reading more from the socket as needed;
// false means the server closed before a full line came.
bool TFtpClient::ReadLine(std::string &line)
{
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            // A line longer than kMaxLineLength fails even when complete, and so does a buffer
            // longer than that with no LF yet; both close the connection.
            if (end > kMaxLineLength)
                break;
            line.assign(m_buffer, 0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_buffer.erase(0, end + 1);
            return true;
        }
        if (m_buffer.size() > kMaxLineLength)
            break;
        char chunk[4096];
        // Waits up to IdleTimeout and watches the cancel flag.
        const std::size_t n = m_control.Receive(chunk, sizeof chunk, IdleTimeout, m_cancel);
        if (n == 0)
            return false;
        m_buffer.append(chunk, n);
    }
    Disconnect();
    throw EFtpError(QStringLiteral("The server sent a reply line longer than %1 bytes").arg(kMaxLineLength));
}

TFtpReply TFtpClient::ReadReply()
{
    RequireConnection();
    TFtpReplyReader reader;
    std::string line;
    for (;;) {
        bool got = false;
        try {
            got = ReadLine(line);
        } catch (const EFtpError &) {
            Disconnect();
            throw;
        }
        if (!got) {
            Disconnect();
            throw EFtpError(QStringLiteral("Connection closed by the server"));
        }
        if (OnLog)
            OnLog(TrimRight(Scrub(line)));
        // fdMore is returned for each line of a multi-line reply until its last, and fdInvalid for
        // a line that breaks the reply's form.
        switch (reader.Feed(line)) {
        case TFtpReplyReader::EFeed::fdMore:
            continue;
        case TFtpReplyReader::EFeed::fdComplete:
            m_lastReply = reader.Reply();
            return m_lastReply;
        case TFtpReplyReader::EFeed::fdInvalid:
            Disconnect();
            throw EFtpError(QStringLiteral("Invalid reply from the server: %1").arg(FromUtf8(Scrub(line))));
        }
    }
}

TFtpReply TFtpClient::Command(const std::string &line)
{
    SendCommand(line);
    return ReadReply();
}

TFtpReply TFtpClient::Expect(const std::string &line, int firstClass, int lastClass)
{
    const TFtpReply reply = Command(line);
    // The class is the first digit, so Expect(..., 2, 3) accepts codes 200 to 399.
    const int replyClass = reply.Code / 100;
    if (replyClass < firstClass || replyClass > lastClass)
        Fail(reply, line);
    return reply;
}

// USER may complete alone; 331 or 332 asks for PASS. Anything else, or a PASS reply that is not a
// completion, fails with that reply.
void TFtpClient::Login(const std::string &user, const std::string &pass, const char *who)
{
    TFtpReply reply = Command("USER " + user);
    if (reply.IsCompletion())
        return;
    if (reply.Code == 331 || reply.Code == 332) {
        reply = Command("PASS " + pass);
        if (reply.IsCompletion())
            return;
    }
    (void)who;
    Fail(reply, "USER");
}

void TFtpClient::Connect()
{
    // Resets all per-connection state, so a reconnect starts like the first connection.
    Disconnect();
    m_cancel.store(false);
    m_buffer.clear();
    m_typeKnown = false;
    m_type = ftASCII;
    m_epsvOnly = false;
    m_listing = TFtpListing();

    // Through a proxy the socket goes to the proxy's host and port, and Host is still needed as
    // the target named in the login.
    const bool viaProxy = ProxySettings.ProxyType != fpcmNone;
    const std::string host = viaProxy ? ProxySettings.Host : Host;
    const int port = viaProxy ? ProxySettings.Port : Port;
    if (host.empty())
        throw EFtpError(viaProxy ? QStringLiteral("No proxy host given") : QStringLiteral("No host name given"));
    if (port <= 0 || port > 65535)
        throw EFtpError(QStringLiteral("Invalid port %1").arg(port));
    if (viaProxy && Host.empty())
        throw EFtpError(QStringLiteral("No host name given"));

    LogStatus("Connecting to " + host + ":" + std::to_string(port) + ".");
    m_control = TFtpSocket::Connect(host, std::uint16_t(port), ConnectTimeout, m_cancel);
    try {
        TFtpReply greeting = ReadReply();
        // Preliminary greetings are read past until the final one comes.
        while (greeting.IsPreliminary())
            greeting = ReadReply();
        if (!greeting.IsCompletion())
            Fail(greeting, "connect");
        LogStatus("Connected.");
        if (OnConnected)
            OnConnected();

        const std::string user = Username.empty() ? std::string(kFtpAnonymousUser) : Username;
        const std::string pass = Password.empty() ? std::string(kFtpAnonymousPassword) : Password;
        // The target carries the port only when it is not 21.
        const std::string target = Port == 21 ? Host : Host + ":" + std::to_string(Port);
        const bool proxyLogin = !ProxySettings.UserName.empty();
        // UserSite logs in as user@target. Site and Open run an optional proxy login, then SITE or
        // OPEN target (2xx or 3xx), then the user login. UserPass always logs in to the proxy
        // first, then as user@target.
        switch (ProxySettings.ProxyType) {
        case fpcmNone:
            Login(user, pass, "user");
            break;
        case fpcmUserSite:
            Login(user + "@" + target, pass, "user");
            break;
        case fpcmSite:
        case fpcmOpen:
            if (proxyLogin)
                Login(ProxySettings.UserName, ProxySettings.Password, "proxy");
            Expect((ProxySettings.ProxyType == fpcmSite ? "SITE " : "OPEN ") + target, 2, 3);
            Login(user, pass, "user");
            break;
        case fpcmUserPass:
            Login(ProxySettings.UserName, ProxySettings.Password, "proxy");
            Login(user + "@" + target, pass, "user");
            break;
        case fpcmTransparent:
            if (proxyLogin)
                Login(ProxySettings.UserName, ProxySettings.Password, "proxy");
            Login(user, pass, "user");
            break;
        default:
            throw EFtpError(QStringLiteral("Unknown proxy type %1").arg(int(ProxySettings.ProxyType)));
        }
    } catch (...) {
        Disconnect();
        throw;
    }
    if (OnAfterClientLogin)
        OnAfterClientLogin();
}

void TFtpClient::Quit()
{
    if (!Connected())
        return;
    // Errors from QUIT are ignored; the connection is closed either way.
    try {
        Command("QUIT");
    } catch (const EFtpError &) {
    }
    Disconnect();
}

void TFtpClient::SetTransferType(TFtpTransferType type)
{
    // TYPE is sent only on a change; since Connect clears m_typeKnown, the first call on a
    // connection always sends it.
    if (m_typeKnown && m_type == type)
        return;
    Expect(type == ftBinary ? "TYPE I" : "TYPE A", 2, 2);
    m_type = type;
    m_typeKnown = true;
}

void TFtpClient::ChangeDir(const std::string &folder)
{
    Expect("CWD " + folder, 2, 2);
}

void TFtpClient::ChangeDirUp()
{
    Expect("CDUP", 2, 2);
}

std::string TFtpClient::RetrieveCurrentDir()
{
    const TFtpReply reply = Expect("PWD", 2, 2);
    return ParsePwdReply(reply.Text());
}

TFtpSocket TFtpClient::OpenPassive()
{
    TFtpAddress peer = m_control.PeerAddress();
    // Over IPv4, PASV is tried first. A 500, 501 or 502 reply marks the server EPSV-only for the
    // rest of the connection, and any other reply but 227 fails. Over IPv6, EPSV is used directly.
    if (!peer.IsIPv6() && !m_epsvOnly) {
        const TFtpReply reply = Command("PASV");
        if (reply.Code == 227) {
            const auto address = ParsePasvReply(reply.Text());
            if (!address || address->Port == 0)
                throw EFtpError(QStringLiteral("Invalid passive mode reply: %1").arg(FromUtf8(reply.Text())));
            // Only the port of the PASV reply is used; the data connection goes to the control
            // connection's peer address.
            peer.SetPort(address->Port);
            return TFtpSocket::Connect(peer, ConnectTimeout, m_cancel);
        }
        if (reply.Code != 500 && reply.Code != 501 && reply.Code != 502)
            Fail(reply, "PASV");
        m_epsvOnly = true;
    }
    const TFtpReply reply = Command("EPSV");
    if (reply.Code != 229)
        Fail(reply, "EPSV");
    const auto port = ParseEpsvReply(reply.Text());
    if (!port)
        throw EFtpError(QStringLiteral("Invalid extended passive mode reply: %1").arg(FromUtf8(reply.Text())));
    peer.SetPort(*port);
    return TFtpSocket::Connect(peer, ConnectTimeout, m_cancel);
}

std::int64_t TFtpClient::Transfer(const std::string &command, const TSink &sink, const TSource &source,
                                  std::int64_t expected)
{
    // Set only when the server refuses to start the transfer, so callers can tell that case from
    // other failures.
    m_transferRefused = false;
    RequireConnection();
    TFtpSocket data;
    TFtpSocket listener;
    const TFtpAddress controlPeer = m_control.PeerAddress();
    try {
        if (Passive) {
            data = OpenPassive();
        } else {
            const TFtpAddress local = m_control.LocalAddress();
            // In active mode the client listens on the control connection's local address and
            // names it by EPRT (IPv6) or PORT.
            listener = TFtpSocket::Listen(local);
            const std::uint16_t port = listener.LocalAddress().Port();
            const std::string host = local.HostText();
            if (local.IsIPv6()) {
                Expect("EPRT |2|" + host + "|" + std::to_string(port) + "|", 2, 2);
            } else {
                std::string numbers = host;
                for (char &c : numbers)
                    if (c == '.')
                        c = ',';
                const TFtpReply reply =
                    Command("PORT " + numbers + "," + std::to_string(port >> 8) + "," + std::to_string(port & 255));
                // If PORT is not understood, EPRT with address family 1 is tried in its place.
                if (reply.Code == 500 || reply.Code == 501 || reply.Code == 502)
                    Expect("EPRT |1|" + host + "|" + std::to_string(port) + "|", 2, 2);
                else if (!reply.IsCompletion())
                    Fail(reply, "PORT");
            }
        }
    } catch (const EFtpCancelled &) {
        Disconnect();
        throw;
    } catch (const EFtpTimeout &) {
        Disconnect();
        throw;
    }

    const TFtpReply start = Command(command);
    // The server must answer with a preliminary reply before data flows; any other reply means the
    // transfer was refused.
    if (!start.IsPreliminary()) {
        m_transferRefused = true;
        Fail(start, command);
    }

    if (OnWorkBegin)
        OnWorkBegin(expected);
    // OnWorkEnd runs on every exit after OnWorkBegin, exceptions included.
    TScopeExit workEnd{[this] {
        if (OnWorkEnd)
            OnWorkEnd();
    }};
    std::int64_t count = 0;
    // The first chunk is reported at once, then at most every kWorkInterval,
    // and the total once more at the end if it was not the last one sent.
    std::int64_t reported = 0;
    std::chrono::steady_clock::time_point lastReport;
    // With 50 ms between notices, chunks at 0, 10, 40 and 70 ms are reported at 0 and at 70 ms.
    // Nothing is sent while count has not moved.
    const auto reportWork = [&](bool final) {
        if (!OnWork || count == reported)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!final && reported > 0 && now - lastReport < kWorkInterval)
            return;
        reported = count;
        lastReport = now;
        OnWork(count);
    };
    try {
        if (!Passive) {
            TFtpAddress peer;
            data = listener.Accept(ConnectTimeout, m_cancel, peer);
            listener.Close();
            // A data connection from any host but the control connection's peer is refused.
            if (!peer.SameHost(controlPeer))
                throw EFtpError(
                    QStringLiteral("The data connection came from another host (%1)").arg(FromUtf8(peer.HostText())));
        }
        auto buffer = std::make_unique<char[]>(kDataBufferSize);
        if (sink) {
            data.SetReceiveBatch(kDataReceiveBatch);
            for (;;) {
                if (m_cancel.load())
                    throw EFtpCancelled(QStringLiteral("Operation cancelled"));
                const std::size_t n = data.Receive(buffer.get(), kDataBufferSize, IdleTimeout, m_cancel);
                // 0 means the server closed the data connection, the end of the data.
                if (n == 0)
                    break;
                sink(buffer.get(), n);
                count += std::int64_t(n);
                reportWork(false);
            }
        } else {
            for (;;) {
                if (m_cancel.load())
                    throw EFtpCancelled(QStringLiteral("Operation cancelled"));
                const std::size_t n = source(buffer.get(), kDataBufferSize);
                if (n == 0)
                    break;
                data.SendAll(buffer.get(), n, IdleTimeout, m_cancel);
                count += std::int64_t(n);
                reportWork(false);
            }
            // Shutting down the write side tells the server the upload has ended.
            data.ShutdownWrite();
        }
        reportWork(true);
        data.Close();
    } catch (...) {
        // The server's side of the transfer is in an unknown state: start afresh.
        data.Close();
        Disconnect();
        throw;
    }
    // After the data connection closes, the server sends its final reply on the control
    // connection.
    const TFtpReply done = ReadReply();
    if (!done.IsCompletion())
        Fail(done, command);
    return count;
}

void TFtpClient::RunList(const std::string &specifier, bool details, std::string *text)
{
    RequireConnection();
    // Listings are always fetched in ASCII mode.
    SetTransferType(ftASCII);
    const std::string command = std::string(details ? "LIST" : "NLST") + (specifier.empty() ? "" : " " + specifier);
    // Parsed while it arrives: a long listing is read while the server is still busy making it.
    TFtpListingReader reader;
    // Entries are handed out as they are parsed, through the caller's callbacks.
    reader.OnEntry = OnListEntry;
    reader.TakeEntry = TakeListEntry;
    Transfer(
        command,
        [&](const char *data, std::size_t length) {
            if (text)
                text->append(data, length);
            // NLST output only goes to text; only LIST output is parsed.
            if (details)
                reader.Feed(std::string_view(data, length));
        },
        {}, -1);
    if (details) {
        m_listing = reader.Finish();
        if (!m_listing.Refused.empty())
            LogStatus("Skipped " + std::to_string(m_listing.Refused.size()) +
                      " listed name(s) holding \"/\", \"\\\" or control characters.");
    }
}

std::vector<std::string> TFtpClient::List(const std::string &specifier, bool details)
{
    std::string text;
    RunList(specifier, details, &text);
    std::vector<std::string> lines;
    for (std::string_view line : SplitListingLines(text))
        lines.emplace_back(line);
    return lines;
}

// Keeps no text: the entries reach callers only through the callbacks and m_listing.
void TFtpClient::ListEntries(const std::string &specifier)
{
    RunList(specifier, true, nullptr);
}

std::int64_t TFtpClient::Get(const std::string &name, QIODevice &dest)
{
    RequireConnection();
    SetTransferType(ftBinary);
    return Transfer(
        "RETR " + name,
        [&dest](const char *data, std::size_t length) {
            // A short write throws inside the sink, which ends the transfer through Transfer's
            // catch and closes the connection.
            if (dest.write(data, qint64(length)) != qint64(length))
                throw EFtpError(QStringLiteral("Unable to store the downloaded data: %1").arg(dest.errorString()));
        },
        {}, -1);
}

void TFtpClient::Put(QIODevice &source, const std::string &name)
{
    RequireConnection();
    SetTransferType(ftBinary);
    // The expected size is known only for a device that can seek; a sequential one reports -1.
    const std::int64_t expected = source.isSequential() ? -1 : source.size() - source.pos();
    Transfer(
        "STOR " + name, {},
        [&source](char *data, std::size_t length) -> std::size_t {
            const qint64 n = source.read(data, qint64(length));
            if (n < 0)
                throw EFtpError(QStringLiteral("Unable to read the data to upload: %1").arg(source.errorString()));
            return std::size_t(n);
        },
        expected);
}

std::int64_t TFtpClient::Size(const std::string &name)
{
    RequireConnection();
    // SIZE is asked in binary mode, since the size a server reports depends on the transfer type.
    SetTransferType(ftBinary);
    const TFtpReply reply = Command("SIZE " + name);
    // Gives -1 when the reply cannot be parsed or the server rejects SIZE with a 5xx code; other
    // replies fail.
    if (reply.Code == 213) {
        if (const auto size = ParseSizeReply(reply.Text()))
            return *size;
        return -1;
    }
    if (reply.Code >= 500)
        return -1;
    Fail(reply, "SIZE");
}

void TFtpClient::Delete(const std::string &name)
{
    Expect("DELE " + name, 2, 2);
}

void TFtpClient::RemoveDir(const std::string &name)
{
    Expect("RMD " + name, 2, 2);
}

void TFtpClient::MakeDir(const std::string &name)
{
    Expect("MKD " + name, 2, 2);
}

void TFtpClient::Rename(const std::string &from, const std::string &to)
{
    // Both names are checked before anything is sent.
    for (const std::string *name : {&from, &to})
        if (name->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            throw EFtpError(QStringLiteral("A command argument holds a line break or a NUL character"));
    // RNFR must get a 3xx reply, the server waiting for RNTO, before the new name is sent.
    Expect("RNFR " + from, 3, 3);
    Expect("RNTO " + to, 2, 2);
}

TFtpReply TFtpClient::Site(const std::string &command)
{
    return Expect("SITE " + command, 2, 2);
}

void TFtpClient::Chmod(int mode, const std::string &name)
{
    // Accepts 0 to 07777 and sends the mode in octal without a leading zero, so 0755 goes out as
    // 755.
    if (mode < 0 || mode > 07777)
        throw EFtpError(QStringLiteral("Invalid access mode %1").arg(mode, 0, 8));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%o", unsigned(mode));
    Site(std::string("CHMOD ") + digits + " " + name);
}

void TFtpClient::Noop()
{
    Expect("NOOP", 2, 2);
}

TFtpReply TFtpClient::Quote(const std::string &command)
{
    // Returns any reply as it is, without checking its class.
    return Command(command);
}
