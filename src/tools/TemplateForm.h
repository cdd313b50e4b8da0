#pragma once
// TTemplateForm ("Template"): the templates of the program's template folder
// and of the user's own, by name; "&Open" (or a double click, or Enter)
// opens the chosen one as a new document.

#include "shell/DialogForm.h"

#include <QStringList>

#include <functional>

class QListWidget;

class TTemplateForm : public TDialogForm
{
public:
    // folders: the template folders to list, each ending in "/".
    explicit TTemplateForm(const QStringList &folders, QWidget *parent = nullptr);

    QListWidget *TemplateList = nullptr;
    // Opens a template's full path; set by the caller.
    std::function<void(const QString &fileName)> OnOpenTemplate;

    // "&Open" (button: closes also without a choice) and a double click or
    // Enter in the list (only with a choice).
    void DoLoadTemplate(bool fromButton);
    // The templates of the folders: visible files, not folders.
    static QStringList TemplateFiles(const QStringList &folders);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_opened = false;
};
