/*
 * Runs the PHP CGI interpreter for one request and turns its output into an HTTP response. The
 * streaming Execute copies the options, spools a body of unknown length to an unnamed temporary
 * file, builds the environment, starts the child through TChildProcess and feeds it the body. It
 * holds output until the header block and kHeldOutput bytes are in, then passes the rest straight
 * on, and maps the child's way of ending to a status. The buffered Execute wraps it, collecting
 * into a TCgiResponse under MaxBufferedOutput. m_lock guards the options and m_hostLock the
 * host-name cache.
 */
#include "http/idCGIRunner.h"

#include "http/ServerStrings.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <strings.h>

#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An unnamed temporary file for a request body of unknown length.
class TSpool
{
public:
    TSpool() = default;
    TSpool(const TSpool &) = delete;
    TSpool &operator=(const TSpool &) = delete;
    ~TSpool()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    // An empty folder falls back to TMPDIR, then /tmp. Returns false only when both the unnamed
    // file and the named fallback fail; errno is then left from the last failing call, which
    // Execute writes into its log line.
    bool Open(const std::string &folder)
    {
        std::string where = folder;
        if (where.empty()) {
            const char *tmp = std::getenv("TMPDIR");
            where = tmp && *tmp ? tmp : "/tmp";
        }
        // O_TMPFILE opens a file with no name in that folder; it disappears when the descriptor
        // closes, so the spooled body leaves nothing on disk.
        m_fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            // A file system without unnamed files: a named one, unlinked at once.
            std::string name = where + "/vantora-body-XXXXXX";
            // mkostemp fills in the XXXXXX in place, hence the mutable copy; unlinking at once
            // drops the name while the descriptor stays usable.
            m_fd = mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0)
                unlink(name.c_str());
        }
        return m_fd >= 0;
    }

    // Loops over short writes and retries on EINTR; m_size counts only bytes actually written, so
    // Replay never reads past them.
    bool Write(const char *data, std::size_t length)
    {
        while (length > 0) {
            const ssize_t n = write(m_fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            length -= std::size_t(n);
            m_size += std::size_t(n);
        }
        return true;
    }

    std::size_t Size() const { return m_size; }

    // Hands the spooled bytes to receiver block by block, from the start.
    bool Replay(const std::function<bool(const char *, std::size_t)> &receiver) const
    {
        std::vector<char> block(64 * 1024);
        // pread reads at an explicit offset, so Replay needs no seek and can be const. For 150 KiB
        // spooled it reads 64, 64, then 22 KiB.
        for (off_t at = 0; std::size_t(at) < m_size;) {
            const ssize_t n = pread(m_fd, block.data(), block.size(), at);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte read before m_size ends the replay with false instead of looping; a
            // receiver that refuses a block stops it too.
            if (n <= 0 || !receiver(block.data(), std::size_t(n)))
                return false;
            at += n;
        }
        return true;
    }

private:
    int m_fd = -1;
    std::size_t m_size = 0;
};

} // namespace

namespace {

// Request headers that reach the environment besides the content headers, in
// their order; each is looked up as written, then with "_" turned into "-".
constexpr const char *kPassedHeaders[] = {
    "DATE", "CACHE_CONTROL", "ACCEPT", "FROM", "HOST", "IF-MODIFIED-SINCE", "REFERER", "CONTENT-ENCODING",
    "CONTENT-VERSION", "DERIVED-FROM", "EXPIRES", "TITLE", "CONNECTION", "AUTHORIZATION", "ACCEPT-LANGUAGE",
    "ACCEPT-ENCODING",
};

// Variables of our own environment handed on whole (empty when unset).
constexpr const char *kPassedVariables[] = {"SystemRoot", "COMSPEC", "WINDIR", "PATH"};

// The size check comes first, so strncasecmp never reads past either view; the views need not be
// NUL-terminated. Only ASCII letters compare without case.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// NUL would cut the entry short and CR or LF could forge further header lines
// in a script that echoes a variable: values lose all three.
std::string EnvironmentEntry(std::string_view name, std::string_view value)
{
    // For example, name "X" and value "a\r\nb" give "X=ab".
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).push_back('=');
    for (char c : value)
        if (c != '\0' && c != '\r' && c != '\n')
            entry.push_back(c);
    return entry;
}

// A lone "/" is kept because of the size test: "/srv/www//" becomes "/srv/www", "/" stays "/".
std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Runs the guard's function when the scope ends, however it ends.
template <class F> struct TScopeExit {
    F Function;
    // Runs on every return path of the streaming Execute, including early error answers, so
    // AfterExecute always pairs with BeforeExecute.
    ~TScopeExit() { Function(); }
};
// Lets TScopeExit{lambda} deduce the lambda's type.
template <class F> TScopeExit(F) -> TScopeExit<F>;

} // namespace

// The first matching header wins. An empty result does not tell a missing header from an empty
// one; HasHeader does.
std::string TCgiRequest::Header(std::string_view name) const
{
    for (const auto &[key, value] : Headers)
        if (SameName(key, name))
            return value;
    return {};
}

bool TCgiRequest::HasHeader(std::string_view name) const
{
    for (const auto &header : Headers)
        if (SameName(header.first, name))
            return true;
    return false;
}

// The remaining options keep the defaults in TCgiRunnerOptions.
TidCGIRunner::TidCGIRunner()
{
    m_options.TimeOutMsg = kCgiTimeOutMsg;
    m_options.ErrorMsg = kCgiErrorMsg;
    m_options.ServerAdmin = kCgiServerAdmin;
    m_options.TimeOut = kDefaultCgiTimeOutMs;
}

// Returns a copy made under the lock, so a run sees one consistent set even while SetOptions runs
// on another thread.
TCgiRunnerOptions TidCGIRunner::Options() const
{
    std::lock_guard lock(m_lock);
    return m_options;
}

void TidCGIRunner::SetOptions(const TCgiRunnerOptions &options)
{
    std::lock_guard lock(m_lock);
    m_options = options;
}

int TidCGIRunner::TimeOut() const
{
    std::lock_guard lock(m_lock);
    return m_options.TimeOut;
}

void TidCGIRunner::SetTimeOut(int milliseconds)
{
    std::lock_guard lock(m_lock);
    m_options.TimeOut = milliseconds;
}

std::string TidCGIRunner::PHPIniPath() const
{
    std::lock_guard lock(m_lock);
    return m_options.PHPIniPath;
}

void TidCGIRunner::SetPHPIniPath(const std::string &path)
{
    std::lock_guard lock(m_lock);
    m_options.PHPIniPath = path;
}

// Without OnLog the message goes to qWarning as a "%s" argument, so a "%" in it is not read as a
// format.
void TidCGIRunner::Log(const std::string &message) const
{
    if (OnLog)
        OnLog(message);
    else
        qWarning("%s", message.c_str());
}

// The cache is read under the lock, then the lock is released for getnameinfo so a slow look-up
// does not hold up other threads. Two threads may resolve the same address at once; emplace keeps
// the first name stored.
std::string TidCGIRunner::RemoteHost(const std::string &address)
{
    {
        std::lock_guard lock(m_hostLock);
        const auto known = m_hostNames.find(address);
        if (known != m_hostNames.end())
            return known->second;
    }
    // Peers are on this machine (the server listens on loopback only), so the
    // look-up is answered locally; its result is kept all the same.
    std::string name = address;
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    // An address that is neither IPv4 nor IPv6 leaves length at 0, so no look-up is made and the
    // address itself is returned.
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        length = sizeof(sockaddr_in6);
    }
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes the call fail when no name exists; name then stays the address text.
    if (length && getnameinfo(reinterpret_cast<sockaddr *>(&storage), length, host, sizeof host, nullptr, 0,
                              NI_NAMEREQD) == 0)
        name = host;
    std::lock_guard lock(m_hostLock);
    // The cache stops growing at 256 entries; later addresses are looked up on each request.
    if (m_hostNames.size() < 256)
        m_hostNames.emplace(address, name);
    return name;
}

std::vector<std::string> TidCGIRunner::Environment(const TCgiRunnerOptions &options, const TCgiRequest &request,
                                                   const std::string &docRoot, const std::string &pathInfo,
                                                   const std::string &contentLength)
{
    // Example: docRoot "/srv/www/" and Document "/a.php" give "/srv/www/a.php" for PATH_TRANSLATED
    // and SCRIPT_FILENAME.
    const std::string script = StripTrailingSlashes(docRoot) + request.Document;
    std::vector<std::string> env;
    env.reserve(48);
    auto add = [&env](std::string_view name, std::string_view value) { env.push_back(EnvironmentEntry(name, value)); };

    if (!options.ServerSoftware.empty())
        add("SERVER_SOFTWARE", options.ServerSoftware);
    const std::string contentType = request.Header("Content-Type");
    add("HTTP_CONTENT_TYPE", contentType);
    add("CONTENT_TYPE", contentType);
    add("URL", request.Document);
    // PHP's CGI binary with cgi.force_redirect on refuses to run without REDIRECT_STATUS; PHPRC
    // points it at the chosen php.ini.
    if (options.PHPSupport) {
        add("PHPRC", options.PHPIniPath);
        add("REDIRECT_STATUS", "200");
        add("HTTP_REDIRECT_STATUS", "200");
        add("REDIRECT_URL", request.Document);
    }
    // CONTENT_LENGTH is the length the interpreter will actually get, while HTTP_CONTENT_LENGTH is
    // the header as sent; for a chunked body the header is absent and only the first is set.
    add("CONTENT_LENGTH", contentLength);
    add("HTTP_CONTENT_LENGTH", request.Header("Content-Length"));
    add("SERVER_NAME", request.Header("Host"));
    add("SERVER_PROTOCOL", request.Protocol);
    add("SERVER_PORT", std::to_string(request.LocalPort));
    add("GATEWAY_INTERFACE", "CGI/1.1");
    add("REQUEST_METHOD", request.Method);
    add("SCRIPT_NAME", request.Document);
    add("QUERY_STRING", request.Query);
    add("REMOTE_ADDR", request.PeerAddress);
    add("REMOTE_HOST", RemoteHost(request.PeerAddress));
    for (const char *variable : kPassedVariables) {
        const char *value = std::getenv(variable);
        add(variable, value ? value : "");
    }
    add("PATH_INFO", pathInfo);
    add("REQUEST_URI", request.Document);
    add("PATH_TRANSLATED", script);
    add("SCRIPT_FILENAME", script);
    // Each name is tried as written, then with "_" as "-"; "CACHE_CONTROL" finds a "Cache-Control"
    // header. The variable turns "-" into "_": "IF-MODIFIED-SINCE" becomes HTTP_IF_MODIFIED_SINCE.
    // HasHeader keeps a present but empty header from being looked up again.
    for (const char *header : kPassedHeaders) {
        std::string name = header;
        std::string value = request.Header(name);
        if (value.empty() && !request.HasHeader(name)) {
            for (char &c : name)
                if (c == '_')
                    c = '-';
            value = request.Header(name);
        }
        std::string variable = std::string("HTTP_") + header;
        for (char &c : variable)
            if (c == '-')
                c = '_';
        add(variable, value);
    }
    add("HTTP_USER_AGENT", request.Header("User-Agent"));
    add("HTTP_COOKIE", request.Header("Cookie"));
    add("SERVER_ADDR", request.LocalAddress);
    add("DOCUMENT_ROOT", docRoot);
    add("SERVER_ADMIN", options.ServerAdmin);
    return env;
}

// Head replaces the whole response and drops any Content-Length, since the body arrives complete
// here.
void TidCGIRunner::Execute(const std::string &appName, const TCgiRequest &request, TCgiResponse &response,
                           const std::string &docRoot, const std::string &pathInfo)
{
    TCgiResponseStream stream;
    stream.Head = [&response](TCgiResponse &head) {
        response = std::move(head);
        // The length is the server's business; the body says it here.
        std::erase_if(response.Headers, [](const auto &header) { return SameName(header.first, "Content-Length"); });
        return true;
    };
    const std::size_t cap = Options().MaxBufferedOutput;
    bool capped = false;
    stream.Body = [&response, &capped, cap](std::string_view data) {
        // The right side is the room left without unsigned underflow: cap 10, body 8 and a 5-byte
        // piece give 5 > 2, so the run is capped. Returning false makes the streaming run treat
        // the client as gone and stop.
        if (data.size() > cap - std::min(cap, response.Body.size()))
            return !(capped = true);
        response.Body.append(data);
        return true;
    };
    Execute(appName, request, stream, docRoot, pathInfo);
    // Whatever the run put into response is thrown away for a 500 with ErrorMsg.
    if (capped) {
        response = TCgiResponse();
        response.Status = 500;
        response.ContentType = "text/html";
        response.Body = Options().ErrorMsg;
        Log(request.Document + ": output larger than " + std::to_string(cap) + " bytes");
    }
}

namespace {

// Output held back before the response starts.
constexpr std::size_t kHeldOutput = 64 * 1024;

// Where the header block of the interpreter's output ends (after its empty
// line: LF LF, with or without CR), or npos while it has not ended.
std::size_t HeaderEnd(std::string_view output)
{
    // Returns the offset just past the empty line. For "A: b\r\n\r\nbody" the LF at 5 is followed
    // by CR at 6 and LF at 7, so the result is 8; "A: b\n\nx" gives 6.
    for (std::size_t lf = output.find('\n'); lf != std::string_view::npos; lf = output.find('\n', lf + 1)) {
        std::size_t next = lf + 1;
        if (next < output.size() && output[next] == '\r')
            ++next;
        if (next < output.size() && output[next] == '\n')
            return next + 1;
    }
    return std::string_view::npos;
}

// A time-out as the log names it: "30 s", or "1500 ms" when not whole seconds.
std::string TimeOutText(int milliseconds)
{
    // 30000 gives "30 s", 1500 gives "1500 ms", and 0 gives "0 s".
    if (milliseconds % 1000 == 0)
        return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds) + " ms";
}

} // namespace

bool TidCGIRunner::Execute(const std::string &appName, const TCgiRequest &request, TCgiResponseStream &stream,
                           const std::string &docRoot, const std::string &pathInfo)
{
    if (BeforeExecute)
        BeforeExecute();
    TScopeExit after{[this] {
        if (AfterExecute)
            AfterExecute();
    }};

    const TCgiRunnerOptions options = Options();
    // The request a message belongs to, as the access log writes it.
    const std::string tag =
        request.Method + " " + request.Document + (request.Query.empty() ? std::string() : "?" + request.Query);
    bool headSent = false;
    // Before any head it sends status and message as a whole response and returns whether the
    // client took it; afterwards it can only abort and returns false.
    auto answer = [&stream, &headSent](int status, std::string message, const char *type = "text/html") {
        if (headSent) {
            // Too late for a status of its own: the response breaks off.
            if (stream.Abort)
                stream.Abort();
            return false;
        }
        headSent = true;
        TCgiResponse head;
        head.Status = status;
        head.ContentType = type;
        return stream.Head(head) && stream.Body(message);
    };
    // A negative time-out is clamped to 0, which makes the deadline immediate.
    const auto deadline = TChildProcess::DeadlineAfter(std::chrono::milliseconds(std::max(options.TimeOut, 0)));

    // A body of unknown length (chunked) is spooled to an unnamed file first:
    // the interpreter needs CONTENT_LENGTH before it starts, and the body need
    // not fit in memory. It then goes to the interpreter like a sized one.
    const bool streamBody = request.ReadBody && request.BodyLength.has_value();
    TSpool spool;
    if (request.ReadBody && !streamBody) {
        if (!spool.Open(options.SpoolFolder)) {
            Log(tag + ": no room for the request body (" + std::strerror(errno) + ")");
            return answer(500, options.ErrorMsg);
        }
        bool written = true;
        // written holds the spool's last result; returning it makes ReadBody stop at the first
        // failed write. A body that broke off while every write succeeded answers 400.
        const bool complete = request.ReadBody([&spool, &written](const char *data, std::size_t length) {
            return written = spool.Write(data, length);
        });
        if (!written) {
            Log(tag + ": the request body could not be kept (" + std::strerror(errno) + ")");
            return answer(500, options.ErrorMsg);
        }
        if (!complete)
            return answer(400, options.ErrorMsg);
    }
    const std::string &body = request.Body;
    // Stays empty when there is no body and no Content-Length header, so CONTENT_LENGTH is then
    // empty.
    std::string contentLength;
    if (streamBody)
        contentLength = std::to_string(*request.BodyLength);
    else if (request.ReadBody)
        contentLength = std::to_string(spool.Size());
    else if (!body.empty() || request.HasHeader("Content-Length"))
        contentLength = std::to_string(body.size());

    // Output is held until the header block is complete and kHeldOutput bytes
    // have come (a small page goes out whole, with its length, and a failure
    // can still answer with its own status); from then on it goes straight to
    // the client.
    std::string pending;
    std::size_t headerEnd = std::string::npos;
    bool clientGone = false;
    // Content-Length is added only when all output is in pending: with 100 bytes held and
    // headerEnd 40 it is 60. Swapping with an empty string frees pending's memory.
    auto sendHead = [&](bool complete) {
        TCgiResponse head;
        ParseCgiOutput(std::string_view(pending).substr(0, headerEnd), head);
        if (head.ContentType.empty())
            head.ContentType = "text/html";
        if (complete)
            head.Headers.emplace_back("Content-Length", std::to_string(pending.size() - headerEnd));
        headSent = true;
        clientGone = !stream.Head(head) ||
                     (pending.size() > headerEnd && !stream.Body(std::string_view(pending).substr(headerEnd)));
        std::string().swap(pending);
        return !clientGone;
    };
    TChildProcess child;
    child.Program = appName;
    child.Environment = Environment(options, request, docRoot, pathInfo, contentLength);
    child.OutputLimit = options.MaxOutput;
    child.ErrorLimit = options.MaxErrorOutput;
    child.List = &m_processes;
    child.OnOutput = [&](std::string_view data) {
        if (headSent) {
            clientGone = !stream.Body(data);
            return !clientGone;
        }
        // The last three bytes held are searched again, so an empty line split across pieces is
        // still found: held "...\r\n\r" plus "\n" is found in "\n\r\n".
        const std::size_t searched = pending.size() > 3 ? pending.size() - 3 : 0;
        pending.append(data);
        if (headerEnd == std::string::npos) {
            const std::size_t end = HeaderEnd(std::string_view(pending).substr(searched));
            if (end != std::string::npos)
                headerEnd = searched + end;
        }
        // Returning true keeps the child running while output is held; a page shorter than
        // kHeldOutput waits for the child's end.
        if (headerEnd == std::string::npos || pending.size() < kHeldOutput)
            return true;
        return sendHead(false);
    };
    // A failed start answers 503 with TimeOutMsg; nothing was sent to the child yet.
    if (!child.Start()) {
        Log(appName + ": " + child.StartError());
        return answer(503, options.TimeOutMsg);
    }

    bool bodyComplete = true;
    if (streamBody) {
        bodyComplete = request.ReadBody(
            [&child, deadline](const char *data, std::size_t length) {
                return child.WriteInput(std::string_view(data, length), deadline);
            });
    } else if (request.ReadBody) {
        spool.Replay([&child, deadline](const char *data, std::size_t length) {
            return child.WriteInput(std::string_view(data, length), deadline);
        });
    } else if (!body.empty()) {
        child.WriteInput(body, deadline);
    }
    // When a streamed body broke off and the child still runs, Finish is not waited on; the run is
    // counted as ceKilled and answers 400 below.
    const TChildProcess::EChildEnd end =
        bodyComplete || child.End() != TChildProcess::EChildEnd::ceRunning ? child.Finish(deadline)
                                                                              : TChildProcess::EChildEnd::ceKilled;
    if (!child.ErrorOutput().empty()) {
        std::string_view text = child.ErrorOutput();
        // Trailing line ends are cut so the log line ends cleanly; " [...]" marks error output
        // beyond MaxErrorOutput.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        Log(tag + ": " + std::string(text) + (child.ErrorTruncated() ? " [...]" : ""));
    }

    switch (end) {
    case TChildProcess::EChildEnd::ceExited:
        break;
    case TChildProcess::EChildEnd::ceSignalled:
        // With no head sent yet, a signalled child's output is still handled below as if it had
        // exited.
        if (headSent && !clientGone) {
            Log(tag + ": the interpreter ended abnormally before its output was complete");
            return answer(500, options.ErrorMsg);
        }
        break;
    // Once the head is out, answer only aborts the response and returns false.
    case TChildProcess::EChildEnd::ceOutputLimit:
        Log(tag + ": output larger than " + std::to_string(options.MaxOutput) + " bytes");
        return answer(500, options.ErrorMsg);
    case TChildProcess::EChildEnd::ceTimedOut:
        Log(tag + ": the script ran past the time-out (" + TimeOutText(options.TimeOut) + ") and was ended" +
            (headSent && !clientGone ? "; the page sent so far broke off" : ""));
        if (clientGone)
            return false;
        return answer(500, options.TimeOutMsg);
    case TChildProcess::EChildEnd::ceKilled:
        if (clientGone)
            return false;
        if (!bodyComplete)
            return answer(400, options.ErrorMsg); // the request body broke off
        [[fallthrough]];
    default:
        if (headSent)
            Log(tag + ": ended before its output was complete");
        return answer(500, options.TimeOutMsg);
    }

    // After a normal end with the head already out, the result is whether the client took every
    // piece.
    if (headSent)
        return !clientGone;
    // Output with headers but under kHeldOutput bytes goes out whole, with its Content-Length.
    if (headerEnd != std::string::npos)
        return sendHead(true);
    // No empty line after headers: show what came, as text, rather than an empty page.
    Log(tag + ": output without headers");
    // pending holds every byte the child wrote, since no head was sent.
    return answer(502, std::move(pending), "text/plain");
}
