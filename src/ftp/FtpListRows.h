#pragma once
// The rows of a listed remote folder as the FTP explorers show them: the
// parsed entries, kept in pieces that never move once made, and the order of
// the rows over them (folders and links first, then by the sort column).
//
// A listing is put together on the thread that reads it (TFtpRowsBuilder):
// each entry is taken as it is parsed, each full piece is sorted there and
// merged into the order, so that the thread that shows the rows only takes
// pieces and order over (TFtpRows) and has no work of its own per row.
//
// The columns are those of the list: Name, Size, Date Modified, Permissions,
// Type. Comparing by a column: the name in upper case, the size, the date,
// and the upper-case text of the others; descending turns the whole order
// round, folders and links then coming last.

#include "ftp/FtpListParser.h"
#include "ftp/FtpRowStorage.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

enum TFtpListColumn { flcName, flcSize, flcDate, flcPermissions, flcType, flcCount };

// One listed entry and what showing and sorting it needs.
struct TFtpRow {
    TFtpListEntry Entry;
    QString Name;             // the file name, UTF-16
    bool AsciiName = false;   // whether the name is ASCII alone: it is then compared as it stands in Entry
    QString UpperName;        // else the name in upper case: the sort key of the Name column
    std::int64_t DateKey = 0; // milliseconds since the epoch; the least value when unknown
    // The Type column's text ("Folder", "-> target", the file type), made when
    // first asked for; see FtpRowType.
    mutable QString TypeText;
    mutable QString UpperTypeText; // its sort key, made when first sorted by it

    explicit TFtpRow(const TFtpListEntry &entry);
    explicit TFtpRow(TFtpListEntry &&entry);
    // The entry listed again (after an upload changed the file, a rename).
    void Reset(const TFtpListEntry &entry);
};

// The text of a column of a row. Texts of the Type column are made on the
// thread that asks first and kept: only one thread may ask for a row's type.
QString FtpRowText(const TFtpRow &row, int column);
const QString &FtpRowType(const TFtpRow &row);
// "Folder"; a file's type by its name alone (no file access); else the
// extension in upper case as "%s File", or "Unknown File".
QString FtpTypeName(const QString &name, TFtpItemType kind);
// "yyyy-MM-dd HH:mm"; empty for an unknown date.
QString FtpDateText(const QDateTime &date);

struct TFtpRowOrder {
    int Column = flcName;
    bool Ascending = true;

    // Whether a comes before b: folders and links before files, then by the
    // column; descending turns it round.
    bool operator()(const TFtpRow *a, const TFtpRow *b) const { return Ascending ? Less(*a, *b) : Less(*b, *a); }
    bool Less(const TFtpRow &a, const TFtpRow &b) const;
    bool operator==(const TFtpRowOrder &other) const = default;
};

// Its memory comes with its pages in place (see FtpRowStorage.h).
using TFtpRowPiece = std::vector<TFtpRow, TFtpRowAllocator<TFtpRow>>;

// The rows of one listing as far as it has come: its pieces and the rows in
// order. Copies share the pieces.
struct TFtpRows {
    std::vector<std::shared_ptr<TFtpRowPiece>> Pieces;
    std::vector<const TFtpRow *> Order; // the rows, first to last
    TFtpRowOrder SortedBy;
    std::int64_t TotalSize = 0; // of the files
    // Per column, the rows that may hold its widest text: the longest names,
    // the largest sizes and the longest link targets, and a row of each
    // permission string and of each extension (the first rows in order are
    // not among them).
    std::vector<const TFtpRow *> WidestCandidates[flcCount];

    int Count() const { return int(Order.size()); }
    // The position of a row of these in Order; -1 when it is none of them.
    int RowOf(const TFtpRow *row) const;
    // The row of exactly that name; -1 when there is none.
    int Find(const QString &name) const;
    // Sorts the rows again (stable: ties keep the order they had).
    void Sort(const TFtpRowOrder &order);
};

// Builds TFtpRows from the entries of a listing as they are parsed. The
// types of the rows that may hold the Type column's widest text (a file of
// each extension) are looked up here, before their piece is handed over.
class TFtpRowsBuilder
{
public:
    static constexpr std::size_t kPieceSize = 2048;

    explicit TFtpRowsBuilder(const TFtpRowOrder &order, std::size_t pieceSize = kPieceSize);

    void Add(const TFtpListEntry &entry) { Add(TFtpListEntry(entry)); }
    void Add(TFtpListEntry &&entry);
    // Whether the piece being filled is full (Seal it).
    bool PieceFull() const { return m_piece && m_piece->size() >= m_pieceSize; }
    // Sorts the piece being filled and merges it into the order.
    void Seal();
    // The rows sealed so far.
    const TFtpRows &Rows() const { return m_rows; }
    std::size_t Sealed() const { return m_rows.Order.size(); }
    // The rows sealed so far, handed over: the builder is done with them.
    TFtpRows TakeRows() { return std::exchange(m_rows, TFtpRows()); }

private:
    void NoteWidths(const TFtpRow &row);

    TFtpRowOrder m_order;
    std::size_t m_pieceSize;
    std::shared_ptr<TFtpRowPiece> m_piece;
    TFtpRows m_rows;
    std::vector<const TFtpRow *> m_merged; // reused between merges
    // The candidates for the widest texts (see TFtpRows::WidestCandidates).
    std::vector<const TFtpRow *> m_longestNames;
    std::vector<const TFtpRow *> m_largestSizes;
    std::vector<const TFtpRow *> m_longestLinks;
    std::vector<const TFtpRow *> m_permissionRows;
    std::vector<const TFtpRow *> m_typeRows; // the first folder, a file of each extension
    std::unordered_set<std::string> m_permissionsSeen;
    std::unordered_set<std::string> m_extensionsSeen;
    bool m_folderSeen = false;
};
