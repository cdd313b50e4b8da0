#pragma once
// TVeEditStringList: the editor's text. An array of compact line records, each
// with the line's text, the highlighter's range after the line and a cache of
// the line's width after tab and wide-glyph expansion. It knows the document's
// line-break style and reports every change through its events.
//
// Storage: a loaded text stays in the large blocks it was read into, as UTF-8
// when it came as UTF-8 or ANSI (ANSI converted) and as UTF-16 otherwise. Each
// line is one 4-byte handle: a line still as loaded is the position where it
// starts in the loaded text (its end and break are read from the text, its
// width measured when asked); an empty line carries only its break; a line set
// anew (or one past what positions can reach) has a full record with a cache
// of its width and its text in a block made by editing: a short plain ASCII
// line one byte a character in a fill block shared with others set one by one,
// any other line in a UTF-16 buffer of its own. A block is freed when no line
// refers to it any more. Ranges and objects live in side arrays that exist
// only once a range or an object is stored. Each line also remembers the break
// that ended it in the loaded text, so that a file with mixed breaks saves
// unchanged; lines made by editing, and all lines after SetFileFormat, take the
// break of FileFormat.

#include "text/UnicodeStrings.h"
#include "text/VeBigBuffer.h"
#include "text/VeCellMetrics.h"
#include "text/VeEditMiscProcs.h"
#include "text/VeEditTypes.h"
#include "text/VeError.h"
#include "text/VeRangeArray.h"
#include "text/VeTextSnapshot.h"

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

// "Invalid stringlist index %d"
class EVeEditStringList : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

// A change asked of a frozen text (TVeEditStringList::SetFrozen).
class EVeTextFrozen : public EVeEditStringList
{
public:
    using EVeEditStringList::EVeEditStringList;
};

// The range of a line that was never scanned.
inline constexpr TVeRange kVeRangeUnscanned = ~TVeRange(0);

class TVeEditStringList : public TUnicodeStrings
{
public:
    using TExpandAtWideGlyphsFunc = std::function<QString(const QString &)>;
    using TNotifyEvent = std::function<void(TVeEditStringList *sender)>;
    using TStringListChangeEvent = std::function<void(TVeEditStringList *sender, int index, int count)>;

    explicit TVeEditStringList(TExpandAtWideGlyphsFunc expandAtWideGlyphsFunc = {});
    ~TVeEditStringList() override;

    // Overrides of TUnicodeStrings.
    QString Get(int index) const override;
    // A frozen text changes in no way: every change of a line, of the lines'
    // number or order, and every load is refused with EVeTextFrozen before
    // anything changed. Ranges and objects may still change (they are no text).
    void SetFrozen(bool value) { fFrozen = value; }
    bool Frozen() const { return fFrozen; }
    // While one lives, the text is held for a save: every change of the text
    // and of its line-break style is refused with EVeTextFrozen, so that a
    // save that lets the window repaint meanwhile writes one text.
    class TSaveHold
    {
    public:
        explicit TSaveHold(const TVeEditStringList &lines) : m_lines(lines) { ++m_lines.fSaveHolds; }
        ~TSaveHold() { --m_lines.fSaveHolds; }
        TSaveHold(const TSaveHold &) = delete;
        TSaveHold &operator=(const TSaveHold &) = delete;

    private:
        const TVeEditStringList &m_lines;
    };

    // The line's text without a copy. A line still held in the loaded UTF-8 form
    // is decoded once into a buffer of its own (text and break unchanged), so
    // only lines that are looked at this way cost UTF-16 memory. The view stays
    // valid until the line is changed or deleted.
    QStringView GetView(int index) const;
    // The line's text without keeping a decoded copy: a view of its own
    // buffer, or of scratch holding the decoded text of a line still in its
    // loaded form. Valid until the line or scratch changes.
    QStringView PeekView(int index, QString &scratch) const;
    // The line's length in UTF-16 units, as GetView(index).size(); a line set
    // anew is not decoded for it.
    int LineUnits(int index) const;
    // The line's text into `text`, in the memory it already has when it is
    // large enough and not shared: for walks over many lines.
    void GetInto(int index, QString &text) const;
    int GetCapacity() const override;
    int GetCount() const override;
    TStringsObject GetObject(int index) const override;
    QString GetTextStr() const override;
    void Put(int index, const QString &s) override;
    void PutObject(int index, TStringsObject obj) override;
    void SetCapacity(int n) override;
    void SetUpdateState(bool updating) override;
    int Add(const QString &s) override;
    using TUnicodeStrings::AddStrings;
    void AddStrings(const TUnicodeStrings *strings) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int i, int j) override;
    void Insert(int index, const QString &s) override;
    void LoadFromStream(QIODevice &stream) override;
    bool SaveToStream(QIODevice &stream, bool withBOM) override;
    void SetTextStr(const QString &text) override;
    void ForEachTextPiece(const TVePieceSink &put) const override;
    // The pieces of lines [first, end) as ForEachTextPiece gives them, each
    // line's break with it but the text's last: the whole text in parts.
    void ForEachTextPiece(int first, int end, const TVePieceSink &put) const;
    // The same for lines from `first` until about `units` have gone out (UTF-8
    // bytes or UTF-16 units, as held; the line that reaches them goes out
    // whole): the line to go on from.
    int ForEachTextPieceWithin(int first, int end, qsizetype units, const TVePieceSink &put) const;
    // Under a save's pulse (TVeSavePulse) the lines go out in slices, and the
    // pulse beats between them, with the text held for the save.
    void ForEachFileTextPiece(const TVePieceSink &put) const override;
    // Tests only: called with the list at the start of each walk of a whole
    // text in its file form (a save's check of its encoding, its write), on
    // the walking thread, so that a test counts the walks of a save and sees
    // whether its pulse was on (empty: none).
    static void SetFileTextWalkWatch(std::function<void(const TVeEditStringList &)> watch);
    std::unique_ptr<TUnicodeTextLoad> BeginTextLoad() override;
    // A load for a line buffer that is not there yet (FinishInto names it).
    static std::unique_ptr<TUnicodeTextLoad> NewTextLoad();

    // The text as loaded, for a reader on another thread; null once the
    // lines changed since the load (or when nothing was loaded).
    std::shared_ptr<const TVeTextSnapshot> LoadedTextSnapshot();
    // How long the text was when it was loaded (UTF-8 bytes or UTF-16 units,
    // as held), whatever changed since; 0 after Clear or without a load.
    qsizetype LoadedUnits() const { return fLoadedUnits; }

    void InsertLines(int index, int count);
    // Inserts lines with these texts at `index` (no line breaks in them) and
    // tells of them in one change. Their text goes into one block they share,
    // so that a large paste costs no allocation and no notice per line.
    void InsertLines(int index, std::span<const QStringView> texts);
    void DeleteLines(int index, int count);
    // Sets the texts of `count` lines from `index` on in one change, told of
    // in one notice: `make` gets each line's number and text as it stands and
    // writes its new text (no line breaks in it) into the string given, or
    // returns false to leave the line as it is. The new texts share blocks,
    // as InsertLines' do; each line keeps its break. Nothing changes when
    // `make` throws. Under a save's pulse (TVeSavePulse) the pulse beats
    // while the lines are made, with the text held (the lines are put after).
    using TLineMaker = std::function<bool(int index, QStringView old, QString &text)>;
    void PutLines(int index, int count, const TLineMaker &make);
    TVeRange GetRange(int index) const;
    // Grows with every change to the lines (not to their ranges or objects):
    // while it stays the same, so does the text.
    std::uint64_t TextStamp() const { return fTextStamp; }
    void PutRange(int index, TVeRange range);
    // PutRange without the change events: for a scan that runs outside any
    // edit (ranges are not text, so nobody has to hear of it).
    void StoreRange(int index, TVeRange range);
    // StoreRange for `count` lines from `index` on, taken from lines of `source` from `from` on.
    void StoreRanges(int index, const TVeRangeArray &source, int from, int count);
    QString GetExpandedString(int index);
    int GetExpandedStringLength(int index);
    int GetLengthOfLongestLine();
    int LengthOfLongestLine() { return GetLengthOfLongestLine(); }
    // Marks every line's width unknown (the editor's font changed).
    void FontChanged();
    // With metrics, a line's width and expanded form follow the cell layout
    // (character widths first, then tab stops) instead of plain tab expansion.
    void SetCellMetrics(const TVeCellMetrics *metrics);
    const TVeCellMetrics *CellMetrics() const { return fCellMetrics; }

    int TabWidth() const { return fTabWidth; }
    // A width below 1 is stored as 1.
    void SetTabWidth(int value);
    TVeEditFileFormat FileFormat() const { return StoredForm().FileFormat; }
    // Every line takes this style from now on.
    void SetFileFormat(TVeEditFileFormat value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TNotifyEvent OnCleared;
    TStringListChangeEvent OnDeleted;
    TStringListChangeEvent OnInserted;
    TStringListChangeEvent OnPutted;

    struct TLine;
    struct TBlock;
    class TLineLoad;

private:
    friend class TLineLoad;
    struct TText;

    // Where a line's text is, whatever its handle.
    TText TextOf(int index) const;
    // The loaded block of a position.
    std::uint32_t LoadedSlot(std::uint32_t handle) const;
    // The entry at `index` has another line after it now: the lines of its
    // block no longer take their ends from what follows them.
    void NeighboursChanged(int index);
    // The line's full record, made from what its handle says when it has none.
    TLine &RecordOf(int index);
    std::uint32_t NewRecord(const TLine &line);
    // Lets go of what a handle refers to.
    void ReleaseHandle(std::uint32_t handle);
    void ReleaseText(TLine &line);
    // Frees a block's text, or hands it to the snapshots still reading it.
    void FreeBlock(TBlock &block);
    void LetGoOfBlocks();
    // Lets go of the lines' handles, records, ranges and objects (no events).
    void LetGoOfTables();
    std::uint32_t NewSlot(TVeBigBuffer &&data, bool utf8);
    QAnyStringView PieceOf(const TText &text) const;
    // A plain ASCII text is kept one byte a character (as a loaded UTF-8 line
    // is), unless `wide` asks for UTF-16 (a view of the line is wanted).
    void SetLineText(TLine &line, QStringView text, bool wide = false);
    // A handle for a new line with that text (and no break of its own).
    std::uint32_t NewHandle(const QString &s);
    void Grow();
    void EnsureCapacity(int needed);
    void CheckIndex(int index, int limit) const;
    // Throws EVeTextFrozen while the text is frozen.
    void RefuseWhileFrozen() const;
    // Measures the line (and expands it when asked); its width.
    int ExpandString(int index, QString *expanded);
    // Puts count lines at index (the handles of their texts, or empty lines
    // when null) once room is made, and tells of them.
    void PlaceInsertedLines(int index, int count, const std::uint32_t *handles);
    // The longest line's upkeep as lines come, change and go.
    void LongestLineMayBe(int index);
    void LongestLinesInserted(int index, int count);
    void LongestLinesDeleted(int index, int count);
    void InsertItem(int index, const QString &s);
    void ReplaceAll(TVeBigBuffer &&lines, int count, int capacity, std::vector<TLine> &&records,
                    std::vector<TBlock> &&blocks, std::vector<qsizetype> &&bases, TVeEditFileFormat format);
    template <typename Emit>
    void EmitText(bool fileForm, const Emit &put) const { EmitText(fileForm, 0, fCount, put); }
    template <typename Emit>
    // Stops after the line that brings what went out to `units` or more
    // (UTF-8 bytes or UTF-16 units, as the lines are held); the line after
    // the last one that went out.
    int EmitText(bool fileForm, int first, int end, const Emit &put,
                 qsizetype units = std::numeric_limits<qsizetype>::max()) const;

    TVeBigBuffer fListBuffer;
    std::uint32_t *fList = nullptr; // fListBuffer's handles
    int fCount = 0;
    int fCapacity = 0;
    std::uint64_t fTextStamp = 0;
    std::vector<TLine> fRecords;             // the full records, by handle
    std::vector<std::uint32_t> fFreeRecords; // unused entries of fRecords
    std::vector<TBlock> fBlocks;
    std::vector<std::uint32_t> fFreeSlots; // unused entries of fBlocks
    // The block that short plain ASCII lines set one by one are added to (a
    // record and a heap piece each would cost more than most such lines),
    // and how much of it is used; none until such a line is set.
    std::uint32_t fFillSlot = 0xFFFFFFFF;
    std::size_t fFillUsed = 0;
    // Where each loaded block starts in the positions of loaded lines (the
    // loaded blocks are the first entries of fBlocks).
    std::vector<qsizetype> fLoadedBase;
    bool fLoadedBreaks = true;            // whether loaded lines keep the breaks they came with
    TVeRangeArray fRanges;                // empty until a range is stored
    std::vector<TStringsObject> fObjects; // empty until an object is stored
    bool fFileForm = false;
    bool fFrozen = false;
    mutable int fSaveHolds = 0;
    // The loaded text's blocks for snapshots, while they are all there.
    std::vector<TVeTextSnapshot::TPiece> fLoadedPieces;
    qsizetype fLoadedUnits = 0;
    std::uint64_t fLoadStamp = ~std::uint64_t(0);
    bool fLoadedIntact = false;
    std::weak_ptr<TVeTextPin> fPin;
    TConvertTabsProcEx fConvertTabsProc;
    int fIndexOfLongestLine = -1;
    int fLengthOfLongestLine = 0;
    int fTabWidth = 8;
    TExpandAtWideGlyphsFunc fExpandAtWideGlyphsFunc;
    const TVeCellMetrics *fCellMetrics = nullptr;
};

// A full line record: 16 bytes.
struct TVeEditStringList::TLine {
    std::uint32_t block;  // entry of fBlocks; kNoBlock for an empty line
    std::uint32_t offset; // in the block's units (bytes in a UTF-8 block)
    std::int32_t length;  // in the block's units
    std::uint16_t expandedLength; // the width when below 65,535 (and the flags say it is known)
    std::uint8_t flags;
};

// Loaded text (or one line's own text) and the number of lines that refer to it.
struct TVeEditStringList::TBlock {
    TVeBigBuffer buffer;
    std::uint32_t lines = 0;
    bool utf8 = false;
    bool own = false;  // one line's own text, without its break after it (or lines set in bulk); UTF-8 ones are plain ASCII
    int firstLine = 0; // of a loaded block: the index of its first line
    // Of a loaded block: whether a line right after one of its lines went or
    // changed places (until then a line of it that is followed by the next
    // line of the block ends where that one starts).
    bool moved = false;
    void *data() const { return buffer.Data(); }
};
