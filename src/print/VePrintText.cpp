/*
 * Splits an over-long line at break characters and turns page numbers into Roman numerals.
 */
#include "print/VePrintText.h"

bool WrapTextEx(const QString &line, std::string_view breakChars, int maxCol, std::vector<int> &positions)
{
    const int length = int(line.size());
    if (length <= maxCol)
        return true;
    bool result = false;
    int previous = 0;
    int candidate = 0; // the latest break character of the current piece, 0 for none
    // Example: "aa bb cc", break " ", maxCol 4. At p=5 the piece exceeds 4 with candidate 3, so 3
    // is pushed. At p=8 candidate 6 is pushed, and the 2 characters left fit, so the loop stops.
    for (int p = 1; p <= length; ++p) {
        const bool found = p - previous > maxCol && candidate != 0;
        if (!found) {
            const char16_t ch = line.at(p - 1).unicode();
            // Only characters below 256 are compared, since breakChars holds 8-bit characters.
            if (ch < 256 && breakChars.find(char(ch)) != std::string_view::npos)
                candidate = p;
            continue;
        }
        result = true;
        positions.push_back(candidate);
        previous = candidate;
        if (length - previous > maxCol && p != length)
            candidate = 0;
        else
            break;
    }
    return result;
}

QString IntToRoman(int value)
{
    if (value <= 0)
        return {};
    struct Step {
        int amount;
        const char *text;
    };
    static constexpr Step kSteps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                                      {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString result;
    for (const Step &step : kSteps) {
        // The loop is greedy: 1444 takes M, CD, XL, IV and gives MCDXLIV.
        while (value >= step.amount) {
            result += QLatin1String(step.text);
            value -= step.amount;
        }
    }
    return result;
}
