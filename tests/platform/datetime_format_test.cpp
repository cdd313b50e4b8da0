/*
 * Checks that FormatDateTime turns each stored format into the expected text for a fixed morning
 * and evening moment. The cases cover padded and unpadded tokens, day and month names, am/pm
 * markers, milliseconds and quoted literals. They also cover the rule that m following an hour
 * token means minutes.
 */
#include "platform/DateTimeFormat.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

namespace datetime_format_test {

namespace {

TEST(DateTimeFormat, StoredFormatsGiveTheirTexts)
{
    // The 21 milliseconds feed the zzz case, which gives 4.021 next to the unpadded second.
    const QDateTime morning(QDate(2026, 3, 7), QTime(9, 5, 4, 21));
    const QDateTime evening(QDate(2026, 12, 24), QTime(21, 45, 0));
    const struct {
        const char *Format;
        const QDateTime *When;
        const char *Text;
    } cases[] = {
        {"dd/mm/yyyy [hh:nn:ss]", &morning, "07/03/2026 [09:05:04]"},
        {"yyyy", &morning, "2026"},
        {"d.m.yy", &morning, "7.3.26"},
        {"dddd, mmmm d", &evening, "Thursday, December 24"},
        {"ddd mmm", &evening, "Thu Dec"},
        {"hh:mm", &evening, "21:45"}, // m after an hour is the minute
        {"h:nn am/pm", &evening, "9:45 pm"},
        {"h:nn a/p", &morning, "9:05 a"},
        {"s.zzz", &morning, "4.021"},
        {"'yyyy' \"dd\" yyyy", &morning, "yyyy dd 2026"},
        {"[x]", &morning, "[x]"},
        {"", &morning, ""},
        {"yyyy-mm-dd", &morning, "2026-03-07"},
        {"h:n:s", &morning, "9:5:4"},
        // "mm" right after an "hh" token is the minute, also across separators.
        {"hh mm dd/mm", &morning, "09 05 07/03"},
        {"mm hh", &morning, "03 09"},
        {"DD/MM/YYYY", &morning, "07/03/2026"},
        {"'at' hh\"h\"nn", &morning, "at 09h05"},
        {"'open", &morning, "open"},
    };
    // Streaming the format after EXPECT_EQ names the failing row, since the table rows carry no
    // other label.
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.Format), *c.When), QString::fromUtf8(c.Text)) << c.Format;
}

} // namespace

} // namespace datetime_format_test
