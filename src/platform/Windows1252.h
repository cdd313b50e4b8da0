#pragma once
// The windows-1252 code page, the default 8-bit code page of text files and the
// code page of text stored by earlier Windows versions: what each byte stands
// for, which bytes are letters, and their lower case.

#include <array>
#include <initializer_list>

// Bytes 0x80..0x9F; the rest of the code page equals Latin-1. The five bytes
// that the code page leaves undefined map to the C1 control of the same
// number, so that every byte survives a round trip.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t Windows1252ToUnicode(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b);
}

namespace windows1252_detail {

struct TLetterTable {
    std::array<bool, 256> letter{};
    std::array<unsigned char, 256> lower{};
    constexpr TLetterTable()
    {
        for (unsigned c = 0; c < 256; ++c) {
            lower[c] = static_cast<unsigned char>(c);
            letter[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
        }
        // f hook, S caron, OE, Z caron, s caron, oe, z caron, Y diaeresis,
        // the ordinal indicators and micro.
        for (unsigned c : {0x83u, 0x8Au, 0x8Cu, 0x8Eu, 0x9Au, 0x9Cu, 0x9Eu, 0x9Fu, 0xAAu, 0xB5u, 0xBAu})
            letter[c] = true;
        for (unsigned c = 'A'; c <= 'Z'; ++c)
            lower[c] = static_cast<unsigned char>(c + 0x20);
        for (unsigned c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                lower[c] = static_cast<unsigned char>(c + 0x20);
        lower[0x8A] = 0x9A;
        lower[0x8C] = 0x9C;
        lower[0x8E] = 0x9E;
        lower[0x9F] = 0xFF;
    }
};

inline constexpr TLetterTable kLetterTable;

} // namespace windows1252_detail

constexpr bool IsWindows1252Letter(unsigned char c)
{
    return windows1252_detail::kLetterTable.letter[c];
}
constexpr unsigned char Windows1252Lower(unsigned char c)
{
    return windows1252_detail::kLetterTable.lower[c];
}
