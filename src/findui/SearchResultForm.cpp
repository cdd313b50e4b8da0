/*
 * Shows the results of a Find in Files run in a dockable panel. TSearchResultModel keeps the
 * result groups plus a flat list of TRow entries for the list view, and TResultDelegate paints
 * each row from that list. TSearchResultForm gets the parameters from TExFindForm and copies the
 * texts of modified or remote open documents one at a time through m_copy. It then hands the
 * request to m_runner, whose batches go into the model through Append and whose end calls
 * RunFinished. Rows of files with matches come first, then one header row for the skipped files,
 * then one row per skipped file while that header is open.
 */
#include "findui/SearchResultForm.h"

#include "editor/CustomVeEdit.h"
#include "settings/MessageBoxes.h"
#include "shell/MainServices.h"
#include "shell/EditorForm.h"
#include "findui/ExFindForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <algorithm>

namespace {

const QString kMatches = QStringLiteral("Matches:");

// Draws file rows on the button face with their open marker and match count,
// and match rows with the line number and the match highlighted.
class TResultDelegate : public QStyledItemDelegate
{
public:
    // Holds a reference to the model, so paint always reads the current rows; the model must
    // outlive the delegate.
    TResultDelegate(TSearchResultModel &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the same height, one text line plus 3 pixels, which is what lets the form
        // set uniform item sizes; the width of 100 is only a hint.
        return QSize(100, option.fontMetrics.height() + 3);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view's row number indexes Rows() directly, so the view's row count and m_rows must
        // agree; the model's begin/end insert and remove calls keep them in step.
        const auto &row = m_model.Rows()[std::size_t(index.row())];
        const QPalette &pal = option.palette;
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QFontMetrics fm(option.font);
        // The baseline is one pixel below the ascent from the row's top, using part of the 3 extra
        // pixels from sizeHint.
        const int base = r.top() + fm.ascent() + 1;
        painter->save();
        painter->setFont(option.font);
        // Paints a header row like a raised button, with light top and left edges and a dark
        // bottom edge, swapped when selected so it looks pressed. It then draws a '-' or '+'
        // marker, and puts the text after the width of '+' plus 8 pixels.
        const auto drawFileRow = [&](bool expanded, const QString &text, const QColor &color) {
            painter->fillRect(r, pal.button());
            painter->setPen(selected ? pal.dark().color() : pal.light().color());
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(selected ? pal.light().color() : pal.dark().color());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->setPen(pal.buttonText().color());
            painter->drawText(r.left() + 3, base, expanded ? QStringLiteral("-") : QStringLiteral("+"));
            painter->setPen(color);
            painter->drawText(r.left() + fm.horizontalAdvance(u'+') + 8, base, text);
        };
        // The skipped header has no group of its own (row.Group is -1 here), so it must be handled
        // before Groups() is indexed.
        if (row.Group == TSearchResultModel::kSkippedGroup) {
            drawFileRow(m_model.SkippedExpanded(), m_model.SkippedText(), Qt::darkRed);
            painter->restore();
            return;
        }
        const TSearchResults &group = m_model.Groups()[std::size_t(row.Group)];
        // A skipped group has only its file row, shown under the open skipped header, never any
        // match rows.
        if (group.Skipped) {
            // One skipped file, below the row of the skipped files: its path and why.
            painter->fillRect(r, selected ? pal.highlight() : pal.base());
            painter->setPen(selected ? pal.highlightedText().color() : QColor(Qt::darkRed));
            painter->drawText(r.left() + 20, base, group.FileName + QStringLiteral("  (") + group.Error + u')');
        } else if (row.Item < 0) {
            drawFileRow(group.Expanded, group.FileName, pal.buttonText().color());
            const QString count = kMatches + QString::number(group.Items.size());
            // The count column is as wide as a fixed sample string plus 10 pixels, so the count
            // stands at the same x on every file row whatever its value.
            const int w = fm.horizontalAdvance(QStringLiteral("sItemMatches00000")) + 10;
            // The count is drawn only when the marker and the path fit left of that column; on a
            // narrow panel the path keeps the space and the count is left out.
            if (fm.horizontalAdvance(u'+') + fm.horizontalAdvance(group.FileName) + 7 <= r.width() - w) {
                painter->setPen(pal.buttonText().color());
                painter->drawText(r.right() - w, base, count);
            }
        } else {
            const TSearchResult &item = group.Items[row.Item];
            const QColor back = selected ? pal.highlight().color() : pal.base().color();
            const QColor fore = selected ? pal.highlightedText().color() : pal.text().color();
            painter->fillRect(r, back);
            painter->setPen(fore);
            painter->drawText(r.left() + 10, base, QString::number(item.LineNo));
            // Leading blanks are not shown; the highlight follows.
            int k = 0;
            while (k < item.Line.size() && (item.Line[k] == '\t' || item.Line[k] == ' '))
                ++k;
            const QByteArray &line = item.Line;
            // SPos and EPos are 1-based byte positions with EPos inclusive. For '  foo(bar)' with
            // k = 2, SPos = 7 and EPos = 9: before is mid(2, 4) = 'foo(', match is mid(6, 3) =
            // 'bar', and after is mid(9) = ')'. The std::max keeps the length at 0 when the match
            // starts inside the skipped blanks.
            const QString before = QString::fromUtf8(line.mid(k, std::max(0, item.SPos - 1 - k)));
            const QString match = QString::fromUtf8(line.mid(item.SPos - 1, item.EPos - item.SPos + 1));
            const QString after = QString::fromUtf8(line.mid(item.EPos));
            // Text starts 60 pixels in, leaving the line number a column of its own.
            int x = r.left() + 60;
            painter->drawText(x, base, before);
            x += fm.horizontalAdvance(before);
            const QRect hl(x, r.top(), fm.horizontalAdvance(match), r.height());
            // On a selected row the match sits on a lighter shade of the highlight, so it still
            // stands apart from the row.
            painter->fillRect(hl, selected ? back.lighter(150) : pal.highlight().color());
            painter->setPen(selected ? fore : pal.highlightedText().color());
            painter->drawText(x, base, match);
            x += hl.width();
            painter->setPen(fore);
            painter->drawText(x, base, after);
        }
        painter->restore();
    }

private:
    TSearchResultModel &m_model;
};

} // namespace

// ---- model

int TSearchResultModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TSearchResultModel::data(const QModelIndex &index, int role) const
{
    // Only display text and tooltips are given; the delegate paints from Rows() and Groups()
    // directly, not from these values.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const TRow &row = m_rows[std::size_t(index.row())];
    if (row.Group == kSkippedGroup)
        return role == Qt::DisplayRole ? QVariant(SkippedText()) : QVariant();
    const TSearchResults &group = m_groups[std::size_t(row.Group)];
    if (role == Qt::ToolTipRole)
        return group.Skipped ? QVariant(group.Error) : QVariant();
    if (row.Item < 0)
        return group.FileName;
    return QString::fromUtf8(group.Items[row.Item].Line);
}

bool TSearchResultModel::IsFileRow(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const TRow &r = m_rows[std::size_t(row)];
    // True only for the file row of a group that was not skipped. The skipped header and the rows
    // of skipped files are excluded, so they never open into match rows.
    return r.Group != kSkippedGroup && r.Item < 0 && !m_groups[std::size_t(r.Group)].Skipped;
}

QString TSearchResultModel::SkippedText() const
{
    return m_skipped == 1 ? QStringLiteral("1 file skipped (binary or not readable)")
                          : QStringLiteral("%1 files skipped (binary or not readable)").arg(m_skipped);
}

int TSearchResultModel::SkippedRow() const
{
    // Counts the rows from the header to the end: the header itself plus, when open, one row per
    // skipped file. With 3 skipped files open and 10 rows in all, the header is at 10 - 4 = 6.
    // With none skipped it returns the row count, where new file rows go.
    const int below = m_skipped == 0 ? 0 : 1 + (m_skippedExpanded ? m_skipped : 0);
    return int(m_rows.size()) - below;
}

void TSearchResultModel::Clear()
{
    beginResetModel();
    m_groups.clear();
    m_rows.clear();
    m_matches = 0;
    m_skipped = 0;
    m_skippedExpanded = false;
    endResetModel();
}

// Adds one batch from the runner. Group indices are positions in m_groups, which only grows here,
// so rows made by earlier batches stay valid.
void TSearchResultModel::Append(const QList<TSearchResults> &groups)
{
    if (groups.isEmpty())
        return;
    // Files with matches go before the row of the skipped files, skipped ones below it.
    std::vector<TRow> found;
    std::vector<TRow> skipped;
    for (const TSearchResults &group : groups) {
        const int g = int(m_groups.size());
        m_groups.push_back(group);
        m_matches += int(group.Items.size());
        (group.Skipped ? skipped : found).push_back(TRow{g, -1});
    }
    if (!found.empty()) {
        // New file rows go just above the skipped header, after all earlier file and match rows,
        // so they keep their arrival order; with no header this is the end.
        const int at = SkippedRow();
        beginInsertRows(QModelIndex(), at, at + int(found.size()) - 1);
        m_rows.insert(m_rows.begin() + at, found.begin(), found.end());
        endInsertRows();
    }
    if (skipped.empty())
        return;
    // The header row is added only once, when the first skipped files arrive; later batches only
    // raise its count.
    const bool first = m_skipped == 0;
    if (first) {
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()));
        m_rows.push_back(TRow{kSkippedGroup, -1});
        endInsertRows();
    }
    m_skipped += int(skipped.size());
    // While the header is open, new skipped rows join the end so the open list stays complete.
    if (m_skippedExpanded) {
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + skipped.size()) - 1);
        m_rows.insert(m_rows.end(), skipped.begin(), skipped.end());
        endInsertRows();
    }
    // The header's text holds the count, so it is repainted even when no row was inserted for it.
    const QModelIndex header = index(SkippedRow());
    emit dataChanged(header, header);
}

void TSearchResultModel::Sort()
{
    beginResetModel();
    // stable_sort keeps groups whose paths differ only by case in arrival order. Group indices
    // change here, so every row is rebuilt closed: the file rows first, then the skipped rows.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const TSearchResults &a, const TSearchResults &b) {
        return QString::compare(a.FileName, b.FileName, Qt::CaseInsensitive) < 0;
    });
    m_rows.clear();
    m_skippedExpanded = false;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i].Expanded = false;
        if (!m_groups[i].Skipped)
            m_rows.push_back(TRow{int(i), -1});
    }
    AppendSkippedRows();
    endResetModel();
}

void TSearchResultModel::SetSkippedExpanded(bool expanded)
{
    // Without skipped files there is nothing to open, and asking for the current state changes
    // nothing.
    if (m_skipped == 0 || expanded == m_skippedExpanded)
        return;
    const int header = SkippedRow();
    if (expanded) {
        // The skipped rows always follow the header at the end, so opening appends them in group
        // order and closing cuts the list right after the header.
        beginInsertRows(QModelIndex(), header + 1, header + m_skipped);
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            if (m_groups[g].Skipped)
                m_rows.push_back(TRow{int(g), -1});
        m_skippedExpanded = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), header + 1, header + m_skipped);
        m_rows.resize(std::size_t(header + 1));
        m_skippedExpanded = false;
        endRemoveRows();
    }
    // The header is repainted for its '+' or '-' marker.
    emit dataChanged(index(header), index(header));
}

void TSearchResultModel::ExpandContract(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_rows[std::size_t(row)].Group == kSkippedGroup) {
        SetSkippedExpanded(!m_skippedExpanded);
        return;
    }
    // Rows of skipped files and match rows do nothing here.
    if (!IsFileRow(row))
        return;
    TSearchResults &group = m_groups[std::size_t(m_rows[std::size_t(row)].Group)];
    const int n = int(group.Items.size());
    if (group.Expanded) {
        if (n > 0) {
            // An open group's match rows follow its file row directly, n of them, so they are rows
            // row+1 to row+n.
            beginRemoveRows(QModelIndex(), row + 1, row + n);
            m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + row + 1 + n);
            endRemoveRows();
        }
        group.Expanded = false;
    } else if (n > 0) {
        beginInsertRows(QModelIndex(), row + 1, row + n);
        std::vector<TRow> items;
        items.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            items.push_back(TRow{m_rows[std::size_t(row)].Group, i});
        m_rows.insert(m_rows.begin() + row + 1, items.begin(), items.end());
        group.Expanded = true;
        endInsertRows();
    }
    // The file row is repainted for its marker.
    emit dataChanged(index(row), index(row));
}

void TSearchResultModel::ExpandAll()
{
    // Every file with matches opens; the skipped files stay as they are.
    beginResetModel();
    m_rows.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g].Skipped)
            continue;
        m_rows.push_back(TRow{int(g), -1});
        // A group with no items stays marked closed, as ExpandContract leaves it.
        m_groups[g].Expanded = !m_groups[g].Items.isEmpty();
        for (int i = 0; i < m_groups[g].Items.size(); ++i)
            m_rows.push_back(TRow{int(g), i});
    }
    AppendSkippedRows();
    endResetModel();
}

void TSearchResultModel::ContractAll()
{
    beginResetModel();
    m_rows.clear();
    // Closing all also closes the skipped header, unlike ExpandAll, which leaves it as it is.
    m_skippedExpanded = false;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_groups[g].Expanded = false;
        if (!m_groups[g].Skipped)
            m_rows.push_back(TRow{int(g), -1});
    }
    AppendSkippedRows();
    endResetModel();
}

// Called only inside a model reset, so it emits no row signals of its own; the header is added
// only when something was skipped.
void TSearchResultModel::AppendSkippedRows()
{
    if (m_skipped == 0)
        return;
    m_rows.push_back(TRow{kSkippedGroup, -1});
    if (m_skippedExpanded)
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            if (m_groups[g].Skipped)
                m_rows.push_back(TRow{int(g), -1});
}

// ---- panel

TSearchResultForm::TSearchResultForm(TMainServices &mainForm)
    : TDockableForm(QStringLiteral("SearchResultForm"), QStringLiteral("Search Results"), mainForm.MainWindow()),
      m_mainForm(mainForm)
{
    auto *body = new QWidget(this);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(body);
    toolBar->setOrientation(Qt::Vertical);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Takes the desktop theme's icon by name, or the style's standard icon where the theme has
    // none.
    const auto icon = [](const char *name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
    };
    acSearch = toolBar->addAction(icon("edit-find", QStyle::SP_FileDialogContentsView), QStringLiteral("Search"));
    acRefresh = toolBar->addAction(icon("view-refresh", QStyle::SP_BrowserReload), QStringLiteral("Refresh"));
    acAbort = toolBar->addAction(icon("process-stop", QStyle::SP_BrowserStop), QStringLiteral("Abort"));
    acExpand = toolBar->addAction(icon("list-add", QStyle::SP_ArrowDown), QStringLiteral("Expand"));
    acContract = toolBar->addAction(icon("list-remove", QStyle::SP_ArrowUp), QStringLiteral("Contract"));
    connect(acSearch, &QAction::triggered, this, [this] { Execute(false); });
    connect(acRefresh, &QAction::triggered, this, [this] { Execute(true); });
    connect(acAbort, &QAction::triggered, this, [this] { Abort(); });
    // Abort is enabled only from Run until RunFinished.
    acAbort->setEnabled(false);
    connect(acExpand, &QAction::triggered, this, [this] { m_model.ExpandAll(); });
    connect(acContract, &QAction::triggered, this, [this] { m_model.ContractAll(); });
    layout->addWidget(toolBar);

    ResultList = new QListView(body);
    ResultList->setModel(&m_model);
    // The list is the delegate's parent, so the delegate is deleted along with the list.
    ResultList->setItemDelegate(new TResultDelegate(m_model, ResultList));
    ResultList->setUniformItemSizes(true);
    ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses reach eventFilter first, for Enter, Esc and the expand keys.
    ResultList->installEventFilter(this);
    // A double click opens only match rows; the single-click handler below toggles file rows.
    connect(ResultList, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_model.Rows()[std::size_t(index.row())].Item >= 0)
            ActivateRow(index.row());
    });
    connect(ResultList, &QListView::clicked, this, [this](const QModelIndex &index) {
        // While a search is starting or running, clicks leave rows as they are.
        if (!Running() && m_model.Rows()[std::size_t(index.row())].Item < 0)
            m_model.ExpandContract(index.row());
    });
    NoMatchesLabel = new QLabel(body);
    NoMatchesLabel->setObjectName(QStringLiteral("NoMatchesLabel"));
    NoMatchesLabel->setContentsMargins(6, 4, 6, 4);
    NoMatchesLabel->setTextFormat(Qt::PlainText);
    // A long pattern or folder is cut at the panel's edge; it never widens the panel.
    NoMatchesLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    NoMatchesLabel->hide();
    auto *listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(NoMatchesLabel);
    listColumn->addWidget(ResultList);
    layout->addLayout(listColumn);
    setWidget(body);

    // Each batch goes into the model as it arrives, so results show during the run; the end goes
    // to RunFinished.
    m_runner.OnBatch = [this](const QList<TSearchResults> &batch) { m_model.Append(batch); };
    m_runner.OnFinished = [this](bool aborted) { RunFinished(aborted); };
}

TSearchResultForm::~TSearchResultForm()
{
    // The copy is stopped and the runner aborted first, so that their callbacks, which capture
    // this, do not reach a form being destroyed.
    m_copy.Stop();
    m_runner.Abort();
}

bool TSearchResultForm::Running() const
{
    // A run counts from Run until RunFinished: first while edited texts are copied (m_starting
    // holds a value), then while the runner works.
    return m_starting.has_value() || m_runner.Running();
}

void TSearchResultForm::Abort()
{
    // While texts are still being copied the runner has not started yet, so RunFinished is called
    // here directly. Otherwise the runner's abort leads to OnFinished.
    if (m_starting) {
        m_copy.Stop();
        m_starting.reset();
        RunFinished(true);
        return;
    }
    m_runner.Abort();
}

void TSearchResultForm::Execute(bool refresh)
{
    show();
    raise();
    // A second search is not started while one runs; the panel is only brought forward.
    if (Running())
        return;
    // Refresh reuses the stored parameters; with none stored yet it falls back to the dialog.
    if (!refresh || !m_stored) {
        QString word;
        if (TCustomVeEdit *editor = m_mainForm.GetActiveEditor())
            word = editor->GetWordAtCursor();
        TExFindForm dialog(word, m_mainForm.ProposedFolder(), m_mainForm.MainWindow());
        // When OnShowDialog is set, it replaces exec, and done() then gives the dialog the result
        // exec would have set.
        const bool accepted = OnShowDialog ? OnShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
        if (OnShowDialog)
            dialog.done(accepted ? QDialog::Accepted : QDialog::Rejected);
        if (!accepted)
            return;
        m_caseSensitive = dialog.ckbxNoCase->isChecked();
        m_wholeWords = dialog.ckbxWholeWords->isChecked();
        m_pattern = dialog.cmPattern->currentText();
        // Returns before m_stored is set; the fields assigned above keep their new values.
        if (m_pattern.isEmpty())
            return;
        m_recurse = dialog.ckbxSubDirs->isChecked();
        m_scope = dialog.Scope();
        m_directory = dialog.cmPath->text();
        if (m_directory.isEmpty())
            return;
        m_masks = dialog.cmExtensions->currentText();
        m_stored = true;
    }
    Run();
}

void TSearchResultForm::Run()
{
    TFindInFilesRequest request;
    // The pattern goes out as UTF-8, the encoding in which results give their byte positions.
    request.Pattern = m_pattern.toUtf8();
    if (m_caseSensitive)
        request.Options |= seoCaseSensitive;
    if (m_wholeWords)
        request.Options |= seoWholeWord;
    request.Recurse = m_recurse;
    // A pattern that is too long is refused with a warning before the model is cleared, so the
    // previous results stay.
    if (PatternCharacters(request.Pattern) > kMaxPatternLength) {
        Warning(QString::fromLatin1(kPatternTooLong));
        return;
    }
    // Open documents are searched as edited; a remote one in its open text,
    // as it has no file here. A new document has no file to search.
    std::vector<TEditedDocument> edited;
    // A remote document is searched only in its open text, and only when it has an editor. A local
    // one joins the file list by path, and a new or nameless one only gives a warning.
    const auto addDocument = [&](TEditorForm *form) {
        if (!form->IsLocalFile()) {
            if (form->Editor)
                edited.push_back({form, form->DocumentName(), true, {}});
            return;
        }
        if (form->LocalFile().isEmpty() || form->IsNewDocument()) {
            Warning(QString::fromUtf16(sDocumentNotFound).arg(form->LocalFile()));
            return;
        }
        request.Files.append(form->LocalFile());
    };
    // Whatever the scope, every modified local document with a known file id is queued to be
    // searched as edited; its text is matched to its file by id.
    for (TEditorForm *form : m_mainForm.DocumentWindows())
        if (form->IsLocalFile() && !form->IsNewDocument() && form->Editor && form->Editor->Modified())
            if (const std::optional<TFileId> file = FileIdOf(form->LocalFile()))
                edited.push_back({form, form->LocalFile(), false, *file});
    switch (m_scope) {
    case scpCurrentFile:
        if (TEditorForm *form = m_mainForm.GetActiveFrame())
            addDocument(form);
        break;
    case scpOpenFiles:
        for (TEditorForm *form : m_mainForm.DocumentWindows())
            addDocument(form);
        break;
    case scpActiveProject:
        request.Directory = m_mainForm.ProjectExplorerLocalPath();
        // With blank masks, a project search takes every file ('*.*') while a folder search takes
        // '*.php'.
        request.Masks = m_masks.trimmed().isEmpty() ? QStringLiteral("*.*") : m_masks;
        break;
    case scpDirectories:
        request.Directory = m_directory;
        request.Masks = m_masks.trimmed().isEmpty() ? QStringLiteral("*.php") : m_masks;
        break;
    }
    m_model.Clear();
    NoMatchesLabel->hide();
    ResultList->setCursor(Qt::BusyCursor);
    acAbort->setEnabled(true);
    // The edited texts are copied a slice at a time before the search starts.
    m_starting = TStartingRun{std::move(request), std::move(edited)};
    CopyNextEditedText();
}

void TSearchResultForm::CopyNextEditedText()
{
    // Takes the queued documents from the back, one per call. Each copy ends by calling this again
    // from one of its callbacks, so the loop goes on across callbacks, once per document.
    while (m_starting && !m_starting->Edited.empty()) {
        const TEditedDocument document = m_starting->Edited.back();
        m_starting->Edited.pop_back();
        if (!document.Form)
            continue; // closed meanwhile: its file is searched as saved
        const QPointer<TEditorForm> form = document.Form;
        m_copy.Start(
            [form] { return form && form->Editor ? form->Editor->Lines() : nullptr; },
            [this, name = document.FileName, withoutFile = document.WithoutFile,
             file = document.File](TVeTextParts text, std::uint64_t) {
                // A remote text is searched as a document of its own under its name; a local one
                // stands for its file's contents, found by file id.
                if (withoutFile)
                    m_starting->Request.Documents.append({name, std::move(text)});
                else
                    m_starting->Request.EditedTexts.insert(file, std::move(text));
                CopyNextEditedText();
            },
            [this] { CopyNextEditedText(); });
        return;
    }
    // Abort may have reset m_starting in the meantime, and then nothing starts.
    if (!m_starting)
        return;
    // The request is moved out and m_starting reset before Start, so from here on Running() rests
    // on the runner alone.
    TFindInFilesRequest request = std::move(m_starting->Request);
    m_starting.reset();
    m_runner.Start(std::move(request));
}

void TSearchResultForm::RunFinished(bool aborted)
{
    ResultList->unsetCursor();
    acAbort->setEnabled(false);
    // Sort rebuilds every row closed and in path order, in place of the order the batches arrived
    // in.
    m_model.Sort();
    // No groups means no file matched and none was skipped.
    if (m_model.Groups().empty()) {
        // An empty list alone does not tell a search that found nothing from one that never ran.
        QString where;
        switch (m_scope) {
        case scpCurrentFile: where = QStringLiteral("the current file"); break;
        case scpOpenFiles: where = QStringLiteral("the open files"); break;
        case scpActiveProject: where = QDir::toNativeSeparators(m_mainForm.ProjectExplorerLocalPath()); break;
        case scpDirectories: where = QDir::toNativeSeparators(m_directory); break;
        }
        NoMatchesLabel->setText(QStringLiteral("No matches for \"%1\" in %2%3")
                                    .arg(m_pattern, where, aborted ? QStringLiteral(" (stopped)") : QString()));
        NoMatchesLabel->show();
    }
    // Exactly one file with matches opens, whatever was skipped (its row comes first).
    if (m_model.FileCount() == 1) {
        m_model.ExpandContract(0);
        // Selecting the row lets the keyboard keys act on it at once.
        ResultList->setCurrentIndex(m_model.index(0));
    }
    if (OnRunFinished)
        OnRunFinished();
}

void TSearchResultForm::ActivateRow(int row)
{
    if (row < 0 || row >= int(m_model.Rows().size()))
        return;
    const auto r = m_model.Rows()[std::size_t(row)];
    // The skipped header toggles; the row of a skipped file has nothing to open and ExpandContract
    // leaves it alone.
    if (r.Group == TSearchResultModel::kSkippedGroup || m_model.Groups()[std::size_t(r.Group)].Skipped) {
        if (!Running())
            m_model.ExpandContract(row);
        return;
    }
    if (r.Item < 0) {
        if (!Running())
            m_model.ExpandContract(row);
        return;
    }
    const TSearchResults &group = m_model.Groups()[std::size_t(r.Group)];
    const TSearchResult &item = group.Items[r.Item];
    // A remote document's match was found in its open text: its window
    // comes to the front as it is. A file's is opened.
    TEditorForm *form = nullptr;
    // A remote document has no local file, so it is found by its document name against the group's
    // name.
    for (TEditorForm *open : m_mainForm.DocumentWindows())
        if (!open->IsLocalFile() && open->DocumentName() == group.FileName) {
            form = open;
            form->ActivateThis();
            break;
        }
    if (!form)
        form = m_mainForm.LoadFile(group.FileName, false, item.LineNo);
    if (form) {
        // SPos counts bytes in the UTF-8 line, so it is turned into a character column before the
        // caret goes to the match.
        form->Editor->SetCaretXY(BufferCoord(CharColumnOfByte(item.Line, item.SPos) + 1, item.LineNo));
        form->Editor->setFocus();
    }
}

void TSearchResultForm::keyPressEvent(QKeyEvent *event)
{
    // Esc first stops a run; with none running it hides the panel.
    if (event->key() == Qt::Key_Escape) {
        if (Running())
            Abort();
        else
            hide();
        return;
    }
    TDockableForm::keyPressEvent(event);
}

bool TSearchResultForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ResultList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // With no current index the row is -1, which ActivateRow and ExpandContract both reject by
        // their range checks.
        const int row = ResultList->currentIndex().row();
        switch (key->key()) {
        case Qt::Key_Escape:
            // Esc goes through keyPressEvent so the list and the panel treat it alike.
            keyPressEvent(key);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ActivateRow(row);
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Equal:
            if (!Running())
                m_model.ExpandContract(row);
            // The expand keys are consumed even while running, so the list does not act on them
            // either.
            return true;
        default:
            break;
        }
    }
    return TDockableForm::eventFilter(watched, event);
}
