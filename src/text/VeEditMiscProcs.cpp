/*
 * Tab expansion, caret columns and small string helpers for the editor. GetHasTabs finds the first
 * tab, so the expanders copy the run before it in one piece and return the line itself when it has
 * no tab. ConvertTabs, ConvertTabs2n and ConvertTabs1 differ in how they find the next stop, and
 * GetBestConvertTabsProc(Ex) picks one by the tab width. Besides these, there are scans for a
 * character category over 1-based positions, escaping of backslash and slash, and a 16-bit check
 * sum read from a table built at compile time.
 */
#include "text/VeEditMiscProcs.h"

#include <algorithm>
#include <array>

namespace {

constexpr char16_t kTab = u'\t';

int SaneTabWidth(int tabWidth) { return tabWidth < 1 ? 1 : tabWidth; }

// Expands every tab into tab characters up to the stop that nextStop gives.
template <typename NextStop>
QString ExpandTabsTo(const QString &line, bool &hasTabs, NextStop nextStop)
{
    int before = 0;
    hasTabs = GetHasTabs(line, before);
    if (!hasTabs)
        return line;
    QString out;
    out.reserve(line.size() + 16);
    out.append(QStringView(line).left(before));
    for (qsizetype i = before; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.unicode() == kTab) {
            // Every earlier tab was expanded in place, so out's length is the current column.
            // nextStop(col) - col is at least 1: with width 4, column 5 gives stop 8 and 3 tabs.
            const qsizetype col = out.size();
            out.append(QString(nextStop(col) - col, QChar(kTab)));
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

int MinMax(int x, int mi, int ma) { return std::max(mi, std::min(x, ma)); }

void SwapInt(int &l, int &r) { std::swap(l, r); }

QPoint MinPoint(const QPoint &P1, const QPoint &P2)
{
    if (P2.y() < P1.y() || (P2.y() == P1.y() && P2.x() < P1.x()))
        return P2;
    return P1;
}

bool GetHasTabs(QStringView line, int &charsBeforeTab)
{
    charsBeforeTab = 0;
    // A null view gives 0 and false; a view without a tab sets charsBeforeTab to its whole length.
    if (line.isNull())
        return false;
    const qsizetype at = line.indexOf(QChar(kTab));
    if (at < 0) {
        charsBeforeTab = int(line.size());
        return false;
    }
    charsBeforeTab = int(at);
    return true;
}

int GetExpandedLength(QStringView line, int tabWidth)
{
    tabWidth = SaneTabWidth(tabWidth);
    int col = 0;
    for (const QChar c : line) {
        if (c.unicode() == kTab)
            col += tabWidth - col % tabWidth;
        else
            ++col;
    }
    return col;
}

int CharIndex2CaretPos(int index, int tabWidth, QStringView line)
{
    if (index < 2)
        return 1;
    int before = 0;
    // A width below 2, or no tab before the index, means one column per character, so the index
    // itself is the caret position.
    if (tabWidth < 2 || !GetHasTabs(line, before) || before >= index - 1)
        return index;
    const int count = index - 1;
    const int length = int(line.size());
    int col = before;
    for (int i = before; i < count; ++i) {
        // Indexes past the line end count one column each. For "\tx" with width 4, index 3 gives
        // 4, then 5, and returns 6.
        if (i < length && line[i].unicode() == kTab)
            col += tabWidth - col % tabWidth;
        else
            ++col;
    }
    return col + 1;
}

QString ConvertTabs1Ex(const QString &line, int /*tabWidth*/, bool &hasTabs)
{
    int before = 0;
    hasTabs = GetHasTabs(line, before);
    if (!hasTabs)
        return line;
    QString out = line;
    // The width is ignored: each tab becomes one space, not tab characters as in the other
    // expanders.
    out.replace(QChar(kTab), QChar(u' '));
    return out;
}

QString ConvertTabs1(const QString &line, int tabWidth)
{
    bool hasTabs = false;
    return ConvertTabs1Ex(line, tabWidth, hasTabs);
}

QString ConvertTabs2nEx(const QString &line, int tabWidth, bool &hasTabs)
{
    tabWidth = SaneTabWidth(tabWidth);
    // The mask rounds up to a multiple of tabWidth only when the width is a power of two;
    // GetBestConvertTabsProc(Ex) picks this routine only then.
    return ExpandTabsTo(line, hasTabs,
                        [tabWidth](qsizetype col) { return (col + tabWidth) & ~qsizetype(tabWidth - 1); });
}

QString ConvertTabs2n(const QString &line, int tabWidth)
{
    bool hasTabs = false;
    return ConvertTabs2nEx(line, tabWidth, hasTabs);
}

QString ConvertTabsEx(const QString &line, int tabWidth, bool &hasTabs)
{
    tabWidth = SaneTabWidth(tabWidth);
    return ExpandTabsTo(line, hasTabs, [tabWidth](qsizetype col) { return col + tabWidth - col % tabWidth; });
}

QString ConvertTabs(const QString &line, int tabWidth)
{
    bool hasTabs = false;
    return ConvertTabsEx(line, tabWidth, hasTabs);
}

// Only 2 to 65536 count, so 1 goes to ConvertTabs1 instead.
bool IsPowerOfTwo(int n) { return n >= 2 && n <= 65536 && (n & (n - 1)) == 0; }

TConvertTabsProc GetBestConvertTabsProc(int tabWidth)
{
    if (tabWidth < 2)
        return &ConvertTabs1;
    if (IsPowerOfTwo(tabWidth))
        return &ConvertTabs2n;
    return &ConvertTabs;
}

TConvertTabsProcEx GetBestConvertTabsProcEx(int tabWidth)
{
    if (tabWidth < 2)
        return &ConvertTabs1Ex;
    if (IsPowerOfTwo(tabWidth))
        return &ConvertTabs2nEx;
    return &ConvertTabsEx;
}

int StrScanForCharInCategory(QStringView line, int start, const TCategoryMethod &isOfCategory)
{
    // start is 1-based; an out-of-range start or an empty category gives 0. The result is the
    // 1-based position found, or 0.
    if (start < 1 || start > line.size() || !isOfCategory)
        return 0;
    for (qsizetype i = start - 1; i < line.size(); ++i)
        if (isOfCategory(line[i]))
            return int(i + 1);
    return 0;
}

int StrRScanForCharInCategory(QStringView line, int start, const TCategoryMethod &isOfCategory)
{
    if (start < 1 || start > line.size() || !isOfCategory)
        return 0;
    for (qsizetype i = start - 1; i >= 0; --i)
        if (isOfCategory(line[i]))
            return int(i + 1);
    return 0;
}

const QChar *GetEol(const QChar *p)
{
    if (!p)
        return p;
    // Returns a pointer to the first NUL, CR or LF; a null pointer is returned as it is.
    while (p->unicode() != 0 && p->unicode() != u'\r' && p->unicode() != u'\n')
        ++p;
    return p;
}

QString EncodeString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        // A backslash is doubled and a slash becomes backslash-dot, so the encoded text holds no
        // slash. DecodeString turns an escaped backslash back into one and any other escaped
        // character into a slash.
        if (c == u'\\')
            out.append(u"\\\\");
        else if (c == u'/')
            out.append(u"\\.");
        else
            out.append(c);
    }
    return out;
}

QString DecodeString(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c == u'\\' && i + 1 < s.size()) {
            ++i;
            out.append(s.at(i) == u'\\' ? QChar(u'\\') : QChar(u'/'));
        } else {
            out.append(c);
        }
    }
    return out;
}

QString DeleteTypePrefixAndSynSuffix(const QString &s)
{
    QString out = s;
    // Case-insensitive: a leading "tve" or else a single T is removed, then a trailing "syn". For
    // example, "TVeFooSyn" becomes "Foo".
    if (out.startsWith(u'T', Qt::CaseInsensitive)) {
        if (out.startsWith(u"tve", Qt::CaseInsensitive))
            out.remove(0, 3);
        else
            out.remove(0, 1);
    }
    if (out.endsWith(u"syn", Qt::CaseInsensitive))
        out.chop(3);
    return out;
}

namespace {

constexpr std::array<std::uint16_t, 256> MakeFcsTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i)
            v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
        table[b] = std::uint16_t(v);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kFcsTable = MakeFcsTable();

} // namespace

std::uint16_t CalcFCS(const void *buffer, std::int64_t length)
{
    // Each byte is folded in through the table, starting from 0xFFFF; the sum is returned without
    // a final inversion.
    std::uint16_t fcs = 0xFFFF;
    const auto *p = static_cast<const unsigned char *>(buffer);
    for (std::int64_t i = 0; i < length; ++i)
        fcs = std::uint16_t((fcs >> 8) ^ kFcsTable[(fcs ^ p[i]) & 0xFF]);
    return fcs;
}
