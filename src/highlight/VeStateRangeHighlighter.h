#pragma once
// A highlighter whose range is one state byte: the state a line ends in is all
// the next line needs. GetRange gives the state; SetRange takes the low byte of
// a value when it is one of the states the language produces (`KnownStates`, a
// bit per state) and the reset state otherwise.

#include "text/VeEditTypes.h"

#include <cstdint>

template <class TBase, typename TState, TState ResetState, std::uint32_t KnownStates>
class TVeStateRangeHighlighter : public TBase
{
public:
    using TBase::TBase;

    TVeRange GetRange() const override { return m_range; }
    void SetRange(TVeRange value) override
    {
        const unsigned state = unsigned(value & 0xFF);
        m_range = state < 32 && (KnownStates >> state & 1u) ? TState(state) : ResetState;
    }
    void ResetRange() override { m_range = ResetState; }

    TState RangeState() const { return m_range; }

protected:
    // A token of `kind` and `length` units, after which the line is in state `next`.
    void StateToken(int kind, int length, TState next)
    {
        this->SetToken(kind, length);
        m_range = next;
    }

    TState m_range = ResetState;
};

// The bits of `KnownStates` for the states from `first` to `last`.
constexpr std::uint32_t VeStateBits(unsigned first, unsigned last)
{
    std::uint32_t bits = 0;
    for (unsigned state = first; state <= last; ++state)
        bits |= 1u << state;
    return bits;
}
