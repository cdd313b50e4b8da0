/*
 * Assembles the text of an exception report and delivers it. ExceptionSummaryText and
 * ExceptionDetailsHeader give the message and the header. CreateReportText adds thread stacks,
 * system, processor, memory and display lines, the loaded modules and the active controls, closing
 * each block with a NextDetailBlock line, and ReportAsText joins summary and details. System facts
 * come from uname, /proc/cpuinfo, /proc/meminfo and /proc/self/maps. AppendToLogFile adds a report
 * to a log file under a centred time stamp, and SendReportByMail hands it to an outside program,
 * reporting the outcome through a callback once that program ends.
 */
#include "platform/ExceptionReport.h"

#include "platform/ExistingFile.h"
#include "platform/Functions.h"
#include "platform/NewFile.h"
#include "platform/WalkedName.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

// A Qt date-time pattern in which MM is the month and mm the minutes; every time stamp in the
// report uses it.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString WithFullStop(QString text)
{
    text = AdjustLineBreaksEx(text, 1);
    // A full stop is added only when the adjusted text does not already end with one, so a message
    // ending in "?" gets one too.
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

void AppendLines(QString &text, const QStringList &lines)
{
    for (const QString &line : lines)
        text += line + u'\n';
}

void AppendStack(QString &text, const QString &heading, const TStackTrace &stack)
{
    text += heading + u'\n';
    text += QStringLiteral("Stack list, generated %1\n").arg(stack.Time.toString(kDateTimeFormat));
    AppendLines(text, FormatStackTrace(stack));
    text += NextDetailBlock() + u'\n';
}

QByteArray ReadProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // A file that cannot be opened gives empty bytes, so every value read from it is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of "key : value" lines (the first such line).
QString ProcValue(const QByteArray &text, QByteArrayView key)
{
    // Keys are compared after trimming, so the tab-padded "cpu MHz\t\t: 2400" of /proc/cpuinfo
    // matches. Only the first matching line counts, which in cpuinfo is the first processor's.
    for (QByteArrayView line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed() == key)
            return QString::fromUtf8(line.sliced(colon + 1).trimmed());
    }
    return {};
}

} // namespace

QString NextDetailBlock()
{
    // A single line of kReportMaxColumns delimiter characters that separates blocks.
    return QString(kReportMaxColumns, QChar(kReportNewBlockDelimiterChar));
}

QString ExceptionSummaryText(const TExceptionInfo &info)
{
    return QStringLiteral("There was an error during the execution of this program.\n"
                          "The application might become unstable and even useless.\n"
                          "It's recommended that you save your work and close this application.\n\n") +
           WithFullStop(info.Message);
}

QString ExceptionDetailsHeader(const TExceptionInfo &info, const QString &applicationTitle,
                               const QString &applicationFile, const QDateTime &now)
{
    QString text = NextDetailBlock() + u'\n';
    text += QStringLiteral("Exception log with detailed tech info. Generated on %1.\n"
                           "You may send it to the application vendor, helping him to understand what had happened.\n"
                           " Application title: %2\n"
                           " Application file: %3\n")
                .arg(now.toString(kDateTimeFormat), applicationTitle, applicationFile);
    text += NextDetailBlock() + u'\n';
    text += QStringLiteral("Exception class: %1\n").arg(info.ClassName);
    // The message line appears only for real exceptions, and a known thread description takes the
    // place of the address line.
    if (info.IsException)
        text += QStringLiteral("Exception message: %1\n").arg(WithFullStop(info.Message));
    if (!info.ThreadDescription.isEmpty())
        text += QStringLiteral("Thread: %1\n").arg(info.ThreadDescription);
    else
        text += QStringLiteral("Exception address: %1\n").arg(FormatAddress(info.Address));
    text += NextDetailBlock() + u'\n';
    return text;
}

QString CreateReportText(const TExceptionInfo &info, const TReportInputs &inputs)
{
    QString text;
    text += QStringLiteral("Main thread ID = %1\n").arg(inputs.MainThreadId);
    text += QStringLiteral("Exception thread ID = %1\n").arg(info.ThreadId);
    text += NextDetailBlock() + u'\n';

    // Stacks follow in a fixed order: the exception's, the main thread's, then each further thread
    // in the order the inputs give them. An absent stack is skipped.
    if (info.Stack)
        AppendStack(text, QStringLiteral("Exception stack"), *info.Stack);
    if (inputs.MainThreadStack)
        AppendStack(text, QStringLiteral("Call stack for main thread"), *inputs.MainThreadStack);
    for (const auto &[thread, stack] : inputs.ThreadStacks)
        AppendStack(
            text,
            QStringLiteral("Call stack for thread %1 %2 \"%3\"").arg(thread.Id).arg(thread.Description, thread.Name),
            stack);

    text += SystemInformationLine() + u'\n';
    text += ProcessorLine() + u'\n';
    text += MemoryLine() + u'\n';
    if (inputs.Display)
        text += DisplayLine(*inputs.Display) + u'\n';
    text += NextDetailBlock() + u'\n';

    // The whole module block, heading included, is left out when modules are off or
    // /proc/self/maps yields no lines.
    if (inputs.IncludeModules) {
        const QStringList modules = LoadedModuleLines();
        if (!modules.isEmpty()) {
            text += QStringLiteral("List of loaded modules:\n");
            AppendLines(text, modules);
            text += NextDetailBlock() + u'\n';
        }
    }

    text += QStringLiteral("Active Controls hierarchy:\n");
    AppendLines(text, inputs.ActiveControls);
    text += NextDetailBlock() + u'\n';
    return text;
}

QString SystemInformationLine()
{
    // Zeroed, and if uname fails, release and version stay empty, which gives version 0.0 and
    // build 0.
    struct utsname names {
    };
    QString release, version;
    if (::uname(&names) == 0) {
        release = QString::fromUtf8(names.release);
        version = QString::fromUtf8(names.version);
    }
    // "6.1.0-13-amd64": major, minor and the build number after them.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(release);
    // Missing groups give empty captures and so 0; "6.1.0-13-amd64" gives 6, 1 and 0. The build is
    // printed in hexadecimal, so 17 shows as 11.
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).toInt();
    const int build = match.captured(3).toInt();
    return QStringLiteral("System   : %1 %2, Version: %3.%4, Build: %5, \"%6\"")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QString::number(major), QString::number(minor),
             QString::number(build, 16), version);
}

QString ProcessorLine()
{
    const QByteArray cpuinfo = ReadProcFile("/proc/cpuinfo");
    QString vendor = ProcValue(cpuinfo, "vendor_id");
    QString model = ProcValue(cpuinfo, "model name");
    // When vendor_id or model name is missing, the "CPU implementer" value is used as the vendor
    // and the architecture name as the model.
    if (vendor.isEmpty())
        vendor = ProcValue(cpuinfo, "CPU implementer");
    if (model.isEmpty())
        model = QSysInfo::currentCpuArchitecture();
    bool ok = false;
    // A missing or unparsable speed prints 0 MHz; otherwise it is rounded, 2399.6 giving 2400.
    const double mhz = ProcValue(cpuinfo, "cpu MHz").toDouble(&ok);
    QString line =
        QStringLiteral("Processor: %1, %2, %3 MHz").arg(vendor, model, QString::number(ok ? qRound(mhz) : 0));
    const QStringList flags = ProcValue(cpuinfo, "flags").split(u' ', Qt::SkipEmptyParts);
    // Flags are compared whole, so "sse" does not match "sse2"; each flag present appends its
    // label in table order.
    const std::pair<const char *, const char *> features[] = {
        {"mmxext", " MMXex"},      {"mmx", " MMX"},      {"sse", " SSE"},     {"sse2", " SSE2"},
        {"pni", " SSE3"},          {"ssse3", " SSSE3"},  {"sse4a", " SSE4A"}, {"sse4_1", " SSE4B"},
        {"3dnowext", " 3DNow!ex"}, {"3dnow", " 3DNow!"}, {"lm", " 64 bits"},  {"nx", " DEP"},
    };
    for (const auto &[flag, text] : features)
        if (flags.contains(QLatin1String(flag)))
            line += QLatin1String(text);
    return line;
}

QString MemoryLine()
{
    const QByteArray meminfo = ReadProcFile("/proc/meminfo");
    const auto megabytes = [&](QByteArrayView key) {
        // Takes the first word of the value, which /proc/meminfo gives in kilobytes, and divides
        // it by 1024: "16318412 kB" gives 15935.
        return ProcValue(meminfo, key).section(u' ', 0, 0).toLongLong() / 1024;
    };
    return QStringLiteral("Memory: %1; free %2").arg(megabytes("MemTotal")).arg(megabytes("MemAvailable"));
}

QString DisplayLine(const TDisplayInfo &display)
{
    return QStringLiteral("Display  : %1x%2 pixels, %3 bpp").arg(display.Width).arg(display.Height).arg(display.Depth);
}

QStringList ModuleLinesFromMaps(QByteArrayView maps)
{
    // Lowest mapped address of each file.
    QMap<QString, quint64> lowest;
    // Only lines whose first '/' comes after the first '-' count, which keeps file-backed mappings
    // and drops anonymous ones and names such as [heap].
    for (QByteArrayView line : maps.toByteArray().split('\n')) {
        // "start-end perms offset dev inode   path"
        const qsizetype slash = line.indexOf('/');
        const qsizetype dash = line.indexOf('-');
        if (slash < 0 || dash <= 0 || dash > slash)
            continue;
        bool ok = false;
        const quint64 start = line.first(dash).toULongLong(&ok, 16);
        if (!ok)
            continue;
        // The path is everything from the first '/', trimmed, so a name with spaces stays whole.
        const QString path = QString::fromUtf8(line.sliced(slash).trimmed());
        auto it = lowest.find(path);
        if (it == lowest.end())
            lowest.insert(path, start);
        else if (start < *it)
            *it = start;
    }
    // Re-keyed by lowest address so modules are listed in address order; a multimap keeps two
    // files that share an address.
    QMultiMap<quint64, QString> byAddress;
    for (auto it = lowest.cbegin(); it != lowest.cend(); ++it)
        byAddress.insert(it.value(), it.key());

    static const QRegularExpression soVersion(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    QStringList lines;
    const QString indent(11, u' ');
    for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it) {
        // Addresses are written in hexadecimal, padded to at least eight digits.
        lines.append(QStringLiteral("[%1] %2").arg(QString::number(it.key(), 16).rightJustified(8, u'0'), it.value()));
        const QRegularExpressionMatch match = soVersion.match(it.value());
        if (match.hasMatch()) {
            QStringList parts = match.captured(1).split(u'.');
            while (parts.size() < 4)
                parts.append(QStringLiteral("0"));
            lines.append(indent + parts.mid(0, 4).join(u'.') + QStringLiteral(" - ") + match.captured(1));
        } else {
            lines.append(indent + QStringLiteral("(no module version info)"));
        }
    }
    return lines;
}

QStringList LoadedModuleLines()
{
    return ModuleLinesFromMaps(ReadProcFile("/proc/self/maps"));
}

QString ReportAsText(const QString &summary, const QString &details)
{
    QString text = summary;
    if (!text.endsWith(u'\n'))
        text += u'\n';
    // Summary and details are always separated by one blank line.
    return text + u'\n' + details;
}

QString DefaultLogFileName(const QString &programFile, const QDate &date)
{
    // completeBaseName drops only the last suffix, so "tool.v2.bin" gives "tool.v2-exception-",
    // then the yyyy-MM-dd date and ".log".
    return QFileInfo(programFile).completeBaseName() + QStringLiteral("-exception-") +
           date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

namespace {

const QString kNameChanged = QStringLiteral("something else was put at its name while it was being written to");

} // namespace

bool AppendToLogFile(const QString &fileName, const QString &text, const QDateTime &when, QString *reason)
{
    // A log the user named: added to where it is (whoever's, through the
    // links the system's guard of shared folders would follow), made new
    // where there is none; another user's link in a shared folder, a named
    // pipe or a device there is refused, never followed nor waited for. The
    // name is walked once, and the file added to is the one the walk found.
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const TWalkedName walked = WalkName(QFile::encodeName(QFileInfo(fileName).absoluteFilePath()));
    // A non-empty Refused names the link that was not followed; otherwise a failed walk is
    // reported by its errno text.
    if (!walked.Refused.isEmpty())
        return refuse(QStringLiteral("\"%1\" is a symbolic link that another user put in a folder all users share, "
                                     "and it is not followed")
                          .arg(QFile::decodeName(walked.Refused)));
    if (!walked)
        return refuse(QString::fromLocal8Bit(std::strerror(walked.Error)));
    int fd = -1;
    if (walked.Exists()) {
        const TExistingFile opened =
            OpenExistingFileAt(walked.Folder, walked.Name, O_WRONLY | O_APPEND, TFileWhose::Anyone);
        if (!opened)
            return refuse(opened.Refusal == TFileRefusal::Link ? kNameChanged : opened.Reason());
        fd = opened.Fd;
        // A descriptor that is not the walked file is closed unwritten.
        if (!walked.IsFile(fd)) {
            ::close(fd);
            return refuse(kNameChanged);
        }
    } else {
        fd = CreateNewFileIn(walked.Folder, walked.Name, walked.Path, TNewFileMode::Shared(), O_WRONLY | O_APPEND);
        if (fd < 0)
            return refuse(errno == EEXIST ? kNameChanged : QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it. On failure it is closed here and
    // false is returned without setting a reason.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QString stamp = QStringLiteral(" %1 ").arg(when.toString(kDateTimeFormat));
    // Centres the stamp in a line of '=' that is kReportMaxColumns wide, with any odd extra '=' on
    // the right: a 21-character stamp in 80 columns gets 29 on the left and 30 on the right.
    const qsizetype left = (kReportMaxColumns - stamp.size()) / 2;
    stamp = QString(left, u'=') + stamp;
    stamp += QString(kReportMaxColumns - stamp.size(), u'=');
    QString body = text;
    if (!body.endsWith(u'\n'))
        body += u'\n';
    const QByteArray bytes = (stamp + u'\n' + body).toUtf8();
    // Success needs every byte written and flushed; otherwise the QFile error text becomes the
    // reason.
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    return refuse(file.errorString());
}

QString MailErrorText(int code, const QString &words)
{
    return QStringLiteral("MAPI Error: (%1) \"%2\"").arg(code).arg(words);
}

void SendReportByMail(const QString &recipient, const QString &body, const TMailEnded &ended, const QString &program)
{
    // The recipient is the last argument; it must not pass for an option.
    if (recipient.trimmed().isEmpty() || recipient.trimmed().startsWith(u'-')) {
        // Reported with code -1 through the callback, like every other failure that has no exit
        // code.
        ended(MailErrorText(-1, QStringLiteral("Invalid mail recipient \"%1\"").arg(recipient)));
        return;
    }
    // The opener may hand the message to a mail program that goes on after
    // it ends and inherits its output: that goes to a file, not a pipe that
    // would break under it.
    auto *owner = new QObject(QCoreApplication::instance());
    // Both objects are children of owner, which is parented to the application, so they outlive
    // this call; deleting owner frees them and removes the temporary file.
    auto *words = new QTemporaryFile(owner);
    auto *process = new QProcess(owner);
    process->setProgram(program);
    process->setArguments({QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QString::fromUtf16(kReportMailSubject), QStringLiteral("--body"), body, recipient});
    process->setStandardInputFile(QProcess::nullDevice());
    // If the temporary file cannot be opened, the output is not redirected and said() reads
    // nothing.
    if (words->open()) {
        process->setStandardOutputFile(words->fileName());
        process->setStandardErrorFile(words->fileName(), QIODevice::Append);
    }
    // The last line is the program's conclusion (an opener first tells of
    // every helper it tried); it may repeat the whole message as a URL.
    const auto said = [words] {
        words->seek(0);
        const QString text = QString::fromLocal8Bit(words->readAll()).trimmed();
        // lastIndexOf gives -1 when there is no newline, so the whole text is then the last line;
        // over 200 characters it is cut and "..." is added.
        const QString last = text.sliced(text.lastIndexOf(u'\n') + 1).trimmed();
        constexpr qsizetype kLongest = 200;
        return last.size() > kLongest ? last.first(kLongest) + QStringLiteral("...") : last;
    };
    QObject::connect(process, &QProcess::errorOccurred, owner, [=](QProcess::ProcessError error) {
        // Only a failed start is handled here; other errors are left to the finished handler,
        // which treats a crash as an abnormal exit.
        if (error != QProcess::FailedToStart)
            return;
        ended(MailErrorText(-1, process->errorString()));
        owner->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, owner, [=](int exitCode, QProcess::ExitStatus status) {
        const QString text = said();
        if (status != QProcess::NormalExit)
            ended(MailErrorText(-1, text.isEmpty() ? process->errorString() : text));
        else if (exitCode != 0)
            ended(MailErrorText(
                exitCode, text.isEmpty() ? QStringLiteral("%1 ended with exit code %2").arg(program).arg(exitCode)
                                         : text));
        else
            ended(QString());
        // deleteLater rather than delete, because the process sending this signal is a child of
        // owner.
        owner->deleteLater();
    });
    process->start();
}
