/*
 * Builds a colour button whose popup menu lists the standard colours, a "System Colors" submenu,
 * None and Default, and "More..." for the colour dialog. Each entry shows a swatch from Swatch and
 * a name from the kNames table; a colour not in the table is named by its HTML-style text. Every
 * choice goes through SetColor, which updates the caption and icon and calls OnChange only when
 * the value differs.
 */
#include "controls/ColorButton.h"

#include "platform/Functions.h"
#include "render/VeQtColor.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

struct TNamedColor {
    TColor Color;
    const char *Name;
};

// One table serves two purposes: DisplayName looks names up here, and SystemColors keeps the
// entries IsSystemColor accepts, in table order.
const TNamedColor kNames[] = {
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {clOlive, "Olive"},
    {clNavy, "Navy"},
    {clPurple, "Purple"},
    {clTeal, "Teal"},
    {clGray, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {clLime, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {clFuchsia, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
    {clScrollBar, "Scroll Bar"},
    {clBackground, "Background"},
    {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"},
    {clMenu, "Menu"},
    {clWindow, "Window"},
    {clWindowFrame, "Window Frame"},
    {clMenuText, "Menu Text"},
    {clWindowText, "Window Text"},
    {clCaptionText, "Caption Text"},
    {clActiveBorder, "Active Border"},
    {clInactiveBorder, "Inactive Border"},
    {clAppWorkSpace, "Application Workspace"},
    {clHighlight, "Highlight"},
    {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"},
    {clBtnShadow, "Button Shadow"},
    {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"},
    {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"},
    {cl3DDkShadow, "3D Dark Shadow"},
    {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"},
    {clInfoBk, "Info Background"},
    {clNone, "None"},
    {clDefault, "Default"},
};

// None and Default have no colour of their own, so they are drawn as a white square crossed by a
// diagonal line.
QPixmap Swatch(TColor color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    if (color == clNone || color == clDefault) {
        painter.setBrush(Qt::white);
        // With a one-pixel pen, a rectangle of width size - 1 covers exactly size pixels; for size
        // 14 the outline runs from pixel 0 to 13.
        painter.drawRect(0, 0, size - 1, size - 1);
        painter.drawLine(0, size - 1, size - 1, 0);
    } else {
        painter.setBrush(VeQColor(color));
        painter.drawRect(0, 0, size - 1, size - 1);
    }
    return pixmap;
}

} // namespace

TColorButton::TColorButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *menu = new QMenu(this);
    // The swatch is two pixels less than the font height; a 16-pixel font gives 14-pixel swatches.
    const int swatch = fontMetrics().height() - 2;
    auto add = [&](QMenu *target, TColor color) {
        QAction *action = target->addAction(QIcon(Swatch(color, swatch)), DisplayName(color));
        // The colour is captured by value, so each action sets its own colour.
        connect(action, &QAction::triggered, this, [this, color] { SetColor(color); });
    };
    for (TColor color : StandardColors())
        add(menu, color);
    QMenu *system = menu->addMenu(QStringLiteral("System Colors"));
    for (TColor color : SystemColors())
        add(system, color);
    menu->addSeparator();
    add(menu, clNone);
    add(menu, clDefault);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("More...")), &QAction::triggered, this, [this] { ChooseMore(); });
    setMenu(menu);
    // m_color already starts as clBlack, so changed is false and OnChange does not run, but the
    // caption and icon are still set.
    SetColor(clBlack);
}

const QList<TColor> &TColorButton::StandardColors()
{
    static const QList<TColor> colors = {clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
                                         clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    return colors;
}

const QList<TColor> &TColorButton::SystemColors()
{
    // The immediately called lambda fills the list once, on the first call; later calls return the
    // same static list.
    static const QList<TColor> colors = [] {
        QList<TColor> list;
        for (const TNamedColor &entry : kNames)
            if (IsSystemColor(entry.Color))
                list.append(entry.Color);
        return list;
    }();
    return colors;
}

QString TColorButton::DisplayName(TColor color)
{
    for (const TNamedColor &entry : kNames)
        if (entry.Color == color)
            return QString::fromLatin1(entry.Name);
    // Falls back to the HTML-style text, for example for a colour picked through "More...".
    return ColorToHTMLColor(color);
}

void TColorButton::SetColor(TColor value)
{
    // The comparison is taken before the assignment, because after it the old value is gone.
    const bool changed = value != m_color;
    m_color = value;
    setText(DisplayName(value));
    setIcon(QIcon(Swatch(value, fontMetrics().height() - 2)));
    if (changed && OnChange)
        OnChange();
}

void TColorButton::ChooseMore()
{
    // None and Default have no RGB value, so the dialog starts from white for them.
    const QColor initial = (m_color == clNone || m_color == clDefault) ? QColor(Qt::white) : VeQColor(m_color);
    const QColor chosen = QColorDialog::getColor(initial, this);
    // A cancelled dialog returns an invalid colour, so the button keeps its colour and OnChange
    // does not run.
    if (chosen.isValid())
        SetColor(RGBColor(chosen.red(), chosen.green(), chosen.blue()));
}

QSize TColorButton::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    // The width is at least the text width of "Inactive Border" plus three font heights.
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("Inactive Border")) +
                                             fontMetrics().height() * 3));
    return size;
}
