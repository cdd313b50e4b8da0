#include "text/VeEditStringList.h"

#include "text/VeMemoryRelease.h"

#include "platform/VeAssert.h"
#include "text/VeCellMetrics.h"
#include "text/VeLineBreaks.h"
#include "text/VeSavePulse.h"
#include "text/VeTextPieces.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <malloc.h>

using namespace velinebreaks;

namespace {

// Flags of a line record.
constexpr std::uint8_t kHasTabs = 0x01;
constexpr std::uint8_t kHasNoTabs = 0x02;
constexpr std::uint8_t kExpandedLengthUnknown = 0x04;
constexpr int kBreakShift = 3; // bits 3..5: the break that ended the line when loaded, 0 = FileFormat's
constexpr std::uint8_t kBreakMask = 0x38;

constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
// Short plain ASCII lines set one by one share blocks of this size.
constexpr std::size_t kFillBlockBytes = std::size_t(64) << 10;
constexpr qsizetype kFillLineBytes = 1024;

// Line handles: below kRecordBase the position of a line as loaded; from
// kEmptyBase on an empty line, its break in the low bits; between the two a
// full record.
constexpr std::uint32_t kRecordBase = 0x80000000u;
constexpr std::uint32_t kEmptyBase = 0xFFFFFFF8u;

bool IsLoaded(std::uint32_t handle) { return handle < kRecordBase; }
bool IsRecord(std::uint32_t handle) { return handle >= kRecordBase && handle < kEmptyBase; }
bool IsEmptyLine(std::uint32_t handle) { return handle >= kEmptyBase; }

// Whether the loaded line at `handle` is followed by the next line of its
// block (`next` the following entry's handle), the block holding `units`
// units from position `base` on and none of its lines having moved: the line
// and its break then reach up to where the next one starts.
bool FollowedInBlock(bool moved, qsizetype base, qsizetype units, std::uint32_t handle, std::uint32_t next)
{
    return !moved && IsLoaded(next) && next > handle && qsizetype(next) - base < units;
}
// A width from this on is not kept in the line record: measured when asked.
constexpr std::uint16_t kLongWidth = 0xFFFF;

std::uint16_t StoredWidth(int width)
{
    return width >= 0 && width < kLongWidth ? std::uint16_t(width) : kLongWidth;
}

constexpr qint64 kBigLoad = qint64(4) << 20;          // texts from this size on...
constexpr qsizetype kBigBlockBytes = qsizetype(16) << 20; // ...are read into blocks this large
// A save under a pulse reads this much of the text (UTF-8 bytes or UTF-16
// units) between two beats: well under a millisecond of encoding.
constexpr qsizetype kSaveSliceUnits = qsizetype(256) << 10;
// Lines put together are made this many at a time between two beats of a
// save's pulse: a millisecond or two.
constexpr int kLinesPerBeat = 8192;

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

// Takes the whole pages of fresh memory in one call rather than one fault
// each as they are first written (a hint: fine to fail on an older kernel).
void PopulateForWriting(void *data, std::size_t bytes)
{
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (data && end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Plain ASCII text into one byte a character.
void NarrowAscii(const char16_t *from, qsizetype size, char *to)
{
    qsizetype c = 0;
#if defined(__SSE2__)
    for (; c + 16 <= size; c += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + c));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + c + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + c), _mm_packus_epi16(low, high));
    }
#endif
    for (; c < size; ++c)
        to[c] = char(from[c]);
}

// Plain ASCII kept one byte a character into UTF-16.
void WidenAscii(const char *from, qsizetype size, QString &to)
{
    to.resize(size);
    char16_t *out = reinterpret_cast<char16_t *>(to.data());
    for (qsizetype c = 0; c < size; ++c)
        out[c] = char16_t(static_cast<unsigned char>(from[c]));
}

TVeEditStringList::TLine NewLine()
{
    TVeEditStringList::TLine line;
    line.block = kNoBlock;
    line.offset = 0;
    line.length = 0;
    line.expandedLength = kLongWidth;
    line.flags = kExpandedLengthUnknown;
    return line;
}

} // namespace

// A line's text as its handle finds it.
struct TVeEditStringList::TText {
    std::uint32_t block = kNoBlock; // kNoBlock: an empty line
    qsizetype offset = 0;           // in the block's units
    qsizetype length = 0;
    std::uint8_t kind = 0; // the break it keeps; 0 = FileFormat's
};

// Builds the lines of a decoded text in blocks of its own and hands them to the
// buffer when complete, so that a failed load leaves the buffer as it was. The
// text comes either as UTF-8 bytes or as UTF-16 units; blocks hold it as it came.
class TVeEditStringList::TLineLoad : public TUnicodeTextLoad
{
public:
    explicit TLineLoad(TVeEditStringList *list) : fList(list) {}

    ~TLineLoad() override = default;

    char16_t *Reserve(qsizetype units) override
    {
        fUtf8 = false;
        return static_cast<char16_t *>(Room(units, 2));
    }

    void Commit(qsizetype units) override
    {
        fUsed += units;
        fAny = fAny || units > 0;
        Split(static_cast<const char16_t *>(fBlocks.back().data()), false);
    }

    void AppendUtf8(QByteArrayView bytes) override
    {
        fUtf8 = true;
        while (!bytes.isEmpty()) {
            // A large block is filled to its end before the next one starts,
            // so that a piece never ends a block half used.
            qsizetype n = bytes.size();
            if (fBigBlocks && !fBlocks.empty() && fCapacity > fUsed)
                n = std::min(n, fCapacity - fUsed);
            std::memcpy(Room(n, 1), bytes.data(), std::size_t(n));
            fUsed += n;
            fAny = true;
            Split(static_cast<const unsigned char *>(fBlocks.back().data()), false);
            bytes = bytes.sliced(n);
        }
    }

    // Room for the lines of a text of that size, assuming they are not very
    // short; pages of the array are touched only as lines fill them.
    void SizeHint(qint64 bytes) override
    {
        fBigBlocks = bytes >= kBigLoad;
        // A large text's blocks are mapped fresh from the system: what the
        // heap holds free (from texts let go of before) is given back first,
        // so that it does not add to the peak.
        if (fBigBlocks)
            malloc_trim(0);
        const qint64 lines = std::min<qint64>(bytes / 16 + 16, INT_MAX);
        if (fCount == 0 && lines > fLineCapacity) {
            fLinesBuffer.Resize(std::size_t(lines) * sizeof(std::uint32_t));
            fLines = static_cast<std::uint32_t *>(fLinesBuffer.Data());
            fLineCapacity = int(lines);
        }
    }

    void Finish() override
    {
        if (!fBlocks.empty()) {
            if (fUtf8)
                Split(static_cast<const unsigned char *>(fBlocks.back().data()), true);
            else
                Split(static_cast<const char16_t *>(fBlocks.back().data()), true);
        }
        if (fAny) // a text that ends in a break has an empty last line
            AddLine(fLineStart, fUsed - fLineStart, 0);
        if (!fBlocks.empty()) {
            TBlock &last = fBlocks.back();
            last.buffer.Resize(last.lines == 0 ? 0 : std::size_t(fUsed) * Unit());
        }
        // A text without breaks (an empty file, a one-line stub) gets the
        // breaks of this platform for the lines the user adds; text with
        // both CR LF and lone breaks keeps CR LF for new lines.
        TVeEditFileFormat format = ffLF;
        if (fSeen & kBreakLS)
            format = ffLineSeparator;
        else if ((fSeen & kBreakCR) && !(fSeen & kBreakLF))
            format = ffCR;
        else if ((fSeen & kBreakCR) && (fSeen & kBreakLF))
            format = ffCRLF;
        if (fLineCapacity > fCount + fCount / 4 + 16) { // give back what the size hint overestimated
            fLineCapacity = fCount;
            fLinesBuffer.Resize(std::size_t(fCount) * sizeof(std::uint32_t));
        }
        fLines = nullptr;
        if (!fList)
            throw EVeError(QStringLiteral("A text was loaded for no line buffer"));
        fList->ReplaceAll(std::move(fLinesBuffer), fCount, fLineCapacity, std::move(fRecords), std::move(fBlocks),
                          std::move(fBases), format);
        fBlocks.clear();
    }

    void FinishInto(TUnicodeStrings &list) override
    {
        fList = dynamic_cast<TVeEditStringList *>(&list);
        Finish();
    }

private:
    std::size_t Unit() const { return fUtf8 ? 1 : 2; }

    // Room for `count` more units at the end of the current block.
    void *Room(qsizetype count, std::size_t unit)
    {
        if (!fBlocks.empty() && fCapacity - fUsed >= count)
            return static_cast<char *>(fBlocks.back().data()) + fUsed * unit;
        const qsizetype carry = fUsed - fLineStart;
        if (!fBlocks.empty() && fLineStart == 0) {
            // Only an unfinished line lives in this block: grow it in place.
            fCapacity = std::max(fUsed + count, fCapacity * 2);
            CheckSize(fCapacity);
            fBlocks.back().buffer.Resize(std::size_t(fCapacity) * unit);
            return static_cast<char *>(fBlocks.back().data()) + fUsed * unit;
        }
        // A large text goes into large blocks, several pieces each.
        const qsizetype capacity = std::max(carry + count, fBigBlocks ? qsizetype(kBigBlockBytes / unit) : 0);
        CheckSize(capacity);
        TBlock fresh;
        fresh.buffer.Resize(std::size_t(capacity) * unit);
        fBases.reserve(fBlocks.size() + 1);
        fresh.utf8 = fUtf8;
        fresh.firstLine = fCount; // the unfinished line carried over is the next one
        if (!fBlocks.empty()) {
            TBlock &old = fBlocks.back();
            std::memcpy(fresh.data(), static_cast<char *>(old.data()) + fLineStart * unit, std::size_t(carry) * unit);
            // Lines refer to blocks by offset, so shrinking may move the block.
            old.buffer.Resize(old.lines == 0 ? 0 : std::size_t(fLineStart) * unit);
            fBase += qsizetype(old.buffer.Size() / unit);
        }
        fBlocks.push_back(std::move(fresh));
        fBases.push_back(fBase);
        fCapacity = capacity;
        fScan -= fLineStart;
        fUsed = carry;
        fLineStart = 0;
        return static_cast<char *>(fBlocks.back().data()) + fUsed * unit;
    }

    static void CheckSize(qsizetype units)
    {
        if (units > qsizetype(INT_MAX))
            throw EVeError(QStringLiteral("The text holds a line too long to edit"));
    }

    // Cuts the complete lines out of what was committed. A break that may go on
    // in the next piece is left for later.
    template <typename Unit>
    void Split(const Unit *u, bool final)
    {
        const qsizetype end = fUsed;
        qsizetype p = fScan;
        while ((p = NextBreakCandidate(u, p, end)) < end) {
            const int ls = LineSeparatorAt(u, p, end);
            if (ls < 0 && !final) {
                fScan = p; // a separator cut by the piece's end
                return;
            }
            qsizetype q = p;
            const std::uint8_t kind = BreakAfterSeparator(u, p, end, ls, q);
            if (kind == 0) { // a lead byte E2 of another character
                ++p;
                continue;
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
            fLinesBuffer.Resize(std::size_t(fLineCapacity) * sizeof(std::uint32_t));
            fLines = static_cast<std::uint32_t *>(fLinesBuffer.Data());
        }
        if (length == 0) {
            fLines[fCount++] = kEmptyBase | kind;
            return;
        }
        const qsizetype position = fBase + offset;
        if (position < qsizetype(kRecordBase)) {
            fLines[fCount++] = std::uint32_t(position);
        } else {
            // Beyond what a position can tell: a full record.
            if (fRecords.size() >= std::size_t(kEmptyBase - kRecordBase))
                throw EVeError(QStringLiteral("The text holds too many lines to edit"));
            TLine line = NewLine();
            line.flags |= std::uint8_t(kind << kBreakShift);
            line.block = std::uint32_t(fBlocks.size() - 1);
            line.offset = std::uint32_t(offset);
            line.length = std::int32_t(length);
            fRecords.push_back(line);
            fLines[fCount++] = kRecordBase + std::uint32_t(fRecords.size() - 1);
        }
        ++fBlocks.back().lines;
    }

    TVeEditStringList *fList;
    std::vector<TBlock> fBlocks;
    bool fUtf8 = false;
    qsizetype fCapacity = 0;  // of the current (last) block
    qsizetype fUsed = 0;      // units in it
    qsizetype fLineStart = 0; // where its unfinished line starts
    qsizetype fScan = 0;      // where splitting goes on
    bool fAny = false;
    std::uint8_t fSeen = 0;
    bool fBigBlocks = false;
    std::vector<qsizetype> fBases; // where each block starts in the positions of lines
    qsizetype fBase = 0;           // that of the current block
    TVeBigBuffer fLinesBuffer;
    std::uint32_t *fLines = nullptr;
    std::vector<TLine> fRecords;
    int fCount = 0;
    int fLineCapacity = 0;
};

TVeEditStringList::TVeEditStringList(TExpandAtWideGlyphsFunc expandAtWideGlyphsFunc)
    : fConvertTabsProc(GetBestConvertTabsProcEx(8)), fExpandAtWideGlyphsFunc(std::move(expandAtWideGlyphsFunc))
{
    static_assert(sizeof(TLine) == 16, "line records stay compact");
}

TVeEditStringList::~TVeEditStringList()
{
    LetGoOfBlocks();
    LetGoOfTables();
}

void TVeEditStringList::LetGoOfTables()
{
    // The tables of a big text are freed on the release thread.
    TVeMemoryRelease::Later(std::exchange(fRecords, {}));
    TVeMemoryRelease::Later(std::exchange(fRanges, {}));
    TVeMemoryRelease::Later(std::exchange(fObjects, {}));
    fFreeRecords.clear();
    fListBuffer.Release();
    fList = nullptr;
    fCount = 0;
    fCapacity = 0;
}

void TVeEditStringList::FreeBlock(TBlock &block)
{
    if (!block.own && block.buffer.Data()) {
        if (const std::shared_ptr<TVeTextPin> pin = fPin.lock()) {
            // A snapshot still reads it: it goes when the snapshot goes.
            const std::lock_guard<std::mutex> lock(pin->Mutex);
            pin->Kept.push_back(std::move(block.buffer));
            return;
        }
        fLoadedIntact = false;
    }
    block.buffer.Release();
}

void TVeEditStringList::LetGoOfBlocks()
{
    fFillSlot = kNoBlock;
    fFillUsed = 0;
    for (TBlock &block : fBlocks)
        FreeBlock(block);
    fBlocks.clear();
}

std::shared_ptr<const TVeTextSnapshot> TVeEditStringList::LoadedTextSnapshot()
{
    if (fTextStamp != fLoadStamp || !fLoadedIntact || fLoadedPieces.empty())
        return nullptr;
    std::shared_ptr<TVeTextPin> pin = fPin.lock();
    if (!pin) {
        pin = std::make_shared<TVeTextPin>();
        fPin = pin;
    }
    return std::make_shared<TVeTextSnapshot>(fLoadedPieces, fCount, std::move(pin));
}

std::uint32_t TVeEditStringList::NewSlot(TVeBigBuffer &&data, bool utf8)
{
    std::uint32_t slot = 0;
    if (!fFreeSlots.empty()) {
        slot = fFreeSlots.back();
        fFreeSlots.pop_back();
    } else {
        if (fBlocks.size() >= kNoBlock)
            throw EVeError(QStringLiteral("The text holds too many lines to edit"));
        fBlocks.emplace_back();
        slot = std::uint32_t(fBlocks.size() - 1);
    }
    TBlock &block = fBlocks[slot];
    block.buffer = std::move(data);
    block.lines = 1;
    block.utf8 = utf8;
    block.own = true;
    return slot;
}

std::uint32_t TVeEditStringList::NewRecord(const TLine &line)
{
    if (!fFreeRecords.empty()) {
        const std::uint32_t record = fFreeRecords.back();
        fFreeRecords.pop_back();
        fRecords[record] = line;
        return kRecordBase + record;
    }
    if (fRecords.size() >= std::size_t(kEmptyBase - kRecordBase))
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    fRecords.push_back(line);
    return kRecordBase + std::uint32_t(fRecords.size() - 1);
}

TVeEditStringList::TText TVeEditStringList::TextOf(int index) const
{
    const std::uint32_t handle = fList[index];
    TText text;
    if (IsEmptyLine(handle)) {
        text.kind = std::uint8_t(handle - kEmptyBase);
        return text;
    }
    if (IsRecord(handle)) {
        const TLine &line = fRecords[handle - kRecordBase];
        text.block = line.block;
        text.offset = line.offset;
        text.length = line.length;
        text.kind = std::uint8_t((line.flags & kBreakMask) >> kBreakShift);
        return text;
    }
    const std::uint32_t slot = LoadedSlot(handle);
    const TBlock &block = fBlocks[slot];
    const qsizetype base = fLoadedBase[slot];
    text.block = slot;
    text.offset = qsizetype(handle) - base;
    const qsizetype units = qsizetype(block.buffer.Size() / (block.utf8 ? 1 : 2));
    // A line followed by the next line of its block ends where that one
    // starts, less the break read backwards; otherwise its end is looked for.
    const std::uint32_t next = index + 1 < fCount ? fList[index + 1] : kRecordBase;
    const bool follows = FollowedInBlock(block.moved, base, units, handle, next);
    std::uint8_t kind = 0;
    const auto lineEnd = [&](const auto *u) {
        return follows ? BreakBefore(u, text.offset, qsizetype(next) - base, kind)
                       : LineEnd(u, text.offset, units, kind);
    };
    text.length = (block.utf8 ? lineEnd(static_cast<const unsigned char *>(block.data()))
                              : lineEnd(static_cast<const char16_t *>(block.data()))) -
                  text.offset;
    text.kind = fLoadedBreaks ? kind : 0;
    return text;
}

std::uint32_t TVeEditStringList::LoadedSlot(std::uint32_t handle) const
{
    // The last loaded block starting at or before the position.
    const auto after = std::upper_bound(fLoadedBase.begin(), fLoadedBase.end(), qsizetype(handle));
    return std::uint32_t(after - fLoadedBase.begin() - 1);
}

void TVeEditStringList::NeighboursChanged(int index)
{
    if (index >= 0 && index < fCount && IsLoaded(fList[index]))
        fBlocks[LoadedSlot(fList[index])].moved = true;
}

TVeEditStringList::TLine &TVeEditStringList::RecordOf(int index)
{
    const std::uint32_t handle = fList[index];
    if (IsRecord(handle))
        return fRecords[handle - kRecordBase];
    const TText text = TextOf(index);
    TLine line = NewLine();
    line.flags |= std::uint8_t(text.kind << kBreakShift);
    line.block = text.block;
    line.offset = std::uint32_t(text.offset);
    line.length = std::int32_t(text.length);
    // The loaded block's count of lines stays: the record refers to it instead.
    const std::uint32_t record = NewRecord(line);
    fList[index] = record;
    return fRecords[record - kRecordBase];
}

void TVeEditStringList::ReleaseHandle(std::uint32_t handle)
{
    if (IsEmptyLine(handle))
        return;
    if (IsRecord(handle)) {
        ReleaseText(fRecords[handle - kRecordBase]);
        fFreeRecords.push_back(handle - kRecordBase);
        return;
    }
    const std::uint32_t slot = LoadedSlot(handle);
    TBlock &block = fBlocks[slot];
    if (--block.lines == 0) {
        FreeBlock(block);
        fFreeSlots.push_back(slot);
    }
}

void TVeEditStringList::ReleaseText(TLine &line)
{
    if (line.block != kNoBlock) {
        TBlock &block = fBlocks[line.block];
        if (--block.lines == 0) {
            FreeBlock(block);
            fFreeSlots.push_back(line.block);
            if (line.block == fFillSlot)
                fFillSlot = kNoBlock;
        }
    }
    line.block = kNoBlock;
    line.offset = 0;
    line.length = 0;
}

void TVeEditStringList::SetLineText(TLine &line, QStringView text, bool wide)
{
    if (text.size() > qsizetype(INT_MAX))
        throw EVeError(QStringLiteral("The text holds a line too long to edit"));
    if (text.isEmpty()) {
        ReleaseText(line);
        return;
    }
    const bool narrow = !wide && QtPrivate::isAscii(text);
    if (narrow && text.size() <= kFillLineBytes) {
        const std::size_t size = std::size_t(text.size());
        // A line set again right after it was last added takes its old place
        // (typing on one line fills no block).
        const bool inPlace = line.block != kNoBlock && line.block == fFillSlot &&
                             std::size_t(line.offset) + std::size_t(line.length) == fFillUsed;
        if (inPlace)
            fFillUsed = line.offset;
        if (fFillSlot == kNoBlock || fFillUsed + size > fBlocks[fFillSlot].buffer.Size()) {
            TVeBigBuffer fill;
            fill.Resize(kFillBlockBytes);
            const std::uint32_t slot = NewSlot(std::move(fill), true);
            fBlocks[slot].lines = 0;
            fFillSlot = slot;
            fFillUsed = 0;
        }
        NarrowAscii(text.utf16(), text.size(), static_cast<char *>(fBlocks[fFillSlot].data()) + fFillUsed);
        const std::uint32_t offset = std::uint32_t(fFillUsed);
        fFillUsed += size;
        ++fBlocks[fFillSlot].lines;
        ReleaseText(line);
        line.block = fFillSlot;
        line.offset = offset;
        line.length = std::int32_t(size);
        return;
    }
    TVeBigBuffer own;
    own.Resize(std::size_t(text.size()) * (narrow ? 1 : 2));
    if (narrow)
        NarrowAscii(text.utf16(), text.size(), static_cast<char *>(own.Data()));
    else
        std::memcpy(own.Data(), text.utf16(), std::size_t(text.size()) * 2);
    const std::uint32_t slot = NewSlot(std::move(own), narrow);
    ReleaseText(line);
    line.block = slot;
    line.offset = 0;
    line.length = std::int32_t(text.size());
}

std::uint32_t TVeEditStringList::NewHandle(const QString &s)
{
    if (s.isEmpty())
        return kEmptyBase;
    const std::uint32_t handle = NewRecord(NewLine());
    try {
        SetLineText(fRecords[handle - kRecordBase], s);
    } catch (...) {
        fFreeRecords.push_back(handle - kRecordBase);
        throw;
    }
    return handle;
}

QAnyStringView TVeEditStringList::PieceOf(const TText &text) const
{
    if (text.block == kNoBlock)
        return QStringView();
    const TBlock &block = fBlocks[text.block];
    if (block.utf8)
        return QUtf8StringView(static_cast<const char *>(block.data()) + text.offset, text.length);
    return QStringView(static_cast<const char16_t *>(block.data()) + text.offset, text.length);
}

QString TVeEditStringList::Get(int index) const
{
    if (index < 0 || index >= fCount)
        return {};
    const TText text = TextOf(index);
    if (text.block != kNoBlock && fBlocks[text.block].utf8 && fBlocks[text.block].own) {
        QString ascii;
        WidenAscii(static_cast<const char *>(fBlocks[text.block].data()) + text.offset, text.length, ascii);
        return ascii;
    }
    if (text.block != kNoBlock && fBlocks[text.block].utf8)
        return Utf8ToString(
            QByteArrayView(static_cast<const char *>(fBlocks[text.block].data()) + text.offset, text.length));
    return PieceOf(text).toString();
}

void TVeEditStringList::GetInto(int index, QString &text) const
{
    const TText line = index >= 0 && index < fCount ? TextOf(index) : TText{};
    if (line.block == kNoBlock) {
        text.resize(0);
        return;
    }
    const TBlock &block = fBlocks[line.block];
    if (block.utf8 && block.own) {
        WidenAscii(static_cast<const char *>(block.data()) + line.offset, line.length, text);
        return;
    }
    const std::size_t unit = block.utf8 ? 1 : 2;
    TVeTextSnapshot::TLineView{static_cast<const char *>(block.data()) + std::size_t(line.offset) * unit, line.length,
                               block.utf8}
        .Decode(text);
}

QStringView TVeEditStringList::PeekView(int index, QString &scratch) const
{
    if (index < 0 || index >= fCount)
        return {};
    const TText text = TextOf(index);
    if (text.block == kNoBlock)
        return {};
    if (fBlocks[text.block].utf8) {
        GetInto(index, scratch);
        return scratch;
    }
    return QStringView(static_cast<const char16_t *>(fBlocks[text.block].data()) + text.offset, text.length);
}

int TVeEditStringList::LineUnits(int index) const
{
    if (index < 0 || index >= fCount)
        return 0;
    const TText text = TextOf(index);
    if (text.block == kNoBlock)
        return 0;
    const TBlock &block = fBlocks[text.block];
    // Blocks made by editing hold UTF-16, or plain ASCII one byte a character.
    if (!block.utf8 || block.own)
        return int(text.length);
    return int(GetView(index).size());
}

QStringView TVeEditStringList::GetView(int index) const
{
    if (index < 0 || index >= fCount)
        return {};
    auto *self = const_cast<TVeEditStringList *>(this);
    TText text = TextOf(index);
    if (text.block == kNoBlock)
        return {};
    if (fBlocks[text.block].utf8) {
        const QString decoded = Get(index);
        self->SetLineText(self->RecordOf(index), decoded, true);
        text = TextOf(index);
        if (text.block == kNoBlock)
            return {};
    }
    return QStringView(static_cast<const char16_t *>(fBlocks[text.block].data()) + text.offset, text.length);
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
int TVeEditStringList::EmitText(bool fileForm, int first, int end, const Emit &put, qsizetype units) const
{
    const QStringView fileBreak = BreakText(FormatBreak(FileFormat()));
    // In the file form, lines that still lie in their block together with the
    // breaks they were loaded with go out as one piece.
    const TBlock *runBlock = nullptr;
    qsizetype runStart = 0, runEnd = 0;
    const auto flush = [&]() {
        if (!runBlock)
            return;
        if (runBlock->utf8)
            put(QAnyStringView(
                QUtf8StringView(static_cast<const char *>(runBlock->data()) + runStart, runEnd - runStart)));
        else
            put(QAnyStringView(
                QStringView(static_cast<const char16_t *>(runBlock->data()) + runStart, runEnd - runStart)));
        runBlock = nullptr;
    };
    // The loaded block of the last loaded line looked at.
    const TBlock *loaded = nullptr;
    qsizetype loadedBase = 0, loadedUnits = 0;
    qsizetype done = 0; // units of the lines gone out (or into the run)
    const int stop = std::min(end, fCount);
    for (int i = std::max(first, 0); i < stop; ++i) {
        if (done >= units) {
            flush();
            return i;
        }
        const std::uint32_t handle = fList[i];
        if (fileForm && fLoadedBreaks && IsLoaded(handle) && i + 1 < fCount) {
            if (!loaded || qsizetype(handle) < loadedBase || qsizetype(handle) >= loadedBase + loadedUnits) {
                const std::uint32_t slot = LoadedSlot(handle);
                loaded = &fBlocks[slot];
                loadedBase = fLoadedBase[slot];
                loadedUnits = qsizetype(loaded->buffer.Size() / (loaded->utf8 ? 1 : 2));
            }
            const std::uint32_t next = fList[i + 1];
            if (FollowedInBlock(loaded->moved, loadedBase, loadedUnits, handle, next)) {
                const qsizetype offset = qsizetype(handle) - loadedBase;
                if (runBlock != loaded || runEnd != offset) {
                    flush();
                    runBlock = loaded;
                    runStart = offset;
                }
                runEnd = qsizetype(next) - loadedBase;
                done += qsizetype(next) - qsizetype(handle);
                continue;
            }
        }
        const TText line = TextOf(i);
        const bool last = i + 1 == fCount;
        const std::uint8_t kind = line.kind;
        if (fileForm && line.block != kNoBlock && (kind || last) && !fBlocks[line.block].own) {
            const TBlock &block = fBlocks[line.block];
            const qsizetype breakUnits = last ? 0
                                              : ((kind & kBreakLS) ? (block.utf8 ? 3 : 1) : 0) +
                                                    ((kind & kBreakCR) ? 1 : 0) + ((kind & kBreakLF) ? 1 : 0);
            if (runBlock != &block || runEnd != line.offset) {
                flush();
                runBlock = &block;
                runStart = line.offset;
            }
            runEnd = line.offset + line.length + breakUnits;
            done += line.length + breakUnits;
            continue;
        }
        flush();
        put(PieceOf(line));
        done += line.length + 1;
        if (!last)
            put(QAnyStringView(!fileForm ? QStringView(u"\r\n") : kind ? BreakText(kind) : fileBreak));
    }
    flush();
    return std::max(stop, first);
}

QString TVeEditStringList::GetTextStr() const
{
    QString text;
    EmitText(fFileForm, [&text](QAnyStringView piece) { AppendPiece(text, piece); });
    return text;
}

void TVeEditStringList::ForEachTextPiece(const TVePieceSink &put) const { EmitText(fFileForm, put); }

void TVeEditStringList::ForEachTextPiece(int first, int end, const TVePieceSink &put) const
{
    EmitText(fFileForm, first, end, put);
}

int TVeEditStringList::ForEachTextPieceWithin(int first, int end, qsizetype units, const TVePieceSink &put) const
{
    return EmitText(fFileForm, first, end, put, units);
}

namespace {

std::function<void(const TVeEditStringList &)> g_fileTextWalkWatch;

} // namespace

void TVeEditStringList::SetFileTextWalkWatch(std::function<void(const TVeEditStringList &)> watch)
{
    g_fileTextWalkWatch = std::move(watch);
}

void TVeEditStringList::ForEachFileTextPiece(const TVePieceSink &put) const
{
    if (g_fileTextWalkWatch)
        g_fileTextWalkWatch(*this);
    if (!TVeSavePulse::Active()) {
        EmitText(true, put);
        return;
    }
    // Between two slices nothing of the lines is held (a repaint may give a
    // line a buffer of its own), and nothing may change them.
    for (int line = 0; line < fCount;) {
        line = EmitText(true, line, fCount, put, kSaveSliceUnits);
        const TSaveHold hold(*this);
        TVeSavePulse::Beat();
    }
}

void TVeEditStringList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EVeEditStringList(QStringLiteral("Invalid stringlist index %1").arg(index));
}

void TVeEditStringList::Put(int index, const QString &s)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    if (index == fCount) {
        Add(s);
        return;
    }
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    const std::uint32_t old = fList[index];
    if (s.isEmpty()) {
        // An empty line needs no record: it keeps only its break.
        const std::uint8_t kind = TextOf(index).kind;
        ReleaseHandle(old);
        fList[index] = kEmptyBase | kind;
    } else {
        TLine &line = RecordOf(index);
        line.flags = std::uint8_t((line.flags & ~(kHasTabs | kHasNoTabs)) | kExpandedLengthUnknown);
        line.expandedLength = kLongWidth;
        SetLineText(line, s);
    }
    if (index == fIndexOfLongestLine) {
        const int length = GetExpandedStringLength(index);
        if (length >= fLengthOfLongestLine)
            fLengthOfLongestLine = length;
        else
            fIndexOfLongestLine = -1; // shorter now: another line may be the longest
    } else {
        LongestLineMayBe(index);
    }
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
    fListBuffer.Resize(std::size_t(n) * sizeof(std::uint32_t));
    fList = static_cast<std::uint32_t *>(fListBuffer.Data());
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

void TVeEditStringList::LongestLineMayBe(int index)
{
    if (fIndexOfLongestLine < 0)
        return;
    const int length = GetExpandedStringLength(index);
    if (length > fLengthOfLongestLine) {
        fIndexOfLongestLine = index;
        fLengthOfLongestLine = length;
    }
}

void TVeEditStringList::LongestLinesInserted(int index, int count)
{
    if (fIndexOfLongestLine >= index)
        fIndexOfLongestLine += count;
}

void TVeEditStringList::LongestLinesDeleted(int index, int count)
{
    if (fIndexOfLongestLine >= index + count)
        fIndexOfLongestLine -= count;
    else if (fIndexOfLongestLine >= index)
        fIndexOfLongestLine = -1; // measured anew when asked
}

void TVeEditStringList::InsertItem(int index, const QString &s)
{
    ++fTextStamp;
    if (fCount == INT_MAX)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    const std::uint32_t handle = NewHandle(s);
    if (fCount == fCapacity) {
        try {
            Grow();
        } catch (...) {
            ReleaseHandle(handle);
            throw;
        }
    }
    std::memmove(static_cast<void *>(fList + index + 1), fList + index,
                 std::size_t(fCount - index) * sizeof(std::uint32_t));
    fList[index] = handle;
    if (!fObjects.empty())
        fObjects.insert(fObjects.begin() + index, nullptr);
    if (!fRanges.Empty())
        fRanges.Insert(std::size_t(index), 1, kVeRangeUnscanned);
    ++fCount;
    LongestLinesInserted(index, 1);
    LongestLineMayBe(index);
}

int TVeEditStringList::Add(const QString &s)
{
    const int index = fCount;
    Insert(index, s);
    return index;
}

void TVeEditStringList::Insert(int index, const QString &s)
{
    RefuseWhileFrozen();
    CheckIndex(index, fCount);
    TUnicodeUpdateScope update(*this);
    InsertItem(index, s);
    if (OnInserted)
        OnInserted(this, index, 1);
}

void TVeEditStringList::InsertLines(int index, int count)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    CheckIndex(index, fCount);
    if (count <= 0)
        return;
    if (count > INT_MAX - fCount)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    TUnicodeUpdateScope update(*this);
    SetCapacity(fCount + count);
    PlaceInsertedLines(index, count, nullptr);
}

void TVeEditStringList::PlaceInsertedLines(int index, int count, const std::uint32_t *handles)
{
    std::memmove(static_cast<void *>(fList + index + count), fList + index,
                 std::size_t(fCount - index) * sizeof(std::uint32_t));
    if (handles)
        std::copy(handles, handles + count, fList + index);
    else
        std::fill(fList + index, fList + index + count, kEmptyBase);
    if (!fObjects.empty())
        fObjects.insert(fObjects.begin() + index, std::size_t(count), nullptr);
    if (!fRanges.Empty())
        fRanges.Insert(std::size_t(index), std::size_t(count), kVeRangeUnscanned);
    fCount += count;
    LongestLinesInserted(index, count);
    if (handles)
        for (int k = index; k < index + count && fIndexOfLongestLine >= 0; ++k)
            LongestLineMayBe(k);
    if (OnInserted)
        OnInserted(this, index, count);
}

void TVeEditStringList::InsertLines(int index, std::span<const QStringView> texts)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    CheckIndex(index, fCount);
    if (texts.empty())
        return;
    if (texts.size() > std::size_t(INT_MAX - fCount))
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    const int count = int(texts.size());
    int filled = 0;
    for (const QStringView text : texts) {
        if (text.size() > qsizetype(INT_MAX))
            throw EVeError(QStringLiteral("The text holds a line too long to edit"));
        filled += text.isEmpty() ? 0 : 1;
    }
    TUnicodeUpdateScope update(*this);
    // Everything that may fail first: the list is untouched until then.
    EnsureCapacity(fCount + count);
    fRecords.reserve(fRecords.size() + std::size_t(std::max<qsizetype>(0, filled - qsizetype(fFreeRecords.size()))));
    std::vector<std::uint32_t> handles(std::size_t(count), kEmptyBase);
    std::vector<std::uint32_t> madeSlots;
    try {
        // Blocks of a few megabytes (a longer line has one of its own): heap
        // memory that the next large paste can take again.
        constexpr qsizetype kBlockUnits = qsizetype(1) << 20;
        for (int first = 0; first < count;) {
            qsizetype units = 0;
            int end = first;
            while (end < count && (end == first || units + texts[std::size_t(end)].size() <= kBlockUnits))
                units += texts[std::size_t(end++)].size();
            if (units > 0) {
                TVeBigBuffer block;
                block.Resize(std::size_t(units) * 2);
                // Fresh pages taken in one call rather than one fault each as
                // the copy reaches them (a hint: fine to fail on an older kernel).
                madvise(block.Data(), block.Size(), MADV_POPULATE_WRITE);
                auto *to = static_cast<char16_t *>(block.Data());
                std::uint32_t lines = 0;
                for (int k = first; k < end; ++k) {
                    const QStringView text = texts[std::size_t(k)];
                    if (!text.isEmpty()) // an empty view may have no characters at all
                        std::memcpy(to, text.utf16(), std::size_t(text.size()) * 2);
                    to += text.size();
                    lines += text.isEmpty() ? 0 : 1;
                }
                const std::uint32_t slot = NewSlot(std::move(block), false);
                madeSlots.push_back(slot);
                fBlocks[slot].lines = lines;
                std::uint32_t offset = 0;
                for (int k = first; k < end; ++k) {
                    const QStringView text = texts[std::size_t(k)];
                    if (text.isEmpty())
                        continue;
                    TLine line = NewLine();
                    line.block = slot;
                    line.offset = offset;
                    line.length = std::int32_t(text.size());
                    offset += std::uint32_t(text.size());
                    handles[std::size_t(k)] = NewRecord(line);
                }
            }
            first = end;
        }
    } catch (...) {
        for (const std::uint32_t handle : handles)
            if (IsRecord(handle))
                fFreeRecords.push_back(handle - kRecordBase);
        for (const std::uint32_t slot : madeSlots) {
            FreeBlock(fBlocks[slot]);
            fFreeSlots.push_back(slot);
        }
        throw;
    }
    PlaceInsertedLines(index, count, handles.data());
}

void TVeEditStringList::PutLines(int index, int count, const TLineMaker &make)
{
    RefuseWhileFrozen();
    if (count <= 0)
        return;
    CheckIndex(index, fCount - 1);
    CheckIndex(index + count - 1, fCount - 1);
    // The new lines are made first, with the old ones untouched (and
    // readable) until all are: for each line that changes, its place among
    // the `count` and its new record (no block: an empty line).
    std::vector<int> changed;
    std::vector<TLine> made;
    changed.reserve(std::size_t(count));
    made.reserve(std::size_t(count));
    PopulateForWriting(changed.data(), std::size_t(count) * sizeof(int));
    PopulateForWriting(made.data(), std::size_t(count) * sizeof(TLine));
    std::size_t newRecords = 0; // lines that have no record of their own yet
    std::vector<std::uint32_t> madeSlots;
    // The blocks being filled (plain ASCII texts go into one of UTF-8, one
    // byte a character; the others into one of UTF-16), and the new records
    // of the texts already in each.
    constexpr qsizetype kBlockUnits = qsizetype(1) << 20;
    struct TFilling {
        TVeBigBuffer block;
        qsizetype used = 0;
        std::vector<std::size_t> waiting;
    };
    TFilling fillings[2]; // UTF-16, UTF-8
    const auto flush = [&](bool utf8) {
        TFilling &f = fillings[utf8 ? 1 : 0];
        if (f.waiting.empty())
            return;
        f.block.Resize(std::size_t(f.used) * (utf8 ? 1 : 2));
        const std::uint32_t slot = NewSlot(std::move(f.block), utf8);
        madeSlots.push_back(slot);
        fBlocks[slot].lines = std::uint32_t(f.waiting.size());
        for (const std::size_t j : f.waiting)
            made[j].block = slot;
        f.block = TVeBigBuffer();
        f.used = 0;
        f.waiting.clear();
    };
    // While the lines are made, a save's pulse may let the window repaint
    // (under a TVeSavePulse scope): the text is held meanwhile.
    std::optional<TSaveHold> hold;
    hold.emplace(*this);
    try {
        QString scratch;
        QString text;
        for (int k = 0; k < count; ++k) {
            if (k % kLinesPerBeat == 0 && k > 0)
                TVeSavePulse::Beat();
            const int i = index + k;
            const TText was = TextOf(i);
            QStringView view;
            if (was.block != kNoBlock) {
                const TBlock &from = fBlocks[was.block];
                if (from.utf8) {
                    TVeTextSnapshot::TLineView{static_cast<const char *>(from.data()) + was.offset, was.length, true}
                        .Decode(scratch);
                    view = scratch;
                } else {
                    view = QStringView(static_cast<const char16_t *>(from.data()) + was.offset, was.length);
                }
            }
            text.resize(0);
            if (!make(i, view, text))
                continue;
            if (text.size() > qsizetype(INT_MAX))
                throw EVeError(QStringLiteral("The text holds a line too long to edit"));
            TLine line = NewLine();
            line.flags |= std::uint8_t(was.kind << kBreakShift);
            changed.push_back(k);
            if (!text.isEmpty()) {
                const bool utf8 = QtPrivate::isAscii(QStringView(text));
                const std::size_t unit = utf8 ? 1 : 2;
                TFilling &f = fillings[utf8 ? 1 : 0];
                if (f.used + text.size() > qsizetype(f.block.Size() / unit)) {
                    flush(utf8);
                    // Blocks of a megabyte or two (a longer line has one of its own).
                    if (f.used == 0) {
                        f.block.Resize(std::size_t(std::max(kBlockUnits, text.size())) * unit);
                        PopulateForWriting(f.block.Data(), f.block.Size());
                    }
                }
                if (utf8)
                    NarrowAscii(reinterpret_cast<const char16_t *>(text.utf16()), text.size(),
                                static_cast<char *>(f.block.Data()) + f.used);
                else
                    std::memcpy(static_cast<char16_t *>(f.block.Data()) + f.used, text.utf16(),
                                std::size_t(text.size()) * 2);
                line.offset = std::uint32_t(f.used);
                line.length = std::int32_t(text.size());
                if (utf8 && !fExpandAtWideGlyphsFunc && !fCellMetrics) {
                    // Its width while the text is at hand: the longest line
                    // is kept up below without reading the lines again.
                    const qint64 tabWidth = fTabWidth;
                    qint64 col = 0;
                    bool hasTabs = false;
                    for (const QChar c : std::as_const(text)) {
                        if (c == u'\t') {
                            hasTabs = true;
                            col += tabWidth - col % tabWidth;
                        } else {
                            ++col;
                        }
                    }
                    line.expandedLength = StoredWidth(int(std::min<qint64>(col, INT_MAX)));
                    line.flags = std::uint8_t((line.flags & ~kExpandedLengthUnknown) | (hasTabs ? kHasTabs : kHasNoTabs));
                }
                f.used += text.size();
                f.waiting.push_back(made.size());
                if (!IsRecord(fList[i]))
                    ++newRecords;
            }
            made.push_back(line);
        }
        flush(false);
        flush(true);
        // Room for the records of lines that had none, at once.
        if (newRecords > fFreeRecords.size()) {
            const std::size_t more = newRecords - fFreeRecords.size();
            if (fRecords.size() + more > std::size_t(kEmptyBase - kRecordBase))
                throw EVeError(QStringLiteral("The text holds too many lines to edit"));
            const std::size_t size = fRecords.size();
            fRecords.reserve(size + more);
            PopulateForWriting(fRecords.data() + size, more * sizeof(TLine));
        }
    } catch (...) {
        for (const std::uint32_t slot : madeSlots) {
            FreeBlock(fBlocks[slot]);
            fFreeSlots.push_back(slot);
        }
        throw;
    }
    hold.reset();
    if (changed.empty())
        return; // nothing to tell of
    ++fTextStamp;
    TUnicodeUpdateScope update(*this);
    for (std::size_t j = 0; j < changed.size(); ++j) {
        const int i = index + changed[j];
        const std::uint32_t old = fList[i];
        const TLine &line = made[j];
        if (line.block == kNoBlock) {
            ReleaseHandle(old);
            fList[i] = kEmptyBase | std::uint32_t((line.flags & kBreakMask) >> kBreakShift);
        } else if (IsRecord(old)) {
            // The line's record takes its new text.
            TLine &record = fRecords[old - kRecordBase];
            ReleaseText(record);
            record = line;
        } else {
            ReleaseHandle(old);
            fList[i] = NewRecord(line);
        }
        if (i == fIndexOfLongestLine) {
            const int length = GetExpandedStringLength(i);
            if (length >= fLengthOfLongestLine)
                fLengthOfLongestLine = length;
            else
                fIndexOfLongestLine = -1; // shorter now: another line may be the longest
        } else {
            LongestLineMayBe(i);
        }
    }
    if (OnPutted)
        OnPutted(this, index + changed.front(), changed.back() - changed.front() + 1);
}

void TVeEditStringList::AddStrings(const TUnicodeStrings *strings)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    VE_ASSERT(strings != nullptr);
    const int n = strings->Count();
    if (n <= 0)
        return;
    if (n > INT_MAX - fCount)
        throw EVeError(QStringLiteral("The text holds too many lines to edit"));
    TUnicodeUpdateScope update(*this);
    const int first = fCount;
    if (fCapacity < first + n)
        SetCapacity(int(std::min<qsizetype>((qsizetype(first) + n + 15) / 16 * 16, INT_MAX)));
    for (int i = 0; i < n; ++i) {
        fList[fCount] = NewHandle(strings->Get(i));
        ++fCount;
        if (!fObjects.empty())
            fObjects.push_back(nullptr);
        if (!fRanges.Empty())
            fRanges.PushBack(kVeRangeUnscanned);
        if (TStringsObject obj = strings->GetObject(i)) {
            if (fObjects.empty())
                fObjects.assign(std::size_t(fCount), nullptr);
            fObjects[std::size_t(fCount - 1)] = obj;
        }
        LongestLineMayBe(fCount - 1);
    }
    if (OnInserted)
        OnInserted(this, first, n);
}

void TVeEditStringList::Delete(int index)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    ReleaseHandle(fList[index]);
    std::memmove(static_cast<void *>(fList + index), fList + index + 1,
                 std::size_t(fCount - index - 1) * sizeof(std::uint32_t));
    if (!fObjects.empty())
        fObjects.erase(fObjects.begin() + index);
    if (!fRanges.Empty())
        fRanges.Erase(std::size_t(index), 1);
    --fCount;
    NeighboursChanged(index - 1);
    LongestLinesDeleted(index, 1);
    if (OnDeleted)
        OnDeleted(this, index, 1);
}

void TVeEditStringList::DeleteLines(int index, int count)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    if (count < 1)
        return;
    CheckIndex(index, fCount);
    count = std::min(count, fCount - index);
    TUnicodeUpdateScope update(*this);
    for (int i = index; i < index + count; ++i)
        ReleaseHandle(fList[i]);
    std::memmove(static_cast<void *>(fList + index), fList + index + count,
                 std::size_t(fCount - index - count) * sizeof(std::uint32_t));
    if (!fObjects.empty())
        fObjects.erase(fObjects.begin() + index, fObjects.begin() + index + count);
    if (!fRanges.Empty())
        fRanges.Erase(std::size_t(index), std::size_t(count));
    fCount -= count;
    NeighboursChanged(index - 1);
    LongestLinesDeleted(index, count);
    if (OnDeleted)
        OnDeleted(this, index, count);
}

void TVeEditStringList::Exchange(int i, int j)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    CheckIndex(i, fCount - 1);
    CheckIndex(j, fCount - 1);
    TUnicodeUpdateScope update(*this);
    std::swap(fList[i], fList[j]);
    for (const int changed : {i - 1, i, j - 1, j})
        NeighboursChanged(changed);
    if (!fObjects.empty())
        std::swap(fObjects[std::size_t(i)], fObjects[std::size_t(j)]);
    if (!fRanges.Empty())
        fRanges.Swap(std::size_t(i), std::size_t(j));
    if (fIndexOfLongestLine == i)
        fIndexOfLongestLine = j;
    else if (fIndexOfLongestLine == j)
        fIndexOfLongestLine = i;
}

void TVeEditStringList::Clear()
{
    RefuseWhileFrozen();
    ++fTextStamp;
    if (fCount > 0) {
        TUnicodeUpdateScope update(*this);
        LetGoOfTables(); // every text lives in a block, freed below
        std::vector<std::uint32_t>().swap(fFreeRecords);
        LetGoOfBlocks();
        fFreeSlots.clear();
        fLoadedBase.clear();
        fLoadedUnits = 0;
        if (OnCleared)
            OnCleared(this);
    }
    fIndexOfLongestLine = -1;
}

void TVeEditStringList::ReplaceAll(TVeBigBuffer &&lines, int count, int capacity, std::vector<TLine> &&records,
                                   std::vector<TBlock> &&blocks, std::vector<qsizetype> &&bases,
                                   TVeEditFileFormat format)
{
    RefuseWhileFrozen();
    ++fTextStamp;
    TUnicodeUpdateScope update(*this);
    Clear();
    fListBuffer = std::move(lines);
    fList = static_cast<std::uint32_t *>(fListBuffer.Data());
    fCount = count;
    fCapacity = capacity;
    fRecords = std::move(records);
    fFreeRecords.clear();
    fBlocks = std::move(blocks);
    fLoadedBase = std::move(bases);
    fLoadedBreaks = true;
    fFreeSlots.clear();
    for (std::size_t i = 0; i < fBlocks.size(); ++i)
        if (!fBlocks[i].data())
            fFreeSlots.push_back(std::uint32_t(i));
    // What a snapshot of the loaded text reads: the blocks in load order.
    fLoadedPieces.clear();
    for (std::size_t i = 0; i < fBlocks.size(); ++i) {
        const TBlock &block = fBlocks[i];
        TVeTextSnapshot::TPiece piece;
        piece.Data = block.data();
        piece.Utf8 = block.utf8;
        piece.Units = qsizetype(block.buffer.Size() / (block.utf8 ? 1 : 2));
        piece.FirstLine = block.firstLine;
        piece.LineCount = (i + 1 < fBlocks.size() ? fBlocks[i + 1].firstLine : count) - block.firstLine;
        fLoadedPieces.push_back(piece);
    }
    fLoadedUnits = 0;
    for (const TVeTextSnapshot::TPiece &piece : fLoadedPieces)
        fLoadedUnits += piece.Units;
    fLoadedIntact = true;
    fLoadStamp = fTextStamp;
    StoredFormRef().FileFormat = format;
    fIndexOfLongestLine = -1;
    if (count > 0 && OnInserted)
        OnInserted(this, 0, count);
}

void TVeEditStringList::SetTextStr(const QString &text)
{
    RefuseWhileFrozen();
    TUnicodeUpdateScope update(*this);
    TLineLoad load(this);
    if (!text.isEmpty()) {
        char16_t *to = load.Reserve(text.size());
        std::memcpy(to, text.utf16(), std::size_t(text.size()) * 2);
        load.Commit(text.size());
    }
    load.Finish();
}

std::unique_ptr<TUnicodeTextLoad> TVeEditStringList::BeginTextLoad()
{
    RefuseWhileFrozen();
    return std::make_unique<TLineLoad>(this);
}

std::unique_ptr<TUnicodeTextLoad> TVeEditStringList::NewTextLoad()
{
    return std::make_unique<TLineLoad>(nullptr);
}

void TVeEditStringList::LoadFromStream(QIODevice &stream)
{
    RefuseWhileFrozen();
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
    return fRanges.Empty() ? kVeRangeUnscanned : fRanges.Get(std::size_t(index));
}

void TVeEditStringList::PutRange(int index, TVeRange range)
{
    CheckIndex(index, fCount - 1);
    TUnicodeUpdateScope update(*this);
    StoreRange(index, range);
}

void TVeEditStringList::StoreRange(int index, TVeRange range)
{
    CheckIndex(index, fCount - 1);
    if (fRanges.Empty()) {
        if (range == kVeRangeUnscanned)
            return;
        fRanges.Assign(std::size_t(fCount), kVeRangeUnscanned);
    }
    fRanges.Set(std::size_t(index), range);
}

void TVeEditStringList::StoreRanges(int index, const TVeRangeArray &source, int from, int count)
{
    if (count <= 0)
        return;
    CheckIndex(index, fCount - 1);
    CheckIndex(index + count - 1, fCount - 1);
    if (fRanges.Empty())
        fRanges.Assign(std::size_t(fCount), kVeRangeUnscanned);
    fRanges.CopyFrom(std::size_t(index), source, std::size_t(from), std::size_t(count));
}

int TVeEditStringList::ExpandString(int index, QString *expanded)
{
    const std::uint32_t handle = fList[index];
    TLine *record = IsRecord(handle) ? &fRecords[handle - kRecordBase] : nullptr;
    const auto keep = [record](int width, bool hasTabs) {
        if (!record)
            return; // a line as loaded is measured when asked
        record->flags &= std::uint8_t(~(kHasTabs | kHasNoTabs | kExpandedLengthUnknown));
        record->expandedLength = StoredWidth(width);
        record->flags |= hasTabs ? kHasTabs : kHasNoTabs;
    };
    const TText line = TextOf(index);
    if (line.length == 0) {
        keep(0, false);
        if (expanded)
            expanded->clear();
        return 0;
    }
    int width = 0;
    bool hasTabs = false;
    if (!expanded && !fExpandAtWideGlyphsFunc && !fCellMetrics && fBlocks[line.block].utf8) {
        // The width alone, counted in UTF-16 units straight from the bytes.
        const auto *bytes = static_cast<const unsigned char *>(fBlocks[line.block].data()) + line.offset;
        const qint64 tabWidth = fTabWidth;
        qint64 col = 0;
        for (qsizetype i = 0; i < line.length; ++i) {
            const unsigned char b = bytes[i];
            if ((b & 0xC0) == 0x80)
                continue;
            if (b == '\t') {
                hasTabs = true;
                col += tabWidth - col % tabWidth;
            } else {
                col += b >= 0xF0 ? 2 : 1;
            }
        }
        width = int(std::min<qint64>(col, INT_MAX));
        keep(width, hasTabs);
        return width;
    }
    QString text;
    GetInto(index, text);
    if (fCellMetrics) {
        // Character widths first, then tab stops: the editor's cell layout.
        int before = 0;
        hasTabs = GetHasTabs(text, before);
        width = VeSaturateToInt(VeLineCells(text, fTabWidth, fCellMetrics));
        if (expanded)
            *expanded = VeExpandToCells(text, fTabWidth, fCellMetrics);
    } else if (!expanded && !fExpandAtWideGlyphsFunc) {
        // The width alone needs no expanded copy.
        int before = 0;
        hasTabs = GetHasTabs(text, before);
        width = hasTabs ? GetExpandedLength(text, fTabWidth) : int(text.size());
    } else {
        QString result = fConvertTabsProc(text, fTabWidth, hasTabs);
        if (fExpandAtWideGlyphsFunc)
            result = fExpandAtWideGlyphsFunc(result);
        width = int(std::min<qsizetype>(result.size(), INT_MAX));
        if (expanded)
            *expanded = std::move(result);
    }
    keep(width, hasTabs);
    return width;
}

QString TVeEditStringList::GetExpandedString(int index)
{
    if (index < 0 || index >= fCount)
        return {};
    const std::uint32_t handle = fList[index];
    if (IsEmptyLine(handle))
        return {};
    // The expanded form is asked for the line being edited: it gets a record,
    // which remembers what the expansion found.
    const TLine &line = RecordOf(index);
    if (line.flags & kHasNoTabs)
        return Get(index);
    QString expanded;
    ExpandString(index, &expanded);
    return expanded;
}

int TVeEditStringList::GetExpandedStringLength(int index)
{
    if (index < 0 || index >= fCount)
        return 0;
    const std::uint32_t handle = fList[index];
    if (IsEmptyLine(handle))
        return 0;
    if (IsRecord(handle)) {
        const TLine &line = fRecords[handle - kRecordBase];
        if (!(line.flags & kExpandedLengthUnknown) && line.expandedLength != kLongWidth)
            return line.expandedLength;
    }
    return ExpandString(index, nullptr); // (a line too wide to keep its width is measured anew)
}

int TVeEditStringList::GetLengthOfLongestLine()
{
    if (fIndexOfLongestLine < 0) {
        // Every line measured; from then on kept up as lines change.
        int longest = -1;
        for (int i = 0; i < fCount; ++i) {
            const int length = GetExpandedStringLength(i);
            if (length > longest) {
                longest = length;
                fIndexOfLongestLine = i;
            }
        }
        fLengthOfLongestLine = std::max(longest, 0);
    }
    if (fIndexOfLongestLine >= 0 && fIndexOfLongestLine < fCount)
        return fLengthOfLongestLine;
    return 0;
}

void TVeEditStringList::SetCellMetrics(const TVeCellMetrics *metrics)
{
    fCellMetrics = metrics;
    FontChanged();
}

void TVeEditStringList::FontChanged()
{
    fIndexOfLongestLine = -1;
    for (TLine &line : fRecords) {
        line.expandedLength = kLongWidth;
        line.flags = std::uint8_t((line.flags | kExpandedLengthUnknown) & ~kHasNoTabs);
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
    if (fSaveHolds > 0)
        RefuseWhileFrozen();
    StoredFormRef().FileFormat = value;
    fLoadedBreaks = false;
    for (TLine &line : fRecords)
        line.flags &= std::uint8_t(~kBreakMask);
    for (int i = 0; i < fCount; ++i)
        if (IsEmptyLine(fList[i]))
            fList[i] = kEmptyBase;
}

void TVeEditStringList::RefuseWhileFrozen() const
{
    if (fSaveHolds > 0)
        throw EVeTextFrozen(QStringLiteral("The text cannot change while it is being saved."));
    if (fFrozen)
        throw EVeTextFrozen(QStringLiteral("The text cannot change while a full-window view shows it."));
}
