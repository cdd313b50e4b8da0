#pragma once
// The "Search Results" tool window: runs Find in Files and lists one row per
// file with matches (or skipped), which opens into one row per match. A double
// click or Enter on a match opens its file at the match's line and column.
// The search runs on a thread of its own; Esc or the abort button stops it.
// Open documents with changes are searched as edited: their texts are copied
// for it a slice at a time, so that a large one does not hold the window.

#include "search/FindInFiles.h"
#include "shell/DockableForm.h"
#include "text/VeSlicedTextCopy.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListView;
class TMainServices;
class TExFindForm;
class TEditorForm;

// The rows of the results list: file rows and, below an open one, its matches;
// after them one row for all skipped files, which opens into one row each.
class TSearchResultModel : public QAbstractListModel
{
public:
    struct TRow {
        int Group; // kSkippedGroup for the row of the skipped files
        int Item;  // -1 for a file row
    };
    static constexpr int kSkippedGroup = -1;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void Clear();
    void Append(const QList<TSearchResults> &groups);
    // Sorts the file rows by path (ignoring case); every row closes.
    void Sort();
    void ExpandContract(int row);
    void ExpandAll();
    void ContractAll();

    const std::vector<TSearchResults> &Groups() const { return m_groups; }
    const std::vector<TRow> &Rows() const { return m_rows; }
    int MatchCount() const { return m_matches; }
    // Files with matches, and files skipped.
    int FileCount() const { return int(m_groups.size()) - m_skipped; }
    int SkippedCount() const { return m_skipped; }
    bool SkippedExpanded() const { return m_skippedExpanded; }
    // Whether a row is the file row of a file with matches.
    bool IsFileRow(int row) const;
    // The text of the row of the skipped files.
    QString SkippedText() const;

private:
    // Where the row of the skipped files stands (the end when there is none).
    int SkippedRow() const;
    void SetSkippedExpanded(bool expanded);
    void AppendSkippedRows();

    std::vector<TSearchResults> m_groups;
    std::vector<TRow> m_rows;
    int m_matches = 0;
    int m_skipped = 0;
    bool m_skippedExpanded = false;
};

class TSearchResultForm : public TDockableForm
{
public:
    explicit TSearchResultForm(TMainServices &mainForm);
    ~TSearchResultForm() override;

    // Runs a search: with refresh and stored parameters the last one again,
    // else after the dialog.
    void Execute(bool refresh);
    bool Running() const;
    void Abort();
    // Opens the file of a match row (or opens or closes a file row).
    void ActivateRow(int row);

    TSearchResultModel &Model() { return m_model; }
    QListView *ResultList = nullptr;
    // Says that the last run found nothing (hidden otherwise).
    QLabel *NoMatchesLabel = nullptr;
    QAction *acSearch = nullptr, *acRefresh = nullptr, *acAbort = nullptr, *acExpand = nullptr, *acContract = nullptr;

    // Replaces the modal dialog in tests: fills it and says whether it was accepted.
    std::function<bool(TExFindForm &dialog)> OnShowDialog;
    // Called when a run has ended.
    std::function<void()> OnRunFinished;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A modified open document whose text is searched as edited, or a
    // document without a file here (a remote one) whose open text is searched.
    struct TEditedDocument {
        QPointer<TEditorForm> Form;
        QString FileName; // for a document without a file, its name
        bool WithoutFile = false;
        TFileId File; // the file of one with a file, when the search began
    };
    // A run whose edited texts are still being copied.
    struct TStartingRun {
        TFindInFilesRequest Request;
        std::vector<TEditedDocument> Edited; // still to copy, the last first
    };

    void Run();
    // Copies the next edited text; the search starts once all are copied.
    void CopyNextEditedText();
    void RunFinished(bool aborted);

    TMainServices &m_mainForm;
    TSearchResultModel m_model;
    TFindInFilesRunner m_runner;
    std::optional<TStartingRun> m_starting;
    TVeSlicedTextCopy m_copy;
    // The stored parameters.
    bool m_stored = false;
    bool m_caseSensitive = false, m_wholeWords = false, m_recurse = false;
    QString m_directory, m_masks, m_pattern;
    TSearchScope m_scope = scpDirectories;
};
