#include "http/SyntaxCheck.h"

#include <QRegularExpression>
#include <QStringDecoder>

QStringList SyntaxCheckArguments(const QString &interpreter, const QString &file)
{
    return {interpreter,
            QStringLiteral("-l"),
            QStringLiteral("-d"),
            QStringLiteral("html_errors=Off"),
            QStringLiteral("-d"),
            QStringLiteral("display_errors=1"),
            QStringLiteral("-d"),
            QStringLiteral("log_errors=0"),
            file};
}

TMessageImage GuessImageIndex(QStringView line)
{
    if (line.contains(QStringView(kNoSyntaxErrors), Qt::CaseInsensitive))
        return miSuccess;
    if (line.contains(u"error", Qt::CaseInsensitive))
        return miError;
    if (line.contains(u"warning", Qt::CaseInsensitive))
        return miWarning;
    return miInformation;
}

QStringList OutputMessageLines(const QByteArray &output)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(output);
    if (decoder.hasError())
        text = QString::fromLatin1(output);
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line.toString());
    }
    return lines;
}

namespace {

// The place of a message whose file name runs from some "in " up to `end`: of
// the places where the name could start, the first that names an existing
// file wins, else the first.
std::optional<TMessageLocation> FileBefore(QStringView line, qsizetype end, int lineNumber,
                                           const std::function<bool(const QString &)> &fileExists)
{
    std::optional<QString> first;
    for (qsizetype at = line.indexOf(u"in "); at >= 0 && at + 3 <= end; at = line.indexOf(u"in ", at + 1)) {
        const QString file = line.mid(at + 3, end - at - 3).toString();
        if (file.isEmpty())
            continue;
        if (!first)
            first = file;
        if (fileExists && fileExists(file))
            return TMessageLocation{file, lineNumber};
    }
    if (!first)
        return std::nullopt;
    return TMessageLocation{*first, lineNumber};
}

std::optional<int> LineNumber(const QString &digits)
{
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

std::optional<TMessageLocation> LocateMessage(QStringView line, const std::function<bool(const QString &)> &fileExists)
{
    // "... in FILE on line N": the place is the last "on line N" of the
    // message; the file name ends right before it.
    static const QRegularExpression onLine(QStringLiteral(" on line ([0-9]*)"));
    qsizetype tailStart = -1;
    QString number;
    for (auto it = onLine.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        tailStart = match.capturedStart();
        number = match.captured(1);
    }
    if (tailStart >= 0) {
        const std::optional<int> lineNumber = LineNumber(number);
        return lineNumber ? FileBefore(line, tailStart, *lineNumber, fileExists) : std::nullopt;
    }
    // An uncaught exception: "... in FILE:N", at the end of the line.
    static const QRegularExpression colon(QStringLiteral(":([0-9]+)\\s*$"));
    if (const QRegularExpressionMatch match = colon.match(line); match.hasMatch()) {
        if (const std::optional<int> lineNumber = LineNumber(match.captured(1)))
            if (auto place = FileBefore(line, match.capturedStart(), *lineNumber, fileExists))
                return place;
    }
    // A frame of a stack trace: "#0 FILE(N): call()".
    static const QRegularExpression frame(QStringLiteral("^\\s*(?:PHP\\s+)?#[0-9]+ (.+)\\(([0-9]+)\\): "));
    if (const QRegularExpressionMatch match = frame.match(line); match.hasMatch()) {
        if (const std::optional<int> lineNumber = LineNumber(match.captured(2)))
            return TMessageLocation{match.captured(1), *lineNumber};
    }
    return std::nullopt;
}
