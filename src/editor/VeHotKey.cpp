/*
 * Implements the shortcut capture control and the helpers that map between modifier sets, shift
 * states and shortcut text. A key press becomes a virtual key and a shift state. ValidShift swaps
 * a combination listed in fInvalidKeys for the Modifiers, and the result is stored in fHotKey and
 * shown through ShowText, which repaints only when the text changes. SetInvalidKeys and
 * SetModifiers rerun SetHotKey so the stored key follows the current rules. fOnlyModifiers marks a
 * press of modifiers alone, so that release or loss of focus shows "(None)" again.
 */
#include "editor/VeHotKey.h"

#include "render/VeQtColor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

bool IsModifierKey(TVirtualKey key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
        return true;
    default:
        return false;
    }
}

// Maps the generic, left and right form of each modifier key to its shift flag; any other key
// gives 0, which KeySameAsShiftState reads as not a modifier.
TShiftState ModifierOfKey(TVirtualKey key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return ssShift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return ssCtrl;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return ssAlt;
    default:
        return 0;
    }
}

} // namespace

TShiftState ModifiersToShiftState(THKModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers.Contains(hkShift))
        shift |= ssShift;
    if (modifiers.Contains(hkCtrl))
        shift |= ssCtrl;
    if (modifiers.Contains(hkAlt))
        shift |= ssAlt;
    return shift;
}

THKInvalidKey ShiftStateToTHKInvalidKey(TShiftState shift)
{
    // Tested from the widest combination down, so Shift+Ctrl+Alt gives hcShiftCtrlAlt rather than
    // stopping at hcCtrlAlt.
    const bool s = shift & ssShift, c = shift & ssCtrl, a = shift & ssAlt;
    if (s && c && a)
        return hcShiftCtrlAlt;
    if (c && a)
        return hcCtrlAlt;
    if (s && a)
        return hcShiftAlt;
    if (s && c)
        return hcShiftCtrl;
    if (a)
        return hcAlt;
    if (c)
        return hcCtrl;
    if (s)
        return hcShift;
    return hcNone;
}

bool KeySameAsShiftState(TVirtualKey key, TShiftState shift)
{
    const TShiftState modifier = ModifierOfKey(key);
    // Example: VK_LSHIFT with ssShift|ssCtrl gives modifier ssShift, which is present, so true;
    // VK_A gives modifier 0, so false.
    return modifier != 0 && (shift & modifier) != 0;
}

QString ShortCutToTextEx(TVirtualKey key, TShiftState shift)
{
    QString text;
    if (shift & ssCtrl)
        text += QStringLiteral("Ctrl+");
    if (shift & ssShift)
        text += QStringLiteral("Shift+");
    if (shift & ssAlt)
        text += QStringLiteral("Alt+");
    // Ctrl held alone arrives as VK_CONTROL with ssCtrl, so the text is "Ctrl+" with no key name
    // after it.
    if (!IsModifierKey(key))
        text += VirtualKeyName(key);
    return text.isEmpty() ? QStringLiteral("(None)") : text;
}

TVeHotKey::TVeHotKey(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAutoFillBackground(false);
    // The start value is the bare A key. Because the default InvalidKeys holds hcNone, ValidShift
    // turns it into Alt+A.
    SetHotKey(VK_A);
}

void TVeHotKey::SetBorderStyle(TBorderStyle value)
{
    if (value == fBorderStyle)
        return;
    fBorderStyle = value;
    // updateGeometry is needed because BorderWidth, and so both size hints, depend on the border
    // style.
    updateGeometry();
    update();
}

void TVeHotKey::SetColor(TColor value)
{
    if (value == fColor)
        return;
    fColor = value;
    update();
}

TShiftState TVeHotKey::ValidShift(TShiftState shift) const
{
    // The Modifiers replace the pressed set rather than adding to it: with InvalidKeys {hcNone,
    // hcShift} and Modifiers {hkAlt}, Shift+F2 becomes Alt+F2.
    if (fInvalidKeys.Contains(ShiftStateToTHKInvalidKey(shift)))
        return ModifiersToShiftState(fModifiers);
    return shift;
}

void TVeHotKey::SetHotKey(TShortCut value)
{
    TVirtualKey key = 0;
    TShiftState shift = 0;
    ShortCutToKey(value, key, shift);
    if (key == 0) {
        // No key is no shortcut, whatever the modifiers would be.
        fHotKey = 0;
        ShowText(QStringLiteral("(None)"));
        return;
    }
    shift = ValidShift(shift);
    fHotKey = ShortCut(key, shift);
    ShowText(ShortCutToTextEx(key, shift));
}

void TVeHotKey::SetInvalidKeys(THKInvalidKeys value)
{
    fInvalidKeys = value;
    // Reapplies the new rule to the stored key, so a key saved under the old rules is converted at
    // once.
    SetHotKey(fHotKey);
}

void TVeHotKey::SetModifiers(THKModifiers value)
{
    fModifiers = value;
    SetHotKey(fHotKey);
}

void TVeHotKey::ShowText(const QString &text)
{
    if (text == fText)
        return;
    fText = text;
    update();
}

int TVeHotKey::BorderWidth() const
{
    if (fBorderStyle == bsNone)
        return 0;
    QStyleOptionFrame option;
    option.initFrom(this);
    // At least 1, so a style that reports a zero frame width still leaves room for the drawn
    // frame.
    return std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this));
}

QSize TVeHotKey::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int inset = 2 * (BorderWidth() + 1);
    // Wide enough for the longest modifier text. The inset is the border plus the one-pixel text
    // margin paintEvent uses, on both sides; a border of 2 gives 6.
    return QSize(metrics.horizontalAdvance(QStringLiteral("Ctrl+Shift+Alt+PgDn")) + inset + 1,
                 metrics.height() + inset + 2);
}

QSize TVeHotKey::minimumSizeHint() const
{
    const int inset = 2 * (BorderWidth() + 1);
    return QSize(inset + 8, fontMetrics().height() + inset);
}

bool TVeHotKey::event(QEvent *event)
{
    // Tab and the arrow keys are shortcuts to capture, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    // Accepting ShortcutOverride keeps application shortcuts from firing while this control has
    // focus, so their keys reach keyPressEvent as KeyPress.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TVeHotKey::keyPressEvent(QKeyEvent *event)
{
    const TVirtualKeyStroke stroke =
        VirtualKeyFromQt(event->key(), event->modifiers(), quint32(event->nativeScanCode()));
    const TVirtualKey key = stroke.Key;
    // A modifier key's own press may not yet carry its modifier.
    TShiftState shift = TShiftState((stroke.Shift | ModifierOfKey(key)) & ssModifiers);
    // Computed before ValidShift, which may drop the key's own flag: Shift alone becomes Alt, so
    // the text reads "Alt+", yet it still counts as modifiers only.
    fOnlyModifiers = KeySameAsShiftState(key, shift);
    shift = ValidShift(shift);
    // A key with no virtual-key mapping comes back as 0 and, like a bare modifier, leaves no
    // shortcut.
    fHotKey = fOnlyModifiers || key == 0 ? 0 : ShortCut(key, shift);
    ShowText(ShortCutToTextEx(key, shift));
    event->accept();
}

void TVeHotKey::keyReleaseEvent(QKeyEvent *event)
{
    // Only a modifier-only press is undone on release; a complete shortcut stays shown after its
    // keys go up.
    if (fOnlyModifiers)
        ShowText(QStringLiteral("(None)"));
    event->accept();
}

void TVeHotKey::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the caret that paintEvent draws only while focused appears.
    update();
}

void TVeHotKey::focusOutEvent(QFocusEvent *event)
{
    if (fOnlyModifiers)
        ShowText(QStringLiteral("(None)"));
    QWidget::focusOutEvent(event);
    update();
}

void TVeHotKey::mousePressEvent(QMouseEvent *event)
{
    // A click has to give focus, because key capture and the caret both depend on it.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TVeHotKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int border = BorderWidth();
    // The background fills only the inside of the border, and the frame is then drawn over the
    // full rect.
    const QRect client = rect().adjusted(border, border, -border, -border);
    painter.fillRect(client, VeQColor(fColor));
    if (fBorderStyle == bsSingle) {
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = border;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
    }
    const int inset = border + 1;
    // The text sits one pixel inside the border, and the clip keeps long text from drawing over
    // the frame.
    const QRect textRect = rect().adjusted(inset, inset, -inset, -inset);
    painter.setClipRect(textRect);
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics = fontMetrics();
    painter.drawText(textRect.left(), textRect.top() + metrics.ascent(), fText);
    if (hasFocus()) {
        // A caret one pixel wide and a line high after the text.
        const int x = textRect.left() + metrics.horizontalAdvance(fText);
        painter.fillRect(QRect(x, textRect.top(), 1, metrics.height()), palette().color(QPalette::Text));
    }
}
