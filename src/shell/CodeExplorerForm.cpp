/*
 * Shows an outline of the active editor in a dock. A 500 ms timer checks the active editor and
 * asks for a scan whenever the editor or its text stamp has changed. The scan runs in TParserQueue
 * on another thread, and each result is posted back to this thread. The page and outline are then
 * stored per editor in m_documents. Show merges the outline into the tree kBatch top-level entries
 * at a time, reusing existing items by caption. Tree items hold raw pointers into a page, so
 * m_applyingPage and m_shownPage keep that page alive while it is displayed.
 */
#include "shell/CodeExplorerForm.h"

#include "editor/CustomVeEdit.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "shell/QtFormatCanvas.h"
#include "text/VeEditStringList.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// This role holds the model element behind an item. Qt::UserRole holds the icon index plus one.
constexpr int kItemRole = Qt::UserRole + 1;
constexpr int kCodeTimerInterval = 500;

// A null item, or an item whose role was never set, gives null.
const TPhpCaret *ItemOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<const TPhpCaret *>(item->data(0, kItemRole).value<const void *>()) : nullptr;
}

// The icons are built once on first use. image must be 0 to 3, because any other value reads
// outside the array.
QIcon OutlineIcon(int image)
{
    static const QIcon icons[] = {
        QIcon(QPixmap::fromImage(Badge(QColor(0x8e, 0x44, 0xad), u'C', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0x2a, 0x6f, 0xdb), u'f', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0xd3, 0x84, 0x00), u'v', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0x1e, 0x8c, 0x5a), u'i', 16))),
    };
    return icons[image];
}

// Gives the parser a list of its own, taken line by line from the editor, so the scan does not
// read the editor's list while it runs.
QStringList LinesOf(const TCustomVeEdit *editor)
{
    const TVeEditStringList *lines = editor->Lines();
    QStringList result;
    result.reserve(lines->Count());
    for (int i = 0; i < lines->Count(); ++i)
        result << lines->Get(i);
    return result;
}

} // namespace

TCodeExplorerForm::TCodeExplorerForm(TCustomMainForm *mainForm, QWidget *parent)
    : TDockableForm(QStringLiteral("CodeExplorer"), QStringLiteral("Code Explorer"), parent), m_mainForm(mainForm)
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(body);
    toolBar->setIconSize(QSize(16, 16));
    m_tree = new QTreeWidget(body);
    m_tree->setObjectName(QStringLiteral("VisualParseTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(false);
    // With this policy, the actions added to the tree below form its context menu.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(toolBar);
    layout->addWidget(m_tree);
    setWidget(body);

    auto *acUpdate = new QAction(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Update"), this);
    auto *acExpandAll = new QAction(QStringLiteral("Expand All"), this);
    auto *acCollapseAll = new QAction(QStringLiteral("Collapse All"), this);
    auto *acOpenIncludeFile = new QAction(QStringLiteral("Open Include File"), this);
    toolBar->addAction(acUpdate);
    m_tree->addActions({acUpdate, acExpandAll, acCollapseAll, acOpenIncludeFile});
    // Update always asks for a new scan of the active editor, even when its text is unchanged.
    connect(acUpdate, &QAction::triggered, this, [this] {
        if (TEditorForm *frame = m_mainForm->GetActiveFrame())
            UpdateTree(frame, true);
    });
    connect(acExpandAll, &QAction::triggered, m_tree, &QTreeWidget::expandAll);
    connect(acCollapseAll, &QAction::triggered, m_tree, &QTreeWidget::collapseAll);
    connect(acOpenIncludeFile, &QAction::triggered, this, &TCodeExplorerForm::DoOpenIncludedFile);
    // Open Include File is enabled only on include entries. Expand All and Collapse All are
    // enabled only when the tree has entries.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [=, this](QTreeWidgetItem *current) {
        acOpenIncludeFile->setEnabled(dynamic_cast<const TPhpInclude *>(ItemOf(current)) != nullptr);
        const bool any = m_tree->topLevelItemCount() > 0;
        acExpandAll->setEnabled(any);
        acCollapseAll->setEnabled(any);
    });
    // The model remembers what is open, so that a re-scan keeps it open.
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { if (auto *i = const_cast<TPhpCaret *>(ItemOf(item))) i->Expanded = true; });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { if (auto *i = const_cast<TPhpCaret *>(ItemOf(item))) i->Expanded = false; });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { GoToItem(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
            && dynamic_cast<const TPhpInclude *>(ItemOf(item)))
            DoOpenIncludedFile();
    });

    // This callback runs on the parser thread. The result is wrapped so the queued functor can
    // carry it to this form's thread, where ApplyResult runs. Because the form is the context
    // object, the call is dropped if the form is gone.
    m_queue = std::make_unique<TParserQueue>([this](TParseResult result) {
        // From the parser thread: hand over without waiting for the user interface.
        auto shared = std::make_shared<TParseResult>(std::move(result));
        QMetaObject::invokeMethod(this, [this, shared] { ApplyResult(std::move(*shared)); }, Qt::QueuedConnection);
    });
    m_codeTimer.setInterval(kCodeTimerInterval);
    connect(&m_codeTimer, &QTimer::timeout, this, &TCodeExplorerForm::Tick);
    m_codeTimer.start();
}

TCodeExplorerForm::~TCodeExplorerForm()
{
    // The timer stops first so that Tick cannot queue a request while the queue is being torn
    // down.
    m_codeTimer.stop();
    // Waits for a scan in progress; its result is never delivered.
    m_queue.reset();
    // Pooled items are not in the tree, so the tree's own cleanup would never delete them.
    for (auto &[caption, items] : m_reusable)
        qDeleteAll(items);
}

const TPhpPage *TCodeExplorerForm::PageOf(const TEditorForm *frame) const
{
    const auto it = m_documents.find(frame);
    return it == m_documents.end() ? nullptr : it->second.Page.get();
}

bool TCodeExplorerForm::Busy() const
{
    // Counts as busy while any scan is outstanding or while merge batches remain.
    return m_pendingResults > 0 || m_applyIndex < m_applying.size();
}

void TCodeExplorerForm::Tick()
{
    // Case by case: with no active editor the tree is cleared; a different editor is shown, from
    // its cached page if one exists; for the same editor a scan is asked for only on change.
    if (!m_updating)
        return;
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!frame) {
        ClearTree();
        return;
    }
    if (frame != m_shown) {
        UpdateTree(frame, false);
        return;
    }
    // A re-scan only when the text changed since the last request.
    const auto it = m_documents.find(frame);
    const TVeEditStringList *lines = frame->Editor->Lines();
    // A different line-list object counts as a change even when its stamp happens to equal the
    // stamp stored before.
    if (it == m_documents.end() || it->second.Lines != lines || it->second.TextStamp != lines->TextStamp())
        UpdateTree(frame, true);
}

void TCodeExplorerForm::UpdateTree(TEditorForm *frame, bool reparse)
{
    if (!m_updating || !frame)
        return;
    // Saves the scroll position of the page being left. Request sends it with the next scan, and
    // ApplyBatch restores it.
    if (m_shown && m_shownPage)
        m_shownPage->OffsetY = m_tree->verticalScrollBar()->value();
    if (reparse) {
        Request(frame);
        return;
    }
    // The same editor without a new scan needs nothing. Another editor with a cached page is shown
    // at once without scanning.
    if (frame == m_shown)
        return;
    const auto it = m_documents.find(frame);
    if (it != m_documents.end() && it->second.Page) {
        Show(frame);
        return;
    }
    Request(frame);
}

void TCodeExplorerForm::Request(TEditorForm *frame)
{
    // operator[] creates the entry on the first request. The destroyed connection is made only
    // once per editor, because state.Frame is set here.
    TDocumentState &state = m_documents[frame];
    if (!state.Frame) {
        state.Frame = frame;
        // Forget takes the pointer only as a key, because the editor is already being destroyed
        // when this runs.
        connect(frame, &QObject::destroyed, this, [this, frame] { Forget(frame); });
    }
    TParseRequest request;
    request.Document = frame;
    request.Lines = LinesOf(frame->Editor);
    state.Lines = frame->Editor->Lines();
    state.TextStamp = state.Lines->TextStamp();
    // The old page's open entries and offsets go out with the request, which is how a new scan
    // keeps them.
    if (state.Page) {
        for (int i = 0; i < state.Page->GetCount(); ++i)
            if (const auto *item = dynamic_cast<const TPhpCaret *>(state.Page->Get(i)); item && item->Expanded)
                request.ExpandedNames.insert(item->Name);
        request.OffsetX = state.Page->OffsetX;
        request.OffsetY = state.Page->OffsetY;
    }
    // Counted before Add so that Busy reports the scan at once. ApplyResult counts it down.
    ++m_pendingResults;
    m_queue->Add(std::move(request));
}

void TCodeExplorerForm::Forget(const void *frame)
{
    // A result that is already posted still arrives later. ApplyResult drops it because the entry
    // is erased here.
    m_queue->Remove(frame);
    m_documents.erase(frame);
    if (m_shown == frame) {
        m_shown = nullptr;
        ClearTree();
    }
}

void TCodeExplorerForm::ApplyResult(TParseResult result)
{
    // Clamped at zero so that a result arriving after an unmatched count cannot make it negative.
    m_pendingResults = std::max(0, m_pendingResults - 1);
    const auto it = m_documents.find(result.Document);
    if (it == m_documents.end() || !it->second.Frame)
        return; // the window closed meanwhile
    // The result is stored even for an editor that is not active, so that switching to it later
    // shows it without a new scan.
    it->second.Page = std::move(result.Page);
    it->second.Outline = std::move(result.Outline);
    TEditorForm *active = m_mainForm->GetActiveFrame();
    if (active && active == it->second.Frame)
        Show(active);
}

void TCodeExplorerForm::Show(TEditorForm *frame)
{
    TDocumentState &state = m_documents[frame];
    // Every leftover goes back into the tree, and m_reusable is then cleared without deleting
    // anything. ApplyBatch's restart at index 0 then collects the leftovers together with the
    // entries already placed.
    if (m_applyIndex > 0) {
        // A merge in progress: the entries not yet placed are offered again.
        for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
            m_reusable[m_tree->topLevelItem(i)->text(0)].push_back(m_tree->takeTopLevelItem(i));
        for (auto &[caption, items] : m_reusable)
            for (QTreeWidgetItem *item : items)
                m_tree->addTopLevelItem(item);
        m_reusable.clear();
    }
    m_shown = frame;
    // The tree's items keep pointing into the page shown until the merge is done.
    m_applyingPage = state.Page;
    // Copying the outline keeps m_applying unaffected if the document's entry is replaced while
    // the batches run.
    m_applying = state.Outline;
    m_applyIndex = 0;
    ApplyBatch();
}

void TCodeExplorerForm::SetNode(QTreeWidgetItem *item, const TOutlineNode &node)
{
    if (item->text(0) != node.Caption)
        item->setText(0, node.Caption);
    // The icon index is stored plus one so that a new item, whose value reads as 0, always gets
    // its icon set, even for image 0.
    if (item->data(0, Qt::UserRole).toInt() != node.Image + 1) {
        item->setData(0, Qt::UserRole, node.Image + 1);
        item->setIcon(0, OutlineIcon(node.Image));
    }
    // This is set on every merge, because a new page means new element addresses even when the
    // captions are the same.
    item->setData(0, kItemRole, QVariant::fromValue(static_cast<const void *>(node.Item)));
    MergeChildren(item, node.Children);
    // Only entries with children carry an open state. ApplyBatch sets the state of top-level
    // entries again once they are in the tree.
    if (!node.Children.empty() && item->isExpanded() != node.Expanded)
        item->setExpanded(node.Expanded);
}

// Children are matched by position, not by caption. For example, with 5 old children and 3 nodes,
// children 0 to 2 are updated and children 3 and 4 are deleted from the end.
void TCodeExplorerForm::MergeChildren(QTreeWidgetItem *parent, const std::vector<TOutlineNode> &nodes)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem *item = i < size_t(parent->childCount()) ? parent->child(int(i)) : nullptr;
        if (!item) {
            item = new QTreeWidgetItem(parent);
        }
        SetNode(item, nodes[i]);
    }
    while (parent->childCount() > int(nodes.size()))
        delete parent->takeChild(parent->childCount() - 1);
}

void TCodeExplorerForm::ApplyBatch()
{
    m_tree->setUpdatesEnabled(false);
    // Items are taken from the bottom row upward, so back() is the topmost unused item with that
    // caption. For example, "foo" at rows 2 and 5 is stored as row 5 then row 2, and the first new
    // "foo" takes row 2.
    if (m_applyIndex == 0) {
        // The entries shown so far, by caption: each new entry takes over the
        // first unused one with its caption, with its children and state.
        m_reusable.clear();
        for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
            m_reusable[m_tree->topLevelItem(i)->text(0)].push_back(m_tree->takeTopLevelItem(i));
    }
    // Each pass places at most kBatch entries, so an outline of 2·kBatch+1 entries takes three
    // passes.
    const size_t end = std::min(m_applying.size(), m_applyIndex + size_t(kBatch));
    QList<QTreeWidgetItem *> batch;
    batch.reserve(qsizetype(end - m_applyIndex));
    for (size_t i = m_applyIndex; i < end; ++i) {
        const TOutlineNode &node = m_applying[i];
        QTreeWidgetItem *item = nullptr;
        const auto found = m_reusable.find(node.Caption);
        if (found != m_reusable.end() && !found->second.empty()) {
            item = found->second.back();
            found->second.pop_back();
        } else {
            item = new QTreeWidgetItem;
        }
        SetNode(item, node);
        batch.push_back(item);
    }
    m_tree->addTopLevelItems(batch);
    // Open states are applied only after addTopLevelItems, once the items belong to the tree.
    for (size_t i = m_applyIndex; i < end; ++i)
        if (!m_applying[i].Children.empty())
            batch[qsizetype(i - m_applyIndex)]->setExpanded(m_applying[i].Expanded);
    m_applyIndex = end;
    m_tree->setUpdatesEnabled(true);
    // Returning to the event loop between batches keeps the window responsive. Show can run in
    // that gap, which is why it handles a merge in progress.
    if (m_applyIndex < m_applying.size()) {
        QTimer::singleShot(0, this, &TCodeExplorerForm::ApplyBatch);
        return;
    }
    // Items whose captions are missing from the new outline are no longer needed and are deleted.
    for (auto &[caption, items] : m_reusable)
        qDeleteAll(items);
    m_reusable.clear();
    m_shownPage = m_applyingPage;
    m_applyingPage.reset();
    m_applying.clear();
    m_applyIndex = 0;
    if (m_shownPage)
        m_tree->verticalScrollBar()->setValue(m_shownPage->OffsetY);
}

void TCodeExplorerForm::ClearTree()
{
    // Pooled items are outside the tree, so m_tree->clear() would not delete them.
    for (auto &[caption, items] : m_reusable)
        qDeleteAll(items);
    m_reusable.clear();
    m_tree->clear();
    m_shown = nullptr;
    m_shownPage.reset();
    m_applying.clear();
    m_applyIndex = 0;
}

void TCodeExplorerForm::GoToItem(QTreeWidgetItem *item)
{
    const TPhpCaret *caret = ItemOf(item);
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!caret || !frame)
        return;
    // TBufferCoord takes the column first and the line second.
    frame->GotoLine(TBufferCoord{caret->Col, caret->Line});
}

void TCodeExplorerForm::DoOpenIncludedFile()
{
    const auto *include = dynamic_cast<const TPhpInclude *>(ItemOf(m_tree->currentItem()));
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!include || !frame || include->Name.isEmpty())
        return;
    // The include name is resolved against the active document's folder. For example,
    // "/w/a/index.php" with "lib/x.php" gives "/w/a/lib/x.php". Only an existing file is opened.
    const QString path = QFileInfo(frame->LocalFile()).absolutePath() + u'/' + include->Name;
    if (QFileInfo(path).isFile())
        m_mainForm->LoadFile(QFileInfo(path).absoluteFilePath(), false, 0);
}
