#pragma once
// The "Find in Files" dialog: the pattern, the document masks, the folder, the
// scope and the options of a search. The folder and the masks are kept in the
// section "Find" of the settings file from one run to the next.

#include "search/FindInFiles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class TExFindForm : public QDialog
{
public:
    // word: the word at the active editor's caret (empty: none). folder: the
    // folder proposed while none of the user's own is stored.
    explicit TExFindForm(const QString &word, const QString &folder = QString(), QWidget *parent = nullptr);

    QComboBox *cmPattern = nullptr;
    QComboBox *cmExtensions = nullptr;
    QLineEdit *cmPath = nullptr;
    QRadioButton *rgWhere[4] = {};
    QCheckBox *ckbxNoCase = nullptr;
    QCheckBox *ckbxWholeWords = nullptr;
    QCheckBox *ckbxSubDirs = nullptr;

    TSearchScope Scope() const;
    void SetScope(TSearchScope scope);

    void done(int result) override;

private:
    void ScopeChanged();
};
