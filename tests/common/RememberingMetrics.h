#pragma once
// Cell metrics for editor tests that stand in for a font looked up on first
// use: each character outside ASCII is measured once and remembered (the set
// `measured` holds them), and FirstUnmeasured points at those not met yet.
// Characters from U+4E00 on take two cells, the rest one. A test that needs
// a first measuring to cost time says so in FirstMeasuring.

#include "text/VeCellMetrics.h"

#include <set>

class TRememberingMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override
    {
        if (ch >= 0x80 && measured.insert(ch).second)
            FirstMeasuring(ch);
        return ch >= 0x4E00 ? 2 : 1;
    }
    int SupplementaryCharCells(char32_t) const override { return 2; }
    qsizetype FirstUnmeasured(QStringView text, qsizetype from) const override
    {
        for (qsizetype i = from; i < text.size(); ++i)
            if (text[i].unicode() >= 0x80 && !measured.count(text[i].unicode()))
                return i;
        return -1;
    }
    mutable std::set<char16_t> measured;

protected:
    virtual void FirstMeasuring(char16_t) const {}
};
