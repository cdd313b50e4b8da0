#include "platform/CrashLog.h"

#include "platform/ExceptionTracker.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Prepared when the handlers are installed; read by the signal handler.
char g_logPath[4096];
char g_header[8192];
std::size_t g_headerLength = 0;
std::atomic<bool> g_installed{false};
std::atomic<int> g_crashing{0};
// Set when the terminate handler wrote the log before aborting.
std::atomic<bool> g_logWritten{false};
void *g_mainAlternateStack = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
struct sigaction g_previousActions[kFatalSignals.size()];

// Async-signal-safe writing.
class TSafeWriter
{
public:
    explicit TSafeWriter(int fd) : m_fd(fd) {}
    void Text(const char *text) { Bytes(text, std::strlen(text)); }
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
    void Padded(long long value, int width)
    {
        for (long long limit = 10; width > 1; --width, limit *= 10)
            if (value < limit)
                Text("0");
        Decimal(value);
    }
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

int OpenLog(int flags)
{
    return ::open(g_logPath, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
}

// The part of the log that only needs async-signal-safe calls.
void WriteSafePart(int fd, const char *cause, const void *faultAddress)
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
    out.Text("Time: ");
    WriteUtcTime(out);
    out.Text("\nMain thread ID = ");
    out.Decimal(::getpid());
    out.Text("\nCrash thread ID = ");
    out.Decimal(::gettid());
    out.Text("\n\nRaw stack:\n");
    const void *frames[128];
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
// an alarm in case the process is too broken for it.
void WriteReadablePart(int fd, int skip, const void *interruptedAt = nullptr)
{
    TStackTrace stack = CaptureStackTrace(skip + 1);
    stack.InterruptedAt = interruptedAt;
    QByteArray text = "\nStack:\n";
    for (const QString &line : FormatStackTrace(stack))
        text += line.toUtf8() + '\n';
    TSafeWriter(fd).Bytes(text.constData(), std::size_t(text.size()));
}

// The instruction the signal interrupted.
const void *InterruptedInstruction(void *context)
{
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

void OnFatalSignal(int signal, siginfo_t *info, void *context)
{
    if (g_crashing.fetch_add(1) == 0 && !(signal == SIGABRT && g_logWritten)) {
        const int fd = OpenLog(O_TRUNC);
        if (fd >= 0) {
            const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
            WriteSafePart(fd, SignalName(signal), fault && info ? info->si_addr : nullptr);
            ::fsync(fd);
            ::alarm(5);
            WriteReadablePart(fd, 1, InterruptedInstruction(context));
            ::fsync(fd);
            ::close(fd);
        }
    }
    // End as the signal would have ended the program.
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
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

void InstallCrashHandlers(const QString &crashLogPath, const QString &applicationTitle)
{
    const QByteArray path = QFile::encodeName(crashLogPath);
    const std::size_t pathLength = std::min<std::size_t>(std::size_t(path.size()), sizeof(g_logPath) - 1);
    std::memcpy(g_logPath, path.constData(), pathLength);
    g_logPath[pathLength] = '\0';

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
        action.sa_sigaction = OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previousActions[i]);
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
}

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

std::optional<QString> ReadCrashLog(const QString &crashLogPath)
{
    QFile file(crashLogPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool DiscardCrashLog(const QString &crashLogPath)
{
    const QString old = crashLogPath + QStringLiteral(".old");
    QFile::remove(old);
    return QFile::rename(crashLogPath, old);
}
