#pragma once
// The operators and punctuation of a language as data: a scanner asks for the
// longest one that starts where it stands, instead of a ladder of cases per
// character. The table is given as one text of operators separated by spaces
// ("( ) ; < << <<= <="), all of them ASCII and at most four units long.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

class TVeOperatorTable
{
public:
    explicit TVeOperatorTable(std::u16string_view operators)
    {
        std::size_t start = 0;
        while (start < operators.size()) {
            std::size_t end = operators.find(u' ', start);
            if (end == std::u16string_view::npos)
                end = operators.size();
            if (end > start)
                Add(operators.substr(start, end - start));
            start = end + 1;
        }
        // Each first unit's longer operators, longest first, so that the first one that matches wins.
        for (std::size_t c = 0; c < m_first.size(); ++c) {
            m_first[c].Begin = std::uint8_t(m_longer.size());
            for (std::size_t length = MaxLength; length >= 2; --length) {
                for (std::u16string_view op : m_pending) {
                    if (op[0] != c || op.size() != length)
                        continue;
                    TLonger longer{{}, std::uint8_t(length)};
                    op.substr(1).copy(longer.Rest.data(), length - 1);
                    m_longer.push_back(longer);
                    if (op[1] < 128)
                        m_first[c].Seconds[op[1] >> 6] |= std::uint64_t(1) << (op[1] & 63);
                }
            }
            if (m_longer.size() > 255)
                throw std::length_error("Too many operators");
            m_first[c].End = std::uint8_t(m_longer.size());
        }
        m_pending.clear();
    }

    // The length of the longest operator at the start of `text` (`length` units
    // are readable there, at least one); 0 when none starts there.
    int Match(const char16_t *text, int length) const
    {
        const char16_t first = text[0];
        if (first >= m_first.size())
            return 0;
        const TFirst &entry = m_first[first];
        // Brackets, commas and semicolons start no longer operator.
        if (entry.Begin == entry.End)
            return entry.Single ? 1 : 0;
        // Most other operators stand alone too: the unit after them is no second unit of a longer one.
        const char16_t second = length > 1 ? text[1] : 0;
        if (second >= 128 || !(entry.Seconds[second >> 6] >> (second & 63) & 1))
            return entry.Single ? 1 : 0;
        for (int i = entry.Begin; i < entry.End; ++i) {
            const TLonger &op = m_longer[std::size_t(i)];
            if (op.Length > length)
                continue;
            int k = 1;
            while (k < op.Length && text[k] == op.Rest[std::size_t(k - 1)])
                ++k;
            if (k == op.Length)
                return op.Length;
        }
        return entry.Single ? 1 : 0;
    }

private:
    static constexpr std::size_t MaxLength = 4;

    void Add(std::u16string_view op)
    {
        if (op.size() > MaxLength || op[0] >= m_first.size())
            throw std::invalid_argument("Operators are ASCII and at most four units long");
        if (op.size() == 1)
            m_first[op[0]].Single = true;
        else
            m_pending.push_back(op);
    }

    struct TFirst
    {
        bool Single = false;
        std::uint8_t Begin = 0;
        std::uint8_t End = 0;
        // The units that stand second in the longer operators, a bit each.
        std::array<std::uint64_t, 2> Seconds{};
    };
    std::array<TFirst, 128> m_first{};
    // An operator of two units or more: the units after its first, and its length.
    struct TLonger
    {
        std::array<char16_t, MaxLength - 1> Rest;
        std::uint8_t Length;
    };
    // The longer operators, grouped by their first unit.
    std::vector<TLonger> m_longer;
    std::vector<std::u16string_view> m_pending;
};
