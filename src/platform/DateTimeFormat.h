#pragma once
// Date and time formats as the settings write them ("dd/mm/yyyy [hh:nn:ss]"):
// d dd ddd dddd (day, short and long weekday name), m mm mmm mmmm (month;
// minute right after an hour), yy yyyy, h hh, n nn (minute), s ss, z zzz
// (milliseconds), am/pm and a/p (12-hour clock), text in double or single
// quotes as it stands; every other character is copied. Letters compare
// without regard to case. Names are English.

#include <QDateTime>
#include <QString>

// The format the settings hold when none is stored ("DateTimeFormat").
inline constexpr const char16_t *kDefaultDateTimeFormat = u"dd/mm/yyyy [hh:nn:ss]";

QString FormatDateTime(const QString &format, const QDateTime &when);
