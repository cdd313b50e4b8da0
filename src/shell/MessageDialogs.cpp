#include "shell/MessageDialogs.h"

#include "settings/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

void InstallMessageDialogs()
{
    SetMessagePresenter([](TMessageKind kind, const QString &text, const QString &caption) {
        QMessageBox box(QApplication::activeWindow());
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
            return box.exec() == QMessageBox::Yes ? int(mrYes) : int(mrNo);
        case TMessageKind::mkQuestionCancel: {
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            const int answer = box.exec();
            return answer == QMessageBox::Yes ? int(mrYes) : answer == QMessageBox::No ? int(mrNo) : int(mrCancel);
        }
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return int(mrOk);
    });
}
