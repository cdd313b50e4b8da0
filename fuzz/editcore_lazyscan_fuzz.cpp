// Any text and any sequence of line edits, jumps and idle slices: an editor
// that scans ranges and wraps rows lazily stores the ranges and rows of one
// that does everything at once, for every line it vouches for, and for all
// lines once it has caught up; so does one whose ranges come from threads
// scanning the text as it was set.

#include "FuzzCheck.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeWordWrapPlugin.h"

#include <QString>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A highlighter whose range is a nesting depth: '{' opens, '}' closes, and
// '#' on a line flips a comment state that swallows braces. Each character is
// a token.
class DepthHighlighter : public TVeEditHighlighter
{
public:
    // The range packs the comment state into bit 0 and twice the brace depth above it; for example
    // "{#{" gives 2, then 3, then stays 3 because the second brace is inside a comment.
    void ResetRange() override { m_range = 0; }
    void SetRange(TVeRange range) override { m_range = range; }
    TVeRange GetRange() const override { return m_range; }
    void SetLine(const QString &text, int) override
    {
        m_line = text;
        m_pos = 0;
    }
    bool GetEol() const override { return m_pos >= m_line.size(); }
    void Next() override
    {
        // The caller must check GetEol first, since this reads m_line[m_pos] before advancing.
        const QChar ch = m_line[m_pos++];
        const bool comment = m_range & 1;
        if (ch == u'#')
            m_range ^= 1;
        else if (!comment && ch == u'{')
            m_range = std::min<TVeRange>(m_range + 2, 64);
        else if (!comment && ch == u'}' && m_range >= 2)
            m_range -= 2;
    }
    void NextToEol() override
    {
        while (!GetEol())
            Next();
    }
    int GetTokenPos() const override { return int(m_pos); }
    int GetTokenLen() const override { return 1; }
    QString GetToken() const override { return m_line.mid(m_pos, 1); }
    // The kind is the range after the current character, which lets tokens be told apart by
    // nesting.
    int GetTokenKind() const override { return int(m_range); }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return nullptr; }
    bool IsIdentChar(QChar ch) const override { return ch.isLetterOrNumber(); }
    bool IsWhiteChar(QChar ch) const override { return ch.isSpace(); }
    bool IsWordBreakChar(QChar ch) const override { return ch == u' ' || ch == u'\t'; }

private:
    TVeRange m_range = 0;
    QString m_line;
    qsizetype m_pos = 0;
};

// Every editor gets the same tiny 20-column, 4-row view; only the lazy-scan setting and the thread
// count differ. The text and word wrap are set before the highlighter is attached.
struct Editor {
    explicit Editor(bool lazy, DepthHighlighter &hl, const QString &text, int threads = 0)
    {
        edit.SetRangeScanThreads(threads);
        edit.SetView(&view);
        edit.SetCharExtent(8, 16);
        edit.SetClientSize(2 + 20 * 8, 4 * 16);
        edit.SizeOrFontChanged(false);
        edit.SetLazyScanLines(lazy ? 0 : INT_MAX);
        edit.SetText(text);
        edit.SetWordWrap(true);
        edit.SetEditHighlighter(&hl);
    }
    TVeNullEditView view;
    TVeEditCore edit;
};

// The first byte gives a length from 0 to 23, and each following byte picks one of the eight
// characters; the piece stops early when the input runs out.
QString Piece(const std::uint8_t *&data, const std::uint8_t *end)
{
    static const char16_t alphabet[] = u"{}# ab\t\n";
    QString text;
    const int n = data < end ? *data++ % 24 : 0;
    for (int i = 0; i < n && data < end; ++i)
        text += QChar(alphabet[*data++ % 8]);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t *p = data;
    const std::uint8_t *end = data + size;
    QString block;
    for (int i = 0; i < 40; ++i)
        block += Piece(p, end) + u'\n';
    // Long enough that a rescan after an edit near the top is cut below the view.
    const QString text = block.repeated(p < end ? 1 + *p++ % 48 : 1);
    DepthHighlighter hl;
    // Scanning threads get fresh highlighters from this copier; a DepthHighlighter holds no state
    // beyond what ResetRange, SetRange and SetLine give it.
    TVeEditCore::SetHighlighterCopier([](const TVeEditHighlighter &) -> std::unique_ptr<TVeEditHighlighter> {
        return std::make_unique<DepthHighlighter>();
    });
    // All three editors start from the same text; the threaded one scans with two threads.
    Editor lazy(true, hl, text), eager(false, hl, text), threaded(true, hl, text, 2);
    while (p + 3 <= end) {
        const int op = p[0] % 6;
        const int count = lazy.edit.Lines()->GetCount();
        // The index is taken once, from the lazy editor's count, and the same edit is then applied
        // to all three editors.
        const int index = count > 0 ? (p[1] | p[2] << 8) % count : 0;
        p += 3;
        const QString piece = Piece(p, end);
        for (Editor *e : {&lazy, &eager, &threaded}) {
            TVeEditStringList *lines = e->edit.Lines();
            switch (op) {
            case 0:
                // Put needs an existing line, so it is skipped on an empty buffer.
                if (count > 0)
                    lines->Put(index, piece);
                break;
            case 1:
                lines->Insert(index, piece);
                break;
            case 2:
                // The piece's length decides how many lines go, from 1 to 24.
                lines->DeleteLines(index, int(piece.size()) + 1);
                break;
            case 3:
                // The lines are inserted inside BeginUpdate and EndUpdate, so the editors see them
                // as one batched change.
                lines->BeginUpdate();
                lines->InsertLines(index, int(piece.size()) % 5 + 1);
                lines->EndUpdate();
                break;
            default:
                break;
            }
        }
        for (Editor *e : {&lazy, &threaded}) {
            // Operation 4 runs one idle scan slice and operation 5 demands scanning and wrapping
            // up to the chosen line; neither edits the text.
            if (op == 4)
                e->edit.ScanRangesSlice(0);
            if (op == 5) {
                e->edit.EnsureRangesScanned(index);
                // Asking for the row of line index + 1 makes the wrap plugin wrap at least that
                // far.
                e->edit.LineToRow(index + 1);
            }
            // Only the leading lines the editor vouches for are compared, since ranges past that
            // point may still be stale.
            const int trusted = e->edit.RangesScannedTo();
            check(trusted <= e->edit.Lines()->GetCount());
            for (int i = 0; i < trusted; ++i)
                check(e->edit.Lines()->GetRange(i) == eager.edit.Lines()->GetRange(i));
        }
        TVeWordWrapPlugin *wrap = lazy.edit.WordWrapPlugin();
        // In the same way, rows are compared only for lines the lazy wrap has reached.
        for (int i = 0; i < wrap->WrappedTo(); ++i)
            check(wrap->RowsOfLine(i) == eager.edit.WordWrapPlugin()->RowsOfLine(i));
    }
    // Each editor is forced to catch up completely, after which every line's range and every row
    // must match the eager editor.
    lazy.edit.EnsureRangesScanned(INT_MAX);
    threaded.edit.EnsureRangesScanned(INT_MAX);
    lazy.edit.WordWrapPlugin()->WrapUpTo(INT_MAX);
    const int count = lazy.edit.Lines()->GetCount();
    check(count == eager.edit.Lines()->GetCount());
    for (int i = 0; i < count; ++i) {
        check(lazy.edit.Lines()->GetRange(i) == eager.edit.Lines()->GetRange(i));
        check(threaded.edit.Lines()->GetRange(i) == eager.edit.Lines()->GetRange(i));
    }
    check(lazy.edit.WordWrapPlugin()->RowCount() == eager.edit.WordWrapPlugin()->RowCount());
    // Rows are numbered from 1.
    for (int r = 1; r <= lazy.edit.WordWrapPlugin()->RowCount(); ++r)
        check(lazy.edit.WordWrapPlugin()->GetRowLength(r) == eager.edit.WordWrapPlugin()->GetRowLength(r));
    return 0;
}
