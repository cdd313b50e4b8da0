/*
 * The "Confirm Replace" question dialog, as one shared window held in a file-local pointer:
 * Instance makes it, Existing looks it up, and Release destroys it, with the destructor clearing
 * the pointer. A caller first calls PrepareShow to set the question and move the window, then
 * calls Ask, which stacks the window over the front window and runs it modally. Ask returns one of
 * the four button results, which ActionOf turns into the editor's replace action. PlaceOver works
 * only on rectangles and sizes, so its placement can be computed without a window.
 */
#include "shell/ConfirmationForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Null until Instance makes the window, and null again once that window is destroyed.
TConfirmationForm *g_confirmationForm = nullptr;

} // namespace

TConfirmationForm::TConfirmationForm(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Confirm Replace"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    lblConfirmation->setWordWrap(true);
    btnYes = new QPushButton(QStringLiteral("&Yes"), this);
    btnNo = new QPushButton(QStringLiteral("&No"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnYesToAll = new QPushButton(QStringLiteral("Yes to &All"), this);
    btnYes->setDefault(true);
    // Each button ends exec with its own result. Closing the window instead gives the rejected
    // result 0, which matches no case in ActionOf and so becomes raCancel.
    connect(btnYes, &QPushButton::clicked, this, [this] { done(crYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(crNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(crCancel); });
    connect(btnYesToAll, &QPushButton::clicked, this, [this] { done(crYesToAll); });

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblConfirmation, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnYes, btnNo, btnCancel, btnYesToAll})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(332, 98);
}

TConfirmationForm::~TConfirmationForm()
{
    // The pointer is cleared only when this form is the shared one, so a separately made form
    // leaves it alone.
    if (g_confirmationForm == this)
        g_confirmationForm = nullptr;
}

TConfirmationForm *TConfirmationForm::Instance()
{
    if (!g_confirmationForm)
        g_confirmationForm = new TConfirmationForm(nullptr);
    return g_confirmationForm;
}

TConfirmationForm *TConfirmationForm::Existing()
{
    return g_confirmationForm;
}

void TConfirmationForm::Release()
{
    // Deleting null does nothing. The destructor resets the pointer, so a later Instance makes a
    // fresh window.
    delete g_confirmationForm;
}

QPoint TConfirmationForm::PlaceOver(const QRect &area, const QSize &window, int x, int lineBottom, int lineTop,
                                    const QRect &screen)
{
    const int w = area.width();
    int left;
    // Worked example: with area left 0 and width 800, a 332-wide window and x 600, the window
    // would end at 932, so it is pulled left to 468. If the area is narrower than the window, the
    // window is centred on it, e.g. 16 pixels left of an area 300 wide.
    if (w > window.width()) {
        left = x;
        if (left + window.width() > area.right() + 1)
            left = area.right() + 1 - window.width();
    } else {
        left = area.left() - (window.width() - w) / 2;
    }
    const int h = area.height();
    const int twoThirds = int(std::lround(h * 2.0 / 3.0));
    const int above = lineTop - window.height() - 4;
    const int below = lineBottom + 4;
    // With an area 600 high, twoThirds is 400, so a line bottom lower than area.top + 400 puts the
    // window above the line, with a 4-pixel gap.
    int top = lineBottom > area.top() + twoThirds ? above : below;
    if (screen.isValid()) {
        // The window stays on the screen: to the other side of the line
        // when its own side has no room, pushed in at the edges otherwise.
        const bool fitsAbove = above >= screen.top();
        const bool fitsBelow = below + window.height() <= screen.bottom() + 1;
        if (top == above && !fitsAbove && fitsBelow)
            top = below;
        else if (top == below && !fitsBelow && fitsAbove)
            top = above;
        // A window taller than the screen ends with its top at the screen's top, because max is
        // applied last.
        top = std::max(screen.top(), std::min(top, screen.bottom() + 1 - window.height()));
        left = std::max(screen.left(), std::min(left, screen.right() + 1 - window.width()));
    }
    return QPoint(left, top);
}

void TConfirmationForm::PrepareShow(const QRect &area, int x, const QString &text, int lineBottom, int lineTop)
{
    lblConfirmation->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(text));
    // The size the window will show with: its layout may need more than the
    // size it was made with, and the title bar and border come on top.
    resize(size().expandedTo(minimumSizeHint()));
    // Before the window manager has framed the window, its frame equals its client size, so the
    // title bar height is added as an estimate.
    QSize frame = frameGeometry().size();
    if (!m_shownOnce && frame == size())
        frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // If no screen is found at all, the empty rectangle skips every screen adjustment in
    // PlaceOver.
    const QScreen *screen = QGuiApplication::screenAt(QPoint(x, lineTop));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // move() places the window's frame.
    move(PlaceOver(area, frame, x, lineBottom, lineTop, screen ? screen->availableGeometry() : QRect()));
}

int TConfirmationForm::Ask(QWidget *owner)
{
    // A modal window that is hidden does not count; the owner's top-level window is used instead.
    QWidget *front = QApplication::activeModalWidget();
    if (!front || !front->isVisible())
        front = owner ? owner->window() : nullptr;
    // Stacked over the front window without being its child: the window
    // outlives a progress box that is deleted when its work ends.
    winId();
    // winId makes the native window first, so windowHandle is not null here.
    if (QWindow *window = windowHandle())
        window->setTransientParent(front ? front->windowHandle() : nullptr);
    return exec();
}

void TConfirmationForm::showEvent(QShowEvent *event)
{
    // This lets later PrepareShow calls trust the real frame size.
    m_shownOnce = true;
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

TVeReplaceAction TConfirmationForm::ActionOf(int result)
{
    switch (result) {
    case crYes:
        return raReplace;
    case crNo:
        return raSkip;
    case crYesToAll:
        return raReplaceAll;
    default:
        return raCancel;
    }
}
