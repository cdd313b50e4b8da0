#pragma once
// The crash log: when the program dies of a fatal signal (a bad memory
// access, an illegal instruction, an arithmetic fault, an abort) or of an
// exception that nothing caught, a log is written to a fixed file before the
// program ends, so that the next start can offer it.
//
// The signal handler writes, with async-signal-safe calls only: the
// application, the signal, the thread, the time, the raw stack addresses and
// the process's memory map. Then, as far as the dying process still manages,
// the stack with module, function and source line is appended. An uncaught
// exception's log also names the exception and its thrown stack.

#include <QString>

#include <optional>

inline constexpr const char16_t *kCrashLogFileName = u"crash.log";

// Installs the handlers (idempotent); the log goes to crashLogPath.
void InstallCrashHandlers(const QString &crashLogPath, const QString &applicationTitle);
void RemoveCrashHandlers();

// The text of a crash log left by an earlier run, if there is one.
std::optional<QString> ReadCrashLog(const QString &crashLogPath);
// Moves the log aside (to "<name>.old", replacing an older one) so that it is
// offered once.
bool DiscardCrashLog(const QString &crashLogPath);
