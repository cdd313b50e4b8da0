#pragma once
// Call stacks: the return addresses of a thread's frames, innermost first,
// with the time they were taken, and their text form for reports.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

struct TStackTrace {
    std::vector<const void *> Frames;
    QDateTime Time;
    // The one frame that is the address of an interrupted instruction rather
    // than a return address (a stack taken in a signal handler), if any.
    const void *InterruptedAt = nullptr;
};

// The calling thread's stack; skip leaves out that many innermost frames
// besides this function's own.
TStackTrace CaptureStackTrace(int skip = 0);

// One line per frame: "[address] module + offset  function (file:line)", the
// function and source position where the debug information knows them.
QStringList FormatStackTrace(const TStackTrace &stack);
// A return address is looked up one byte back, inside the call instruction.
QString FormatStackFrame(const void *address, bool isReturnAddress = true);

// The address as the reports write it: 16 lower-case hexadecimal digits.
QString FormatAddress(const void *address);
