// The options commands of the main window: the application options dialog,
// the environment options dialog, and the key map put back after a
// cancelled options dialog.

#include "shell/CustomMainForm.h"

#include "settings/Configuration.h"
#include "options/EnvironmentOptionsForm.h"
#include "options/OptionsForm.h"

#include <QAction>

void TCustomMainForm::ExecOptions()
{
    TOptionsForm form(*this);
    form.exec();
}

void TCustomMainForm::ExecEnvironmentOptions()
{
    ShowEnvironmentOptions();
}

bool TCustomMainForm::ShowEnvironmentOptions()
{
    TEnvironmentOptionsForm form(this);
    return form.exec() == QDialog::Accepted;
}

int TCustomMainForm::BuiltInShortCut(const QAction *action)
{
    return action->property("builtInShortCut").toInt();
}

void TCustomMainForm::RestoreKeyMapping()
{
    const QString section = QStringLiteral("Keymap");
    for (QAction *action : ActionList())
        SetActionShortCut(action, KeymapIni
                                      ? KeymapIni->ReadInteger(section, action->objectName(), BuiltInShortCut(action))
                                      : BuiltInShortCut(action));
}
