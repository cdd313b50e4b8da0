#pragma once
// The colours of selected text.

#include "platform/Color.h"

#include <functional>

class TVeSelectedColor
{
public:
    // Copies both colours and fires OnChange.
    void Assign(const TVeSelectedColor &source);

    TColor Background() const { return m_background; }
    void SetBackground(TColor value);
    TColor Foreground() const { return m_foreground; }
    void SetForeground(TColor value);

    std::function<void(TVeSelectedColor *sender)> OnChange;

private:
    void Changed();

    TColor m_background = clHighlight;
    TColor m_foreground = clHighlightText;
};
