/*
 * Builds the Insert Date/Time text from a format. Quoted text is copied without its quotes, '/'
 * and ':' become the given separators, and each run of one letter (case folded by Upper) becomes a
 * field. The previous letter token is remembered, so an M run right after an H run prints minutes;
 * non-letters between them do not reset it.
 */
#include "platform/DateTimeText.h"

namespace {

// The two-digit form pads with a zero but never truncates; the other form is plain.
QString Number(int value, bool twoDigits)
{
    return twoDigits ? QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')) : QString::number(value);
}

// Folds only ASCII a to z by subtracting 32; every other character keeps its case.
QChar Upper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

} // namespace

QString FormatDateTimeText(const QString &format, const QDateTime &time, QChar dateSeparator, QChar timeSeparator)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QString result;
    result.reserve(format.size() + 8);
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            result += QStringView(format).mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        QChar token = Upper(c);
        // Anything outside A to Z after folding, such as digits, spaces or non-ASCII letters, is
        // literal.
        if (token < u'A' || token > u'Z') {
            result += c == u'/' ? dateSeparator : c == u':' ? timeSeparator : c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && Upper(format[i + run]) == token)
            ++run;
        // Any letter run in between, as in "h d m", sets lastToken to something else, and the m is
        // then the month again.
        if (token == u'M' && lastToken == u'H')
            token = u'N';
        lastToken = token;
        switch (token.unicode()) {
        case u'D':
        case u'M':
        case u'H':
        case u'N':
        case u'S': {
            // For a run of 3 and day 5, the loop below writes "05" and then "5", giving "055".
            const int value = token == u'D'   ? date.day()
                              : token == u'M' ? date.month()
                              : token == u'H' ? clock.hour()
                              : token == u'N' ? clock.minute()
                                              : clock.second();
            // Runs longer than two repeat the token ("ddd" is "dd" then "d").
            for (qsizetype left = run; left > 0; left -= 2)
                result += Number(value, left >= 2);
            break;
        }
        case u'Y':
            // Three or more Y give a four-digit year, fewer the last two digits zero-padded: 2007
            // gives "07".
            if (run >= 3)
                result += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            else
                result += Number(date.year() % 100, true);
            break;
        default:
            // Unknown letters such as W or Z are copied as the whole run, with their case
            // unchanged.
            result += QStringView(format).mid(i, run);
            break;
        }
        i += run;
    }
    return result;
}
