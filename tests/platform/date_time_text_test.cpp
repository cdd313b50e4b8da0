// The date and time formatter of the Insert Date/Time command.

#include "platform/DateTimeText.h"

#include <gtest/gtest.h>

TEST(DateTimeText, FormatsTheTokensOfTheSetting)
{
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 4));
    struct Case {
        const char16_t *Format;
        const char16_t *Want;
    };
    const Case cases[] = {
        {kDefaultDateTimeFormat, u"07/03/2026 [09:05:04]"},
        {u"yyyy-mm-dd", u"2026-03-07"},
        {u"d.m.yy", u"7.3.26"},
        {u"h:n:s", u"9:5:4"},
        // "mm" right after an "hh" token is the minute, also across separators.
        {u"hh:mm", u"09:05"},
        {u"hh mm dd/mm", u"09 05 07/03"},
        {u"mm hh", u"03 09"},
        // Letters are tokens in any case; quoted text is copied without quotes.
        {u"DD/MM/YYYY", u"07/03/2026"},
        {u"'at' hh\"h\"nn", u"at 09h05"},
        {u"[T]", u"[T]"},
        {u"", u""},
        {u"'open", u"open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTimeText(QString::fromUtf16(c.Format), time), QString::fromUtf16(c.Want))
            << QString::fromUtf16(c.Format).toStdString();
}

TEST(DateTimeText, SeparatorsAndTheLastHourOfTheDay)
{
    const QDateTime time(QDate(1999, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("dd/mm/yyyy hh:nn:ss"), time, u'.', u'-'),
              QStringLiteral("31.12.1999 23-59-58"));
}
