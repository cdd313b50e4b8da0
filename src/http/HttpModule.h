#pragma once
// The built-in HTTP server: listens on the loopback address only, maps each
// request into the active project's document root, serves static files and
// hands PHP files to the CGI runner.
//
// The user-interface thread starts and stops the server (ActivateServer) and
// replaces its settings copy (UpdateServerSettings). Requests run on a pool of
// connection threads; each reads the settings copy once, under its lock, and
// otherwise touches only the runner and the pages read from the data folder.
// Stopping ends the interpreters that the server started and waits for the
// connection threads.

#include "http/HttpConnection.h"
#include "http/ServerLog.h"
#include "http/ServerSettings.h"
#include "http/idCGIRunner.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TIniFile;
class THttpListener;
struct THttpRequestHead;
struct TPathMapping;

// What the server sent for one request that the preview marked (its
// main-frame request carries kPreviewRequestHeader with a number of its
// choosing): the preview's source view shows these bytes, so the page is
// never requested a second time.
struct TPreviewCapture {
    std::uint64_t Id = 0;
    int Status = 0;
    std::string ContentType;
    std::string Body;
    bool Truncated = false; // the body passed kMaxPreviewCapture
};

class THttpModule
{
public:
    // dataPath: the program's data folder, holding "accessdenied.html" and "notfound.html".
    explicit THttpModule(const QString &dataPath);
    ~THttpModule(); // stops the server

    THttpModule(const THttpModule &) = delete;
    THttpModule &operator=(const THttpModule &) = delete;

    TidCGIRunner &CgiRunner() { return m_runner; }

    // The module's settings at creation: the first port to try ("HttpServer"
    // "Port"), the runner's time-out ("HttpServer" "TimeOut", seconds), the
    // interpreter configuration ("Environment" "INI", see ResolvePHPIniPath)
    // and the administrator address ("HttpServer" "ServerAdmin"). A port
    // outside 1 to 65535 or a time-out below one second reads as its default.
    void DataModuleCreate(const TIniFile &settings, const QString &programPath);
    // The index file names of the settings copy ("HttpServer" "IndexFiles").
    static QString ReadIndexFiles(const TIniFile &settings);

    // The port the next start tries first; after a start, the port bound.
    int DefaultPort() const { return m_port; }
    void SetDefaultPort(int port) { m_port = port; }
    bool Active() const { return m_listener != nullptr; }

    // Stops the server when it runs, then starts it when active is true: the
    // settings copy is refreshed and 127.0.0.1 is bound at DefaultPort, or at
    // the next free port above it. Returns whether the server runs.
    bool ActivateServer(bool active);

    // Replaces the settings copy: from SettingsSource, or with the given values.
    std::function<TServerSettings()> SettingsSource;
    void UpdateServerSettings();
    void UpdateServerSettings(const TServerSettings &settings);
    TServerSettings ServerSettings() const;

    THttpServerLimits Limits; // read when the server starts
    int PortAttempts = 100;   // ports tried from DefaultPort upwards when starting
    // Bind failures, and the runner's messages (the interpreter's error output)
    // unless the runner got a sink of its own. Called on connection threads too.
    std::function<void(const std::string &)> OnLog;

    // The files the server logs to: each request ("access"), and its messages
    // and the interpreter's error output ("error"), each with the request it
    // belongs to. Empty: no file. Set while the server is stopped.
    void SetLogFiles(const QString &errorLog, const QString &accessLog);

    // The last marked request whose number is id; false when no such request
    // has been served (yet) or it was replaced by a later one.
    bool PreviewCapture(std::uint64_t id, TPreviewCapture &capture) const;

    // The interpreter configuration to use: stored, or the program folder's
    // "php5/php.ini" when the stored file does not exist and that one does.
    static QString ResolvePHPIniPath(const QString &stored, const QString &programPath);

private:
    struct TPrepared;
    class TCaptureWriter;

    std::shared_ptr<const TPrepared> Prepared() const;
    void StopServer();
    void Log(const std::string &message) const;
    void HttpServerCommandGet(THttpConnection &connection, THttpRequestHead &head);
    void ServeRequest(THttpConnection &connection, THttpRequestHead &head);
    // 0 when the request may be served, else the status of its refusal.
    int CheckRequest(const TPrepared &settings, const THttpRequestHead &head) const;
    void ServeFile(THttpConnection &connection, const THttpRequestHead &head, TPathMapping &mapping,
                   TCaptureWriter &capture);
    void ServePage(THttpConnection &connection, int status, const std::string &page, TCaptureWriter *capture = nullptr);
    void RunScript(const TPrepared &settings, const std::string &document, THttpConnection &connection,
                   const THttpRequestHead &head, TCaptureWriter &capture);

    TidCGIRunner m_runner;
    std::string m_accessDenied;
    std::string m_notFound;
    mutable std::mutex m_settingsLock;
    std::shared_ptr<const TPrepared> m_settings;
    std::atomic<int> m_port;
    std::unique_ptr<THttpListener> m_listener;
    mutable std::mutex m_captureLock;
    TPreviewCapture m_capture;
    std::unique_ptr<TServerLogFile> m_errorLog;
    std::unique_ptr<TServerLogFile> m_accessLog;
};

// Created at start-up after the editor data module; null before and after.
extern THttpModule *HttpModule;
