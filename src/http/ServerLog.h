#pragma once
// The last part of a web server's log file, as the server log window lists it.

#include <QString>
#include <QStringList>

#include <mutex>
#include <string>
#include <string_view>

// How much of the end of a log file is shown.
inline constexpr qint64 kLogTailBytes = 10240;

// The lines of the last kLogTailBytes bytes of the file (all of a shorter
// file) under the line "LAST PART OF " and the title in capitals; the first
// line may be cut. A missing file (or no name) gives the one line
// "Unable to find <title>! Please check environment options"; a file that
// cannot be read gives a line saying why.
QStringList ReadLogTail(const QString &fileName, const QString &title);

// The built-in server's own logs, in the per-user folder: the log window
// shows them where the settings name no log files.
inline constexpr const char *kServerErrorLogName = "server-error.log";
inline constexpr const char *kServerAccessLogName = "server-access.log";
QString BuiltInServerLogPath(bool errorLog);

// A log file that lines are appended to from any thread. Past kMaxLogBytes
// the file is renamed to its name with ".1" (replacing the one before) and
// a new one is begun.
inline constexpr qint64 kMaxLogBytes = 4 << 20;

class TServerLogFile
{
public:
    // Creates the file where it is missing, so that the log window finds it.
    explicit TServerLogFile(std::string path);
    const std::string &Path() const { return m_path; }
    // Appends text (whole lines, each ending in "\n"); false when it could not be written.
    bool Append(std::string_view text);

private:
    std::mutex m_lock;
    std::string m_path;
};

// "[15/Dec/2026:13:20:01 +0000]", the time of a log line, in English whatever the locale.
std::string LogTime();
