#include "controls/MessageDialogs.h"

#include "controls/UnansweredDialogs.h"
#include "settings/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// A question may come up while the user types. Where an answer throws work
// away, nothing that occurs in typing answers it: letters, digits, Tab,
// Shift+Tab, Space, Enter and the arrows. Only the button that keeps the work
// (the default one, which Enter presses) takes the keyboard focus; the others
// are reached by a click or by Alt with their letter.
class TMessageDialog : public QMessageBox
{
public:
    TMessageDialog(QWidget *parent, bool risky) : QMessageBox(parent), m_risky(risky) {}

    // Call once the buttons and the default button are set.
    void GuardButtons()
    {
        if (!m_risky)
            return;
        m_keep = defaultButton();
        if (!m_keep)
            return;
        setEscapeButton(m_keep);
        const QList<QWidget *> children = findChildren<QWidget *>();
        for (QWidget *child : children) {
            if (child == m_keep)
                continue;
            child->setFocusPolicy(Qt::NoFocus);
            child->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Nothing but the keeping button holds the focus, whatever gave it.
        if (m_keep && event->type() == QEvent::FocusIn) {
            m_keep->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (m_keep && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            if (event->type() == QEvent::KeyPress)
                keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
        return QMessageBox::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_risky && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
            // Enter keeps the work; Escape too (the escape button is the
            // keeping one). Any other key that typing makes does nothing.
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                event->accept();
                if (m_keep)
                    m_keep->click();
                return;
            }
            if (event->key() != Qt::Key_Escape) {
                event->accept();
                return;
            }
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    bool m_risky;
    QPointer<QAbstractButton> m_keep;
};

// A box comes above every window of the program: where one of them stays on
// top (the window of a running transfer, which asks its questions through
// here), the box stays on top too, or the window manager keeps it under that
// one, out of sight.
void KeepAboveTheProgramsWindows(QWidget &box)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows)
        if (window != &box && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            return;
        }
}

} // namespace

void InstallMessageDialogs()
{
    SetMessagePresenter([](TMessageKind kind, const QString &text, const QString &caption) {
        TMessageDialog box(QApplication::activeWindow(), CanLoseWork(kind));
        KeepAboveTheProgramsWindows(box);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (kind) {
        case TMessageKind::mkWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case TMessageKind::mkError:
            box.setIcon(QMessageBox::Critical);
            break;
        case TMessageKind::mkInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case TMessageKind::mkQuestion:
        case TMessageKind::mkQuestionDefaultNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(kind == TMessageKind::mkQuestion ? QMessageBox::Yes : QMessageBox::No);
            box.GuardButtons();
            if (box.exec() == QMessageBox::Yes)
                return int(mrYes);
            return ClosedUnanswered(box) ? int(mrNone) : int(mrNo);
        case TMessageKind::mkQuestionCancel: {
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.GuardButtons();
            const int answer = box.exec();
            if (ClosedUnanswered(box))
                return int(mrNone);
            return answer == QMessageBox::Yes ? int(mrYes) : answer == QMessageBox::No ? int(mrNo) : int(mrCancel);
        }
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return ClosedUnanswered(box) ? int(mrNone) : int(mrOk);
    });
}
