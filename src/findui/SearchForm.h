#pragma once
// TSearchForm ("Find Text") and TReplaceForm ("Replace Text"): the search
// text and options of Find and Replace. Opening fills them from the settings
// (and takes the word at the caret as the search text); "Find" writes them
// back. The caller runs the search.

#include "shell/DialogForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QMenu;
class QRadioButton;
class QToolButton;
class TCustomVeEdit;

class TSearchForm : public TDialogForm
{
public:
    // editor: the active editor, whose word at the caret becomes the search text.
    explicit TSearchForm(TCustomVeEdit *editor, QWidget *parent = nullptr);

    QComboBox *cmbSearchText = nullptr;
    QCheckBox *cbCaseSensitive = nullptr, *cbWholeWords = nullptr, *cbFromCaret = nullptr, *cbSelectedOnly = nullptr,
              *cbRegExp = nullptr;
    QRadioButton *rbUp = nullptr, *rbDown = nullptr;
    QMenu *PatternMenu = nullptr;
    QToolButton *PatternButton = nullptr;

    // The pattern menu's item: ticks "Regular Expressions" and appends text.
    void DoRegex(const QString &text);
    // "&Help" runs this when set.
    std::function<void()> OnHelp;
    // On "Find": the options and texts go to the settings.
    void done(int result) override;

protected:
    // The rows above the options; the replace dialog adds its own.
    class QGridLayout *TextGrid = nullptr;
    virtual void FormClose();
};

class TReplaceForm : public TSearchForm
{
public:
    explicit TReplaceForm(TCustomVeEdit *editor, QWidget *parent = nullptr);

    QComboBox *cmbReplaceText = nullptr;
    QMenu *ReplacePatternMenu = nullptr;
    void DoReplaceRegex();
    // The text that replaces each match: what the box shows, also when empty.
    QString ReplaceWith() const;

protected:
    void FormClose() override;
};
