/*
 * Expands a date/time format string into text for one moment, scanning left to right. Quoted text
 * is copied without its quotes, and the am/pm and a/p markers become the half of the day. Runs of
 * one format letter (compared in lower case) are measured by RunLength, and the run's length picks
 * the form of the field. A flag remembers whether the last field was an hour, so that an m or mm
 * run just after it prints minutes instead of the month. Weekday and month names come from a fixed
 * English locale, so the output does not follow the user's locale.
 */
#include "platform/DateTimeFormat.h"

#include <QLocale>

namespace {

// Counts how many characters from position at, lowered, equal letter, which callers pass already
// in lower case; "DDd/" at 0 with 'd' gives 3. The count stops at the end of the string.
qsizetype RunLength(const QString &format, qsizetype at, QChar letter)
{
    qsizetype n = 0;
    while (at + n < format.size() && format[at + n].toLower() == letter)
        ++n;
    return n;
}

// Left-pads with zeros to at least width digits but never cuts a wider value, so Padded(2024, 2)
// stays "2024".
QString Padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &when)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate date = when.date();
    const QTime time = when.time();
    // The 12-hour clock when the format holds an am/pm marker.
    const QString lower = format.toLower();
    // Decided once for the whole format, so an "hh" that comes before a later "am/pm" already
    // prints the 12-hour value.
    const bool twelve = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p"));
    QString out;
    // Set only by an hour field and cleared by every other field; literal and quoted text leave it
    // alone, so in "hh:mm" the mm after the colon is still minutes.
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            // An unclosed quote copies the rest of the format as text and ends the scan.
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Matched before the letter runs, otherwise the m in "am/pm" would be read as a month or
        // minute field; the output is lower case whatever case the marker has.
        if (lower.mid(i, 5) == QStringLiteral("am/pm")) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lower.mid(i, 3) == QStringLiteral("a/p")) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        // Only these seven letters start a field; any other character, including an a or p outside
        // the markers, is copied as it stands.
        const qsizetype n = (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u'n' || l == u's' || l == u'z')
                                ? RunLength(format, i, l)
                                : 0;
        if (n == 0) {
            out += c;
            ++i;
            continue;
        }
        if (l == u'd') {
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += Padded(date.day(), 2);
            else if (n == 3)
                out += english.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += english.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (l == u'm') {
            // Only m and mm become minutes after an hour; three or more m are still month names.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : Padded(time.minute(), 2);
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += Padded(date.month(), 2);
            } else if (n == 3) {
                out += english.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += english.monthName(date.month(), QLocale::LongFormat);
            }
            afterHour = false;
        } else if (l == u'y') {
            // One or two y give the last two digits, three or more the four-digit year: 2024 gives
            // "24" for yy and "2024" for yyy.
            out += n <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4);
            afterHour = false;
        } else if (l == u'h') {
            int hour = time.hour();
            if (twelve)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += n == 1 ? QString::number(hour) : Padded(hour, 2);
            afterHour = true;
        } else if (l == u'n') {
            out += n == 1 ? QString::number(time.minute()) : Padded(time.minute(), 2);
            afterHour = false;
        } else if (l == u's') {
            out += n == 1 ? QString::number(time.second()) : Padded(time.second(), 2);
            afterHour = false;
        } else {
            // z and zz print the milliseconds unpadded, three or more pad them to three digits: 7
            // ms gives "7" or "007".
            out += n < 3 ? QString::number(time.msec()) : Padded(time.msec(), 3);
            afterHour = false;
        }
        // Skips the whole run, so a run longer than the listed forms, such as "hhh", is still a
        // single field.
        i += n;
    }
    return out;
}
