#pragma once
// TVeHotKey: an edit-like control that captures one keyboard shortcut. A key
// pressed with modifiers becomes the hot key; combinations listed in
// InvalidKeys take the Modifiers instead (by default a bare key or Shift+key
// becomes Alt+key). While only modifier keys are held the hot key is 0 and the
// text shows the modifiers so far.

#include "render/BorderStyle.h"
#include "platform/Color.h"
#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"
#include "text/VeSet.h"

#include <QString>
#include <QWidget>

enum THKInvalidKey : std::uint8_t {
    hcNone,
    hcShift,
    hcCtrl,
    hcAlt,
    hcShiftCtrl,
    hcShiftAlt,
    hcCtrlAlt,
    hcShiftCtrlAlt
};
using THKInvalidKeys = TVeSet<THKInvalidKey, std::uint8_t>;

enum THKModifier : std::uint8_t { hkShift, hkCtrl, hkAlt };
using THKModifiers = TVeSet<THKModifier, std::uint8_t>;

TShiftState ModifiersToShiftState(THKModifiers modifiers);
// The Shift, Ctrl and Alt part of a shift state as a combination value.
THKInvalidKey ShiftStateToTHKInvalidKey(TShiftState shift);
// True for the Shift key with Shift held, Ctrl with Ctrl held, Alt with Alt held.
bool KeySameAsShiftState(TVirtualKey key, TShiftState shift);
// "Ctrl+", "Shift+", "Alt+" for the modifiers present, then the key's name (a
// modifier key itself has none here); "(None)" when that gives nothing.
QString ShortCutToTextEx(TVirtualKey key, TShiftState shift);

class TVeHotKey : public QWidget
{
    Q_OBJECT

public:
    explicit TVeHotKey(QWidget *parent = nullptr);

    TBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TShortCut HotKey() const { return fHotKey; }
    void SetHotKey(TShortCut value);
    THKInvalidKeys InvalidKeys() const { return fInvalidKeys; }
    void SetInvalidKeys(THKInvalidKeys value);
    THKModifiers Modifiers() const { return fModifiers; }
    void SetModifiers(THKModifiers value);
    TColor Color() const { return fColor; }
    void SetColor(TColor value);
    // The readable form shown.
    QString Text() const { return fText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int BorderWidth() const;
    void ShowText(const QString &text);
    // The shift state after the invalid-key rule.
    TShiftState ValidShift(TShiftState shift) const;

    TBorderStyle fBorderStyle = bsSingle;
    TShortCut fHotKey = 0;
    THKInvalidKeys fInvalidKeys{hcNone, hcShift};
    THKModifiers fModifiers{hkAlt};
    TColor fColor = clWindow;
    QString fText;
    bool fOnlyModifiers = false;
};
