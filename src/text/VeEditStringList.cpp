#include "text/VeEditStringList.h"

#include "platform/VeAssert.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Flags of a line record.
constexpr std::uint8_t kHasTabs = 0x01;
constexpr std::uint8_t kHasNoTabs = 0x02;
constexpr std::uint8_t kExpandedLengthUnknown = 0x04;
constexpr int kBreakShift = 3; // bits 3..5: the break that ended the line when loaded, 0 = FileFormat's
constexpr std::uint8_t kBreakMask = 0x38;
constexpr std::uint8_t kOwnText = 0x40;

// The parts of a loaded break, combined into its kind.
constexpr std::uint8_t kBreakLF = 1, kBreakCR = 2, kBreakLS = 4;

constexpr char16_t kLineSeparator = 0x2028;

QStringView BreakText(std::uint8_t kind)
{
    static const char16_t texts[8][4] = {
        u"", u"\n", u"\r", u"\r\n", u"\u2028", u"\u2028\n", u"\u2028\r", u"\u2028\r\n",
    };
    return QStringView(texts[kind & 7]);
}

std::uint8_t FormatBreak(TVeEditFileFormat format)
{
    switch (format) {
    case ffCRLF:
        break;
    case ffLF:
        return kBreakLF;
    case ffCR:
        return kBreakCR;
    case ffLineSeparator:
        return kBreakLS;
    }
    return kBreakCR | kBreakLF;
}

TVeEditStringList::TLine NewLine()
{
    TVeEditStringList::TLine line;
    line.text.own = nullptr;
    line.length = 0;
    line.expandedLength = -1;
    line.range = kVeRangeUnscanned;
    line.flags = kExpandedLengthUnknown;
    return line;
}

void *Reallocate(void *p, std::size_t bytes)
{
    void *q = std::realloc(p, bytes ? bytes : 1);
    if (!q)
        throw std::bad_alloc();
    return q;
}

} // namespace

// Builds the lines of a decoded text in blocks of its own and hands them to the
// buffer when complete, so that a failed load leaves the buffer as it was.
class TVeEditStringList::TLineLoad : public TUnicodeTextLoad
{
public:
    explicit TLineLoad(TVeEditStringList &list) : fList(list) {}

    ~TLineLoad() override
    {
        for (TBlock &block : fBlocks)
            std::free(block.units);
        std::free(fLines);
    }

    char16_t *Reserve(qsizetype units) override
    {
        if (fCapacity - fUsed >= units)
            return fUnits() + fUsed;
        const qsizetype carry = fUsed - fLineStart;
        if (!fBlocks.empty() && fLineStart == 0) {
            // Only an unfinished line lives in this block: grow it in place.
            fCapacity = std::max(fUsed + units, fCapacity * 2);
            CheckSize(fCapacity);
            fBlocks.back().units = static_cast<char16_t *>(Reallocate(fBlocks.back().units, std::size_t(fCapacity) * 2));
            return fUnits() + fUsed;
        }
        const qsizetype capacity = carry + units;
        CheckSize(capacity);
        auto *fresh = static_cast<char16_t *>(Reallocate(nullptr, std::size_t(capacity) * 2));
        if (!fBlocks.empty()) {
            TBlock &old = fBlocks.back();
            std::memcpy(fresh, old.units + fLineStart, std::size_t(carry) * 2);
            // Lines refer to blocks by offset, so shrinking may move the block.
            old.units = static_cast<char16_t *>(Reallocate(old.units, std::size_t(fLineStart) * 2));
        }
        fBlocks.push_back(TBlock{fresh, 0});
        fCapacity = capacity;
        fScan -= fLineStart;
        fUsed = carry;
        fLineStart = 0;
        return fresh + fUsed;
    }

    void Commit(qsizetype units) override
    {
        fUsed += units;
        fAny = fAny || units > 0;
        Split(false);
    }

    void Finish() override
    {
        Split(true);
        if (fAny) // a text that ends in a break has an empty last line
            AddLine(fLineStart, fUsed - fLineStart, 0);
        if (!fBlocks.empty()) {
            TBlock &last = fBlocks.back();
            if (last.lines == 0) {
                std::free(last.units);
                last.units = nullptr;
            } else {
                last.units = static_cast<char16_t *>(Reallocate(last.units, std::size_t(fUsed) * 2));
            }
        }
        TVeEditFileFormat format = ffCRLF;
        if (fSeen & kBreakLS)
            format = ffLineSeparator;
        else if ((fSeen & kBreakCR) && !(fSeen & kBreakLF))
            format = ffCR;
        else if ((fSeen & kBreakLF) && !(fSeen & kBreakCR))
            format = ffLF;
        TLine *lines = fLines;
        fLines = nullptr;
        fList.ReplaceAll(lines, fCount, fLineCapacity, std::move(fBlocks), format);
        fBlocks.clear();
    }

private:
    char16_t *fUnits() const { return fBlocks.empty() ? nullptr : fBlocks.back().units; }

    static void CheckSize(qsizetype units)
    {
        if (units > qsizetype(INT_MAX))
            throw EVeError(QStringLiteral("The text holds a line too long to edit"));
    }

    // Cuts the complete lines out of what was committed. A break that may go on
    // in the next piece is left for later.
    void Split(bool final)
    {
        const char16_t *u = fUnits();
        const qsizetype end = fUsed;
        qsizetype p = fScan;
        while (p < end) {
            const char16_t c = u[p];
            if ((c > u'\r' || (c != u'\r' && c != u'\n')) && c != kLineSeparator) {
                ++p;
                continue;
            }
            // After the text: one U+2028, then one CR, then one LF, each if present.
            qsizetype q = p;
            std::uint8_t kind = 0;
            if (q < end && u[q] == kLineSeparator) {
                kind |= kBreakLS;
                ++q;
            }
            if (q < end && u[q] == u'\r') {
                kind |= kBreakCR;
                ++q;
            }
            if (q < end && u[q] == u'\n') {
                kind |= kBreakLF;
                ++q;
            }
            if (q == end && !final && !(kind & kBreakLF)) {
                fScan = p; // the break may continue in the next piece
                return;
            }
            fSeen |= kind;
            AddLine(fLineStart, p - fLineStart, kind);
            fLineStart = q;
            p = q;
        }
        fScan = end;
    }

    void AddLine(qsizetype offset, qsizetype length, std::uint8_t kind)
    {
        if (fCount == fLineCapacity) {
            if (fCount == INT_MAX)
                throw EVeError(QStringLiteral("The text holds too many lines to edit"));
            const qsizetype grown = qsizetype(fLineCapacity) + (fLineCapacity > 64 ? fLineCapacity / 4 : 16);
            fLineCapacity = int(std::min<qsizetype>(grown, INT_MAX));
            fLines = static_cast<TLine *>(Reallocate(fLines, std::size_t(fLineCapacity) * sizeof(TLine)));
        }
        TLine line = NewLine();
        line.flags |= std::uint8_t(kind << kBreakShift);
        if (length > 0) {
            line.text.at.block = std::uint32_t(fBlocks.size() - 1);
            line.text.at.offset = std::uint32_t(offset);
            line.length = std::int32_t(length);
            ++fBlocks.back().lines;
        }
        fLines[fCount++] = line;
    }

    TVeEditStringList &fList;
    std::vector<TBlock> fBlocks;
    qsizetype fCapacity = 0;  // of the current (last) block
    qsizetype fUsed = 0;      // units in it
    qsizetype fLineStart = 0; // where its unfinished line starts
    qsizetype fScan = 0;      // where splitting goes on
    bool fAny = false;
    std::uint8_t fSeen = 0;
    TLine *fLines = nullptr;
    int fCount = 0;
    int fLineCapacity = 0;
};

TVeEditStringList::TVeEditStringList(TExpandAtWideGlyphsFunc expandAtWideGlyphsFunc)
    : fConvertTabsProc(GetBestConvertTabsProcEx(8)), fExpandAtWideGlyphsFunc(std::move(expandAtWideGlyphsFunc))
{
    static_assert(sizeof(TLine) == 32, "line records stay compact");
}

TVeEditStringList::~TVeEditStringList()
{
    for (int i = 0; i < fCount; ++i)
        if (fList[i].flags & kOwnText)
            delete[] fList[i].text.own;
    for (TBlock &block : fBlocks)
        std::free(block.units);
    std::free(fList);
}

const char16_t *TVeEditStringList::TextOf(const TLine &line) const
{
    if (line.length == 0)
        return nullptr;
    if (line.flags & kOwnText)
        return line.text.own;
    return fBlocks[line.text.at.block].units + line.text.at.offset;
}

void TVeEditStringList::ReleaseText(TLine &line)
{
    if (line.length > 0) {
        if (line.flags & kOwnText) {
            delete[] line.text.own;
        } else {
            TBlock &block = fBlocks[line.text.at.block];
            if (--block.lines == 0) {
                std::free(block.units);
                block.units = nullptr;
            }
        }
    }
    line.text.own = nullptr;
    line.length = 0;
    line.flags &= std::uint8_t(~kOwnText);
}

void TVeEditStringList::SetLineText(TLine &line, QStringView text)
{
    if (text.size() > qsizetype(INT_MAX))
        throw EVeError(QStringLiteral("The text holds a line too long to edit"));
    char16_t *own = nullptr;
    if (!text.isEmpty()) {
        own = new char16_t[std::size_t(text.size())];
        std::memcpy(own, text.utf16(), std::size_t(text.size()) * 2);
    }
    ReleaseText(line);
    if (own) {
        line.text.own = own;
        line.length = std::int32_t(text.size());
        line.flags |= kOwnText;
    }
}

QString TVeEditStringList::Get(int index) const { return GetView(index).toString(); }

QStringView TVeEditStringList::GetView(int index) const
{
    if (index < 0 || index >= fCount)
        return {};
    const TLine &line = fList[index];
    return QStringView(TextOf(line), line.length);
}

int TVeEditStringList::GetCapacity() const { return fCapacity; }

int TVeEditStringList::GetCount() const { return fCount; }

TStringsObject TVeEditStringList::GetObject(int index) const
{
    if (index < 0 || index >= fCount || fObjects.empty())
        return nullptr;
    return fObjects[std::size_t(index)];
}

template <typename Emit>
void TVeEditStringList::EmitText(bool fileForm, const Emit &put) const
{
    const QStringView fileBreak = BreakText(FormatBreak(fFileFormat));
    for (int i = 0; i < fCount; ++i) {
        if (i) {
            const std::uint8_t kind = (fList[i - 1].flags & kBreakMask) >> kBreakShift;
            put(!fileForm ? QStringView(u"\r\n") : kind ? BreakText(kind) : fileBreak);
        }
        put(GetView(i));
    }
}

QString TVeEditStringList::GetTextStr() const
{
    qsizetype size = 0;
    EmitText(fFileForm, [&size](QStringView piece) { size += piece.size(); });
    QString text;
    text.reserve(size);
    EmitText(fFileForm, [&text](QStringView piece) { text.append(piece); });
    return text;
}

void TVeEditStringList::ForEachTextPiece(const std::function<void(QStringView)> &put) const
{
    EmitText(fFileForm, put);
}

void TVeEditStringList::ForEachFileTextPiece(const std::function<void(QStringView)> &put) const
{
    EmitText(true, put);
}

void TVeEditStringList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EVeEditStringList(QStringLiteral("Invalid stringlist index %1").arg(index));
}

void TVeEditStringList::Put(int index, const QString &s)
{
    if (index == fCount) {
        Add(s);
        return;
    }
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    fIndexOfLongestLine = -1;
    TLine &line = fList[index];
    line.flags = std::uint8_t((line.flags & ~(kHasTabs | kHasNoTabs)) | kExpandedLengthUnknown);
    line.expandedLength = -1;
    SetLineText(line, s);
    if (OnPutted)
        OnPutted(this, index, 1);
}

void TVeEditStringList::PutObject(int index, TStringsObject obj)
{
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    if (fObjects.empty()) {
        if (!obj)
            return;
        fObjects.assign(std::size_t(fCount), nullptr);
    }
    fObjects[std::size_t(index)] = obj;
}

void TVeEditStringList::SetCapacity(int n)
{
    if (n < fCount)
        throw EListError(QStringLiteral("Stringlist capacity cannot be smaller than count"));
    fList = static_cast<TLine *>(Reallocate(fList, std::size_t(n) * sizeof(TLine)));
    fCapacity = n;
}

void TVeEditStringList::Grow()
{
    const qsizetype grown = qsizetype(fCapacity) + (fCapacity > 64 ? fCapacity / 4 : 16);
    SetCapacity(int(std::min<qsizetype>(grown, INT_MAX)));
}

void TVeEditStringList::EnsureCapacity(int needed)
{
    if (needed > fCapacity)
        SetCapacity(needed);
}

void TVeEditStringList::SetUpdateState(bool updating)
{
    if (updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

void TVeEditStringList::InsertItem(int index, const QString &s)
{
    if (fCount == INT_MAX)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    TLine line = NewLine();
    SetLineText(line, s);
    if (fCount == fCapacity) {
        try {
            Grow();
        } catch (...) {
            ReleaseText(line);
            throw;
        }
    }
    std::memmove(static_cast<void *>(fList + index + 1), fList + index, std::size_t(fCount - index) * sizeof(TLine));
    fList[index] = line;
    if (!fObjects.empty())
        fObjects.insert(fObjects.begin() + index, nullptr);
    ++fCount;
    // A new line may be the longest, and the lines after it moved.
    fIndexOfLongestLine = -1;
}

int TVeEditStringList::Add(const QString &s)
{
    const int index = fCount;
    Insert(index, s);
    return index;
}

void TVeEditStringList::Insert(int index, const QString &s)
{
    CheckIndex(index, fCount);
    TUnicodeUpdateScope update(*this);
    InsertItem(index, s);
    if (OnInserted)
        OnInserted(this, index, 1);
}

void TVeEditStringList::InsertLines(int index, int count)
{
    CheckIndex(index, fCount);
    if (count <= 0)
        return;
    if (count > INT_MAX - fCount)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    TUnicodeUpdateScope update(*this);
    SetCapacity(fCount + count);
    std::memmove(static_cast<void *>(fList + index + count), fList + index,
                 std::size_t(fCount - index) * sizeof(TLine));
    for (int i = 0; i < count; ++i)
        fList[index + i] = NewLine();
    if (!fObjects.empty())
        fObjects.insert(fObjects.begin() + index, std::size_t(count), nullptr);
    fCount += count;
    fIndexOfLongestLine = -1;
    if (OnInserted)
        OnInserted(this, index, count);
}

void TVeEditStringList::AddStrings(const TUnicodeStrings *strings)
{
    VE_ASSERT(strings != nullptr);
    const int n = strings->Count();
    if (n <= 0)
        return;
    if (n > INT_MAX - fCount)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    TUnicodeUpdateScope update(*this);
    fIndexOfLongestLine = -1;
    const int first = fCount;
    if (fCapacity < first + n)
        SetCapacity(int(std::min<qsizetype>((qsizetype(first) + n + 15) / 16 * 16, INT_MAX)));
    for (int i = 0; i < n; ++i) {
        TLine line = NewLine();
        SetLineText(line, strings->Get(i));
        fList[fCount] = line;
        ++fCount;
        if (!fObjects.empty())
            fObjects.push_back(nullptr);
        if (TStringsObject obj = strings->GetObject(i)) {
            if (fObjects.empty())
                fObjects.assign(std::size_t(fCount), nullptr);
            fObjects[std::size_t(fCount - 1)] = obj;
        }
    }
    if (OnInserted)
        OnInserted(this, first, n);
}

void TVeEditStringList::Delete(int index)
{
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    ReleaseText(fList[index]);
    std::memmove(static_cast<void *>(fList + index), fList + index + 1, std::size_t(fCount - index - 1) * sizeof(TLine));
    if (!fObjects.empty())
        fObjects.erase(fObjects.begin() + index);
    --fCount;
    fIndexOfLongestLine = -1;
    if (OnDeleted)
        OnDeleted(this, index, 1);
}

void TVeEditStringList::DeleteLines(int index, int count)
{
    if (count < 1)
        return;
    CheckIndex(index, fCount);
    count = std::min(count, fCount - index);
    TUnicodeUpdateScope update(*this);
    for (int i = index; i < index + count; ++i)
        ReleaseText(fList[i]);
    std::memmove(static_cast<void *>(fList + index), fList + index + count,
                 std::size_t(fCount - index - count) * sizeof(TLine));
    if (!fObjects.empty())
        fObjects.erase(fObjects.begin() + index, fObjects.begin() + index + count);
    fCount -= count;
    fIndexOfLongestLine = -1;
    if (OnDeleted)
        OnDeleted(this, index, count);
}

void TVeEditStringList::Exchange(int i, int j)
{
    CheckIndex(i, fCount - 1);
    CheckIndex(j, fCount - 1);
    TUnicodeUpdateScope update(*this);
    std::swap(fList[i], fList[j]);
    if (!fObjects.empty())
        std::swap(fObjects[std::size_t(i)], fObjects[std::size_t(j)]);
    if (fIndexOfLongestLine == i)
        fIndexOfLongestLine = j;
    else if (fIndexOfLongestLine == j)
        fIndexOfLongestLine = i;
}

void TVeEditStringList::Clear()
{
    if (fCount > 0) {
        TUnicodeUpdateScope update(*this);
        for (int i = 0; i < fCount; ++i)
            ReleaseText(fList[i]);
        std::free(fList);
        fList = nullptr;
        fCount = 0;
        fCapacity = 0;
        fObjects.clear();
        for (TBlock &block : fBlocks)
            std::free(block.units);
        fBlocks.clear();
        if (OnCleared)
            OnCleared(this);
    }
    fIndexOfLongestLine = -1;
}

void TVeEditStringList::ReplaceAll(TLine *lines, int count, int capacity, std::vector<TBlock> &&blocks,
                                   TVeEditFileFormat format)
{
    TUnicodeUpdateScope update(*this);
    Clear();
    std::free(fList);
    fList = lines;
    fCount = count;
    fCapacity = capacity;
    fBlocks = std::move(blocks);
    fFileFormat = format;
    fIndexOfLongestLine = -1;
    if (count > 0 && OnInserted)
        OnInserted(this, 0, count);
}

void TVeEditStringList::SetTextStr(const QString &text)
{
    TUnicodeUpdateScope update(*this);
    TLineLoad load(*this);
    if (!text.isEmpty()) {
        char16_t *to = load.Reserve(text.size());
        std::memcpy(to, text.utf16(), std::size_t(text.size()) * 2);
        load.Commit(text.size());
    }
    load.Finish();
}

std::unique_ptr<TUnicodeTextLoad> TVeEditStringList::BeginTextLoad() { return std::make_unique<TLineLoad>(*this); }

void TVeEditStringList::LoadFromStream(QIODevice &stream)
{
    fFileForm = true;
    try {
        TUnicodeStrings::LoadFromStream(stream);
    } catch (...) {
        fFileForm = false;
        throw;
    }
    fFileForm = false;
}

bool TVeEditStringList::SaveToStream(QIODevice &stream, bool withBOM)
{
    fFileForm = true;
    try {
        const bool written = TUnicodeStrings::SaveToStream(stream, withBOM);
        fFileForm = false;
        return written;
    } catch (...) {
        fFileForm = false;
        throw;
    }
}

TVeRange TVeEditStringList::GetRange(int index) const
{
    if (index < 0 || index >= fCount)
        return 0;
    return fList[index].range;
}

void TVeEditStringList::PutRange(int index, TVeRange range)
{
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    fList[index].range = range;
}

void TVeEditStringList::ExpandString(int index, QString *expanded)
{
    TLine &line = fList[index];
    line.flags &= std::uint8_t(~(kHasTabs | kHasNoTabs | kExpandedLengthUnknown));
    if (line.length == 0) {
        line.expandedLength = 0;
        line.flags |= kHasNoTabs;
        if (expanded)
            expanded->clear();
        return;
    }
    const QStringView text = GetView(index);
    bool hasTabs = false;
    if (!expanded && !fExpandAtWideGlyphsFunc) {
        // The width alone needs no expanded copy.
        int before = 0;
        hasTabs = GetHasTabs(text, before);
        line.expandedLength = hasTabs ? GetExpandedLength(text, fTabWidth) : line.length;
    } else {
        QString result = fConvertTabsProc(text.toString(), fTabWidth, hasTabs);
        if (fExpandAtWideGlyphsFunc)
            result = fExpandAtWideGlyphsFunc(result);
        line.expandedLength = int(std::min<qsizetype>(result.size(), INT_MAX));
        if (expanded)
            *expanded = std::move(result);
    }
    line.flags |= hasTabs ? kHasTabs : kHasNoTabs;
}

QString TVeEditStringList::GetExpandedString(int index)
{
    if (index < 0 || index >= fCount)
        return {};
    if (fList[index].flags & kHasNoTabs)
        return Get(index);
    QString expanded;
    ExpandString(index, &expanded);
    return expanded;
}

int TVeEditStringList::GetExpandedStringLength(int index)
{
    if (index < 0 || index >= fCount)
        return 0;
    if (fList[index].flags & kExpandedLengthUnknown)
        ExpandString(index, nullptr);
    return fList[index].expandedLength;
}

int TVeEditStringList::GetLengthOfLongestLine()
{
    if (fIndexOfLongestLine < 0) {
        int longest = -1;
        for (int i = 0; i < fCount; ++i) {
            const int length = GetExpandedStringLength(i);
            if (length > longest) {
                longest = length;
                fIndexOfLongestLine = i;
            }
        }
    }
    if (fIndexOfLongestLine >= 0 && fIndexOfLongestLine < fCount)
        return fList[fIndexOfLongestLine].expandedLength;
    return 0;
}

void TVeEditStringList::FontChanged()
{
    fIndexOfLongestLine = -1;
    for (int i = 0; i < fCount; ++i) {
        fList[i].expandedLength = -1;
        fList[i].flags = std::uint8_t((fList[i].flags | kExpandedLengthUnknown) & ~kHasNoTabs);
    }
}

void TVeEditStringList::SetTabWidth(int value)
{
    value = std::max(1, value);
    if (value == fTabWidth)
        return;
    fTabWidth = value;
    fConvertTabsProc = GetBestConvertTabsProcEx(value);
    FontChanged();
}

void TVeEditStringList::SetFileFormat(TVeEditFileFormat value)
{
    fFileFormat = value;
    for (int i = 0; i < fCount; ++i)
        fList[i].flags &= std::uint8_t(~kBreakMask);
}
