#include "shell/StatusBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStackedWidget>

#include <algorithm>

namespace {

// A panel whose text never asks for more room than the bar gives it: a text
// too long for the panel is cut with an ellipsis at its end.
class TStatusPanel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return QSize(0, QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const int inset = std::max(margin(), 0) + 2;
        const QRect room = contentsRect().adjusted(inset, 0, -inset, 0);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

QLabel *NewPanel(QWidget *parent, Qt::Alignment alignment)
{
    auto *label = new TStatusPanel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    // The bar, not the label, takes the clicks.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TMainStatusBar::TMainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    m_stack = new QStackedWidget(this);

    auto *panels = new QWidget(m_stack);
    auto *layout = new QHBoxLayout(panels);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kPanelCount; ++i) {
        const bool last = i == kPanelCount - 1;
        m_panels[i] = NewPanel(panels, last ? Qt::AlignLeft : Qt::AlignHCenter);
        // A panel of fixed size takes new text without asking the window to
        // lay itself out again (the caret's panel changes with every key).
        if (!last) {
            m_panels[i]->ensurePolished();
            m_panels[i]->setFixedSize(kPanelWidths[i], m_panels[i]->sizeHint().height());
        } else {
            // The message panel takes what is left, whatever its text.
            m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        }
        layout->addWidget(m_panels[i], last ? 1 : 0);
    }
    m_simpleLabel = NewPanel(m_stack, Qt::AlignLeft);
    m_simpleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_stack->addWidget(panels);
    m_stack->addWidget(m_simpleLabel);
    // The stack starts at the bar's left edge, so click positions match the
    // panel widths.
    addWidget(m_stack, 1);
    layout->parentWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stack->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMainStatusBar::SetSimplePanel(bool simple)
{
    m_simple = simple;
    m_stack->setCurrentIndex(simple ? 1 : 0);
}

void TMainStatusBar::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < kPanelCount)
        m_panels[index]->setText(text);
}

QString TMainStatusBar::PanelText(int index) const
{
    return index >= 0 && index < kPanelCount ? m_panels[index]->text() : QString();
}

void TMainStatusBar::SetSimpleText(const QString &text)
{
    m_simpleLabel->setText(text);
}

QString TMainStatusBar::SimpleText() const
{
    return m_simpleLabel->text();
}

void TMainStatusBar::mousePressEvent(QMouseEvent *event)
{
    QStatusBar::mousePressEvent(event);
    if (OnClick && event->button() == Qt::LeftButton)
        OnClick(m_stack->mapFrom(this, event->position().toPoint()).x());
}
