#include "ftp/FtpListRows.h"

#include "ftp/FtpFileTypes.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// How many of the longest texts of a column are kept as candidates for its width.
constexpr std::size_t kLongest = 16;
// How many distinct permission strings and extensions are kept.
constexpr std::size_t kDistinct = 64;

std::int64_t DateKeyOf(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<std::int64_t>::min();
}

std::string PermissionsOf(const TFtpListEntry &entry)
{
    return entry.OwnerPermissions + entry.GroupPermissions + entry.OtherPermissions;
}

// The Type column's text in upper case (its sort key).
const QString &UpperType(const TFtpRow &row)
{
    if (row.UpperTypeText.isNull()) {
        FtpRowType(row);
        if (row.UpperTypeText.isNull())
            row.UpperTypeText = row.TypeText.toUpper();
    }
    return row.UpperTypeText;
}

char16_t AsciiUpper(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return char16_t(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
}

bool UpperLess(const std::string &a, const std::string &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiUpper(x) < AsciiUpper(y); });
}

// Whether a's name comes before b's as their upper-case texts compare: the
// UTF-16 units of each, an ASCII name's being its bytes in upper case.
bool UpperNameLess(const TFtpRow &a, const TFtpRow &b)
{
    if (a.AsciiName && b.AsciiName)
        return UpperLess(a.Entry.FileName, b.Entry.FileName);
    if (!a.AsciiName && !b.AsciiName)
        return a.UpperName < b.UpperName;
    const auto unit = [](const TFtpRow &row, qsizetype i) {
        return row.AsciiName ? AsciiUpper(row.Entry.FileName[std::size_t(i)]) : row.UpperName[i].unicode();
    };
    const qsizetype aSize = a.AsciiName ? qsizetype(a.Entry.FileName.size()) : a.UpperName.size();
    const qsizetype bSize = b.AsciiName ? qsizetype(b.Entry.FileName.size()) : b.UpperName.size();
    for (qsizetype i = 0; i < aSize && i < bSize; ++i)
        if (const char16_t x = unit(a, i), y = unit(b, i); x != y)
            return x < y;
    return aSize < bSize;
}

// Keeps the rows with the largest keys, up to kLongest of them, as a heap
// whose first row has the smallest key: a row that is no larger costs one
// comparison.
void KeepLargest(std::vector<const TFtpRow *> &kept, const TFtpRow &row, std::int64_t (*key)(const TFtpRow &))
{
    const std::int64_t value = key(row);
    if (value <= 0)
        return;
    const auto larger = [key](const TFtpRow *a, const TFtpRow *b) { return key(*a) > key(*b); };
    if (kept.size() < kLongest) {
        kept.push_back(&row);
        std::push_heap(kept.begin(), kept.end(), larger);
        return;
    }
    if (key(*kept.front()) >= value)
        return;
    std::pop_heap(kept.begin(), kept.end(), larger);
    kept.back() = &row;
    std::push_heap(kept.begin(), kept.end(), larger);
}

std::int64_t NameLength(const TFtpRow &row)
{
    return row.Name.size();
}

std::int64_t FileSize(const TFtpRow &row)
{
    return row.Entry.ItemType == ditFile ? std::max<std::int64_t>(row.Entry.Size, 1) : 0;
}

std::int64_t LinkLength(const TFtpRow &row)
{
    return row.Entry.ItemType == ditSymbolicLink ? std::int64_t(row.Entry.LinkedItemName.size()) + 1 : 0;
}

} // namespace

TFtpRow::TFtpRow(const TFtpListEntry &entry) : Entry(entry)
{
    Reset(Entry);
}

TFtpRow::TFtpRow(TFtpListEntry &&entry) : Entry(std::move(entry))
{
    Reset(Entry);
}

void TFtpRow::Reset(const TFtpListEntry &entry)
{
    if (&entry != &Entry)
        Entry = entry;
    const std::string &name = Entry.FileName;
    AsciiName = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (AsciiName) {
        Name = QString::fromLatin1(name.data(), qsizetype(name.size()));
        UpperName = QString();
    } else {
        Name = QString::fromStdString(name);
        UpperName = Name.toUpper();
    }
    DateKey = DateKeyOf(Entry.ModifiedDate);
    TypeText = QString();
    UpperTypeText = QString();
}

QString FtpTypeName(const QString &name, TFtpItemType kind)
{
    if (kind == ditDirectory)
        return QStringLiteral("Folder");
    return FtpFileTypeOf(name).Text;
}

QString FtpDateText(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    const QDate d = date.date();
    const QTime t = date.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute());
}

const QString &FtpRowType(const TFtpRow &row)
{
    if (row.TypeText.isNull()) {
        // The texts of folders and of files are shared between the rows.
        static const QString folder = QStringLiteral("Folder");
        static const QString upperFolder = folder.toUpper();
        switch (row.Entry.ItemType) {
        case ditSymbolicLink:
            row.TypeText = QStringLiteral("-> %1").arg(QString::fromStdString(row.Entry.LinkedItemName));
            break;
        case ditDirectory:
            row.TypeText = folder;
            row.UpperTypeText = upperFolder;
            break;
        case ditFile: {
            TFtpFileType type = FtpFileTypeOf(row.Name);
            row.TypeText = std::move(type.Text);
            row.UpperTypeText = std::move(type.UpperText);
            break;
        }
        }
    }
    return row.TypeText;
}

QString FtpRowText(const TFtpRow &row, int column)
{
    switch (column) {
    case flcName:
        return row.Name;
    case flcSize:
        return row.Entry.ItemType == ditFile ? QString::number(row.Entry.Size) : QString();
    case flcDate:
        return FtpDateText(row.Entry.ModifiedDate);
    case flcPermissions:
        return QString::fromStdString(PermissionsOf(row.Entry));
    case flcType:
        return FtpRowType(row);
    default:
        return QString();
    }
}

bool TFtpRowOrder::Less(const TFtpRow &a, const TFtpRow &b) const
{
    const bool aFile = a.Entry.ItemType == ditFile;
    const bool bFile = b.Entry.ItemType == ditFile;
    if (aFile != bFile)
        return !aFile;
    switch (Column) {
    case flcName:
        return UpperNameLess(a, b);
    case flcSize:
        return a.Entry.Size < b.Entry.Size;
    case flcDate:
        return a.DateKey < b.DateKey;
    case flcPermissions:
        return UpperLess(PermissionsOf(a.Entry), PermissionsOf(b.Entry));
    case flcType:
        return UpperType(a) < UpperType(b);
    default:
        return false;
    }
}

int TFtpRows::RowOf(const TFtpRow *row) const
{
    if (!row)
        return -1;
    // Ties of the sort key sit side by side; a name changed in place since the
    // rows were sorted is found by looking at every row.
    auto at = std::lower_bound(Order.begin(), Order.end(), row, SortedBy);
    for (; at != Order.end() && !SortedBy(row, *at); ++at)
        if (*at == row)
            return int(at - Order.begin());
    const auto found = std::find(Order.begin(), Order.end(), row);
    return found == Order.end() ? -1 : int(found - Order.begin());
}

int TFtpRows::Find(const QString &name) const
{
    for (std::size_t i = 0; i < Order.size(); ++i)
        if (Order[i]->Name == name)
            return int(i);
    return -1;
}

void TFtpRows::Sort(const TFtpRowOrder &order)
{
    SortedBy = order;
    std::stable_sort(Order.begin(), Order.end(), order);
}

TFtpRowsBuilder::TFtpRowsBuilder(const TFtpRowOrder &order, std::size_t pieceSize)
    : m_order(order), m_pieceSize(std::max<std::size_t>(pieceSize, 1))
{
    m_rows.SortedBy = order;
}

void TFtpRowsBuilder::Add(TFtpListEntry &&entry)
{
    if (PieceFull())
        Seal();
    if (!m_piece) {
        m_piece = std::make_shared<TFtpRowPiece>();
        m_piece->reserve(m_pieceSize); // the rows never move: the order points at them
    }
    const TFtpRow &row = m_piece->emplace_back(std::move(entry));
    if (m_order.Column == flcType)
        UpperType(row); // sorted by it here: made here
}

void TFtpRowsBuilder::Seal()
{
    if (!m_piece || m_piece->empty())
        return;
    std::vector<const TFtpRow *> arrived;
    arrived.reserve(m_piece->size());
    for (const TFtpRow &row : *m_piece) {
        arrived.push_back(&row);
        if (row.Entry.ItemType == ditFile)
            m_rows.TotalSize += row.Entry.Size;
        NoteWidths(row);
    }
    // A server that sends its listing in the order shown sends pieces that
    // are sorted already and that all go after the rows before them: they
    // are appended, with one comparison per row and none with the rows sealed.
    if (!std::is_sorted(arrived.begin(), arrived.end(), m_order))
        std::stable_sort(arrived.begin(), arrived.end(), m_order);
    // Ties keep the order of arrival: the rows sealed before come first. Those
    // before the first place a new row goes stay where they are.
    std::vector<const TFtpRow *> &order = m_rows.Order;
    const std::size_t kept =
        std::size_t(std::upper_bound(order.begin(), order.end(), arrived.front(), m_order) - order.begin());
    if (kept == order.size()) {
        order.insert(order.end(), arrived.begin(), arrived.end());
    } else {
        m_merged.clear();
        m_merged.reserve(order.size() - kept + arrived.size());
        std::merge(order.begin() + std::ptrdiff_t(kept), order.end(), arrived.begin(), arrived.end(),
                   std::back_inserter(m_merged), m_order);
        order.resize(kept);
        order.insert(order.end(), m_merged.begin(), m_merged.end());
    }
    m_rows.Pieces.push_back(std::move(m_piece));
    m_piece.reset();
    auto &candidates = m_rows.WidestCandidates;
    candidates[flcName] = m_longestNames;
    candidates[flcSize] = m_largestSizes;
    candidates[flcPermissions] = m_permissionRows;
    candidates[flcType] = m_longestLinks;
    candidates[flcType].insert(candidates[flcType].end(), m_typeRows.begin(), m_typeRows.end());
}

void TFtpRowsBuilder::NoteWidths(const TFtpRow &row)
{
    KeepLargest(m_longestNames, row, NameLength);
    KeepLargest(m_largestSizes, row, FileSize);
    KeepLargest(m_longestLinks, row, LinkLength);
    if (m_permissionsSeen.size() < kDistinct && m_permissionsSeen.insert(PermissionsOf(row.Entry)).second)
        m_permissionRows.push_back(&row);
    const TFtpItemType kind = row.Entry.ItemType;
    if (kind == ditDirectory && !m_folderSeen) {
        m_folderSeen = true;
        m_typeRows.push_back(&row);
    }
    if (kind == ditFile && m_extensionsSeen.size() < kDistinct) {
        const std::string &name = row.Entry.FileName;
        const std::size_t dot = name.rfind('.');
        if (m_extensionsSeen.insert(dot == std::string::npos ? std::string() : name.substr(dot)).second) {
            m_typeRows.push_back(&row);
            // The type of each extension is looked up here, the first time
            // (reading the type's description), not where the rows are shown.
            FtpRowType(row);
        }
    }
}
