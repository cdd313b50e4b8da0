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
};

// The main window while it exists.
extern TMainForm *MainForm;
