#pragma once
// The PHP syntax check: the interpreter's command line, and its output read as
// messages for the output window (which picture each gets, and which file and
// line a message names).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// The text the interpreter prints for a file without errors.
inline constexpr const char16_t *kNoSyntaxErrors = u"No syntax errors detected";
// Where a message names its place: group 1 the file, group 2 the line.
inline constexpr const char16_t *kMessagePattern = u"in (.*) on line ([0-9]*)";

// The whole argument vector, the interpreter first. The settings make the
// interpreter print its messages as plain text on standard output whatever
// its php.ini says (Debian's sends them to the error log otherwise, and
// standard output then holds only "Errors parsing ...").
QStringList SyntaxCheckArguments(const QString &interpreter, const QString &file);

// The pictures of the output window's messages.
enum TMessageImage { miSuccess = 0, miError = 1, miWarning = 2, miInformation = 3 };

// miSuccess for a line holding the success text, else miError for one holding
// "error", else miWarning for "warning", else miInformation; letter case is
// not looked at.
TMessageImage GuessImageIndex(QStringView line);

// The interpreter's output as messages: its lines (LF or CR LF), without the
// empty ones. Output that is not UTF-8 is read as Latin-1.
QStringList OutputMessageLines(const QByteArray &output);

struct TMessageLocation {
    QString File;
    int Line = 0;
};

// The file and line a message names ("... in FILE on line N", an uncaught
// exception's "... in FILE:N", a stack frame's "#0 FILE(N): f()"), or none
// when it names no line. A file name may itself hold " in ": of the places
// where the name could start, the first that names an existing file
// (fileExists) wins, else the first.
std::optional<TMessageLocation> LocateMessage(QStringView line, const std::function<bool(const QString &)> &fileExists);
