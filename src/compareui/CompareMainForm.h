#pragma once
// The file compare window: two panes side by side (or one above the other),
// each showing one file. The compare lines both up as rows: unchanged lines on
// the window colour, added, deleted and modified lines on three colours, with
// filler rows opposite lines that exist on one side only. From there the user
// moves from difference to difference, copies a block from one side to the
// other, edits and saves either file and writes a difference report. A narrow
// bar at the left shows where the changes lie and where the view stands.

#include "compare/CompareModel.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolButton;
class TCodeEdit;
class TOverviewBar;

class TCompareMainForm : public QMainWindow
{
public:
    explicit TCompareMainForm(QWidget *parent = nullptr);
    ~TCompareMainForm() override;

    // Loads a file into one side; false (and nothing changes) when the user
    // keeps the pane's edits or the file cannot be read, which is said.
    bool DoOpenFile(const QString &FileName, bool IsLeft);
    // The compare command; false when it did not run to its end.
    bool mnuCompareClick();
    void mnuCancelClick();
    void DisplayDiffs();
    void mnuNextClick();
    void mnuPrevClick();
    void CopyBlockRight1Click();
    void CopyBlockLeft1Click();
    // Saves a pane (1 or 2) under FileName (empty: ask); false when not saved.
    bool SaveFile(int Pane, const QString &FileName = QString());
    bool SaveReport(const QString &FileName);
    void SetDiffsOnly(bool Value);
    void SetSplitHorizontally(bool Value);
    void acNewCompareExecute();
    // Asks about each edited pane: Yes saves it, No drops the edits, Cancel
    // (or a failed save) keeps the window open and returns false. Once it
    // returned true, closing the window asks nothing more.
    bool QueryClose();

    bool DiffsShown() const { return m_diffsShown; }
    bool Comparing() const { return m_comparing; }
    TCompareModel &Model() { return m_model; }
    TCodeEdit *CodeEdit1 = nullptr;
    TCodeEdit *CodeEdit2 = nullptr;
    TCompareColors Colors;
    QString StatusText() const;

    QAction *mnuCompare = nullptr, *mnuCancel = nullptr, *mnuSaveFile1 = nullptr, *mnuSaveFile2 = nullptr,
            *mnuSaveReport = nullptr, *mnuExit = nullptr, *mnuUndo = nullptr, *mnuRedo = nullptr, *mnuCut = nullptr,
            *mnuCopy = nullptr, *mnuPaste = nullptr, *mnuCopyRight = nullptr, *mnuCopyLeft = nullptr,
            *mnuNext = nullptr, *mnuPrev = nullptr, *mnuIgnoreBlanks = nullptr, *mnuIgnoreCase = nullptr,
            *mnuDiffsOnly = nullptr, *mnuSplitHorizontally = nullptr, *acOpenFile1 = nullptr, *acOpenFile2 = nullptr,
            *mnuNewCompare = nullptr;

    // Replace the file dialogs in tests. OnSelectFiles fills the two names and
    // says whether the dialog was accepted.
    std::function<bool(QString &File1, QString &File2)> OnSelectFiles;
    std::function<QString(const QString &Proposed)> OnSaveFileName;
    std::function<QString(const QString &Proposed)> OnOpenFileName;
    // Called about once a second during a compare (tests cancel from here).
    std::function<void(int Percent)> OnProgress;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenus();
    void LoadOptionsFromIni();
    void SaveOptionsToIni();
    void ToggleCodeEditModified(bool IsLeft, bool Modified);
    void ToggleLinkedScroll(bool On);
    void SyncScroll(TCodeEdit *Sender);
    void UpdateCopyItems();
    void UpdateEditItems();
    void UpdateOpenState();
    void SetMessage(const QString &Text);
    void UpdateLegend();
    bool CaretInClrBlk(TCodeEdit *Pane) const;
    TCodeEdit *ActivePane() const;
    // Puts the pane's caret on the first row of the next (previous) difference
    // and returns that row; -1 when differences are not shown, and a beep
    // too when there is none.
    int GoToDiff(TCodeEdit *pane, bool next);
    bool ConfirmDiscard(TCodeEdit *Pane);
    void FileDrop(TCodeEdit *Sender, const QString &FileName, bool &DropAccepted);

    TCompareModel m_model;
    bool m_diffsShown = false;
    bool m_comparing = false;
    bool m_firstShow = true;
    bool m_syncing = false;
    bool m_closeAgreed = false;
    int m_lastLine = -1;
    QWidget *m_pnlLeft = nullptr;
    QWidget *m_pnlRight = nullptr;
    QLabel *m_captionLeft = nullptr;
    QLabel *m_captionRight = nullptr;
    QToolButton *m_tbSave1 = nullptr;
    QToolButton *m_tbSave2 = nullptr;
    QSplitter *m_splitter = nullptr;
    TOverviewBar *m_overview = nullptr;
    QLabel *m_legend[3] = {};
    QLabel *m_message = nullptr;
    TCodeEdit *m_lastActive = nullptr;
};
