/*
 * Writes a crash log when the process dies from a fatal signal or from std::terminate, and reads
 * such logs back. Install prepares the path and header in static buffers, because the signal
 * handler may use only async-signal-safe calls. The handler writes and syncs a safe part (cause,
 * addresses, time, thread ids, raw return addresses, /proc/self/maps), then tries for a readable
 * stack under an alarm watchdog, and finally re-raises the signal. When a log lacks that readable
 * stack, CompleteCrashLog rebuilds one from the raw addresses and the memory map.
 */
#include "platform/CrashLog.h"

#include "platform/ElfSymbols.h"
#include "platform/ExceptionTracker.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <memory>

#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// g_previousActions is indexed in the same order, so RemoveCrashHandlers restores each signal's
// own earlier action.
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};


// Prepared when the handlers are installed; read by the signal handler.
char g_logPath[4096];
// The header is copied at install and cut to this size if longer. Unlike g_logPath it is not
// null-terminated; g_headerLength gives its length.
char g_header[8192];
std::size_t g_headerLength = 0;
std::atomic<bool> g_installed{false};
// At least 1 once installed, because alarm(0) would cancel the watchdog instead of arming it.
unsigned g_watchdogSeconds = kCrashWatchdogSeconds;
// Counts the entries into the fatal handler. fetch_add returns 0 only for the first, so only that
// one writes the log.
std::atomic<int> g_crashing{0};
// Set when the terminate handler wrote the log before aborting.
std::atomic<bool> g_logWritten{false};
// Kept so RemoveCrashHandlers can hand it back to ReleaseAlternateSignalStack.
void *g_mainAlternateStack = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
struct sigaction g_previousActions[kFatalSignals.size()];

// Async-signal-safe writing.
class TSafeWriter
{
public:
    explicit TSafeWriter(int fd) : m_fd(fd) {}
    void Text(const char *text) { Bytes(text, std::strlen(text)); }
    // Loops over short writes and stops at the first error or zero-length write, so a failing disk
    // truncates the log instead of looping.
    void Bytes(const char *data, std::size_t length)
    {
        while (length > 0) {
            const ssize_t written = ::write(m_fd, data, length);
            if (written <= 0)
                return;
            data += written;
            length -= std::size_t(written);
        }
    }
    // Builds the digits from the end of the buffer without any formatting library. The magnitude
    // is taken in unsigned arithmetic so the most negative value converts without overflow. For
    // example, -42 fills '2', '4', '-' backwards and writes "-42". 24 bytes hold the 19 digits and
    // the sign of any long long.
    void Decimal(long long value)
    {
        char buffer[24];
        int i = sizeof(buffer);
        const bool negative = value < 0;
        unsigned long long magnitude = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
        do {
            buffer[--i] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            buffer[--i] = '-';
        Bytes(buffer + i, sizeof(buffer) - std::size_t(i));
    }
    // Writes a zero for each power of ten, up to width-1 of them, that value falls below. Value 7
    // with width 4 is below 10, 100 and 1000, giving "0007"; value 42 with width 2 gives "42".
    void Padded(long long value, int width)
    {
        for (long long limit = 10; width > 1; --width, limit *= 10)
            if (value < limit)
                Text("0");
        Decimal(value);
    }
    // Always writes 16 lowercase digits with leading zeros and no prefix, filled from the right
    // four bits at a time.
    void Hex(std::uintptr_t value)
    {
        char buffer[16];
        for (int i = 15; i >= 0; --i) {
            buffer[i] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        Bytes(buffer, sizeof(buffer));
    }

private:
    int m_fd;
};

// Returns string literals only, so the handler can use them without allocating. Signals not listed
// get the generic word.
const char *SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "signal";
    }
}

// "yyyy-mm-dd hh:mm:ss UTC" from the clock, without library calls.
void WriteUtcTime(TSafeWriter &out)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    // rest is the number of seconds into the day; 3725 prints as 01:02:05.
    const long long rest = seconds % 86400;
    // Civil date from days since 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out.Padded(year, 4);
    out.Text("-");
    out.Padded(month, 2);
    out.Text("-");
    out.Padded(day, 2);
    out.Text(" ");
    out.Padded(rest / 3600, 2);
    out.Text(":");
    out.Padded(rest % 3600 / 60, 2);
    out.Text(":");
    out.Padded(rest % 60, 2);
    out.Text(" UTC");
}

// Reads through open, read and close only, since the size of /proc/self/maps is not known ahead. A
// file that cannot be opened adds nothing.
void CopyFile(TSafeWriter &out, const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        out.Bytes(buffer, std::size_t(got));
    ::close(fd);
}

// The log is created readable and writable by its owner only. Both callers add O_TRUNC, so each
// crash replaces the previous log.
int OpenLog(int flags)
{
    return ::open(g_logPath, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
}

// The part of the log that only needs async-signal-safe calls.
void WriteSafePart(int fd, const char *cause, const void *faultAddress, const void *interruptedAt = nullptr)
{
    TSafeWriter out(fd);
    out.Bytes(g_header, g_headerLength);
    out.Text("Cause: ");
    out.Text(cause);
    out.Text("\n");
    if (faultAddress) {
        out.Text("Fault address: ");
        out.Hex(std::uintptr_t(faultAddress));
        out.Text("\n");
    }
    if (interruptedAt) {
        out.Text("Interrupted at: ");
        out.Hex(std::uintptr_t(interruptedAt));
        out.Text("\n");
    }
    out.Text("Time: ");
    WriteUtcTime(out);
    out.Text("\nMain thread ID = ");
    // The process ID is printed as the main thread's ID because on Linux the two are equal.
    out.Decimal(::getpid());
    out.Text("\nCrash thread ID = ");
    out.Decimal(::gettid());
    // "Interrupted at: ", "Raw stack:", "Memory map:" and the "[hex]" frame form are what
    // DecodeRawStack parses later, so they must change together.
    out.Text("\n\nRaw stack:\n");
    const void *frames[128];
    // A skip of 1 drops the innermost frame. The size is in bytes, so at most 128 frames are kept.
    const std::size_t count = boost::stacktrace::safe_dump_to(1, frames, sizeof(frames));
    for (std::size_t i = 0; i < count; ++i) {
        out.Text("[");
        out.Hex(std::uintptr_t(frames[i]));
        out.Text("]\n");
    }
    out.Text("\nMemory map:\n");
    CopyFile(out, "/proc/self/maps");
}

// The readable stack; not async-signal-safe, so written last and bounded by
// a watchdog in case the process is too broken for it, or too slow: reading
// a large program's debug information can take many seconds on a busy
// machine. A log that ends before it gets its stack decoded when it is read.
void WriteReadablePart(int fd, int skip, const void *interruptedAt = nullptr)
{
    // skip + 1 also hides this function's own frame. The interrupted instruction goes along with
    // the stack to FormatStackTrace.
    TStackTrace stack = CaptureStackTrace(skip + 1);
    stack.InterruptedAt = interruptedAt;
    QByteArray text = "\nStack:\n";
    for (const QString &line : FormatStackTrace(stack))
        text += line.toUtf8() + '\n';
    // Written in one block at the end. If the watchdog ends the process while the stack is being
    // formatted, the log has no "Stack:" section, and CompleteCrashLog will rebuild one from the
    // raw stack.
    TSafeWriter(fd).Bytes(text.constData(), std::size_t(text.size()));
}

// The instruction the signal interrupted.
const void *InterruptedInstruction(void *context)
{
    // Reads the program counter from the saved machine context. On other architectures it gives
    // null, and the log gets no "Interrupted at" line.
    if (!context)
        return nullptr;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

// The fatal signal being handled, for the watchdog.
volatile sig_atomic_t g_fatalSignal = 0;

// Ends the process as the fatal signal would have ended it.
[[noreturn]] void EndBy(int signal)
{
    // The signal is blocked while its own handler runs, so it is reset to default and unblocked
    // first. raise then ends the process with that signal's usual status. _exit is reached only if
    // raise returns.
    struct sigaction action {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The watchdog gives up on the readable stack; what the log holds by then
// is complete.
void OnWatchdog(int)
{
    // Runs on SIGALRM when the readable part takes longer than g_watchdogSeconds, and ends the
    // process by the original fatal signal.
    EndBy(g_fatalSignal);
}

void OnFatalSignal(int signal, siginfo_t *info, void *context)
{
    // Only the first entry writes; a later one, from another thread or another signal, goes
    // straight to EndBy. The SIGABRT that follows OnTerminate's log skips writing, so that log is
    // not truncated and replaced.
    if (g_crashing.fetch_add(1) == 0 && !(signal == SIGABRT && g_logWritten)) {
        const int fd = OpenLog(O_TRUNC);
        if (fd >= 0) {
            const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
            WriteSafePart(fd, SignalName(signal), fault && info ? info->si_addr : nullptr,
                          InterruptedInstruction(context));
            ::fsync(fd);
            g_fatalSignal = signal;
            struct sigaction watchdog {
            };
            watchdog.sa_handler = OnWatchdog;
            sigemptyset(&watchdog.sa_mask);
            watchdog.sa_flags = SA_ONSTACK;
            ::sigaction(SIGALRM, &watchdog, nullptr);
            ::alarm(g_watchdogSeconds);
            WriteReadablePart(fd, 1, InterruptedInstruction(context));
            ::fsync(fd);
            ::close(fd);
        }
    }
    // End as the signal would have ended the program.
    ::alarm(0);
    EndBy(signal);
}

// Runs in normal context, so it may allocate, and describes the current exception, if any, with
// its throw-time stack. It does nothing while a fatal signal handler is writing. Afterwards the
// previous handler or abort runs; the resulting SIGABRT reaches OnFatalSignal, which sees
// g_logWritten and leaves the log alone.
void OnTerminate()
{
    if (g_crashing.load() == 0) {
        const int fd = OpenLog(O_TRUNC);
        if (fd >= 0) {
            QByteArray cause = "uncaught exception";
            std::optional<TStackTrace> thrown;
            if (std::current_exception()) {
                const TExceptionInfo info = DescribeCurrentException();
                cause += ' ' + info.ClassName.toUtf8() + ": " + info.Message.toUtf8();
                thrown = info.Stack;
            }
            WriteSafePart(fd, cause.constData(), nullptr);
            QByteArray text;
            if (thrown) {
                text += "\nException stack:\n";
                for (const QString &line : FormatStackTrace(*thrown))
                    text += line.toUtf8() + '\n';
            }
            TSafeWriter(fd).Bytes(text.constData(), std::size_t(text.size()));
            WriteReadablePart(fd, 1);
            ::fsync(fd);
            ::close(fd);
            g_logWritten = true;
        }
    }
    // If the previous handler returns, abort still ends the process.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

// The path and header are refreshed on every call, even when already installed; the handlers
// themselves are installed only once until RemoveCrashHandlers. A path longer than the buffer is
// cut, and g_logPath stays null-terminated.
void InstallCrashHandlers(const QString &crashLogPath, const QString &applicationTitle, unsigned watchdogSeconds)
{
    g_watchdogSeconds = std::max(watchdogSeconds, 1u);
    const QByteArray path = QFile::encodeName(crashLogPath);
    const std::size_t pathLength = std::min<std::size_t>(std::size_t(path.size()), sizeof(g_logPath) - 1);
    std::memcpy(g_logPath, path.constData(), pathLength);
    g_logPath[pathLength] = '\0';

    // Without a QCoreApplication the application file line stays empty.
    const QString file = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QByteArray header = ("Crash log of " + applicationTitle + "\nApplication file: " + file + "\n").toUtf8();
    g_headerLength = std::min<std::size_t>(std::size_t(header.size()), sizeof(g_header));
    std::memcpy(g_header, header.constData(), g_headerLength);

    if (g_installed.exchange(true))
        return;
    g_crashing = 0;
    g_logWritten = false;
    g_mainAlternateStack = InstallAlternateSignalStack();
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction action {
        };
        // SA_SIGINFO supplies the fault address and machine context. SA_ONSTACK runs the handler
        // on the thread's alternate stack when one is set.
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
}

// Restores the actions and terminate handler saved at install and releases the alternate stack. A
// second call, or one without install, does nothing.
void RemoveCrashHandlers()
{
    if (!g_installed.exchange(false))
        return;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &g_previousActions[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    ReleaseAlternateSignalStack(g_mainAlternateStack);
    g_mainAlternateStack = nullptr;
}

namespace {

// Offset is the file offset that Start maps to; Inode lets DecodeRawStack check that the file on
// disk is still the mapped one.
struct TMapping {
    quint64 Start = 0;
    quint64 End = 0;
    quint64 Offset = 0;
    quint64 Inode = 0;
    QString Path;
};

// The lines of the section headed by title ("Raw stack:"), up to a blank
// line or the end.
QList<QStringView> SectionLines(QStringView log, QStringView title)
{
    QList<QStringView> lines;
    const qsizetype at = log.indexOf(u'\n' + title.toString() + u'\n');
    if (at < 0)
        return lines;
    for (QStringView line : log.sliced(at + title.size() + 2).split(u'\n')) {
        if (line.isEmpty())
            break;
        lines.append(line);
    }
    return lines;
}

std::optional<quint64> HexAddress(QStringView text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// "start-end perms offset dev inode path", file mappings only.
std::optional<TMapping> ParseMapping(QStringView line)
{
    // Anonymous mappings and pseudo-entries have no sixth field starting with '/' and are dropped.
    // The path is taken from the line, not from fields[5], so a path with spaces stays whole.
    // "7f00-7f10 r-xp 00001000 08:01 1234 /lib/x.so" gives Start 0x7f00, End 0x7f10, Offset 0x1000
    // and Inode 1234.
    const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 6 || !fields[5].startsWith(u'/'))
        return std::nullopt;
    const qsizetype dash = fields[0].indexOf(u'-');
    TMapping mapping;
    const auto start = HexAddress(fields[0].first(std::max<qsizetype>(dash, 0)));
    const auto end = HexAddress(fields[0].sliced(dash + 1));
    const auto offset = HexAddress(fields[2]);
    bool inodeOk = false;
    mapping.Inode = fields[4].toULongLong(&inodeOk);
    // dash <= 0 rejects a range with no dash or one that starts with it.
    if (dash <= 0 || !start || !end || !offset || !inodeOk)
        return std::nullopt;
    mapping.Start = *start;
    mapping.End = *end;
    mapping.Offset = *offset;
    mapping.Path = line.sliced(line.indexOf(fields[5])).toString();
    return mapping;
}

// The stack of a log, each frame with module, offset and function as far as
// the module files on disk are still those that were mapped.
QStringList DecodeRawStack(QStringView log)
{
    QList<TMapping> mappings;
    QMap<QString, quint64> bases;
    for (QStringView line : SectionLines(log, u"Memory map:")) {
        if (const auto mapping = ParseMapping(line)) {
            mappings.append(*mapping);
            auto base = bases.find(mapping->Path);
            if (base == bases.end())
                bases.insert(mapping->Path, mapping->Start);
            else
                *base = std::min(*base, mapping->Start);
        }
    }
    std::optional<quint64> interrupted;
    // The interrupted instruction is where the signal struck, not a return address, so it is
    // looked up without stepping back.
    for (QStringView line : log.split(u'\n'))
        if (line.startsWith(u"Interrupted at: "))
            interrupted = HexAddress(line.sliced(16));

    std::map<QString, std::unique_ptr<TElfSymbols>> files;
    QStringList lines;
    for (QStringView frame : SectionLines(log, u"Raw stack:")) {
        if (!frame.startsWith(u'[') || !frame.endsWith(u']'))
            continue;
        const auto address = HexAddress(frame.sliced(1, frame.size() - 2));
        if (!address)
            continue;
        QString line = u'[' + FormatAddress(reinterpret_cast<const void *>(quintptr(*address))) + u']';
        // A return address is looked up one byte back, inside its call.
        const quint64 lookup = *address > 0 && address != interrupted ? *address - 1 : *address;
        const auto mapping = std::find_if(mappings.cbegin(), mappings.cend(), [&](const TMapping &m) {
            return lookup >= m.Start && lookup < m.End;
        });
        if (mapping != mappings.cend()) {
            // The offset shown is measured from the module's lowest mapping. Two mappings at
            // 0x3000 and 0x5000 give address 0x5010 the offset 0x2010.
            line += u' ' + QFileInfo(mapping->Path).fileName() + QStringLiteral(" + 0x") +
                    QString::number(*address - bases.value(mapping->Path), 16);
            std::unique_ptr<TElfSymbols> &symbols = files[mapping->Path];
            if (!symbols) {
                // Only the file that was mapped: not one put in its place since,
                // and never a device or a pipe that a damaged log names.
                struct stat status {
                };
                const bool same = ::stat(QFile::encodeName(mapping->Path).constData(), &status) == 0 &&
                                  S_ISREG(status.st_mode) && quint64(status.st_ino) == mapping->Inode;
                // The result is cached under the path whether or not the file matched, so each
                // module is checked only once.
                symbols = std::make_unique<TElfSymbols>(same ? mapping->Path : QString());
            }
            // Turns the address into a file offset. Lookup 0x7f05 in a mapping at 0x7f00 with
            // offset 0x1000 gives 0x1005, which AddressOfFileOffset translates for FunctionAt.
            if (const auto at = symbols->AddressOfFileOffset(lookup - mapping->Start + mapping->Offset)) {
                const QString function = symbols->FunctionAt(*at);
                if (!function.isEmpty())
                    line += QStringLiteral("  ") + function;
            }
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

QString CompleteCrashLog(const QString &log)
{
    // A log that already has a readable stack or has no raw stack is returned unchanged, as is one
    // where no frame could be decoded.
    if (log.contains(u"\nStack:\n") || !log.contains(u"\nRaw stack:\n"))
        return log;
    const QStringList frames = DecodeRawStack(log);
    if (frames.isEmpty())
        return log;
    QString completed = log;
    if (!completed.endsWith(u'\n'))
        completed += u'\n';
    return completed + QStringLiteral("\nStack:\n") + frames.join(u'\n') + u'\n';
}

// Returns nullopt when the file cannot be opened, such as when no crash was logged.
std::optional<QString> ReadCrashLog(const QString &crashLogPath)
{
    QFile file(crashLogPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CompleteCrashLog(QString::fromUtf8(file.readAll()));
}

bool DiscardCrashLog(const QString &crashLogPath)
{
    // Keeps one earlier log as path.old. The old copy is removed first because QFile::rename does
    // not overwrite an existing file. Returns false when there is no log to move.
    const QString old = crashLogPath + QStringLiteral(".old");
    QFile::remove(old);
    return QFile::rename(crashLogPath, old);
}
