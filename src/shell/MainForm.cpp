#include "shell/MainForm.h"

#include <QAction>
#include <QMenu>

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(const QString &programFolder, QWidget *parent) : TCustomMainForm(parent)
{
    MainForm = this;
    acPhpHelp = AddAction(QStringLiteral("10-Help"), QStringLiteral("acPhpHelp"), QStringLiteral("&PHP Manual"), 112,
                          QStringLiteral("PHP Help Topics"), nullptr);

    // View: Code Explorer after FTP Explorer; Help: the manual between the
    // help topics and the web pages; the editor's menu: the manual at the
    // word under the caret.
    MainViewMenu->insertAction(acCodeLibrary, acCodeExplorer);
    const QList<QAction *> help = MainHelpMenu->actions();
    MainHelpMenu->insertAction(help.size() > 2 ? help[2] : nullptr, acPhpHelp);
    QMenu *popup = TextEditorPopup();
    TopicSearchItem = new QAction(QStringLiteral("&Topic Search"), popup);
    TopicSearchItem->setObjectName(QStringLiteral("TopicSearchItem"));
    popup->insertAction(popup->actions().value(0), TopicSearchItem);

    FormCreate(programFolder);
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}
