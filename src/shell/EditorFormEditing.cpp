// The document window's own editing behaviour: closing brackets and quotes as
// they are typed, the "{" block, "<br>" on Shift+Enter, the bracket pair at
// the caret painted in the marked line's colours, line bookmarks, cut
// and copy that append to the clipboard, the date and time, and the question
// of a replace that prompts.

#include "shell/EditorForm.h"

#include "editcore/VeEditMark.h"
#include "editcore/VeTypingAids.h"
#include "editor/CustomVeEdit.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterAttributes.h"
#include "platform/DateTimeFormat.h"
#include "render/VeQtColor.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "text/VeEditMiscProcs.h"
#include "shell/ConfirmationForm.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Returns false while EditorConfiguration is null, so the closing characters and the bracket pair
// stay off until a configuration exists.
bool StateOn(TEditorState state)
{
    return EditorConfiguration && EditorConfiguration->GetStates(state);
}

} // namespace

// The typing aids, Shift+Enter, cut-and-append and the date insertion all check this first, so a
// read-only editor gets none of them.
bool TEditorForm::CanEditText() const
{
    return !Editor->ReadOnly();
}

// ---------------------------------------------------------------- typing

void TEditorForm::DoEditorKeyPress(QChar &key)
{
    if (!CanEditText())
        return;
    // The options are read again at each key press, so a changed setting takes effect with the
    // next character typed.
    TVeClosingOptions options;
    options.Parentheses = StateOn(TEditorState::eoCloseParentheses);
    options.DoubleQuote = StateOn(TEditorState::eoCloseDoubleQuote);
    options.SingleQuote = StateOn(TEditorState::eoCloseSingleQuote);
    options.SquareBracket = StateOn(TEditorState::eoCloseSquareBracket);
    options.Brace = StateOn(TEditorState::eoCloseBrace);
    m_typingAids->KeyPress(key, options);
}

void TEditorForm::DoEditorKeyDown(TVirtualKey &key, TShiftState shift)
{
    // Masking with ssModifiers makes this match Shift alone: Ctrl+Shift+Enter or Alt+Shift+Enter
    // do not insert "<br>".
    if (key == VK_RETURN && (shift & ssModifiers) == ssShift && CanEditText())
        Editor->SetSelTextExternal(QStringLiteral("<br>"));
}

// ---------------------------------------------------------------- bracket pair

void TEditorForm::DoEditorPaintTransient(QPainter &canvas, TTransientType transientType)
{
    // The editor repaints the rows of what was drawn before on its own:
    // only the drawing that comes needs painting.
    if (transientType != ttAfter || !StateOn(TEditorState::eoMatchBrackets) || Editor->SelAvail())
        return;
    // The symbol attribute comes from the highlighter, so without one there is nothing to tell
    // brackets from other text.
    TVeCustomHighlighter *highlighter = Editor->Highlighter();
    if (!highlighter)
        return;
    const TBufferCoord caret = Editor->CaretXY();
    // A caret more than one column past the line's end (free caret space) has no token to test.
    // For example, on "f(x)" of length 4 the caret may stand at columns 1 to 5.
    if (caret.Char > Editor->LineText().size() + 1)
        return;
    // Where the colouring has not got to yet the text shows provisional
    // colours: the match waits for the repaint that follows the real ones.
    if (Editor->RangesScannedTo() < caret.Line &&
        (Editor->RangeWorkerRunning() || Editor->RangeProvisionalAt(caret.Line)))
        return;
    QString token;
    TVeHighlighterAttributes *attribute = nullptr;
    // Fills token and attribute for the caret position; a failed lookup or a null attribute ends
    // the painting.
    if (!Editor->GetHighlighterAttriAtRowCol(caret, token, attribute) || !attribute)
        return;
    // Brackets in strings and comments are not matched: only symbols are.
    const TVeHighlighterAttributes *symbol = highlighter->GetDefaultAttribute(VE_ATTRIB_SYMBOL);
    // The attribute matches either by pointer or by name, so an attribute object with the symbol's
    // name counts as a symbol too.
    if (!symbol || (attribute != symbol && attribute->Name() != symbol->Name()))
        return;
    // Each row holds an opening and a closing bracket. The token must equal a single character, so
    // a token of two brackets such as "((" matches no row.
    static const char16_t kPairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
    for (const auto &pair : kPairs) {
        const bool opening = token == QChar(pair[0]);
        if (!opening && token != QChar(pair[1]))
            continue;
        // The overdrawn bracket uses the attribute's bold, italic, underline and strike-out, so it
        // has the same shape and width as the glyph under it.
        QFont font = Editor->Font();
        const TFontStyles style = attribute->Style();
        font.setBold(style.Contains(fsBold));
        font.setItalic(style.Contains(fsItalic));
        font.setUnderline(style.Contains(fsUnderline));
        font.setStrikeOut(style.Contains(fsStrikeOut));
        canvas.setFont(font);
        const QColor foreground = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineFG));
        const QColor background = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG));
        // drawText takes a baseline, so the ascent is added to the row's top.
        const int ascent = QFontMetrics(font).ascent();
        auto draw = [&](const TBufferCoord &at, QChar c) {
            // Buffer coordinates become display coordinates (tabs, folding) and then pixels. One
            // cell is filled in the background colour before the character is drawn over it.
            const QPoint pixel = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(at));
            canvas.fillRect(QRect(pixel.x(), pixel.y(), Editor->CellWidth(), Editor->RowHeight()), background);
            canvas.setPen(foreground);
            canvas.drawText(QPointF(pixel.x(), pixel.y() + ascent), QString(c));
        };
        // The caret's bracket is painted even when no partner is found.
        draw(caret, token[0]);
        const TBufferCoord partner = Editor->GetMatchingBracketEx(caret);
        // A zero line or column means no matching bracket. The partner is drawn as the other
        // member of the same pair.
        if (partner.Char > 0 && partner.Line > 0)
            draw(partner, QChar(opening ? pair[1] : pair[0]));
        // Only the first pair that matches the token is painted.
        return;
    }
}

// ---------------------------------------------------------------- bookmarks

bool TEditorForm::LineHasBookmark(int line) const
{
    TVeEditMarks marks{};
    Editor->Marks()->GetMarksForLine(line, marks);
    // The array starts zeroed, so an empty first slot means the line has no mark.
    return marks[0] != nullptr;
}

// Removes only the first mark on the caret's line. A new mark keeps the caret's column, so jumping
// to it returns there.
void TEditorForm::ToggleBookmark()
{
    const TBufferCoord caret = Editor->CaretXY();
    TVeEditMarks marks{};
    Editor->Marks()->GetMarksForLine(caret.Line, marks);
    if (marks[0]) {
        Editor->Marks()->Remove(marks[0]);
    } else {
        auto mark = std::make_unique<TVeEditMark>(Editor);
        mark->SetLine(caret.Line);
        mark->SetChar(caret.Char);
        Editor->Marks()->Add(std::move(mark));
    }
    // Only this line is repainted, which is enough for its gutter.
    Editor->InvalidateLine(caret.Line);
}

void TEditorForm::GotoNearestBookmark(int step)
{
    const int count = Editor->Lines()->GetCount();
    if (count < 2)
        return;
    int line = Editor->CaretY();
    for (int tested = 1; tested < count; ++tested) {
        line += step;
        // Lines are 1-based, and the wrap only works for steps of 1 and -1.
        if (line > count)
            line = 1;
        else if (line < 1)
            line = count;
        TVeEditMarks marks{};
        Editor->Marks()->GetMarksForLine(line, marks);
        if (marks[0]) {
            // BufferCoord takes the column first and then the line.
            Editor->SetCaretXY(BufferCoord(marks[0]->Char(), marks[0]->Line()));
            Editor->EnsureCursorPosVisible();
            return;
        }
    }
}

void TEditorForm::NextBookmark()
{
    GotoNearestBookmark(1);
}

void TEditorForm::PreviousBookmark()
{
    GotoNearestBookmark(-1);
}

void TEditorForm::RemoveBookmarks()
{
    Editor->Marks()->Clear();
    // Marks may sit on any line, so the whole editor is repainted.
    Editor->InvalidateAll();
}

// ---------------------------------------------------------------- clipboard

void TEditorForm::AppendToClipboard(bool cut)
{
    TVeEditClipboard *clipboard = Editor->Clipboard();
    // Needs a selection, and for a cut also an editable text.
    if (!Editor->SelAvail() || (cut && !CanEditText()))
        return;
    // With no clipboard text to add to, this is an ordinary cut or copy.
    if (!clipboard || !clipboard->HasText()) {
        if (cut)
            Editor->CutToClipboard();
        else
            Editor->CopyToClipboard();
        return;
    }
    // The clipboard's text stays Unicode: nothing passes a code page.
    Editor->DoCopyToClipboard(clipboard->GetText() + Editor->SelText());
    if (cut)
        Editor->SetSelTextExternal(QString());
}

void TEditorForm::CutAndAppend()
{
    AppendToClipboard(true);
}

void TEditorForm::CopyAndAppend()
{
    AppendToClipboard(false);
}

// ---------------------------------------------------------------- date and time

void TEditorForm::InsertDateTime()
{
    if (!CanEditText())
        return;
    // Uses the "General"/"DateTimeFormat" setting, or kDefaultDateTimeFormat when the key is
    // missing or there is no Configuration.
    const QString format = Configuration
                               ? Configuration->Read(QStringLiteral("General"), QStringLiteral("DateTimeFormat"),
                                                     QString::fromUtf16(kDefaultDateTimeFormat))
                               : QString::fromUtf16(kDefaultDateTimeFormat);
    // Replaces the selection, or inserts at the caret when there is none.
    Editor->SetSelTextExternal(FormatDateTime(format, QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------- replace question

TVeReplaceAction TEditorForm::DoEditorReplaceText(const QString &search, const QString &replace, int line, int column)
{
    // Replacing text with identical text changes nothing, so the match is skipped without asking.
    if (search == replace)
        return raSkip;
    const TBufferCoord match = BufferCoord(column, line);
    const QPoint pixels = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(match));
    // The match's top-left pixel is mapped from the viewport to the screen.
    const QPoint screen = Editor->viewport()->mapToGlobal(pixels);
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    TConfirmationForm *form = TConfirmationForm::Instance();
    // Passes the form's screen rectangle, the match's left edge, and both the bottom and the top
    // of its row.
    form->PrepareShow(area, screen.x(), search, screen.y() + Editor->RowHeight(), screen.y());
    return TConfirmationForm::ActionOf(form->Ask(Editor));
}
