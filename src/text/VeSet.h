/*
 * Stores a set of enumeration values as the bits of an unsigned integer, one bit per ordinal;
 * FromBits and ToBits give those raw bits as they are.
 */
#pragma once
// A set of enumeration values, one bit per ordinal (bit n for the value n), as
// option sets are stored: TVeSet<TVeSearchOption>{soMatchCase, soWholeWord}.

#include <cstdint>
#include <initializer_list>

template <typename E, typename Bits = std::uint32_t>
class TVeSet
{
public:
    constexpr TVeSet() = default;
    constexpr TVeSet(E value) : m_bits(Bit(value)) {}
    constexpr TVeSet(std::initializer_list<E> values)
    {
        for (E v : values)
            m_bits |= Bit(v);
    }
    static constexpr TVeSet FromBits(Bits bits)
    {
        TVeSet r;
        r.m_bits = bits;
        return r;
    }
    constexpr Bits ToBits() const { return m_bits; }
    constexpr bool Contains(E value) const { return (m_bits & Bit(value)) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr TVeSet &Include(E value)
    {
        m_bits |= Bit(value);
        return *this;
    }
    constexpr TVeSet &Exclude(E value)
    {
        // The complement is cast back because ~ on a type narrower than int yields an int.
        m_bits &= Bits(~Bit(value));
        return *this;
    }
    constexpr TVeSet &operator|=(TVeSet other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    friend constexpr TVeSet operator|(TVeSet a, TVeSet b) { return a |= b; }
    // A value on the right is first made into a one-element set.
    friend constexpr TVeSet operator|(TVeSet a, E b) { return a |= TVeSet(b); }
    friend constexpr bool operator==(TVeSet, TVeSet) = default;

private:
    // A value's ordinal must be below the bit width of Bits: with the default 32-bit Bits, that
    // means ordinals 0 to 31.
    static constexpr Bits Bit(E value) { return Bits(Bits(1) << unsigned(value)); }
    Bits m_bits = 0;
};
