/*
 * Presents the application's message boxes as QMessageBox dialogs: InstallMessageDialogs registers
 * a presenter that builds one TMessageDialog per message, parents it to the active window, sets
 * the icon and buttons by message kind and turns the pressed button into an mr result code. For
 * kinds where CanLoseWork is true, the dialog swallows plain letter and digit keys.
 */
#include "shell/MessageDialogs.h"

#include "settings/MessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// A question may come up while the user types. Where an answer throws work
// away, a letter typed for the text answers nothing: only Enter (which
// presses the button that keeps the work), Alt with a button's letter, or a
// click do.
class TMessageDialog : public QMessageBox
{
public:
    TMessageDialog(QWidget *parent, bool risky) : QMessageBox(parent), m_risky(risky) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Shift is not in the mask, so capital letters are swallowed as well; keys whose text does
        // not start with a letter or digit, such as Enter or Escape, still reach QMessageBox.
        if (m_risky && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) &&
            !event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    bool m_risky;
};

} // namespace

void InstallMessageDialogs()
{
    SetMessagePresenter([](TMessageKind kind, const QString &text, const QString &caption) {
        // CanLoseWork decides per kind whether typed letters are ignored.
        TMessageDialog box(QApplication::activeWindow(), CanLoseWork(kind));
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
            // With mkQuestionDefaultNo, Enter presses No; every answer other than Yes, closing the
            // box included, gives mrNo.
            box.setDefaultButton(kind == TMessageKind::mkQuestion ? QMessageBox::Yes : QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? int(mrYes) : int(mrNo);
        case TMessageKind::mkQuestionCancel: {
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            const int answer = box.exec();
            // Cancel is the default button, and anything that is neither Yes nor No, such as
            // Escape, gives mrCancel.
            return answer == QMessageBox::Yes ? int(mrYes) : answer == QMessageBox::No ? int(mrNo) : int(mrCancel);
        }
        }
        // Warnings, errors and information messages, which leave the switch without returning, get
        // a single OK button and always return mrOk.
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return int(mrOk);
    });
}
