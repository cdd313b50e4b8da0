// Any pattern, line and replacement template: the plain engine finds what a
// naive scan finds, the expression engine either finds matches that lie in the
// line or reports an error, and replacements never fail.

#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"
#include "text/VeUnicode.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<int> Naive(const QString &text, const QString &pattern, bool matchCase, bool whole)
{
    const QString t = matchCase ? text : VeWideLowerCase(text);
    const QString p = matchCase ? pattern : VeWideLowerCase(pattern);
    std::vector<int> result;
    qsizetype i = 0;
    while (i + p.size() <= t.size()) {
        bool hit = QStringView(t).mid(i, p.size()) == p;
        if (hit && whole)
            hit = (i == 0 || TVeEditSearch::IsWordBreakChar(t[i - 1].unicode()))
                  && (i + p.size() == t.size() || TVeEditSearch::IsWordBreakChar(t[i + p.size()].unicode()));
        if (hit) {
            result.push_back(int(i + 1));
            i += p.size();
        } else {
            ++i;
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    // UTF-16 units, split into pattern, line and template at 0xFFFF units.
    std::vector<QString> parts(1);
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += QChar(unit);
    }
    parts.resize(3);
    const QString &pattern = parts[0], &line = parts[1], &tmpl = parts[2];
    TVeSearchOptions options;
    if (flags & 1)
        options.Include(soMatchCase);
    if (flags & 2)
        options.Include(soWholeWord);

    if (!pattern.isEmpty()) {
        // The engines are kept from input to input, as the editor keeps them.
        static TVeEditSearch plain;
        plain.SetVectorScan(!(flags & 4));
        plain.SetOptions(options);
        plain.SetPattern(pattern);
        const int count = plain.FindAll(line);
        const std::vector<int> expected = Naive(line, pattern, flags & 1, flags & 2);
        check(count == int(expected.size()));
        for (int i = 0; i < count; ++i)
            check(plain.GetResult(i) == expected[std::size_t(i)]);
    }

    static TVeEditRegexSearch regex;
    regex.SetOptions(options);
    regex.SetPattern(pattern);
    try {
        const int count = regex.FindAll(line);
        int end = 0;
        for (int i = 0; i < count; ++i) {
            const int column = regex.GetResult(i), length = regex.GetLength(i);
            check(column >= 1 && length >= 0 && column - 1 + length <= line.size() && column - 1 >= end);
            end = column - 1 + length;
            regex.Replace(line.mid(column - 1, length), tmpl, i);
        }
        regex.Replace(line, tmpl);
    } catch (const EVeSearchError &) {
    }
    QString storage;
    check(VeMatchableText(line, storage).size() == line.size());
    VeRegexLiteralPrefix(pattern, flags & 1);
    return 0;
}
