#include "web/HttpModule.h"

#include "web/HttpLib.h"
#include "web/MimeTypes.h"
#include "web/PathMapping.h"
#include "web/ServerStrings.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <strings.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

THttpModule *HttpModule = nullptr;

namespace {

// The HTTP library parses a multipart body itself when the request says it is
// one, and compresses text responses when the client accepts that. We hand the
// raw body to the interpreter and keep compression out of it (the interpreter
// may compress its own output), so before routing these two headers are moved
// to names no request can carry (a header name ends at the first ":"), and the
// runner sees them under their own names again.
constexpr const char *kHiddenContentType = ":content-type";
constexpr const char *kHiddenAcceptEncoding = ":accept-encoding";

// A file up to this size is read into the response at once; a larger one is sent in pieces.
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

void MoveHeader(httplib::Request &request, const char *from, const char *to)
{
    auto range = request.headers.equal_range(from);
    std::vector<std::string> values;
    for (auto it = range.first; it != range.second; ++it)
        values.push_back(it->second);
    request.headers.erase(range.first, range.second);
    for (std::string &value : values)
        request.headers.emplace(to, std::move(value));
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

// "host" or "host:port", the host a loopback name and the port ours.
bool IsOwnAuthority(std::string_view authority, int port)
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
    if (!IsLoopbackHost(host))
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

} // namespace

// The settings copy in the form the connection threads use.
struct THttpModule::TPrepared {
    TServerSettings Settings;
    TDocumentRoot Root;
    std::string RootWithSlash;
    std::vector<std::string> IndexFiles;
    std::string PhpFilter;
    std::string CgiPath;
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
                                         QString::fromLatin1(kDefaultPhpFilter)});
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

void THttpModule::Log(const std::string &message) const
{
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

// One connection thread: an HTTP server object of the library that accepts on
// the module's listening socket and serves each connection itself, on its own
// thread. Several of them take turns at the socket, so a connection goes from
// the kernel's queue straight to the thread that serves it, without a hand-over
// between threads, and a slow script holds up only its own thread.
struct THttpModule::TConnectionThread {
    class TAcceptor : public httplib::Server
    {
    public:
        socket_t Socket() const { return svr_sock_; }
        void Adopt(socket_t socket) { svr_sock_ = socket; }
        // The accept loop ends, without closing the socket, once this is unset
        // and a pending accept fails.
        void Release() { svr_sock_ = INVALID_SOCKET; }
    };

    // Runs each connection on the thread that accepted it.
    class TSameThread : public httplib::TaskQueue
    {
    public:
        void enqueue(std::function<void()> task) override { task(); }
        void shutdown() override {}
    };

    TAcceptor Server;
    std::thread Thread;
};

void THttpModule::Configure(httplib::Server &server)
{
    server.new_task_queue = [] { return new TConnectionThread::TSameThread; };
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which lets
    // a second server bind the same port and defeats the search for a free one.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        fcntl(socket, F_SETFD, FD_CLOEXEC);
    });
    server.set_keep_alive_max_count(1); // every response ends its connection
    server.set_payload_max_length(Limits.PayloadMaxLength);
    server.set_read_timeout(Limits.ReadTimeOut / 1000, (Limits.ReadTimeOut % 1000) * 1000);
    server.set_write_timeout(Limits.WriteTimeOut / 1000, (Limits.WriteTimeOut % 1000) * 1000);
    server.set_default_headers({{"Server", kServerSoftware}, {"Cache-Control", kNoStoreCacheControl}});
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        // The library hands over its own, non-const request object here.
        return AcceptRequest(const_cast<httplib::Request &>(request), response)
                   ? httplib::Server::HandlerResponse::Unhandled
                   : httplib::Server::HandlerResponse::Handled;
    });
    server.set_exception_handler([this](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        ServePage(response, 500, m_runner.Options().ErrorMsg);
    });
    const char *anything = "[\\s\\S]*";
    auto plain = [this](const httplib::Request &request, httplib::Response &response) {
        HttpServerCommandGet(request, response, nullptr);
    };
    auto streamed = [this](const httplib::Request &request, httplib::Response &response,
                           const httplib::ContentReader &reader) { HttpServerCommandGet(request, response, &reader); };
    server.Get(anything, plain); // and HEAD
    server.Options(anything, plain);
    server.Post(anything, streamed);
    server.Put(anything, streamed);
    server.Patch(anything, streamed);
    server.Delete(anything, streamed);
}

bool THttpModule::ActivateServer(bool active)
{
    StopServer();
    if (!active)
        return false;
    UpdateServerSettings();

    const int count = std::max(1, Limits.WorkerThreads);
    std::vector<std::unique_ptr<TConnectionThread>> threads;
    for (int i = 0; i < count; ++i) {
        threads.push_back(std::make_unique<TConnectionThread>());
        Configure(threads.back()->Server);
    }

    TConnectionThread::TAcceptor &first = threads.front()->Server;
    int port = m_port;
    bool bound = false;
    for (int attempt = 0; attempt < std::max(1, Limits.PortAttempts) && port <= 65535; ++attempt, ++port) {
        if (port > 0 && first.bind_to_port(kServerAddress, port)) {
            bound = true;
            break;
        }
    }
    if (!bound) {
        Log("HTTP server: no free port from " + std::to_string(int(m_port)) + " to " + std::to_string(port - 1));
        return false;
    }
    m_port = port;
    m_socket = first.Socket();
    ::listen(m_socket, SOMAXCONN); // a longer queue than the library asks for
    m_runner.Processes().SetAccepting(true);
    for (auto &thread : threads) {
        thread->Server.Adopt(m_socket);
        TConnectionThread *raw = thread.get();
        thread->Thread = std::thread([raw] { raw->Server.listen_after_bind(); });
    }
    m_threads = std::move(threads);
    return true;
}

void THttpModule::StopServer()
{
    if (m_threads.empty())
        return;
    // New runs are refused first, so none starts between the kill and the stop.
    m_runner.Processes().SetAccepting(false);
    m_runner.Processes().KillAll();
    // Every thread lets go of the socket before the shutdown wakes its accept,
    // so none of them closes it; it is closed once, below.
    for (auto &thread : m_threads)
        thread->Server.Release();
    ::shutdown(m_socket, SHUT_RDWR);
    for (auto &thread : m_threads)
        thread->Thread.join(); // a connection being served ends first (its client's time limits bound that)
    ::close(m_socket);
    m_socket = -1;
    m_threads.clear();
}

bool THttpModule::AcceptRequest(httplib::Request &request, httplib::Response &response)
{
    // Only pages of this machine's own browser are served: a Host other than a
    // loopback name with our port is a page of another site reaching us through
    // its own name (DNS rebinding), and a POST from a foreign origin is a form
    // of another site. The embedded browser's own POST (a preview with form
    // parameters) comes without a page behind it: Origin "null" with
    // "Sec-Fetch-Site: none", which no page can send (sandboxed or local pages
    // posting to us say "cross-site").
    const int port = m_port;
    const auto host = request.headers.find("Host");
    bool allowed = host != request.headers.end() ? IsOwnAuthority(host->second, port) : request.version == "HTTP/1.0";
    if (allowed && request.method == "POST") {
        const auto origin = request.headers.find("Origin");
        if (origin != request.headers.end()) {
            const std::string &value = origin->second;
            allowed = (value.rfind("http://", 0) == 0 && IsOwnAuthority(std::string_view(value).substr(7), port)) ||
                      (value == "null" && request.get_header_value("Sec-Fetch-Site") == "none");
        }
    }
    if (!allowed) {
        ServePage(response, 403, m_accessDenied);
        return false;
    }
    for (auto it = request.headers.begin(); it != request.headers.end();)
        it = !it->first.empty() && it->first.front() == ':' ? request.headers.erase(it) : std::next(it);
    MoveHeader(request, "Accept-Encoding", kHiddenAcceptEncoding);
    if (request.is_multipart_form_data())
        MoveHeader(request, "Content-Type", kHiddenContentType);
    return true;
}

void THttpModule::ServePage(httplib::Response &response, int status, const std::string &page)
{
    response.status = status;
    response.set_content(page, "text/html");
}

void THttpModule::ServeFile(httplib::Response &response, TPathMapping &mapping)
{
    const long long size = mapping.Size;
    const std::string type = MimeTypeOf(mapping.FileName);
    if (size <= kWholeFileLimit) {
        const int fd = mapping.File.Get();
        std::string body(std::size_t(size), '\0');
        std::size_t done = 0;
        while (done < body.size()) {
            const ssize_t n = read(fd, body.data() + done, body.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        body.resize(done);
        response.status = 200;
        response.body = std::move(body);
        response.set_header("Content-Type", type);
        return;
    }
    const int fd = mapping.File.Release();
    response.status = 200;
    response.set_content_provider(
        std::size_t(size), type,
        [fd](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            char buffer[kFilePiece];
            const ssize_t n = pread(fd, buffer, std::min(length, sizeof buffer), off_t(offset));
            if (n <= 0)
                return false; // the file shrank: the connection is dropped
            return sink.write(buffer, std::size_t(n));
        },
        [fd](bool) { close(fd); });
}

void THttpModule::HttpServerCommandGet(const httplib::Request &request, httplib::Response &response,
                                       const httplib::ContentReader *reader)
{
    const std::shared_ptr<const TPrepared> settings = Prepared();
    TPathMapping mapping = MapRequestPath(settings->Root, request.target, settings->IndexFiles);
    if (mapping.Kind != TPathMapping::EKind::pmFile) {
        ServePage(response, 403, m_accessDenied);
        return;
    }
    const bool script = MatchesServerFilter(mapping.Document, settings->PhpFilter);
    if (strcasecmp(request.method.c_str(), "HEAD") == 0) {
        // Headers only: the length of the file, and no interpreter run.
        response.status = 200;
        response.set_content_provider(std::size_t(mapping.Size), script ? "text/html" : MimeTypeOf(mapping.FileName),
                                      [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
        return;
    }
    if (!script) {
        ServeFile(response, mapping);
        return;
    }
    if (!IsRegularFile(settings->CgiPath)) {
        ServePage(response, 503, m_notFound);
        return;
    }
    RunScript(*settings, mapping.Document, request, response, reader);
}

void THttpModule::RunScript(const TPrepared &settings, const std::string &document, const httplib::Request &request,
                            httplib::Response &response, const httplib::ContentReader *reader)
{
    TCgiRequest cgi;
    cgi.Method = request.method;
    cgi.Document = document;
    cgi.Query = std::string(RequestQuery(request.target));
    cgi.Protocol = request.version;
    cgi.PeerAddress = request.remote_addr;
    cgi.LocalAddress = request.local_addr;
    cgi.LocalPort = request.local_port;
    cgi.Headers.reserve(request.headers.size());
    for (const auto &[name, value] : request.headers) {
        if (name == kHiddenContentType)
            cgi.Headers.emplace_back("Content-Type", value);
        else if (name == kHiddenAcceptEncoding)
            cgi.Headers.emplace_back("Accept-Encoding", value);
        else
            cgi.Headers.emplace_back(name, value);
    }
    if (reader) {
        cgi.ReadBody = [reader](const TCgiRequest::TBodyReceiver &receiver) { return (*reader)(receiver); };
        const bool chunked = request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        if (!chunked && request.has_header("Content-Length"))
            cgi.BodyLength = std::size_t(request.get_header_value<uint64_t>("Content-Length"));
        else if (!chunked)
            cgi.BodyLength = 0;
    } else {
        cgi.Body = request.body;
    }

    TCgiResponse result;
    m_runner.Execute(settings.CgiPath, cgi, result, settings.RootWithSlash, std::string());

    response.status = result.Status;
    for (auto &[name, value] : result.Headers)
        response.headers.emplace(std::move(name), std::move(value));
    response.body = std::move(result.Body);
    response.set_header("Content-Type", result.ContentType);
}
