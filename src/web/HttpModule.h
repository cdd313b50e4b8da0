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

#include "web/ServerSettings.h"
#include "web/idCGIRunner.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TIniFile;
struct TPathMapping;

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

struct TServerLimits {
    std::size_t PayloadMaxLength = 128u << 20; // largest request body
    int ReadTimeOut = 5000;                    // milliseconds per read from a client
    int WriteTimeOut = 5000;                   // milliseconds per write to a client
    int WorkerThreads = 32; // connection threads: requests served at once
    int PortAttempts = 100; // ports tried from DefaultPort upwards when starting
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
    bool Active() const { return !m_threads.empty(); }

    // Stops the server when it runs, then starts it when active is true: the
    // settings copy is refreshed and 127.0.0.1 is bound at DefaultPort, or at
    // the next free port above it. Returns whether the server runs.
    bool ActivateServer(bool active);

    // Replaces the settings copy: from SettingsSource, or with the given values.
    std::function<TServerSettings()> SettingsSource;
    void UpdateServerSettings();
    void UpdateServerSettings(const TServerSettings &settings);
    TServerSettings ServerSettings() const;

    TServerLimits Limits; // read when the server starts
    // Bind failures, and the runner's messages (the interpreter's error output)
    // unless the runner got a sink of its own. Called on connection threads too.
    std::function<void(const std::string &)> OnLog;

    // The interpreter configuration to use: stored, or the program folder's
    // "php5/php.ini" when the stored file does not exist and that one does.
    static QString ResolvePHPIniPath(const QString &stored, const QString &programPath);

private:
    struct TPrepared;
    struct TConnectionThread;

    std::shared_ptr<const TPrepared> Prepared() const;
    void Configure(httplib::Server &server);
    void StopServer();
    void Log(const std::string &message) const;
    bool AcceptRequest(httplib::Request &request, httplib::Response &response);
    void HttpServerCommandGet(const httplib::Request &request, httplib::Response &response,
                              const httplib::ContentReader *reader);
    void ServeFile(httplib::Response &response, TPathMapping &mapping);
    void ServePage(httplib::Response &response, int status, const std::string &page);
    void RunScript(const TPrepared &settings, const std::string &document, const httplib::Request &request,
                   httplib::Response &response, const httplib::ContentReader *reader);

    TidCGIRunner m_runner;
    std::string m_accessDenied;
    std::string m_notFound;
    mutable std::mutex m_settingsLock;
    std::shared_ptr<const TPrepared> m_settings;
    std::atomic<int> m_port;
    std::vector<std::unique_ptr<TConnectionThread>> m_threads;
    int m_socket = -1; // the listening socket that the connection threads share
};

// Created at start-up after the editor data module; null before and after.
extern THttpModule *HttpModule;
