// Any text and any sequence of caret moves, scrolls, option changes (trimming
// of trailing blanks among them), typed characters, input-method strings, line
// breaks and inserted lines, deletions (of lines too), block indents, cut,
// copy and paste in every selection mode, undo and redo, bookmarks and buffer
// changes: the editor core keeps its caret, selection and view inside the
// text and never fails.

#include "FuzzCheck.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeEditView.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeWordWrapPlugin.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class FuzzMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override { return ch % 5 == 0 ? 0 : (ch % 7 == 0 ? 2 : 1); }
    int SupplementaryCharCells(char32_t ch) const override { return int(ch % 3); }
};

using FuzzView = TVeNullEditView;

// Commands are picked by (a + b) modulo the length of this table, so adding, removing or
// reordering entries changes which command a given input byte pair selects.
constexpr TVeEditorCommand kCommands[] = {
    ecLeft,
    ecRight,
    ecUp,
    ecDown,
    ecLineStart,
    ecLineEnd,
    ecPageUp,
    ecPageDown,
    ecSelLeft,
    ecSelDown,
    ecSelPageUp,
    ecEditorTop,
    ecEditorBottom,
    ecPageTop,
    ecPageBottom,
    ecScrollUp,
    ecScrollDown,
    ecScrollLeft,
    ecScrollRight,
    ecToggleMode,
    ecColumnSelect,
    ecLineSelect,
    ecNormalSelect,
    ecSelectAll,
    ecSetMarker1,
    ecGotoMarker1,
    ecSelEditorBottom,
    ecPageLeft,
    ecDeleteLastChar,
    ecDeleteChar,
    ecDeleteWord,
    ecTab,
    ecUndo,
    ecRedo,
    ecLineBreak,
    ecInsertLine,
    ecDeleteLine,
    ecBlockIndent,
    ecBlockUnindent,
    ecShiftTab,
    ecCut,
    ecCopy,
    ecPaste,
    ecSelRight,
    ecSelUp,
    ecDeleteEOL,
    ecDeleteBOL,
    ecDeleteLastWord,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Bytes 1 up to split hold the text as UTF-16, and everything from split on is three-byte
    // operations; for example data[0] = 10 with 100 bytes gives split 40, a text of (40 - 1) / 2 =
    // 19 units, and operations starting at byte 40.
    const std::size_t split = std::min<std::size_t>(size, data[0] * 4u);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), qsizetype((split - 1) / 2));
    FuzzMetrics metrics;
    FuzzView view;
    TVeMemoryClipboard clipboard;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetClipboard(&clipboard);
    edit.SetCellMetrics(&metrics);
    // The client area leaves room for the 30-pixel gutter, 2 more pixels and 60 columns of 7-pixel
    // characters over 20 rows of 13 pixels.
    edit.SetCharExtent(7, 13);
    edit.SetGutterWidth(30);
    edit.SetClientSize(30 + 2 + 60 * 7, 20 * 13);
    edit.SizeOrFontChanged(false);
    edit.SetText(text);
    // Each operation takes three bytes (op, a, b); fewer than three bytes left over at the end are
    // ignored.
    for (std::size_t i = split; i + 2 < size; i += 3) {
        const std::uint8_t op = data[i];
        const int a = data[i + 1];
        const int b = data[i + 2];
        // Cases 0 to 2 all run a command, so commands are three times as likely as any other
        // operation.
        switch (op % 12) {
        case 0:
        case 1:
        case 2:
            edit.CommandProcessor(kCommands[(a + b) % (sizeof(kCommands) / sizeof(kCommands[0]))], QChar());
            break;
        case 3:
            // a | (b << 8) reaches every UTF-16 unit, lone surrogates and control characters
            // included.
            edit.CommandProcessor(ecChar, QChar(char16_t(a | (b << 8))));
            break;
        case 4: {
            // The first unit lies in 32..287, and the second lies in the CJK ideograph block
            // starting at U+4E00.
            const char16_t ime[] = {char16_t(a + 32), char16_t(0x4E00 + b)};
            edit.CommandProcessor(ecImeStr, QChar(), QString::fromUtf16(ime, 2));
            break;
        }
        case 5:
            // The coordinates range from -100 to 64925 for the character and from -10 to 245 for
            // the line, so the core has to clamp them for the checks below to hold.
            edit.SetCaretXY(TBufferCoord{a * b - 100, b - 10});
            break;
        case 6:
            // Byte a splits the cases: 240 and up toggles word wrap, 230 to 239 sets the gutter,
            // 220 to 229 toggles trimming, and anything lower toggles one of the first 27 option
            // bits.
            if (a >= 240)
                edit.SetWordWrap(!edit.WordWrap());
            else if (a >= 230)
                edit.SetGutterWidth(30 + (b % 10) * 50); // the last ones leave no column
            else if (a >= 220)
                edit.SetOptions(edit.Options() ^ eoTrimTrailingSpaces);
            else
                edit.SetOptions(edit.Options() ^ (TVeEditorOptions(1) << (a % 27)));
            break;
        case 7:
            // The top line ranges from -20 to 12730 and the left character from -50 to 254950, far
            // outside most texts.
            edit.SetTopLine(a * 50 - 20);
            edit.SetLeftChar(b * 1000 - 50);
            break;
        case 8:
            edit.SetBlockBegin(TBufferCoord{a, b % 40});
            edit.SetBlockEnd(TBufferCoord{b, a % 40});
            break;
        case 9:
            // The guard avoids taking a modulo by a zero line count.
            if (edit.Lines()->GetCount() > 0)
                edit.Lines()->Delete(a % edit.Lines()->GetCount());
            break;
        case 10:
            if (b >= 200) {
                // Text of its own on the clipboard, in any selection mode.
                const char16_t piece[] = {char16_t(a), u'\r', u'\n', char16_t(b), u'\t', u' '};
                clipboard.text = QString::fromUtf16(piece, 1 + a % 6);
                clipboard.block = QByteArray(1, char(b % 4));
            } else {
                // Using modulo count + 1 allows inserting after the last line; the inserted line
                // holds 0 to 8 tabs.
                edit.Lines()->Insert(a % (edit.Lines()->GetCount() + 1), QString(b % 9, QChar(u'\t')));
            }
            break;
        case 11:
            // The shift state comes from a's bits, and the wheel delta is signed, running from
            // -896 to 889.
            edit.DoMouseWheel(TShiftState(a & ssCtrl), (b - 128) * 7);
            edit.HandleScroll(TScrollBarKind(a & 1), TVeScrollCode(b % 9), a * b);
            break;
        }
        const int count = edit.Lines()->GetCount();
        check(edit.CaretY() >= 1 && edit.CaretY() <= std::max(1, count));
        check(edit.CaretX() >= 1);
        check(edit.TopLine() >= 1 && edit.LeftChar() >= 1);
        check(edit.BlockBegin().Line >= 1 && edit.BlockEnd().Line <= std::max(1, count));
        if (const TVeWordWrapPlugin *wrap = edit.WordWrapPlugin()) {
            // The wrap row length follows the visible columns, capped at 255; when the gutter
            // leaves no column, it is 0 and the plugin holds no lines.
            check(wrap->MaxRowLength() == std::min(edit.VisibleColumns(), 255));
            check(wrap->LineCount() == (wrap->MaxRowLength() > 0 ? count : 0));
            check(edit.DisplayLineCount() == wrap->RowCount());
        }
        const TDisplayCoord d = edit.DisplayXY();
        // Mapping the caret's display position back to the buffer must land on the caret's own
        // line.
        check(edit.DisplayToBufferPos(d).Line == edit.CaretY());
    }
    return 0;
}
