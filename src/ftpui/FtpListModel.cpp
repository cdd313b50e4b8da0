#include "ftpui/FtpListModel.h"

#include "controls/ThemeIconCache.h"
#include "ftp/FtpFileTypes.h"

#include <QMimeType>

#include <algorithm>
#include <utility>

namespace {

const char *const kColumnCaptions[flcCount] = {"Name", "Size", "Date Modified", "Permissions", "Type"};

// The picture of a file of a type: the theme's picture of the type, else the
// generic one of its kind, else a plain file.
QIcon FileIconOf(const QMimeType &type, const QIcon &plainFile)
{
    if (type.isDefault())
        return plainFile;
    return CachedThemeIcon(type.iconName(), CachedThemeIcon(type.genericIconName(), plainFile));
}

} // namespace

TFtpListModel::TFtpListModel(QObject *parent) : QAbstractTableModel(parent) {}

int TFtpListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.Count();
}

int TFtpListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : flcCount;
}

const QIcon &TFtpListModel::IconOf(const TFtpRow &row) const
{
    if (m_folderIcon.isNull()) {
        m_folderIcon = FileListIcons().icon(QFileIconProvider::Folder);
        m_fileIcon = FileListIcons().icon(QFileIconProvider::File);
    }
    if (row.Entry.ItemType != ditFile)
        return m_folderIcon;
    // The files of one type share their picture.
    const QMimeType type = FtpFileTypeOf(row.Name).Type;
    auto icon = m_iconsByType.find(type.name());
    if (icon == m_iconsByType.end())
        icon = m_iconsByType.insert(type.name(), FileIconOf(type, m_fileIcon));
    return *icon;
}

QVariant TFtpListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.Count())
        return QVariant();
    const TFtpRow &row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return FtpRowText(row, index.column());
    case Qt::DecorationRole:
        if (index.column() == flcName)
            return IconOf(row);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant TFtpListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < flcCount)
        return QString::fromLatin1(kColumnCaptions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TFtpListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == flcName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFtpListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != flcName || index.row() >= m_rows.Count())
        return false;
    const QString from = Row(index.row()).Name;
    const QString to = value.toString();
    if (to == from || !OnRename || !OnRename(from, to))
        return false;
    // The rename may have listed the folder again meanwhile: the row is found by its name.
    const int row = m_rows.Find(from);
    if (row < 0)
        return true;
    TFtpListEntry entry = Row(row).Entry;
    entry.FileName = to.toStdString();
    UpdateRow(row, entry);
    return true;
}

void TFtpListModel::UpdateRow(int row, const TFtpListEntry &entry)
{
    if (row < 0 || row >= m_rows.Count())
        return;
    TFtpRow &shown = const_cast<TFtpRow &>(Row(row)); // the pieces belong to the rows shown
    if (shown.Entry.ItemType == ditFile)
        m_rows.TotalSize -= shown.Entry.Size;
    shown.Reset(entry);
    if (shown.Entry.ItemType == ditFile)
        m_rows.TotalSize += shown.Entry.Size;
    emit dataChanged(index(row, 0), index(row, flcCount - 1));
}

void TFtpListModel::Relayout(const std::function<void()> &setRows)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<const TFtpRow *> rowsOf;
    rowsOf.reserve(std::size_t(from.size()));
    for (const QModelIndex &index : from)
        rowsOf.push_back(index.row() < m_rows.Count() ? m_rows.Order[std::size_t(index.row())] : nullptr);
    setRows();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = m_rows.RowOf(rowsOf[std::size_t(i)]);
        to.append(row < 0 ? QModelIndex() : index(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TFtpListModel::InsertArrived(TFtpRows &rows)
{
    // The rows shown must keep their order among the new ones; those that
    // come between them are inserted in runs, first to last, each at the
    // place it has in the new order.
    constexpr std::size_t kMaxRuns = 64;
    const std::vector<const TFtpRow *> &shown = m_rows.Order;
    const std::vector<const TFtpRow *> &next = rows.Order;
    std::vector<std::pair<std::size_t, std::size_t>> runs; // where, how many
    std::size_t matched = 0;
    for (std::size_t at = 0; at < next.size(); ++at) {
        if (matched < shown.size() && next[at] == shown[matched]) {
            ++matched;
        } else if (!runs.empty() && runs.back().first + runs.back().second == at) {
            ++runs.back().second;
        } else {
            if (runs.size() == kMaxRuns)
                return false;
            runs.emplace_back(at, 1);
        }
    }
    if (matched != shown.size())
        return false;
    if (runs.empty()) {
        m_rows = std::move(rows);
        return true;
    }
    m_rows.Pieces = rows.Pieces; // the new rows live there
    for (std::size_t run = 0; run + 1 < runs.size(); ++run) {
        const auto [at, count] = runs[run];
        beginInsertRows(QModelIndex(), int(at), int(at + count - 1));
        const auto from = next.begin() + std::ptrdiff_t(at);
        m_rows.Order.insert(m_rows.Order.begin() + std::ptrdiff_t(at), from, from + std::ptrdiff_t(count));
        endInsertRows();
    }
    // With the last run in, the rows shown are the new rows as they stand:
    // those are taken over whole rather than copied into the old order (a
    // long listing's rows arrive as one run at its end, time after time).
    const auto [at, count] = runs.back();
    beginInsertRows(QModelIndex(), int(at), int(at + count - 1));
    m_rows = std::move(rows);
    endInsertRows();
    return true;
}

void TFtpListModel::SetRows(TFtpRows rows)
{
    if (!(rows.SortedBy == m_order))
        rows.Sort(m_order);
    const std::size_t shownPieces = m_rows.Pieces.size();
    const bool extends = shownPieces > 0 && rows.Pieces.size() >= shownPieces &&
                         std::equal(m_rows.Pieces.begin(), m_rows.Pieces.end(), rows.Pieces.begin());
    if (!extends) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    if (rows.Pieces.size() == shownPieces) {
        m_rows = std::move(rows);
        return;
    }
    if (InsertArrived(rows))
        return;
    // The rows shown change places: the new rows at the end first, then each
    // row to its place.
    const int shown = m_rows.Count();
    int added = 0;
    for (std::size_t piece = shownPieces; piece < rows.Pieces.size(); ++piece)
        added += int(rows.Pieces[piece]->size());
    if (added > 0) {
        beginInsertRows(QModelIndex(), shown, shown + added - 1);
        m_rows.Order.reserve(std::size_t(shown + added));
        for (std::size_t piece = shownPieces; piece < rows.Pieces.size(); ++piece)
            for (const TFtpRow &row : *rows.Pieces[piece])
                m_rows.Order.push_back(&row);
        m_rows.Pieces = rows.Pieces;
        endInsertRows();
    }
    Relayout([&] { m_rows = std::move(rows); });
}

void TFtpListModel::Clear()
{
    beginResetModel();
    m_rows = TFtpRows();
    m_rows.SortedBy = m_order;
    endResetModel();
}

void TFtpListModel::Sort(const TFtpRowOrder &order)
{
    m_order = order;
    Relayout([&] { m_rows.Sort(order); });
}
