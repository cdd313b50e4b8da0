#pragma once
// The CGI runner: one run of the PHP CGI interpreter for one request. It builds
// the CGI/1.1 environment from the request, starts the interpreter directly
// (never through a shell) in a process group of its own, streams the request
// body to its standard input, collects its output until a time-out, and turns
// the output into the response. The interpreter's error output goes to the log.
//
// Execute runs on the server's connection threads, several at once; a run keeps
// the options it started with. The runner lists its running interpreters, so
// that stopping the server can end them all.

#include "platform/ChildProcess.h"
#include "http/CgiOutput.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the runner reads of a request.
struct TCgiRequest {
    std::string Method;   // as received
    std::string Document; // the request's document path (decoded)
    std::string Query;    // the unparsed parameter text after "?"
    std::string Protocol; // e.g. "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string PeerAddress;
    std::string LocalAddress;
    int LocalPort = 0;

    // The body: whole in Body, or pulled in pieces through ReadBody, which
    // returns false when the connection failed or the receiver refused a piece.
    // BodyLength is the announced length of a pulled body; without one the body
    // is collected before the interpreter starts.
    std::string Body;
    using TBodyReceiver = std::function<bool(const char *data, std::size_t length)>;
    std::function<bool(const TBodyReceiver &receiver)> ReadBody;
    std::optional<std::size_t> BodyLength;

    // The value of the first header of that name (compared without regard to
    // case); empty when there is none.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

// A response handed on while the interpreter still writes: Head once, with
// the status and headers (its Body empty), then Body for each further piece.
// Either returns false when the client is gone; the run then ends.
// When the run fails after the head has gone out, Abort (when set) ends the
// response so that the client sees it broke off rather than a short page.
struct TCgiResponseStream {
    std::function<bool(TCgiResponse &head)> Head;
    std::function<bool(std::string_view data)> Body;
    std::function<void()> Abort;
};

struct TCgiRunnerOptions {
    std::string ServerSoftware; // SERVER_SOFTWARE; left out when empty (no server)
    int TimeOut = 5000;         // milliseconds
    std::string TimeOutMsg;
    std::string ErrorMsg;
    std::string ServerAdmin;
    bool PHPSupport = true;
    std::string PHPIniPath;
    // More standard output ends the run (500, or a response broken off); the
    // streamed output has no limit of its own, the buffered one holds the body.
    std::size_t MaxOutput = std::numeric_limits<std::size_t>::max();
    std::size_t MaxBufferedOutput = 256u << 20;
    std::size_t MaxErrorOutput = 64u << 10; // more error output is dropped
    // Where a body of unknown length waits, as an unnamed file, until it is
    // complete; empty: TMPDIR, else /tmp.
    std::string SpoolFolder;
};

class TidCGIRunner
{
public:
    TidCGIRunner();

    // The options, replaced as a whole or one by one; a run copies them when it starts.
    TCgiRunnerOptions Options() const;
    void SetOptions(const TCgiRunnerOptions &options);
    int TimeOut() const;
    void SetTimeOut(int milliseconds);
    std::string PHPIniPath() const;
    void SetPHPIniPath(const std::string &path);

    // Set before the first run.
    std::function<void()> BeforeExecute;
    std::function<void()> AfterExecute; // also after a failure
    // The interpreter's error output and start failures; called on the connection threads.
    std::function<void(const std::string &)> OnLog;

    // Runs appName for request with docRoot as the document root; the caller has
    // made sure that the script exists inside the root. pathInfo: extra path
    // information, empty when there is none.
    void Execute(const std::string &appName, const TCgiRequest &request, TCgiResponse &response,
                 const std::string &docRoot, const std::string &pathInfo);
    // The same, with the body passed on as the interpreter writes it, so that a
    // large page never sits whole in memory. Once the head has gone out, a later
    // failure (time-out, output cap) only cuts the body short; the result says
    // whether the response was complete.
    bool Execute(const std::string &appName, const TCgiRequest &request, TCgiResponseStream &stream,
                 const std::string &docRoot, const std::string &pathInfo);

    // The CGI/1.1 environment of one run: "NAME=value" entries in a fixed order.
    std::vector<std::string> Environment(const TCgiRunnerOptions &options, const TCgiRequest &request,
                                         const std::string &docRoot, const std::string &pathInfo,
                                         const std::string &contentLength);

    // The interpreters now running; stopping the server ends them through it.
    TChildProcessList &Processes() { return m_processes; }

private:
    void Log(const std::string &message) const;
    std::string RemoteHost(const std::string &address);

    mutable std::mutex m_lock;
    TCgiRunnerOptions m_options;
    TChildProcessList m_processes;
    std::mutex m_hostLock;
    std::map<std::string, std::string> m_hostNames;
};
