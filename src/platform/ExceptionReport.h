#pragma once
// The text of the exception report: the summary shown at once and the
// details (exception, stacks of the threads, system information, loaded
// modules, active controls), in that order; saving it to a log file and
// handing it to the mail program.

#include "platform/ExceptionTracker.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

inline constexpr int kReportMaxColumns = 78;
inline constexpr char16_t kReportNewBlockDelimiterChar = u'-';

// A line of 78 "-".
QString NextDetailBlock();

// "There was an error ..." and the message, ending in ".".
QString ExceptionSummaryText(const TExceptionInfo &info);

// The details' first part: generation note, application, exception class and
// message, thread or address, each part closed by a delimiter line.
QString ExceptionDetailsHeader(const TExceptionInfo &info, const QString &applicationTitle,
                               const QString &applicationFile, const QDateTime &now);

struct TDisplayInfo {
    int Width = 0;
    int Height = 0;
    int Depth = 0;
};

struct TReportInputs {
    qint64 MainThreadId = 0;
    std::optional<TStackTrace> MainThreadStack;
    std::vector<std::pair<TTrackedThread, TStackTrace>> ThreadStacks;
    std::optional<TDisplayInfo> Display;
    bool IncludeModules = true;
    // The active control and its parents, innermost first, as "class "name"".
    QStringList ActiveControls;
};

// The rest of the details: thread identifiers, the exception's stack, the
// other stacks, system, processor, memory and display, loaded modules,
// active controls.
QString CreateReportText(const TExceptionInfo &info, const TReportInputs &inputs);

QString SystemInformationLine();
QString ProcessorLine();
QString MemoryLine();
QString DisplayLine(const TDisplayInfo &display);

// "List of loaded modules:" entries from the text of /proc/<pid>/maps: per
// file, sorted by load address, "[address] file" and a version line.
QStringList ModuleLinesFromMaps(QByteArrayView maps);
QStringList LoadedModuleLines();

// The summary with a closing line break, an empty line, then the details.
QString ReportAsText(const QString &summary, const QString &details);

// "<program>-exception-<yyyy-mm-dd>.log".
QString DefaultLogFileName(const QString &programFile, const QDate &date);
// Appends a time-stamp line 78 characters wide and the text; false, with why
// in `reason`, when the file cannot be written. The name is taken as a save
// takes it: through links only where the system's guard of shared folders
// would follow them, and never resolved twice (platform/WalkedName.h).
bool AppendToLogFile(const QString &fileName, const QString &text, const QDateTime &when,
                     QString *reason = nullptr);

inline constexpr const char16_t *kReportMailSubject = u"bug report";
// Starts the mail program with the recipient, subject and body as separate
// arguments (never through a shell) and returns at once; ended is called
// when the program has ended (needs a running event loop). It gets an empty
// text when the program took the message, else the error in the program's
// own words, the last line it wrote (the opener's "no method available"), cut
// at 200 characters: "MAPI Error: (<exit code>) "<words>"", the code -1
// where it never ran or was killed. A recipient that
// is no address ends it at once.
using TMailEnded = std::function<void(const QString &error)>;
void SendReportByMail(const QString &recipient, const QString &body, const TMailEnded &ended,
                      const QString &program = QStringLiteral("xdg-email"));
QString MailErrorText(int code, const QString &words);
