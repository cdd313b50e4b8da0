/*
 * Carries out the attribute setters so that OnChange fires only when a value really differs. Also
 * records the current values as the defaults that the stored-value tests compare against. Assign
 * and AssignColorAndStyle fold up to three changes into a single notification.
 */
#include "highlight/VeHighlighterAttributes.h"

TVeHighlighterAttributes::TVeHighlighterAttributes(const QString &name, const QString &friendlyName)
    : m_friendlyName(friendlyName), m_name(name)
{
}

void TVeHighlighterAttributes::SetBackground(TColor value)
{
    if (m_background != value) {
        m_background = value;
        Changed();
    }
}

void TVeHighlighterAttributes::SetForeground(TColor value)
{
    if (m_foreground != value) {
        m_foreground = value;
        Changed();
    }
}

void TVeHighlighterAttributes::SetStyle(TFontStyles value)
{
    if (m_style != value) {
        m_style = value;
        Changed();
    }
}

void TVeHighlighterAttributes::Assign(const TVeHighlighterAttributes &source)
{
    if (&source == this)
        return;
    m_name = source.m_name;
    // Only the key name is copied; the friendly name keeps its own text.
    AssignColorAndStyle(source);
}

void TVeHighlighterAttributes::AssignColorAndStyle(const TVeHighlighterAttributes &source)
{
    // A single flag collects all three comparisons, so listeners get one call even when
    // background, foreground and style all change.
    bool changed = false;
    if (m_background != source.m_background) {
        m_background = source.m_background;
        changed = true;
    }
    if (m_foreground != source.m_foreground) {
        m_foreground = source.m_foreground;
        changed = true;
    }
    if (m_style != source.m_style) {
        m_style = source.m_style;
        changed = true;
    }
    if (changed)
        Changed();
}

void TVeHighlighterAttributes::InternalSaveDefaultValues()
{
    // After this call each IsXStored test reports false until a setter changes that value.
    m_backgroundDefault = m_background;
    m_foregroundDefault = m_foreground;
    m_styleDefault = m_style;
}

void TVeHighlighterAttributes::Changed()
{
    // With no handler assigned, a change is recorded silently.
    if (OnChange)
        OnChange(this);
}
