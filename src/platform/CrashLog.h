#pragma once
// The crash log: when the program dies of a fatal signal (a bad memory
// access, an illegal instruction, an arithmetic fault, an abort) or of an
// exception that nothing caught, a log is written to a fixed file before the
// program ends, so that the next start can offer it.
//
// The signal handler writes, with async-signal-safe calls only: the
// application, the signal, the thread, the time, the raw stack addresses and
// the process's memory map. Then, as far as the dying process still manages,
// the stack with module, function and source line is appended; where it did
// not manage in time, reading the log adds the stack from the raw addresses. An uncaught
// exception's log also names the exception and its thrown stack.

#include <QString>

#include <optional>

inline constexpr const char16_t *kCrashLogFileName = u"crash.log";

// How long a dying process may spend on the readable stack before it ends
// without it (as the fatal signal ends it).
inline constexpr unsigned kCrashWatchdogSeconds = 10;

// Installs the handlers (idempotent); the log goes to crashLogPath.
void InstallCrashHandlers(const QString &crashLogPath, const QString &applicationTitle,
                          unsigned watchdogSeconds = kCrashWatchdogSeconds);
void RemoveCrashHandlers();

// The text of a crash log left by an earlier run, if there is one, completed
// as CompleteCrashLog does.
std::optional<QString> ReadCrashLog(const QString &crashLogPath);
// A log whose writer ended before it wrote the readable stack gets it now:
// each raw address with its module, offset and function name, found through
// the memory map in the module files' symbol tables (no source lines). A
// module replaced on disk since the crash keeps module and offset only.
QString CompleteCrashLog(const QString &log);
// Moves the log aside (to "<name>.old", replacing an older one) so that it is
// offered once.
bool DiscardCrashLog(const QString &crashLogPath);
