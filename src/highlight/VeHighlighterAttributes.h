#pragma once
// The display attribute of one token class of a language: background and
// foreground colour and font style, with the defaults the language set up.

#include "highlight/VeNotifyEventChain.h"
#include "highlight/VePersistent.h"
#include "platform/Color.h"
#include "platform/FontStyles.h"

#include <QString>
#include <cstdint>

class TVeHighlighterAttributes : public TVePersistent
{
public:
    TVeHighlighterAttributes(const QString &name, const QString &friendlyName);

    TColor Background() const { return m_background; }
    void SetBackground(TColor value);
    TColor Foreground() const { return m_foreground; }
    void SetForeground(TColor value);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles value);
    // The style as an integer: bold 1, italic 2, underline 4, strike-out 8.
    int GetStyleFromInt() const { return m_style.Bits(); }
    void SetStyleFromInt(int value) { SetStyle(TFontStyles::FromBits(std::uint8_t(value & 0x0F))); }

    // Key in the settings file and in the highlighter's attribute list.
    const QString &Name() const { return m_name; }
    // Display text (a resource text such as "Reserved Word").
    const QString &FriendlyName() const { return m_friendlyName; }

    // Stored only when different from the default recorded by the language.
    bool IsBackgroundStored() const { return m_background != m_backgroundDefault; }
    bool IsForegroundStored() const { return m_foreground != m_foregroundDefault; }
    bool IsStyleStored() const { return m_style != m_styleDefault; }
    TColor BackgroundDefault() const { return m_backgroundDefault; }
    TColor ForegroundDefault() const { return m_foregroundDefault; }
    TFontStyles StyleDefault() const { return m_styleDefault; }

    // Copies the name, then colours and style.
    void Assign(const TVeHighlighterAttributes &source);
    // Copies each of background, foreground and style that differs; one change call if any did.
    void AssignColorAndStyle(const TVeHighlighterAttributes &source);
    // Records the current colours and style as the defaults.
    void InternalSaveDefaultValues();

    // Called with this attribute as sender when a colour or the style really changes.
    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    TColor m_background = clNone;
    TColor m_backgroundDefault = clNone;
    TColor m_foreground = clNone;
    TColor m_foregroundDefault = clNone;
    QString m_friendlyName;
    QString m_name;
    TFontStyles m_style;
    TFontStyles m_styleDefault;
};
