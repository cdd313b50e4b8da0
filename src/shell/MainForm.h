#pragma once
// The program's main window: the frame of TCustomMainForm with the PHP
// manual's action and menu items and the code explorer's menu item.

#include "shell/CustomMainForm.h"

class TMainForm : public TCustomMainForm
{
public:
    // Builds the window and runs its set-up (FormCreate) with the program's
    // folder (holding "data/", "template/" and "project/", ending in "/").
    explicit TMainForm(const QString &programFolder, QWidget *parent = nullptr);
    ~TMainForm() override;

    QAction *acPhpHelp = nullptr;
    QAction *TopicSearchItem = nullptr;

    // The PHP manual (Environment "DocumentationPath"), at the page of the
    // word under the caret when the manual has one; with no manual there,
    // the environment options, where it is named.
    void ExecPHPHelpExecute();
    // The page of the manual for `word`: a folder of the manual's HTML pages
    // has one per function ("function.str-replace.html"); otherwise the
    // manual itself (its "index.html" for a folder). Empty when there is no
    // manual at `path`.
    static QString PhpManualPage(const QString &path, const QString &word);
};

// The main window while it exists.
extern TMainForm *MainForm;
