#include "http/HttpModule.h"

#include "http/ByteRange.h"
#include "http/HttpListener.h"
#include "http/MimeTypes.h"
#include "http/PathMapping.h"
#include "http/ServerStrings.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

THttpModule *HttpModule = nullptr;

namespace {

// A file up to this size is read at once; a larger one is sent in pieces.
constexpr long long kWholeFileLimit = 1 << 20;
constexpr std::size_t kFilePiece = 64 * 1024;

std::string LocalPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::string ReadDataPage(const QString &dataPath, const char *name, const char *fallback)
{
    QFile file(QDir(dataPath).filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll().toStdString();
    return fallback;
}

bool IsRegularFile(const std::string &path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsLoopbackHost(std::string_view host)
{
    if (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0)
        return true;
    if (host == "[::1]")
        return true;
    // 127.0.0.0/8 in dotted decimal
    int parts = 0;
    int first = -1;
    std::size_t i = 0;
    while (i <= host.size()) {
        std::size_t j = i;
        int value = 0;
        while (j < host.size() && host[j] >= '0' && host[j] <= '9' && j - i < 3)
            value = value * 10 + (host[j++] - '0');
        if (j == i || value > 255)
            return false;
        if (parts++ == 0)
            first = value;
        if (j == host.size())
            break;
        if (host[j] != '.')
            return false;
        i = j + 1;
    }
    return parts == 4 && first == 127;
}

// A name that every address it resolves to is a loopback address (from the
// hosts file, typically, for a project's own local name).
bool ResolvesToLoopback(const std::string &host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    bool loopback = true;
    for (addrinfo *entry = list; entry && loopback; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            const auto *v4 = reinterpret_cast<sockaddr_in *>(entry->ai_addr);
            loopback = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
        } else if (entry->ai_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<sockaddr_in6 *>(entry->ai_addr);
            loopback = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
        } else {
            loopback = false;
        }
    }
    freeaddrinfo(list);
    return loopback;
}

// "host" or "host:port": the host a loopback name (or the project's own local
// host) and the port ours.
bool IsOwnAuthority(std::string_view authority, int port, const std::string &localHost)
{
    std::string_view host = authority;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            portText = rest.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            portText = authority.substr(colon + 1);
        }
    }
    const bool ownHost = IsLoopbackHost(host) || (!localHost.empty() && host.size() == localHost.size() &&
                                                  strncasecmp(host.data(), localHost.data(), host.size()) == 0);
    if (!ownHost)
        return false;
    if (portText.empty())
        return authority.find(':') == std::string_view::npos && port == 80;
    if (portText.size() > 5)
        return false;
    int value = 0;
    for (char c : portText) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value == port;
}

// The address of a path for a Location header: bytes outside the safe set
// percent-encoded.
std::string EncodePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 15]);
        }
    }
    return encoded;
}

// Text for an HTML page: markup characters as entities.
std::string EscapeHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped.append("&amp;"); break;
        case '<': escaped.append("&lt;"); break;
        case '>': escaped.append("&gt;"); break;
        case '"': escaped.append("&quot;"); break;
        case '\'': escaped.append("&#39;"); break;
        default: escaped.push_back(c);
        }
    }
    return escaped;
}

// An HTTP date (IMF-fixdate), in English whatever the locale.
std::string HttpDate(time_t time)
{
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm parts;
    gmtime_r(&time, &parts);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday], parts.tm_mday,
                  kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// The validators of a file as it is now: a strong entity tag and the time of its last change.
struct TFileValidators {
    std::string ETag;
    std::string LastModified;
    bool DateIsStrong = false; // changed at least a second ago
};

TFileValidators ValidatorsOf(int fd)
{
    TFileValidators validators;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return validators;
    char tag[80];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx.%lx\"", (unsigned long long)info.st_ino,
                  (unsigned long long)info.st_size, (unsigned long long)info.st_mtim.tv_sec,
                  (unsigned long)info.st_mtim.tv_nsec);
    validators.ETag = tag;
    validators.LastModified = HttpDate(info.st_mtim.tv_sec);
    validators.DateIsStrong = time(nullptr) - info.st_mtim.tv_sec >= 1;
    return validators;
}

// Whether an "If-Range" value names the file as it is now: its entity tag
// (compared strongly: a weak tag never matches) or exactly its date.
bool IfRangeMatches(const std::string &value, const TFileValidators &validators)
{
    if (value.empty() || validators.ETag.empty())
        return false;
    if (value.front() == '"' || value.rfind("W/", 0) == 0)
        return value == validators.ETag;
    return validators.DateIsStrong && value == validators.LastModified;
}

} // namespace

// Keeps what the server sends for a request that the preview marked.
class THttpModule::TCaptureWriter
{
public:
    TCaptureWriter(THttpModule &module, const THttpRequestHead &head) : m_module(module)
    {
        const std::string mark = head.Header(kPreviewRequestHeader);
        if (!mark.empty() && mark.size() <= 19 && mark.find_first_not_of("0123456789") == std::string::npos)
            m_id = std::stoull(mark);
    }
    void Begin(int status, const std::string &type)
    {
        if (!m_id)
            return;
        std::lock_guard lock(m_module.m_captureLock);
        m_module.m_capture = TPreviewCapture{m_id, status, type, std::string(), false};
    }
    // Before the bytes go out, so that the capture is complete when the client has them.
    void Append(std::string_view data)
    {
        if (!m_id)
            return;
        std::lock_guard lock(m_module.m_captureLock);
        TPreviewCapture &capture = m_module.m_capture;
        if (capture.Id != m_id)
            return;
        const std::size_t room = kMaxPreviewCapture - std::min(kMaxPreviewCapture, capture.Body.size());
        capture.Body.append(data.substr(0, room));
        capture.Truncated = capture.Truncated || data.size() > room;
    }

private:
    THttpModule &m_module;
    std::uint64_t m_id = 0;
};

// The settings copy in the form the connection threads use.
struct THttpModule::TPrepared {
    TServerSettings Settings;
    TDocumentRoot Root;
    std::string RootWithSlash;
    std::vector<std::string> IndexFiles;
    std::string PhpFilter;
    std::string CgiPath;
    std::string LocalHost; // lower case; empty unless it resolves to loopback only
};

THttpModule::THttpModule(const QString &dataPath)
    : m_accessDenied(ReadDataPage(dataPath, kAccessDeniedFile,
                                  "<html><body><h1>Access denied</h1></body></html>")),
      m_notFound(ReadDataPage(dataPath, kNotFoundFile,
                              "<html><body><h1>The PHP interpreter was not found</h1></body></html>")),
      m_port(kDefaultServerPort)
{
    TCgiRunnerOptions options = m_runner.Options();
    options.ServerSoftware = kServerSoftware;
    options.TimeOut = kDefaultServerTimeOutSeconds * 1000;
    options.TimeOutMsg = kCgiTimeOutMsg;
    options.ErrorMsg = kCgiErrorMsg;
    options.ServerAdmin = kCgiServerAdmin;
    options.PHPSupport = true;
    m_runner.SetOptions(options);
    m_runner.OnLog = [this](const std::string &message) { Log(message); };
    UpdateServerSettings(TServerSettings{QString(), QString::fromLatin1(kDefaultIndexFiles), QString(),
                                         QString::fromLatin1(kDefaultPhpFilter), QString()});
}

THttpModule::~THttpModule()
{
    StopServer();
}

void THttpModule::DataModuleCreate(const TIniFile &settings, const QString &programPath)
{
    const QString server = QString::fromLatin1(kHttpServerSection);
    const int port = settings.ReadInteger(server, QString::fromLatin1(kPortKey), kDefaultServerPort);
    m_port = port >= 1 && port <= 65535 ? port : kDefaultServerPort;

    const int seconds = settings.ReadInteger(server, QString::fromLatin1(kTimeOutKey), kDefaultServerTimeOutSeconds);
    TCgiRunnerOptions options = m_runner.Options();
    // At most a day, so that the milliseconds fit.
    options.TimeOut = (seconds >= 1 && seconds <= 86400 ? seconds : kDefaultServerTimeOutSeconds) * 1000;
    options.ServerAdmin =
        settings.ReadString(server, QString::fromLatin1(kServerAdminKey), QString::fromLatin1(kCgiServerAdmin))
            .toStdString();
    const QString ini =
        settings.ReadString(QString::fromLatin1(kEnvironmentSection), QString::fromLatin1(kPhpIniKey), QString());
    options.PHPIniPath = LocalPath(ResolvePHPIniPath(ini, programPath));
    m_runner.SetOptions(options);
}

QString THttpModule::ReadIndexFiles(const TIniFile &settings)
{
    return settings.ReadString(QString::fromLatin1(kHttpServerSection), QString::fromLatin1(kIndexFilesKey),
                               QString::fromLatin1(kDefaultIndexFiles));
}

QString THttpModule::ResolvePHPIniPath(const QString &stored, const QString &programPath)
{
    const QString bundled = QDir(programPath).filePath(QStringLiteral("php5/php.ini"));
    if (!QFileInfo::exists(stored) && QFileInfo::exists(bundled))
        return bundled;
    return stored;
}

void THttpModule::SetLogFiles(const QString &errorLog, const QString &accessLog)
{
    m_errorLog = errorLog.isEmpty() ? nullptr : std::make_unique<TServerLogFile>(LocalPath(errorLog));
    m_accessLog = accessLog.isEmpty() ? nullptr : std::make_unique<TServerLogFile>(LocalPath(accessLog));
}

void THttpModule::Log(const std::string &message) const
{
    if (m_errorLog) {
        // Every line of a message (the interpreter's error output may run to
        // several) carries the time.
        const std::string time = LogTime() + ' ';
        std::string text;
        std::size_t start = 0;
        while (start < message.size()) {
            std::size_t end = message.find('\n', start);
            if (end == std::string::npos)
                end = message.size();
            std::string_view line(message.data() + start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            text.append(time).append(line).push_back('\n');
            start = end + 1;
        }
        m_errorLog->Append(text);
    }
    if (OnLog)
        OnLog(message);
    else
        qWarning("%s", message.c_str());
}

void THttpModule::UpdateServerSettings()
{
    if (SettingsSource)
        UpdateServerSettings(SettingsSource());
}

void THttpModule::UpdateServerSettings(const TServerSettings &settings)
{
    auto prepared = std::make_shared<TPrepared>();
    prepared->Settings = settings;
    if (!settings.DocumentRoot.isEmpty()) {
        prepared->Root = TDocumentRoot(LocalPath(QDir::cleanPath(QDir(settings.DocumentRoot).absolutePath())));
        const std::string &root = prepared->Root.Root;
        prepared->RootWithSlash = root.back() == '/' ? root : root + '/';
    }
    prepared->IndexFiles = SplitServerList(settings.IndexFiles.toStdString(), ',');
    prepared->PhpFilter = settings.PhpFilter.toStdString();
    prepared->CgiPath = LocalPath(settings.CgiPath);
    const std::string localHost = settings.LocalHost.trimmed().toLower().toStdString();
    if (!localHost.empty() && (IsLoopbackHost(localHost) || ResolvesToLoopback(localHost)))
        prepared->LocalHost = localHost;
    std::lock_guard lock(m_settingsLock);
    m_settings = std::move(prepared);
}

TServerSettings THttpModule::ServerSettings() const
{
    return Prepared()->Settings;
}

std::shared_ptr<const THttpModule::TPrepared> THttpModule::Prepared() const
{
    std::lock_guard lock(m_settingsLock);
    return m_settings;
}


bool THttpModule::PreviewCapture(std::uint64_t id, TPreviewCapture &capture) const
{
    std::lock_guard lock(m_captureLock);
    if (id == 0 || m_capture.Id != id)
        return false;
    capture = m_capture;
    return true;
}

bool THttpModule::ActivateServer(bool active)
{
    StopServer();
    if (!active)
        return false;
    UpdateServerSettings();

    auto listener = std::make_unique<THttpListener>(
        [this](THttpConnection &connection, THttpRequestHead &head) { HttpServerCommandGet(connection, head); },
        Limits);
    int port = m_port;
    bool bound = false;
    std::string error;
    for (int attempt = 0; attempt < std::max(1, PortAttempts) && port <= 65535; ++attempt, ++port) {
        if (port > 0 && listener->Bind(kServerAddress, port, error)) {
            bound = true;
            break;
        }
    }
    if (!bound) {
        Log("HTTP server: no free port from " + std::to_string(int(m_port)) + " to " + std::to_string(port - 1) +
            (error.empty() ? std::string() : " (" + error + ")"));
        return false;
    }
    m_port = port;
    m_runner.Processes().SetAccepting(true);
    listener->Start();
    m_listener = std::move(listener);
    return true;
}

void THttpModule::StopServer()
{
    if (!m_listener)
        return;
    // New runs are refused first, so none starts between the kill and the stop.
    m_runner.Processes().SetAccepting(false);
    m_runner.Processes().KillAll();
    m_listener->Stop();
    m_listener.reset();
}

int THttpModule::CheckRequest(const TPrepared &settings, const THttpRequestHead &head) const
{
    // Only pages of this machine's own browser are served. A Host other than a
    // loopback name (or the project's local host) with our port is a page of
    // another site reaching us through its own name (DNS rebinding); two Host
    // headers are a request that means two things.
    const std::size_t hosts = head.HeaderCount("Host");
    if (hosts > 1 || (hosts == 0 && head.Version != "HTTP/1.0"))
        return 400;
    const int port = m_port;
    if (hosts == 1 && !IsOwnAuthority(head.Header("Host"), port, settings.LocalHost))
        return 403;
    // A request that a page of another origin makes (a link, a form, an
    // image) runs nothing here. "same-site" is another origin too: a site
    // leaves out the port, so a page on another port of this machine says it.
    const std::string fetchSite = head.Header("Sec-Fetch-Site");
    if (SameHeaderName(fetchSite, "cross-site") || SameHeaderName(fetchSite, "same-site"))
        return 403;
    // A foreign Origin (a form or a script of another site, GET or POST). The
    // embedded browser's own POST (a preview with form parameters) comes
    // without a page behind it: Origin "null" with "Sec-Fetch-Site: none",
    // which no page can send (sandboxed or local pages say "cross-site").
    if (head.HasHeader("Origin")) {
        const std::string origin = head.Header("Origin");
        const bool own =
            (origin.rfind("http://", 0) == 0 && IsOwnAuthority(std::string_view(origin).substr(7), port, settings.LocalHost)) ||
            (origin == "null" && head.Header("Sec-Fetch-Site") == "none");
        if (!own)
            return 403;
    } else if (head.HasHeader("Referer")) {
        // Without an Origin the page that sent the request speaks through its
        // address: one of another origin (scheme, host and port) is refused.
        const std::string referer = head.Header("Referer");
        if (referer.rfind("http://", 0) != 0)
            return 403;
        const std::string_view authority = std::string_view(referer).substr(7, referer.find_first_of("/?#", 7) - 7);
        if (!IsOwnAuthority(authority, port, settings.LocalHost))
            return 403;
    }
    if (head.Method != "GET" && head.Method != "HEAD" && head.Method != "POST")
        return 405;
    return 0;
}

void THttpModule::ServePage(THttpConnection &connection, int status, const std::string &page, TCaptureWriter *capture)
{
    if (capture) {
        capture->Begin(status, "text/html");
        capture->Append(page);
    }
    THttpHeaders extra;
    if (status == 405)
        extra.emplace_back("Allow", "GET, HEAD, POST");
    connection.WritePage(status, "text/html", page, extra);
}

void THttpModule::HttpServerCommandGet(THttpConnection &connection, THttpRequestHead &head)
{
    const std::string target = head.Target; // as the client sent it
    ServeRequest(connection, head);
    if (!m_accessLog)
        return;
    // peer - - [time] "request line" status bytes; control characters of the
    // target are escaped so that a request cannot forge a line.
    std::string request = head.Method + ' ' + target + ' ' + head.Version;
    std::string line = connection.PeerAddress() + " - - " + LogTime() + " \"";
    for (const char c : request) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line.append(escaped);
        } else {
            line.push_back(c);
        }
    }
    line.append("\" ").append(std::to_string(connection.Status())).push_back(' ');
    line.append(std::to_string(connection.BodyBytesSent()));
    if (connection.Broken())
        line.append(" broken off");
    line.push_back('\n');
    m_accessLog->Append(line);
}

void THttpModule::ServeRequest(THttpConnection &connection, THttpRequestHead &head)
{
    const std::shared_ptr<const TPrepared> settings = Prepared();
    TCaptureWriter capture(*this, head);
    if (const int refusal = CheckRequest(*settings, head)) {
        ServePage(connection, refusal, refusal == 403 ? m_accessDenied : THttpConnection::ReasonPhrase(refusal),
                  &capture);
        return;
    }
    // A target in absolute form ("http://127.0.0.1:8080/page.php", as a
    // proxy client sends it) names this server or is refused like a foreign Host.
    if (head.Target.size() > 7 && strncasecmp(head.Target.c_str(), "http://", 7) == 0) {
        const std::size_t end = head.Target.find_first_of("/?", 7);
        const std::string_view authority = std::string_view(head.Target).substr(7, end - 7);
        if (!IsOwnAuthority(authority, m_port, settings->LocalHost)) {
            ServePage(connection, 403, m_accessDenied, &capture);
            return;
        }
        const std::string path = end == std::string::npos ? std::string() : head.Target.substr(end);
        head.Target = path.empty() || path.front() != '/' ? "/" + path : path;
    }
    // An announced body over the limit is refused before any of it is read.
    if (const int bad = connection.PrepareBody(head)) {
        ServePage(connection, bad, THttpConnection::ReasonPhrase(bad), &capture);
        return;
    }
    TPathMapping mapping = MapRequestPath(settings->Root, head.Target, settings->IndexFiles);
    if (mapping.Kind == TPathMapping::EKind::pmFolder && connection.DiscardBody()) {
        const std::string_view query = RequestQuery(head.Target);
        const std::string location =
            EncodePath(mapping.Document) + (query.empty() ? std::string() : "?" + std::string(query));
        const std::string page = "<html><body><a href=\"" + EscapeHtml(location) + "\">Moved here</a></body></html>";
        // A form posted to the folder is sent on with its method and data:
        // after a 301 the browser would ask again with GET and nothing else.
        const int status = head.Method == "GET" || head.Method == "HEAD" ? 301 : 308;
        capture.Begin(status, "text/html");
        capture.Append(page);
        connection.WritePage(status, "text/html", page, {{"Location", location}});
        return;
    }
    const bool script = mapping.Kind == TPathMapping::EKind::pmFile &&
                        MatchesServerFilter(mapping.Document, settings->PhpFilter);
    // A copy of a script under another name ("config.php.txt", "config.php-")
    // would show its source.
    if (mapping.Kind != TPathMapping::EKind::pmFile ||
        (!script && HoldsScriptExtension(mapping.Document, settings->PhpFilter))) {
        ServePage(connection, 403, m_accessDenied, &capture);
        return;
    }
    if (script && head.Method == "HEAD") {
        // Headers only: the length of the file, and no interpreter run.
        connection.WriteHead(200, {{"Content-Type", "text/html"}, {"Content-Length", std::to_string(mapping.Size)}});
        return;
    }
    if (!script) {
        ServeFile(connection, head, mapping, capture);
        return;
    }
    if (!IsRegularFile(settings->CgiPath)) {
        if (connection.DiscardBody())
            ServePage(connection, 503, m_notFound, &capture);
        return;
    }
    RunScript(*settings, mapping.Document, connection, head, capture);
}

void THttpModule::ServeFile(THttpConnection &connection, const THttpRequestHead &head, TPathMapping &mapping,
                            TCaptureWriter &capture)
{
    // A body sent along with a request for a file is read and dropped.
    if (!connection.DiscardBody()) {
        if (connection.BodyStatus())
            ServePage(connection, connection.BodyStatus(), THttpConnection::ReasonPhrase(connection.BodyStatus()));
        return;
    }
    const long long size = mapping.Size;
    const std::string type = MimeTypeOf(mapping.FileName);
    long long first = 0;
    long long last = size - 1;
    int status = 200;
    THttpHeaders headers{{"Content-Type", type}, {"Accept-Ranges", "bytes"}};
    const TFileValidators validators = ValidatorsOf(mapping.File.Get());
    if (!validators.ETag.empty()) {
        headers.emplace_back("ETag", validators.ETag);
        headers.emplace_back("Last-Modified", validators.LastModified);
    }
    // With "If-Range" a part is sent only of the file the client has part
    // of; for any other the whole file comes, with its new validators.
    if (head.HasHeader("Range") &&
        (!head.HasHeader("If-Range") || IfRangeMatches(head.Header("If-Range"), validators))) {
        const TByteRange range = ParseByteRange(head.Header("Range"), size);
        if (range.Kind == TByteRange::EKind::brUnsatisfiable) {
            // With the size, so that the client can ask again.
            connection.WritePage(416, "text/html", THttpConnection::ReasonPhrase(416),
                                 {{"Content-Range", "bytes */" + std::to_string(size)}});
            return;
        }
        if (range.Kind == TByteRange::EKind::brPart) {
            status = 206;
            first = range.First;
            last = range.Last;
            headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                      "/" + std::to_string(size));
        }
    }
    const long long length = size > 0 ? last - first + 1 : 0;
    headers.emplace_back("Content-Length", std::to_string(length));
    if (head.Method == "HEAD") {
        // The head that GET would send, validators and all, and no bytes.
        connection.WriteHead(status, headers);
        return;
    }
    capture.Begin(status, type);

    const int fd = mapping.File.Get();
    std::string piece;
    piece.resize(std::size_t(std::min<long long>(length, length <= kWholeFileLimit ? kWholeFileLimit : kFilePiece)));
    long long offset = first;
    long long left = length;
    bool headSent = false;
    while (left > 0) {
        const ssize_t n = pread(fd, piece.data(), std::size_t(std::min<long long>(left, (long long)piece.size())), offset);
        if (n <= 0) {
            connection.Abort(); // the file shrank: the response breaks off, visibly
            return;
        }
        const std::string_view data(piece.data(), std::size_t(n));
        capture.Append(data);
        if (!headSent) {
            headSent = true;
            if (!connection.WriteHead(status, headers, data))
                return;
        } else if (!connection.Write(data)) {
            return;
        }
        offset += n;
        left -= n;
    }
    if (!headSent)
        connection.WriteHead(status, headers);
}

void THttpModule::RunScript(const TPrepared &settings, const std::string &document, THttpConnection &connection,
                            const THttpRequestHead &head, TCaptureWriter &capture)
{
    TCgiRequest cgi;
    cgi.Method = head.Method;
    cgi.Document = document;
    cgi.Query = std::string(RequestQuery(head.Target));
    cgi.Protocol = head.Version;
    cgi.PeerAddress = connection.PeerAddress();
    cgi.LocalAddress = connection.LocalAddress();
    cgi.LocalPort = connection.LocalPort();
    cgi.Headers = head.Headers;
    if (connection.HasBody()) {
        cgi.ReadBody = [&connection](const TCgiRequest::TBodyReceiver &receiver) {
            return connection.ReadBody(receiver);
        };
        cgi.BodyLength = connection.BodyLength();
    }

    // The interpreter's output goes out as it comes; the response ends with the connection.
    TCgiResponseStream stream;
    stream.Head = [&connection, &capture](TCgiResponse &response) {
        THttpHeaders headers;
        headers.reserve(response.Headers.size() + 1);
        headers.emplace_back("Content-Type", response.ContentType);
        for (auto &header : response.Headers)
            headers.push_back(std::move(header));
        capture.Begin(response.Status, response.ContentType);
        return connection.WriteHead(response.Status, headers, {}, true); // the body follows at once
    };
    stream.Body = [&connection, &capture](std::string_view data) {
        capture.Append(data);
        return connection.Write(data);
    };
    stream.Abort = [&connection] { connection.Abort(); };
    // A body that broke off or passed the limit answers for itself.
    // Its status (400 for a malformed chunk, 413 past the limit) comes with
    // the page of that status, not the script's error page.
    TCgiResponseStream guarded = stream;
    bool bodyRefused = false;
    guarded.Head = [&connection, &stream, &bodyRefused](TCgiResponse &response) {
        const int status = connection.BodyStatus();
        if (status == 400 || status == 413) {
            response.Status = status;
            response.ContentType = "text/html";
            response.Headers.clear();
            bodyRefused = true;
        }
        return stream.Head(response);
    };
    guarded.Body = [&connection, &stream, &bodyRefused](std::string_view data) {
        if (!bodyRefused)
            return stream.Body(data);
        bodyRefused = false; // the error page is one piece
        return stream.Body(THttpConnection::ReasonPhrase(connection.BodyStatus()));
    };
    m_runner.Execute(settings.CgiPath, cgi, guarded, settings.RootWithSlash, std::string());
}
