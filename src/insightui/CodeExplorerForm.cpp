/*
 * Keeps a dockable tree showing the outline of the active editor's PHP text. Every half second
 * Tick asks for a scan when the active editor or its text stamp changed; Request copies the text
 * through m_copy, and SendRequest queues it with the old page's open names and scroll offsets. The
 * scan's result comes back to ApplyResult on this thread, which stores page and outline per
 * editor. Show then merges the outline into the tree a batch at a time, reusing entries whose
 * captions match, and restores the scroll offsets. Entries point into pages, so a replaced page or
 * outline goes to Retire.
 */
#include "insightui/CodeExplorerForm.h"

#include "editor/CustomVeEdit.h"
#include "shell/MainServices.h"
#include "shell/EditorForm.h"
#include "insightui/QtFormatCanvas.h"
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

#include <algorithm>

namespace {

constexpr int kCodeTimerInterval = 500;
// This type marks TOutlineItem, so ItemOf can tell outline entries from other tree items before
// casting.
constexpr int kOutlineItemType = QTreeWidgetItem::UserType + 1;

// An outline entry: its picture and the page item it stands for are plain
// members, so that pointing an unchanged entry at the item of a new scan
// sends nothing through the tree's model.
class TOutlineItem : public QTreeWidgetItem
{
public:
    TOutlineItem() : QTreeWidgetItem(kOutlineItemType) {}
    const TPhpCaret *Item = nullptr;
    int Image = -1;
};

const TPhpCaret *ItemOf(const QTreeWidgetItem *item)
{
    return item && item->type() == kOutlineItemType ? static_cast<const TOutlineItem *>(item)->Item : nullptr;
}

QIcon OutlineIcon(int image)
{
    static const QIcon icons[] = {
        QIcon(QPixmap::fromImage(Badge(QColor(0x8e, 0x44, 0xad), u'C', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0x2a, 0x6f, 0xdb), u'f', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0xd3, 0x84, 0x00), u'v', 16))),
        QIcon(QPixmap::fromImage(Badge(QColor(0x1e, 0x8c, 0x5a), u'i', 16))),
    };
    // image must be a TOutlineImage value, 0 to 3; the icons are built once, on the first call.
    return icons[image];
}

} // namespace

TCodeExplorerForm::TCodeExplorerForm(TMainServices *mainForm, QWidget *parent)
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
    // A double click jumps to the item instead of opening it.
    m_tree->setExpandsOnDoubleClick(false);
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
    connect(acUpdate, &QAction::triggered, this, [this] {
        if (TEditorForm *frame = m_mainForm->GetActiveFrame())
            UpdateTree(frame, true);
    });
    connect(acExpandAll, &QAction::triggered, m_tree, &QTreeWidget::expandAll);
    connect(acCollapseAll, &QAction::triggered, m_tree, &QTreeWidget::collapseAll);
    connect(acOpenIncludeFile, &QAction::triggered, this, &TCodeExplorerForm::DoOpenIncludedFile);
    // The commands follow the current entry and whether the tree holds any: a
    // tree that fills or empties without a new current entry counts too.
    const auto updateCommands = [=, this] {
        acOpenIncludeFile->setEnabled(dynamic_cast<const TPhpInclude *>(ItemOf(m_tree->currentItem())) != nullptr);
        const bool any = m_tree->topLevelItemCount() > 0;
        acExpandAll->setEnabled(any);
        acCollapseAll->setEnabled(any);
    };
    connect(m_tree, &QTreeWidget::currentItemChanged, this, updateCommands);
    connect(m_tree->model(), &QAbstractItemModel::rowsInserted, this, updateCommands);
    connect(m_tree->model(), &QAbstractItemModel::rowsRemoved, this, updateCommands);
    connect(m_tree->model(), &QAbstractItemModel::modelReset, this, updateCommands);
    updateCommands();
    // The model remembers what is open, so that a re-scan keeps it open.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *item) {
        if (auto *i = const_cast<TPhpCaret *>(ItemOf(item)))
            i->Expanded = true;
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *item) {
        if (auto *i = const_cast<TPhpCaret *>(ItemOf(item)))
            i->Expanded = false;
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { GoToItem(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) &&
            dynamic_cast<const TPhpInclude *>(ItemOf(item)))
            DoOpenIncludedFile();
    });

    m_queue = std::make_unique<TParserQueue>([this](TParseResult result) {
        // From the parser thread: hand over without waiting for the user interface.
        auto shared = std::make_shared<TParseResult>(std::move(result));
        // The queued call runs ApplyResult on the form's thread and is not run if the form is gone
        // by then.
        QMetaObject::invokeMethod(
            this, [this, shared] { ApplyResult(std::move(*shared)); }, Qt::QueuedConnection);
    });
    m_codeTimer.setInterval(kCodeTimerInterval);
    connect(&m_codeTimer, &QTimer::timeout, this, &TCodeExplorerForm::Tick);
    m_codeTimer.start();
}

TCodeExplorerForm::~TCodeExplorerForm()
{
    // The timer stops first so that no Tick starts another request while the queue goes away.
    m_codeTimer.stop();
    // A scan in progress ends on its own thread; its result is never delivered.
    m_queue.reset();
}

const TPhpPage *TCodeExplorerForm::PageOf(const TEditorForm *frame) const
{
    const auto it = m_documents.find(frame);
    return it == m_documents.end() ? nullptr : it->second.Page.get();
}

bool TCodeExplorerForm::Busy() const
{
    // Busy while a copy runs, results are due, or a merge has not finished.
    return m_copy.Busy() || m_pendingResults > 0 || m_applying != nullptr;
}

void TCodeExplorerForm::Tick()
{
    if (!m_updating)
        return;
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!frame) {
        ClearTree();
        return;
    }
    // Switching editors shows a stored page without a new scan when there is one.
    if (frame != m_shown) {
        UpdateTree(frame, false);
        return;
    }
    // A re-scan only when the text changed since the last request.
    const auto it = m_documents.find(frame);
    const TVeEditStringList *lines = frame->Editor->Lines();
    // A scan is asked for when this editor has no state yet, its line list object changed, or the
    // text stamp differs from the last one requested; DropCopy sets that stamp to 0 so the text is
    // asked for again.
    if (it == m_documents.end() || it->second.Lines != lines || it->second.TextStamp != lines->TextStamp())
        UpdateTree(frame, true);
}

void TCodeExplorerForm::UpdateTree(TEditorForm *frame, bool reparse)
{
    if (!m_updating || !frame)
        return;
    // The scroll position goes into the page shown so far before anything changes, so coming back
    // to that editor restores it.
    if (m_shown && m_shownPage) {
        m_shownPage->OffsetX = m_tree->horizontalScrollBar()->value();
        m_shownPage->OffsetY = m_tree->verticalScrollBar()->value();
    }
    if (reparse) {
        Request(frame);
        return;
    }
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
    // operator[] makes the state on first use; the destroyed connection is made once per editor,
    // so Forget runs when it closes.
    TDocumentState &state = m_documents[frame];
    if (!state.Frame) {
        state.Frame = frame;
        connect(frame, &QObject::destroyed, this, [this, frame] { Forget(frame); });
    }
    // The same text asked for again while it is copied or scanned: its
    // result is on its way (the copy starts again by itself when the text
    // changes meanwhile).
    const TVeEditStringList *lines = frame->Editor->Lines();
    const bool copying = m_copy.Busy() && m_copyFrame == frame && m_copy.Lines() == lines;
    // Scans counts requests queued or being scanned for this editor: SendRequest adds one and
    // ApplyResult takes one off.
    if (copying || (state.Lines == lines && state.TextStamp == lines->TextStamp() && state.Scans > 0))
        return;
    // Only one copy runs at a time: one for another editor or for older text is dropped.
    if (m_copy.Busy())
        DropCopy();
    state.Lines = lines;
    state.TextStamp = lines->TextStamp();
    m_copyFrame = frame;
    // The QPointer turns null when the editor is destroyed, so the source returns nullptr instead
    // of reaching into it.
    const QPointer<TEditorForm> source(frame);
    m_copy.Start([source] { return source ? source->Editor->Lines() : nullptr; },
                 [this, frame](TVeTextParts text, std::uint64_t stamp) { SendRequest(frame, std::move(text), stamp); },
                 [this] { DropCopy(); });
}

void TCodeExplorerForm::SendRequest(TEditorForm *frame, TVeTextParts text, std::uint64_t stamp)
{
    m_copyFrame = nullptr;
    TDocumentState &state = m_documents[frame];
    // The stamp of the text actually copied, which can be later than the one stored in Request.
    state.TextStamp = stamp;
    TParseRequest request;
    request.Document = frame;
    request.Text = std::move(text);
    // Open top-level names and scroll offsets go with the request, so the scan needs nothing from
    // the page itself.
    if (state.Page) {
        for (int i = 0; i < state.Page->GetCount(); ++i)
            if (const auto *item = dynamic_cast<const TPhpCaret *>(state.Page->Get(i)); item && item->Expanded)
                request.ExpandedNames.insert(item->Name);
        request.OffsetX = state.Page->OffsetX;
        request.OffsetY = state.Page->OffsetY;
    }
    // A request that replaced one still waiting gets that one's result.
    if (m_queue->Add(std::move(request))) {
        ++m_pendingResults;
        ++state.Scans;
    }
}

void TCodeExplorerForm::DropCopy()
{
    m_copy.Stop();
    if (const auto it = m_documents.find(m_copyFrame.data()); m_copyFrame && it != m_documents.end())
        it->second.TextStamp = 0; // never asked for: asked again once shown
    m_copyFrame = nullptr;
}

void TCodeExplorerForm::Forget(const void *frame)
{
    // A null m_copyFrame during a copy can mean its editor is already gone.
    if (m_copy.Busy() && (!m_copyFrame || m_copyFrame.data() == frame))
        DropCopy();
    // Remove's count of dropped requests comes off the results still due, never going below 0.
    m_pendingResults = std::max(0, m_pendingResults - m_queue->Remove(frame));
    if (const auto it = m_documents.find(frame); it != m_documents.end()) {
        // Page and outline go to Retire, as tree entries may still point into them.
        Retire(it->second.Page);
        Retire(it->second.Outline);
        m_documents.erase(it);
    }
    if (m_shown == frame) {
        m_shown = nullptr;
        ClearTree();
    }
}

void TCodeExplorerForm::ApplyResult(TParseResult result)
{
    // Every result lowers the count, including one that is thrown away.
    m_pendingResults = std::max(0, m_pendingResults - 1);
    const auto it = m_documents.find(result.Document);
    if (it == m_documents.end() || !it->second.Frame)
        return; // the window closed meanwhile
    it->second.Scans = std::max(0, it->second.Scans - 1);
    Retire(it->second.Page);
    Retire(it->second.Outline);
    it->second.Page = std::move(result.Page);
    it->second.Outline = std::make_shared<const std::vector<TOutlineNode>>(std::move(result.Outline));
    TEditorForm *active = m_mainForm->GetActiveFrame();
    // A result for an editor in the background is kept and shown when UpdateTree switches to it.
    if (active && active == it->second.Frame)
        Show(active);
}

void TCodeExplorerForm::Show(TEditorForm *frame)
{
    TDocumentState &state = m_documents[frame];
    // A merge in progress starts again from the top; the entries it placed
    // keep pointing into its page until the new merge is done.
    if (m_applyingPage)
        m_retiredPages.push_back(std::move(m_applyingPage));
    m_shown = frame;
    m_applyingPage = state.Page;
    Retire(m_applying);
    m_applying = state.Outline;
    m_applyIndex = 0;
    m_treeRow = 0;
    // A batch already queued picks up the new outline from its start; otherwise merging starts
    // now.
    if (!m_batchQueued)
        ApplyBatch();
}

QTreeWidgetItem *TCodeExplorerForm::NewNode(const TOutlineNode &node)
{
    // Builds the whole subtree before it joins the tree, adding each level's children in one call.
    auto *item = new TOutlineItem;
    item->setText(0, node.Caption);
    item->Image = node.Image;
    item->setIcon(0, OutlineIcon(node.Image));
    item->Item = node.Item;
    if (!node.Children.empty()) {
        QList<QTreeWidgetItem *> children;
        children.reserve(qsizetype(node.Children.size()));
        for (const TOutlineNode &child : node.Children)
            children.push_back(NewNode(child));
        item->addChildren(children);
    }
    return item;
}

void TCodeExplorerForm::SetNode(QTreeWidgetItem *item, const TOutlineNode &node)
{
    auto *entry = static_cast<TOutlineItem *>(item);
    // Only values that changed are set, so an unchanged entry sends nothing through the model.
    if (item->text(0) != node.Caption)
        item->setText(0, node.Caption);
    if (entry->Image != node.Image) {
        entry->Image = node.Image;
        item->setIcon(0, OutlineIcon(node.Image));
    }
    entry->Item = node.Item;
    MergeChildren(item, node.Children);
    // The page's item holds whether the user opened the entry since the scan.
    const bool expanded = node.Item ? node.Item->Expanded : node.Expanded;
    if (!node.Children.empty() && item->isExpanded() != expanded)
        item->setExpanded(expanded);
}

void TCodeExplorerForm::MergeChildren(QTreeWidgetItem *parent, const std::vector<TOutlineNode> &nodes)
{
    // Children are matched by position, not caption: with 3 shown and 5 new, 3 are updated and 2
    // appended; with 3 shown and 1 new, 1 is updated and 2 deleted.
    const size_t kept = std::min(nodes.size(), size_t(parent->childCount()));
    for (size_t i = 0; i < kept; ++i)
        SetNode(parent->child(int(i)), nodes[i]);
    if (nodes.size() > kept) {
        QList<QTreeWidgetItem *> added;
        added.reserve(qsizetype(nodes.size() - kept));
        for (size_t i = kept; i < nodes.size(); ++i)
            added.push_back(NewNode(nodes[i]));
        parent->addChildren(added);
    } else if (kept == 0) {
        // kept is 0 here only when there are no new nodes, so every child goes at once.
        qDeleteAll(parent->takeChildren());
    } else {
        while (parent->childCount() > int(kept))
            delete parent->takeChild(parent->childCount() - 1);
    }
}

int TCodeExplorerForm::FindShown(int from, const QString &caption) const
{
    // The entries shown are sorted as the outline is: the search ends at the
    // first entry that sorts after the caption.
    QTreeWidgetItem *root = m_tree->invisibleRootItem();
    for (int row = from; row < root->childCount(); ++row) {
        const QString text = root->child(row)->text(0);
        // A match must be exact, so a caption that differs only in case is passed over until an
        // entry sorts after it. With "a" and "c" shown, looking for "b" stops at "c" with -1.
        if (text == caption)
            return row;
        if (text.compare(caption, Qt::CaseInsensitive) > 0)
            return -1;
    }
    return -1;
}

void TCodeExplorerForm::RemoveShown(int row, int count)
{
    if (count > 0)
        m_tree->model()->removeRows(row, count);
}

void TCodeExplorerForm::ApplyBatch()
{
    m_batchQueued = false;
    if (!m_applying)
        return;
    QTreeWidgetItem *root = m_tree->invisibleRootItem();
    const std::vector<TOutlineNode> &nodes = *m_applying;
    // New entries in a row go in with one insert.
    QList<QTreeWidgetItem *> inserts;
    auto flush = [&] {
        if (inserts.isEmpty())
            return;
        root->insertChildren(m_treeRow, inserts);
        // Opened only after insertion, since a QTreeWidgetItem must be in its tree before
        // setExpanded.
        for (QTreeWidgetItem *item : std::as_const(inserts))
            if (const TPhpCaret *caret = ItemOf(item); caret && caret->Expanded && item->childCount() > 0)
                item->setExpanded(true);
        m_treeRow += int(inserts.size());
        inserts.clear();
    };
    // An entry costs 1 plus its direct children, so a class with 9 members uses 10 of kBatch.
    int budget = kBatch;
    while (m_applyIndex < nodes.size() && budget > 0) {
        const TOutlineNode &node = nodes[m_applyIndex++];
        budget -= 1 + int(node.Children.size());
        const int found = FindShown(m_treeRow, node.Caption);
        if (found < 0) {
            // Unmatched entries gather and go in just before the next kept entry.
            inserts.push_back(NewNode(node));
            continue;
        }
        // The entries before the one kept are gone.
        const int gone = found - m_treeRow;
        flush();
        RemoveShown(m_treeRow, gone);
        SetNode(root->child(m_treeRow), node);
        ++m_treeRow;
    }
    flush();
    if (m_applyIndex < nodes.size()) {
        m_batchQueued = true;
        // The rest follows from the event loop, so the interface keeps responding between batches.
        QTimer::singleShot(0, this, &TCodeExplorerForm::ApplyBatch);
        return;
    }
    RemoveShown(m_treeRow, root->childCount() - m_treeRow);
    // The old page is retired only now, once every kept entry points into the new one.
    Retire(m_shownPage);
    m_shownPage = std::move(m_applyingPage);
    EndMerge();
    if (m_shownPage) {
        // The rows of opened entries are laid out first: until then the
        // scroll range ends short of an offset inside them.
        m_tree->doItemsLayout();
        m_tree->horizontalScrollBar()->setValue(m_shownPage->OffsetX);
        m_tree->verticalScrollBar()->setValue(m_shownPage->OffsetY);
    }
}

void TCodeExplorerForm::EndMerge()
{
    // Pages set aside by restarted merges are handed to Retire now that the finished merge points
    // entries elsewhere.
    for (auto &page : m_retiredPages)
        Retire(page);
    m_retiredPages.clear();
    Retire(m_applying);
    m_applyIndex = 0;
    m_treeRow = 0;
}

void TCodeExplorerForm::ClearTree()
{
    m_tree->clear();
    m_shown = nullptr;
    Retire(m_shownPage);
    Retire(m_applyingPage);
    EndMerge();
}

void TCodeExplorerForm::GoToItem(QTreeWidgetItem *item)
{
    const TPhpCaret *caret = ItemOf(item);
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!caret || !frame)
        return;
    frame->GotoLine(TBufferCoord{caret->Col, caret->Line});
}

void TCodeExplorerForm::DoOpenIncludedFile()
{
    const auto *include = dynamic_cast<const TPhpInclude *>(ItemOf(m_tree->currentItem()));
    TEditorForm *frame = m_mainForm->GetActiveFrame();
    if (!include || !frame || include->Name.isEmpty())
        return;
    // The name is taken relative to the folder of the active editor's file: include "lib/b.php" in
    // /src/a.php gives /src/lib/b.php.
    const QString path = QFileInfo(frame->LocalFile()).absolutePath() + u'/' + include->Name;
    if (QFileInfo(path).isFile())
        m_mainForm->LoadFile(QFileInfo(path).absoluteFilePath(), false, 0);
}
