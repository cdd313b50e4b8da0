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
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    TResultDelegate(TSearchResultModel &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(100, option.fontMetrics.height() + 3);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &row = m_model.Rows()[std::size_t(index.row())];
        const TSearchResults &group = m_model.Groups()[std::size_t(row.Group)];
        const QPalette &pal = option.palette;
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QFontMetrics fm(option.font);
        painter->save();
        painter->setFont(option.font);
        if (row.Item < 0) {
            painter->fillRect(r, pal.button());
            painter->setPen(selected ? pal.dark().color() : pal.light().color());
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(selected ? pal.light().color() : pal.dark().color());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->setPen(pal.buttonText().color());
            const int base = r.top() + fm.ascent() + 1;
            if (!group.Skipped)
                painter->drawText(r.left() + 3, base, group.Expanded ? QStringLiteral("-") : QStringLiteral("+"));
            QString text = group.FileName;
            if (group.Skipped) {
                painter->setPen(Qt::darkRed);
                text += QStringLiteral("  (skipped: ") + group.Error + u')';
            }
            painter->drawText(r.left() + fm.horizontalAdvance(u'+') + 8, base, text);
            if (!group.Skipped) {
                const QString count = kMatches + QString::number(group.Items.size());
                const int w = fm.horizontalAdvance(QStringLiteral("sItemMatches00000")) + 10;
                if (fm.horizontalAdvance(u'+') + fm.horizontalAdvance(text) + 7 <= r.width() - w) {
                    painter->setPen(pal.buttonText().color());
                    painter->drawText(r.right() - w, base, count);
                }
            }
        } else {
            const TSearchResult &item = group.Items[row.Item];
            const QColor back = selected ? pal.highlight().color() : pal.base().color();
            const QColor fore = selected ? pal.highlightedText().color() : pal.text().color();
            painter->fillRect(r, back);
            painter->setPen(fore);
            const int base = r.top() + fm.ascent() + 1;
            painter->drawText(r.left() + 10, base, QString::number(item.LineNo));
            // Leading blanks are not shown; the highlight follows.
            int k = 0;
            while (k < item.Line.size() && (item.Line[k] == '\t' || item.Line[k] == ' '))
                ++k;
            const QByteArray &line = item.Line;
            const QString before = QString::fromUtf8(line.mid(k, std::max(0, item.SPos - 1 - k)));
            const QString match = QString::fromUtf8(line.mid(item.SPos - 1, item.EPos - item.SPos + 1));
            const QString after = QString::fromUtf8(line.mid(item.EPos));
            int x = r.left() + 60;
            painter->drawText(x, base, before);
            x += fm.horizontalAdvance(before);
            const QRect hl(x, r.top(), fm.horizontalAdvance(match), r.height());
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
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TSearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const TRow &row = m_rows[std::size_t(index.row())];
    const TSearchResults &group = m_groups[std::size_t(row.Group)];
    if (row.Item < 0)
        return group.FileName;
    return QString::fromUtf8(group.Items[row.Item].Line);
}

void TSearchResultModel::Clear()
{
    beginResetModel();
    m_groups.clear();
    m_rows.clear();
    m_matches = 0;
    endResetModel();
}

void TSearchResultModel::Append(const QList<TSearchResults> &groups)
{
    if (groups.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + groups.size()) - 1);
    for (const TSearchResults &group : groups) {
        m_rows.push_back(TRow{int(m_groups.size()), -1});
        m_groups.push_back(group);
        m_matches += int(group.Items.size());
    }
    endInsertRows();
}

void TSearchResultModel::Sort()
{
    beginResetModel();
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const TSearchResults &a, const TSearchResults &b) {
        return QString::compare(a.FileName, b.FileName, Qt::CaseInsensitive) < 0;
    });
    m_rows.clear();
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i].Expanded = false;
        m_rows.push_back(TRow{int(i), -1});
    }
    endResetModel();
}

void TSearchResultModel::ExpandContract(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[std::size_t(row)].Item >= 0)
        return;
    TSearchResults &group = m_groups[std::size_t(m_rows[std::size_t(row)].Group)];
    const int n = int(group.Items.size());
    if (group.Expanded) {
        if (n > 0) {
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
    emit dataChanged(index(row), index(row));
}

void TSearchResultModel::ExpandAll()
{
    beginResetModel();
    m_rows.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_rows.push_back(TRow{int(g), -1});
        m_groups[g].Expanded = !m_groups[g].Items.isEmpty();
        for (int i = 0; i < m_groups[g].Items.size(); ++i)
            m_rows.push_back(TRow{int(g), i});
    }
    endResetModel();
}

void TSearchResultModel::ContractAll()
{
    beginResetModel();
    m_rows.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_groups[g].Expanded = false;
        m_rows.push_back(TRow{int(g), -1});
    }
    endResetModel();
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
    connect(acExpand, &QAction::triggered, this, [this] { m_model.ExpandAll(); });
    connect(acContract, &QAction::triggered, this, [this] { m_model.ContractAll(); });
    layout->addWidget(toolBar);

    ResultList = new QListView(body);
    ResultList->setModel(&m_model);
    ResultList->setItemDelegate(new TResultDelegate(m_model, ResultList));
    ResultList->setUniformItemSizes(true);
    ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultList->installEventFilter(this);
    connect(ResultList, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_model.Rows()[std::size_t(index.row())].Item >= 0)
            ActivateRow(index.row());
    });
    connect(ResultList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!Running() && m_model.Rows()[std::size_t(index.row())].Item < 0)
            m_model.ExpandContract(index.row());
    });
    layout->addWidget(ResultList);
    setWidget(body);

    m_runner.OnBatch = [this](const QList<TSearchResults> &batch) { m_model.Append(batch); };
    m_runner.OnFinished = [this](bool aborted) { RunFinished(aborted); };
}

TSearchResultForm::~TSearchResultForm()
{
    m_runner.Abort();
}

bool TSearchResultForm::Running() const
{
    return m_runner.Running();
}

void TSearchResultForm::Abort()
{
    m_runner.Abort();
}

void TSearchResultForm::Execute(bool refresh)
{
    show();
    raise();
    if (Running())
        return;
    if (!refresh || !m_stored) {
        QString word;
        if (TCustomVeEdit *editor = m_mainForm.GetActiveEditor())
            word = editor->GetWordAtCursor();
        TExFindForm dialog(word, m_mainForm.MainWindow());
        const bool accepted = OnShowDialog ? OnShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
        if (OnShowDialog)
            dialog.done(accepted ? QDialog::Accepted : QDialog::Rejected);
        if (!accepted)
            return;
        m_caseSensitive = dialog.ckbxNoCase->isChecked();
        m_wholeWords = dialog.ckbxWholeWords->isChecked();
        m_pattern = dialog.cmPattern->currentText();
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
    request.Pattern = m_pattern.toUtf8();
    if (m_caseSensitive)
        request.Options |= seoCaseSensitive;
    if (m_wholeWords)
        request.Options |= seoWholeWord;
    request.Recurse = m_recurse;
    if (request.Pattern.size() > kMaxPatternLength) {
        Warning(QString::fromLatin1(kPatternTooLong));
        return;
    }
    // Open documents are searched as edited; remote ones have no local file to search.
    const auto warnNotFound = [](TEditorForm *form) {
        Warning(QString::fromUtf16(sDocumentNotFound).arg(form->IsLocalFile() ? form->LocalFile() : form->Caption()));
    };
    const auto addDocument = [&](TEditorForm *form, bool listFile) {
        if (!form->IsLocalFile() || form->LocalFile().isEmpty() || form->IsNewDocument()) {
            warnNotFound(form);
            return;
        }
        if (listFile)
            request.Files.append(form->LocalFile());
    };
    for (TEditorForm *form : m_mainForm.DocumentWindows())
        if (form->IsLocalFile() && !form->IsNewDocument() && form->Editor && form->Editor->Modified())
            request.EditedTexts.insert(QFileInfo(form->LocalFile()).canonicalFilePath(), form->Editor->Text().toUtf8());
    switch (m_scope) {
    case scpCurrentFile:
        if (TEditorForm *form = m_mainForm.GetActiveFrame())
            addDocument(form, true);
        break;
    case scpOpenFiles:
        for (TEditorForm *form : m_mainForm.DocumentWindows())
            addDocument(form, true);
        break;
    case scpActiveProject:
        request.Directory = m_mainForm.ProjectExplorerLocalPath();
        request.Masks = m_masks.trimmed().isEmpty() ? QStringLiteral("*.*") : m_masks;
        break;
    case scpDirectories:
        request.Directory = m_directory;
        request.Masks = m_masks.trimmed().isEmpty() ? QStringLiteral("*.php") : m_masks;
        break;
    }
    m_model.Clear();
    ResultList->setCursor(Qt::BusyCursor);
    acAbort->setEnabled(true);
    m_runner.Start(std::move(request));
}

void TSearchResultForm::RunFinished(bool)
{
    ResultList->unsetCursor();
    m_model.Sort();
    if (m_model.Rows().size() == 1) {
        m_model.ExpandAll();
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
    if (r.Item < 0) {
        if (!Running())
            m_model.ExpandContract(row);
        return;
    }
    const TSearchResults &group = m_model.Groups()[std::size_t(r.Group)];
    const TSearchResult &item = group.Items[r.Item];
    if (TEditorForm *form = m_mainForm.LoadFile(group.FileName, false, item.LineNo)) {
        form->Editor->SetCaretXY(BufferCoord(CharColumnOfByte(item.Line, item.SPos) + 1, item.LineNo));
        form->Editor->setFocus();
    }
}

void TSearchResultForm::keyPressEvent(QKeyEvent *event)
{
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
        const int row = ResultList->currentIndex().row();
        switch (key->key()) {
        case Qt::Key_Escape:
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
            return true;
        default:
            break;
        }
    }
    return TDockableForm::eventFilter(watched, event);
}
