/*
 * Captures the calling thread's return addresses with boost::stacktrace and turns them into report
 * lines. Capture only stores the raw addresses and the time. Names are looked up later, when each
 * frame is formatted: dladdr gives the module and the offset, and boost gives the function and the
 * source line. FormatStackTrace asks for the one-byte-back lookup for every frame except the one
 * equal to InterruptedAt.
 */
#include "platform/StackTrace.h"

#include <boost/stacktrace.hpp>

#include <QFileInfo>

#include <dlfcn.h>

TStackTrace CaptureStackTrace(int skip)
{
    TStackTrace stack;
    stack.Time = QDateTime::currentDateTime();
    // One more for this function itself.
    const boost::stacktrace::stacktrace frames(std::size_t(skip) + 1, std::size_t(-1));
    stack.Frames.reserve(frames.size());
    for (const boost::stacktrace::frame &frame : frames)
        stack.Frames.push_back(reinterpret_cast<const void *>(frame.address()));
    return stack;
}

QString FormatAddress(const void *address)
{
    // The address is padded with leading zeros but never cut, so 0x7f3a10 gives
    // "00000000007f3a10".
    return QString::number(quintptr(address), 16).rightJustified(16, u'0');
}

QString FormatStackFrame(const void *address, bool isReturnAddress)
{
    QString line = u'[' + FormatAddress(address) + u']';
    // A return address may lie just past the end of the calling function (when
    // the call was its last instruction): look up the byte before it.
    const void *lookup = isReturnAddress && quintptr(address) > 0 ? static_cast<const char *>(address) - 1 : address;
    Dl_info info{};
    if (::dladdr(lookup, &info) != 0 && info.dli_fname && *info.dli_fname) {
        line += u' ' + QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        // The offset comes from the address as given, not from the adjusted lookup, so it matches
        // the bracketed address.
        line += QStringLiteral(" + 0x") + QString::number(quintptr(address) - quintptr(info.dli_fbase), 16);
    }
    const boost::stacktrace::frame frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(lookup));
    const std::string name = frame.name();
    if (!name.empty()) {
        line += QStringLiteral("  ") + QString::fromStdString(name);
        const std::size_t sourceLine = frame.source_line();
        // A source line of 0 means the debug information does not know the position, so only the
        // name is written.
        if (sourceLine != 0)
            line += QStringLiteral(" (%1:%2)")
                        .arg(QFileInfo(QString::fromStdString(frame.source_file())).fileName(),
                             QString::number(sourceLine));
    }
    return line;
}

QStringList FormatStackTrace(const TStackTrace &stack)
{
    QStringList lines;
    lines.reserve(qsizetype(stack.Frames.size()));
    for (const void *address : stack.Frames)
        lines.append(FormatStackFrame(address, address != stack.InterruptedAt));
    return lines;
}
