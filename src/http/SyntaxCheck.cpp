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

std::optional<TMessageLocation> LocateMessage(QStringView line, const std::function<bool(const QString &)> &fileExists)
{
    // The place is the last "on line N" of the message; the file name ends
    // right before it.
    static const QRegularExpression tail(QStringLiteral(" on line ([0-9]*)"));
    qsizetype tailStart = -1;
    QString number;
    for (auto it = tail.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        tailStart = match.capturedStart();
        number = match.captured(1);
    }
    if (tailStart < 0)
        return std::nullopt;
    bool ok = false;
    const int lineNumber = number.toInt(&ok);
    if (!ok)
        return std::nullopt;

    std::optional<QString> first;
    for (qsizetype at = line.indexOf(u"in "); at >= 0 && at + 3 <= tailStart; at = line.indexOf(u"in ", at + 1)) {
        const QString file = line.mid(at + 3, tailStart - at - 3).toString();
        if (!first)
            first = file;
        if (fileExists && !file.isEmpty() && fileExists(file))
            return TMessageLocation{file, lineNumber};
    }
    if (!first)
        return std::nullopt;
    return TMessageLocation{*first, lineNumber};
}
