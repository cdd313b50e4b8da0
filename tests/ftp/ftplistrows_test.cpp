// The rows of a listed folder as the explorers show them, built piece by
// piece as the listing arrives: the order by each column and direction
// (folders and links first, ties in arrival order), rows that never move
// while more pieces come, the totals and the rows that may hold the widest
// texts.

#include "ftp/FtpListRows.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QStringList>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ftplistrows_test {

namespace {

const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 0));

TFtpListEntry Entry(const std::string &line)
{
    TFtpListEntry entry;
    EXPECT_TRUE(ParseFtpListLine(line, kNow, entry)) << line;
    return entry;
}

// A folder listed in the order a server might send it: names, sizes and
// dates each give another order; "b.php" and "B.PHP" tie by name.
std::vector<TFtpListEntry> Listing()
{
    return {
        Entry("-rw-r--r-- 1 u g   30 Jan 10  2024 b.php"),
        Entry("drwxr-xr-x 2 u g 4096 Feb  1  2024 sub"),
        Entry("-rw-r--r-- 1 u g   10 Mar  1  2024 C.css"),
        Entry("lrwxrwxrwx 1 u g    7 Jan  1  2024 link -> sub/inner"),
        Entry("-rwxr-xr-x 1 u g   20 Feb 20  2024 a.txt"),
        Entry("-rw-r--r-- 1 u g   40 Mar  2  2024 B.PHP"),
    };
}

QStringList Names(const TFtpRows &rows)
{
    QStringList names;
    for (const TFtpRow *row : rows.Order)
        names << row->Name;
    return names;
}

TFtpRows Build(const std::vector<TFtpListEntry> &entries, const TFtpRowOrder &order, std::size_t pieceSize)
{
    TFtpRowsBuilder builder(order, pieceSize);
    for (const TFtpListEntry &entry : entries)
        builder.Add(entry);
    builder.Seal();
    return builder.Rows();
}

} // namespace

TEST(FtpListRows, EachColumnAndDirectionOrdersTheRowsWhateverThePieces)
{
    const struct {
        int Column;
        bool Ascending;
        QStringList Expected;
    } cases[] = {
        // Ties ("b.php", "B.PHP") keep the order of arrival.
        {flcName, true, {"link", "sub", "a.txt", "b.php", "B.PHP", "C.css"}},
        {flcName, false, {"C.css", "b.php", "B.PHP", "a.txt", "sub", "link"}},
        {flcSize, true, {"link", "sub", "C.css", "a.txt", "b.php", "B.PHP"}},
        {flcDate, true, {"link", "sub", "b.php", "a.txt", "C.css", "B.PHP"}},
        {flcDate, false, {"B.PHP", "C.css", "a.txt", "b.php", "sub", "link"}},
        // "RW-R--R--" < "RWXR-XR-X" < "RWXRWXRWX".
        {flcPermissions, true, {"sub", "link", "b.php", "C.css", "B.PHP", "a.txt"}},
    };
    for (const auto &c : cases)
        for (const std::size_t pieceSize : {std::size_t(1), std::size_t(4), std::size_t(100)}) {
            SCOPED_TRACE(testing::Message()
                         << "column " << c.Column << (c.Ascending ? " up" : " down") << ", pieces of " << pieceSize);
            TFtpRows rows = Build(Listing(), {c.Column, c.Ascending}, pieceSize);
            EXPECT_EQ(Names(rows), c.Expected);
            // Sorted again from another order, the same (where no rows tie:
            // ties keep the order they had).
            if (c.Column == flcSize || c.Column == flcDate) {
                TFtpRows other = Build(Listing(), {flcName, !c.Ascending}, pieceSize);
                other.Sort({c.Column, c.Ascending});
                EXPECT_EQ(Names(other), c.Expected);
            }
        }
    // By type: "-> SUB/INNER" < "FOLDER"; "UNKNOWN FILE" < "ZZQA FILE" < "ZZQB FILE".
    std::vector<TFtpListEntry> typed = {
        Entry("-rw-r--r-- 1 u g 1 Jan 10  2024 x.zzqb"), Entry("drwxr-xr-x 2 u g 1 Jan 10  2024 sub"),
        Entry("-rw-r--r-- 1 u g 1 Jan 10  2024 y.zzqa"), Entry("lrwxrwxrwx 1 u g 1 Jan 10  2024 link -> sub/inner"),
        Entry("-rw-r--r-- 1 u g 1 Jan 10  2024 Z"),
    };
    EXPECT_EQ(Names(Build(typed, {flcType, true}, 2)), (QStringList{"link", "sub", "Z", "y.zzqa", "x.zzqb"}));
    TFtpRows byName = Build(typed, {flcName, true}, 2);
    byName.Sort({flcType, false});
    EXPECT_EQ(Names(byName), (QStringList{"x.zzqb", "y.zzqa", "Z", "sub", "link"}));
}

TEST(FtpListRows, RowsShownStayPutWhileMorePiecesComeAndTheTotalsFollow)
{
    TFtpRowsBuilder builder({flcName, true}, 2);
    const std::vector<TFtpListEntry> entries = Listing();
    builder.Add(entries[0]);
    builder.Add(entries[1]);
    ASSERT_TRUE(builder.PieceFull());
    builder.Seal();
    const TFtpRows early = builder.Rows(); // what the view took over
    ASSERT_EQ(early.Count(), 2);
    const TFtpRow *first = early.Order[0];
    for (std::size_t i = 2; i < entries.size(); ++i)
        builder.Add(entries[i]);
    builder.Seal();
    const TFtpRows &whole = builder.Rows();
    ASSERT_EQ(whole.Count(), 6);
    EXPECT_TRUE(std::equal(early.Pieces.begin(), early.Pieces.end(), whole.Pieces.begin()))
        << "the pieces shown are the first pieces of the whole";
    EXPECT_EQ(first->Name, QStringLiteral("sub"));
    EXPECT_EQ(whole.RowOf(first), 1);
    EXPECT_EQ(whole.Find(QStringLiteral("B.PHP")), 4);
    EXPECT_EQ(whole.Find(QStringLiteral("b.PHP")), -1);
    EXPECT_EQ(whole.TotalSize, 30 + 10 + 20 + 40) << "files only";
    EXPECT_EQ(early.TotalSize, 30);
}

TEST(FtpListRows, TheTextsOfEachColumn)
{
    const TFtpRows rows = Build(Listing(), {flcName, true}, 100);
    const struct {
        const char *Name;
        QStringList Texts; // Size, Date Modified, Permissions, Type
    } cases[] = {
        {"sub", {"", "2024-02-01 00:00", "rwxr-xr-x", "Folder"}},
        {"link", {"", "2024-01-01 00:00", "rwxrwxrwx", "-> sub/inner"}},
        {"C.css", {"10", "2024-03-01 00:00", "rw-r--r--", FtpTypeName(QStringLiteral("C.css"), ditFile)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int row = rows.Find(QString::fromLatin1(c.Name));
        ASSERT_GE(row, 0);
        QStringList texts;
        for (int column = flcSize; column < flcCount; ++column)
            texts << FtpRowText(*rows.Order[std::size_t(row)], column);
        EXPECT_EQ(texts, c.Texts);
    }
    EXPECT_EQ(FtpTypeName(QStringLiteral("archive.zzqx"), ditFile), QStringLiteral("ZZQX File"));
    EXPECT_EQ(FtpTypeName(QStringLiteral("plain"), ditFile), QStringLiteral("Unknown File"));
    EXPECT_EQ(FtpDateText(QDateTime()), QString());
}

TEST(FtpListRows, NamesOutsideAsciiSortByTheirUpperCaseAmongTheOthers)
{
    // In upper case: "AB" < "AC" < "AD\u00C9" < "A_" ("_" is 0x5F) < "EA" <
    // "ZZ" < "_X" < "\u00C9A" < "\u00C9B".
    std::vector<TFtpListEntry> entries;
    for (const char *name : {"\xC3\xA9"
                             "a",
                             "_x", "a_", "ad\xC3\xA9", "Zz",
                             "\xC3\x89"
                             "b",
                             "aB", "ea", "Ac"})
        entries.push_back(Entry(std::string("-rw-r--r-- 1 u g 1 Jan 10  2024 ") + name));
    const QStringList up = {"aB",
                            "Ac",
                            QString::fromUtf8("ad\xC3\xA9"),
                            "a_",
                            "ea",
                            "Zz",
                            "_x",
                            QString::fromUtf8("\xC3\xA9"
                                              "a"),
                            QString::fromUtf8("\xC3\x89"
                                              "b")};
    QStringList down = up;
    std::reverse(down.begin(), down.end());
    for (const std::size_t pieceSize : {std::size_t(1), std::size_t(3), std::size_t(100)}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << pieceSize);
        EXPECT_EQ(Names(Build(entries, {flcName, true}, pieceSize)), up);
        EXPECT_EQ(Names(Build(entries, {flcName, false}, pieceSize)), down);
        TFtpRows bySize = Build(entries, {flcSize, true}, pieceSize);
        bySize.Sort({flcName, true});
        EXPECT_EQ(Names(bySize), up);
    }
}

TEST(FtpListRows, SortedByTypeFilesOfOneTypeSitTogetherAfterFoldersAndLinks)
{
    std::vector<TFtpListEntry> entries;
    const char *const names[] = {"b.php",  "site.css", "CMakeLists.txt", "a.txt", "c.PHP", "notes.txt",
                                 "README", "app.js",   "x.zzqa",         "a.php", "d.css", "plain"};
    for (const char *name : names)
        entries.push_back(Entry(std::string("-rw-r--r-- 1 u g 1 Jan 10  2024 ") + name));
    entries.insert(entries.begin() + 3, Entry("drwxr-xr-x 2 u g 1 Jan 10  2024 sub"));
    entries.push_back(Entry("lrwxrwxrwx 1 u g 1 Jan 10  2024 link -> sub/inner"));
    entries.push_back(Entry("drwxr-xr-x 2 u g 1 Jan 10  2024 another"));
    for (const bool ascending : {true, false})
        for (const std::size_t pieceSize : {std::size_t(1), std::size_t(4), std::size_t(100)}) {
            SCOPED_TRACE(testing::Message() << (ascending ? "up" : "down") << ", pieces of " << pieceSize);
            const TFtpRows built = Build(entries, {flcType, ascending}, pieceSize);
            // Every size is the same: sorted by size, the rows stand in the order of arrival.
            TFtpRows sorted = Build(entries, {flcSize, true}, pieceSize);
            sorted.Sort({flcType, ascending});
            EXPECT_EQ(Names(built).join(u' ').toStdString(), Names(sorted).join(u' ').toStdString());
            // Folders and links first (last when descending), then the files
            // by their type's upper-case text, ties in the order of arrival.
            std::vector<const TFtpRow *> order = built.Order;
            if (!ascending)
                std::reverse(order.begin(), order.end());
            ASSERT_EQ(order.size(), entries.size());
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NE(order[i]->Entry.ItemType, ditFile) << order[i]->Name.toStdString();
            for (std::size_t i = 4; i < order.size(); ++i) {
                const QString before = FtpRowType(*order[i - 1]).toUpper();
                const QString after = FtpRowType(*order[i]).toUpper();
                EXPECT_LE(before, after) << order[i - 1]->Name.toStdString() << " " << order[i]->Name.toStdString();
            }
            const auto at = [&](const char *name) { return built.Find(QString::fromLatin1(name)); };
            const auto [first, last] = std::minmax({at("b.php"), at("c.PHP"), at("a.php")});
            EXPECT_EQ(last - first, 2) << "the PHP files sit together";
            EXPECT_EQ(std::abs(at("site.css") - at("d.css")), 1) << "the CSS files sit together";
            EXPECT_LT(at("b.php"), at("a.php")) << "ties keep the order of arrival";
            EXPECT_LT(at("a.txt"), at("notes.txt"));
        }
}

TEST(FtpListRows, EachNameGetsTheTypeTheDatabaseGivesItWhateverWasAskedBefore)
{
    // Names that share an ending but not a type ("CMakeLists.txt" and
    // "a.txt", "Makefile" and "plain", "a.C" and "a.c" where case tells),
    // asked for forwards and backwards.
    const QStringList names = {"a.txt", "CMakeLists.txt", "b.TXT", "readme.txt", "Makefile", "plain",    "x.c",
                               "x.C",   "a.tar.gz",       "b.gz",  "old.php~",   "page.php", "PAGE.PHP", ".htaccess",
                               "odd.",  "y.zzqx",         "z.ZzQx"};
    const auto expected = [](const QString &name) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (!type.isDefault() && !type.comment().isEmpty())
            return type.comment();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot == name.size() - 1)
            return QStringLiteral("Unknown File");
        return name.mid(dot + 1).toUpper() + QStringLiteral(" File");
    };
    QStringList backwards = names;
    std::reverse(backwards.begin(), backwards.end());
    for (const QStringList &order : {names, backwards, names})
        for (const QString &name : order)
            EXPECT_EQ(FtpTypeName(name, ditFile), expected(name)) << name.toStdString();
    EXPECT_NE(expected(QStringLiteral("CMakeLists.txt")), expected(QStringLiteral("a.txt")))
        << "the database tells these apart";
    EXPECT_EQ(FtpTypeName(QStringLiteral("x.php"), ditDirectory), QStringLiteral("Folder"));
}

TEST(FtpListRows, TheWidestTextsAreAmongTheCandidatesWhereverTheyArrive)
{
    // Many rows; the longest name, the largest file, the longest link target,
    // an odd permission string and an odd extension each come late.
    std::vector<TFtpListEntry> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back(Entry("-rw-r--r-- 1 u g 5 Jan 10  2024 f" + std::to_string(1000 + i) + ".php"));
    entries.push_back(Entry("-rw-r--r-- 1 u g 5 Jan 10  2024 a-name-far-longer-than-the-others.php"));
    entries.push_back(Entry("-rw-r--r-- 1 u g 123456789 Jan 10  2024 big.php"));
    entries.push_back(Entry("lrwxrwxrwx 1 u g 5 Jan 10  2024 l -> a/target/further/than/the/rest"));
    entries.push_back(Entry("-rwsr-x--- 1 u g 5 Jan 10  2024 odd.php"));
    entries.push_back(Entry("-rw-r--r-- 1 u g 5 Jan 10  2024 z.unusual"));
    const TFtpRows rows = Build(entries, {flcName, true}, 64);
    const auto among = [&rows](int column, const char *name) {
        for (const TFtpRow *row : rows.WidestCandidates[column])
            if (row->Name == QString::fromLatin1(name))
                return true;
        return false;
    };
    EXPECT_TRUE(among(flcName, "a-name-far-longer-than-the-others.php"));
    EXPECT_TRUE(among(flcSize, "big.php"));
    EXPECT_TRUE(among(flcType, "l"));
    EXPECT_TRUE(among(flcType, "z.unusual"));
    EXPECT_TRUE(among(flcPermissions, "odd.php"));
    for (const auto &candidates : rows.WidestCandidates)
        EXPECT_LE(candidates.size(), 16u + 64u + 1u);
}

// A long listing writes its rows into memory the process has not used yet:
// a full piece's pages are all in place before its rows are written, not
// brought in one fault at a time as each row reaches them. A short piece
// comes from the heap and still holds its rows.
TEST(FtpListRows, APieceIsInMemoryBeforeItsRowsAreWritten)
{
    const long page = sysconf(_SC_PAGESIZE);
    const auto resident = [page](const TFtpRowPiece &piece) {
        const auto from = reinterpret_cast<std::uintptr_t>(piece.data()) & ~std::uintptr_t(page - 1);
        const auto to = reinterpret_cast<std::uintptr_t>(piece.data() + piece.capacity());
        std::vector<unsigned char> pages(std::size_t((to - from + std::uintptr_t(page) - 1) / std::uintptr_t(page)));
        EXPECT_EQ(mincore(reinterpret_cast<void *>(from), to - from, pages.data()), 0);
        return std::size_t(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) ==
               pages.size();
    };
    for (const std::size_t pieceSize : {std::size_t(TFtpRowsBuilder::kPieceSize), std::size_t(4)}) {
        TFtpRowsBuilder builder({flcName, true}, pieceSize);
        builder.Add(Entry("-rw-r--r-- 1 u g 30 Jan 10  2024 first.php"));
        builder.Seal(); // one row written, the piece's room kept
        const TFtpRowPiece &piece = *builder.Rows().Pieces.at(0);
        ASSERT_EQ(piece.capacity(), pieceSize);
        EXPECT_EQ(piece.front().Name, QStringLiteral("first.php"));
        if (pieceSize == TFtpRowsBuilder::kPieceSize) {
            EXPECT_TRUE(resident(piece)) << "pages left to fault in one by one";
        }
    }
}

} // namespace ftplistrows_test
