#pragma once
// TVeEditStringList: the editor's text. An array of compact line records, each
// with the line's UTF-16 text, the highlighter's range after the line and a
// cache of the line's width after tab and wide-glyph expansion. It knows the
// document's line-break style and reports every change through its events.
//
// Storage: a loaded text stays in the large blocks it was decoded into, and a
// line refers to its slice by block and offset; a line that is set anew owns a
// buffer of its own. A block is freed when no line refers to it any more. The
// object slots live in a side array that exists only once an object is stored.
// Each line also remembers the break that ended it in the loaded text, so that
// a file with mixed breaks saves unchanged; lines made by editing, and all lines
// after SetFileFormat, take the break of FileFormat.

#include "text/UnicodeStrings.h"
#include "text/VeEditMiscProcs.h"
#include "text/VeEditTypes.h"
#include "text/VeError.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TVeEditFileFormat : std::uint8_t { ffCRLF = 0, ffLF = 1, ffCR = 2, ffLineSeparator = 3 };

// "Invalid stringlist index %d"
class EVeEditStringList : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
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
    void ForEachTextPiece(const std::function<void(QStringView)> &put) const override;
    void ForEachFileTextPiece(const std::function<void(QStringView)> &put) const override;
    std::unique_ptr<TUnicodeTextLoad> BeginTextLoad() override;

    // The line's text without a copy; valid until the line changes. Empty for
    // an index outside the lines.
    QStringView GetView(int index) const;

    void InsertLines(int index, int count);
    void DeleteLines(int index, int count);
    TVeRange GetRange(int index) const;
    void PutRange(int index, TVeRange range);
    QString GetExpandedString(int index);
    int GetExpandedStringLength(int index);
    int GetLengthOfLongestLine();
    int LengthOfLongestLine() { return GetLengthOfLongestLine(); }
    // Marks every line's width unknown (the editor's font changed).
    void FontChanged();

    int TabWidth() const { return fTabWidth; }
    // A width below 1 is stored as 1.
    void SetTabWidth(int value);
    TVeEditFileFormat FileFormat() const { return fFileFormat; }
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

    const char16_t *TextOf(const TLine &line) const;
    void ReleaseText(TLine &line);
    void SetLineText(TLine &line, QStringView text);
    void Grow();
    void EnsureCapacity(int needed);
    void CheckIndex(int index, int limit) const;
    void ExpandString(int index, QString *expanded);
    void InsertItem(int index, const QString &s);
    void ReplaceAll(TLine *lines, int count, int capacity, std::vector<TBlock> &&blocks, TVeEditFileFormat format);
    template <typename Emit>
    void EmitText(bool fileForm, const Emit &put) const;

    TLine *fList = nullptr;
    int fCount = 0;
    int fCapacity = 0;
    std::vector<TBlock> fBlocks;
    std::vector<TStringsObject> fObjects; // empty until an object is stored
    TVeEditFileFormat fFileFormat = ffCRLF;
    bool fFileForm = false;
    TConvertTabsProcEx fConvertTabsProc;
    int fIndexOfLongestLine = -1;
    int fTabWidth = 8;
    TExpandAtWideGlyphsFunc fExpandAtWideGlyphsFunc;
};

// A line record: 32 bytes.
struct TVeEditStringList::TLine {
    union {
        char16_t *own;      // kOwnText: a buffer of the line's own
        struct {
            std::uint32_t block;
            std::uint32_t offset;
        } at;               // otherwise: a slice of a loaded block
    } text;
    std::int32_t length;
    std::int32_t expandedLength; // -1 unknown
    TVeRange range;
    std::uint8_t flags;
};

// A block of loaded text and the number of lines that still refer to it.
struct TVeEditStringList::TBlock {
    char16_t *units = nullptr;
    std::uint32_t lines = 0;
};
