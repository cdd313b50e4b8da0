/*
 * Draws a header band with a bold caption and a comment line over a gradient. The comment line
 * shows the hint of whichever watched widget takes the focus. It also marks fields invalid with a
 * red background; the mark is cleared the first time the field gets the focus.
 */
#include "controls/HeaderBand.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const char *const kHintProperty = "headerHint";
const char *const kInvalidProperty = "invalidField";

// Restores a red field's colours when it gets the focus.
class TInvalidFieldReset : public QObject
{
public:
    using QObject::QObject;

protected:
    // This filter works once: on the first FocusIn it clears the flag and style, removes itself
    // and deletes itself later, because it is still inside its own handler. Returning false lets
    // the field still receive the event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *field = static_cast<QWidget *>(watched);
            field->setProperty(kInvalidProperty, false);
            field->setStyleSheet(QString());
            field->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

THeaderBand::THeaderBand(const QString &caption, const QString &comment, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HeaderPanel"));
    // The fixed height keeps the band the same size however the dialog is resized.
    setFixedHeight(60);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    m_caption = new QLabel(caption, this);
    QFont bold = font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_comment = new QLabel(comment, this);
    m_comment->setObjectName(QStringLiteral("HeaderComment"));
    m_comment->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_comment);
    layout->addStretch();
}

void THeaderBand::SetCaption(const QString &text)
{
    m_caption->setText(text);
}

void THeaderBand::SetComment(const QString &text)
{
    m_comment->setText(text);
}

QString THeaderBand::Comment() const
{
    return m_comment->text();
}

void THeaderBand::WatchHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(kHintProperty, hint);
    widget->setToolTip(hint);
    // The hint is kept as a property of the widget, so one band filter serves any number of
    // widgets.
    widget->installEventFilter(this);
}

bool THeaderBand::eventFilter(QObject *watched, QEvent *event)
{
    // A FocusIn on a watched widget puts its stored hint into the comment line; the event is never
    // consumed.
    if (event->type() == QEvent::FocusIn)
        SetComment(watched->property(kHintProperty).toString());
    return false;
}

void THeaderBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A vertical gradient runs from the highlight colour at the top to the window colour at the
    // bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette().color(QPalette::Highlight));
    gradient.setColorAt(1, palette().color(QPalette::Window));
    painter.fillRect(rect(), gradient);
}

void MarkInvalid(QWidget *field)
{
    // The early return prevents stacking a second reset filter on an already marked field.
    if (IsMarkedInvalid(field))
        return;
    field->setProperty(kInvalidProperty, true);
    field->setStyleSheet(QStringLiteral("background-color: red;"));
    // The reset filter is a child of the field, so it is destroyed with the field if the field
    // never gets the focus.
    field->installEventFilter(new TInvalidFieldReset(field));
}

bool IsMarkedInvalid(const QWidget *field)
{
    return field->property(kInvalidProperty).toBool();
}
