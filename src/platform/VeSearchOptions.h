/*
 * Holds the search options as a bit set in one byte. Each enumerator's value is its bit position,
 * and Bits and FromBits convert to and from the raw byte.
 */
#pragma once
// The options of a search: one byte, one bit per option in this order
// (soMatchCase is bit value 1, soPrompt 128).

#include <cstdint>
#include <initializer_list>

enum TVeSearchOption : std::uint8_t {
    soMatchCase,
    soWholeWord,
    soBackwards,
    soEntireScope,
    soSelectedOnly,
    soReplace,
    soReplaceAll,
    soPrompt
};

class TVeSearchOptions
{
public:
    constexpr TVeSearchOptions() = default;
    // For example, soReplace (value 5) gives the bits 1 << 5 = 32.
    constexpr TVeSearchOptions(TVeSearchOption option) : m_bits(std::uint8_t(1u << option)) {}
    constexpr TVeSearchOptions(std::initializer_list<TVeSearchOption> options)
    {
        for (TVeSearchOption o : options)
            m_bits |= std::uint8_t(1u << o);
    }
    // The cast keeps only the low eight bits: FromBits(0x101) holds only soMatchCase.
    static constexpr TVeSearchOptions FromBits(unsigned bits)
    {
        TVeSearchOptions r;
        r.m_bits = std::uint8_t(bits);
        return r;
    }
    constexpr std::uint8_t Bits() const { return m_bits; }
    // Shifts the option's bit down to bit 0; soBackwards (2) tests the bit with value 4.
    constexpr bool Contains(TVeSearchOption o) const { return (m_bits >> o) & 1u; }
    constexpr void Include(TVeSearchOption o) { m_bits |= std::uint8_t(1u << o); }
    // The complement is cut to one byte, so only this option's bit is cleared.
    constexpr void Exclude(TVeSearchOption o) { m_bits &= std::uint8_t(~(1u << o)); }
    constexpr bool operator==(const TVeSearchOptions &) const = default;

private:
    std::uint8_t m_bits = 0;
};
