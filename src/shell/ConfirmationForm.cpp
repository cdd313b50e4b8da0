#include "shell/ConfirmationForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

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
    delete g_confirmationForm;
}

QPoint TConfirmationForm::PlaceOver(const QRect &area, const QSize &window, int x, int lineBottom, int lineTop)
{
    const int w = area.width();
    int left;
    if (w > window.width()) {
        left = x;
        if (left + window.width() > area.right() + 1)
            left = area.right() + 1 - window.width();
    } else {
        left = area.left() - (window.width() - w) / 2;
    }
    const int h = area.height();
    const int twoThirds = int(std::lround(h * 2.0 / 3.0));
    const int top = lineBottom > area.top() + twoThirds ? lineTop - window.height() - 4 : lineBottom + 4;
    return QPoint(left, top);
}

void TConfirmationForm::PrepareShow(const QRect &area, int x, const QString &text, int lineBottom, int lineTop)
{
    lblConfirmation->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(text));
    move(PlaceOver(area, size(), x, lineBottom, lineTop));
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
