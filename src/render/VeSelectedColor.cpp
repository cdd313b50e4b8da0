/*
 * Holds the selection's two colours; the setters store only a changed value and then fire
 * OnChange, while Assign fires it always.
 */
#include "render/VeSelectedColor.h"

void TVeSelectedColor::Changed()
{
    // With no handler set, a change is silent.
    if (OnChange)
        OnChange(this);
}

void TVeSelectedColor::Assign(const TVeSelectedColor &source)
{
    m_background = source.m_background;
    m_foreground = source.m_foreground;
    Changed();
}

void TVeSelectedColor::SetBackground(TColor value)
{
    if (m_background == value)
        return;
    m_background = value;
    Changed();
}

void TVeSelectedColor::SetForeground(TColor value)
{
    if (m_foreground == value)
        return;
    m_foreground = value;
    Changed();
}
