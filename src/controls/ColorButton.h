#pragma once
// TColorButton: a button that shows a colour and picks another from a menu:
// the 16 standard colours, the system colours, "None" and "Default", and
// "More..." for the full colour dialog. The colour is a stored TColor value,
// so a system colour stays a system colour.

#include "platform/Color.h"

#include <QToolButton>

#include <functional>

class TColorButton : public QToolButton
{
public:
    explicit TColorButton(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    // Runs OnChange when the colour changes.
    void SetColor(TColor value);
    std::function<void()> OnChange;

    // The colours the menu offers, in menu order: standard, then system ones.
    static const QList<TColor> &StandardColors();
    static const QList<TColor> &SystemColors();
    // The readable name of a colour in the menu ("Red", "Window", "None").
    static QString DisplayName(TColor color);

    QSize sizeHint() const override;

private:
    void ChooseMore();

    TColor m_color = clBlack;
};
