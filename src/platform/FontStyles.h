/*
 * Holds a style set as four bits in one byte; the single-style and list constructors, Include,
 * Exclude and the | operators each set or clear the bit at the style's enum value, so fsBold is
 * bit 0 and fsStrikeOut is bit 3.
 */
#pragma once
// A font's style set: bold, italic, underline, strike-out, one bit each
// (bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out). The bit value
// (0..15) also indexes the style variants of a font.

#include <cstdint>
#include <initializer_list>

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

class TFontStyles
{
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(TFontStyle style) : m_bits(std::uint8_t(1u << style)) {}
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            m_bits |= std::uint8_t(1u << s);
    }
    static constexpr TFontStyles FromBits(unsigned bits)
    {
        TFontStyles r;
        // Bits above the lowest four are dropped: FromBits(0x13) gives 0x03, which is bold and
        // italic.
        r.m_bits = std::uint8_t(bits & 0x0F);
        return r;
    }
    constexpr std::uint8_t Bits() const { return m_bits; }
    constexpr bool Contains(TFontStyle s) const { return (m_bits >> s) & 1u; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr void Include(TFontStyle s) { m_bits |= std::uint8_t(1u << s); }
    constexpr void Exclude(TFontStyle s) { m_bits &= std::uint8_t(~(1u << s)); }
    constexpr bool Intersects(TFontStyles other) const { return (m_bits & other.m_bits) != 0; }
    constexpr TFontStyles &operator|=(TFontStyles other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    friend constexpr TFontStyles operator|(TFontStyles a, TFontStyles b) { return a |= b; }
    constexpr bool operator==(const TFontStyles &) const = default;

private:
    std::uint8_t m_bits = 0;
};

// Lets two single styles combine directly: fsBold | fsItalic is the set with bits 0x03.
constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

// One variant for each combination of the four bits, which is 2 to the 4th.
constexpr unsigned kFontStyleVariants = 16;
