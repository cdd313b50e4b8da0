#pragma once
// The date and time text of the Insert Date/Time command: our own formatter
// for the format tokens the settings store, independent of the locale.
//
// Tokens (letters without regard to case): "d" / "dd" day, "m" / "mm" month,
// "yy" / "yyyy" year, "h" / "hh" hour of a 24-hour clock, "n" / "nn" minute,
// "s" / "ss" second; the doubled form has a leading zero. "m" or "mm" right
// after an "h" or "hh" token (only non-letters between) is the minute. "/"
// and ":" become the date and time separators. Text in double or single
// quotes is copied without its quotes; every other character is copied.

#include <QChar>
#include <QDateTime>
#include <QString>

inline constexpr const char16_t *kDefaultDateTimeFormat = u"dd/mm/yyyy [hh:nn:ss]";

QString FormatDateTimeText(const QString &format, const QDateTime &time, QChar dateSeparator = u'/',
                           QChar timeSeparator = u':');
