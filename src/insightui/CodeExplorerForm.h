#pragma once
// The code explorer: a tool window with the PHP outline of the active
// document (classes with their members, functions, variables, includes),
// scanned on the parser thread while the user types. The outline is merged
// into the tree in place, so unchanged entries, their expansion and the
// scroll position stay; double-clicking an entry puts the caret on it.

#include "insight/ParserQueue.h"
#include "shell/DockableForm.h"
#include "text/VeSlicedTextCopy.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TVeEditStringList;
class QTreeWidget;
class QTreeWidgetItem;
class TMainServices;
class TEditorForm;

class TCodeExplorerForm : public TDockableForm
{
public:
    explicit TCodeExplorerForm(TMainServices *mainForm, QWidget *parent = nullptr);
    ~TCodeExplorerForm() override;

    // Asks for the outline of a document window: with reparse a new scan,
    // without only when another window is shown (a window that has a page
    // is shown without a scan).
    void UpdateTree(TEditorForm *frame, bool reparse);
    void ClearTree();
    void SetUpdate(bool value) { m_updating = value; }

    QTreeWidget *Tree() const { return m_tree; }
    // The page a document window's outline was built from, or null.
    const TPhpPage *PageOf(const TEditorForm *frame) const;
    // A text being copied for a scan, results waiting to be applied, or
    // top-level nodes still to merge.
    bool Busy() const;
    // An outline being applied to the tree.
    bool Merging() const { return m_applying != nullptr; }
    // A document's text being copied for a scan.
    bool Copying() const { return m_copy.Busy(); }
    TParserQueue &Queue() { return *m_queue; }

    // How many entries (with their members) one merge step applies before
    // the event loop runs again.
    static constexpr int kBatch = 400;

    void DoOpenIncludedFile();
    void GoToItem(QTreeWidgetItem *item);

private:
    struct TDocumentState {
        QPointer<TEditorForm> Frame;
        std::shared_ptr<TPhpPage> Page;
        std::shared_ptr<const std::vector<TOutlineNode>> Outline;
        // The text of the last request: its lines object and their change stamp.
        const TVeEditStringList *Lines = nullptr;
        std::uint64_t TextStamp = 0;
        // Results of its requests still to come from the parser.
        int Scans = 0;
    };

    void Tick();
    void Request(TEditorForm *frame);
    // Hands a document's whole text (of this change stamp) to the parser.
    void SendRequest(TEditorForm *frame, TVeTextParts text, std::uint64_t stamp);
    // Drops the copy in progress; its document is scanned again when shown.
    void DropCopy();
    void ApplyResult(TParseResult result);
    void Show(TEditorForm *frame);
    void ApplyBatch();
    // Frees what the merge held (but its page) and sets the next merge at the first row.
    void EndMerge();
    void Forget(const void *frame);
    // The row of the entry shown with exactly this caption, from row on; -1 when none.
    int FindShown(int from, const QString &caption) const;
    void RemoveShown(int row, int count);
    // Lets the parser thread free what the user interface is done with.
    template <typename T> void Retire(std::shared_ptr<T> &object)
    {
        if (m_queue)
            m_queue->Discard(std::move(object));
        object.reset();
    }
    static QTreeWidgetItem *NewNode(const TOutlineNode &node);
    static void MergeChildren(QTreeWidgetItem *parent, const std::vector<TOutlineNode> &nodes);
    static void SetNode(QTreeWidgetItem *item, const TOutlineNode &node);

    TMainServices *m_mainForm;
    QTreeWidget *m_tree;
    std::unique_ptr<TParserQueue> m_queue;
    std::map<const void *, TDocumentState> m_documents;
    const void *m_shown = nullptr;
    std::shared_ptr<TPhpPage> m_shownPage; // the tree's items refer to it
    // The merge in progress: its page and outline, the next node, the row it goes to.
    std::shared_ptr<TPhpPage> m_applyingPage;
    std::vector<std::shared_ptr<TPhpPage>> m_retiredPages; // of merges started again
    std::shared_ptr<const std::vector<TOutlineNode>> m_applying;
    size_t m_applyIndex = 0;
    int m_treeRow = 0;
    bool m_batchQueued = false;
    int m_pendingResults = 0;
    // The text of a request, copied from its document in slices.
    TVeSlicedTextCopy m_copy;
    QPointer<TEditorForm> m_copyFrame;
    bool m_updating = true;
    QTimer m_codeTimer;
};
