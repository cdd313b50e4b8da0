// The document window's own editing behaviour: closing brackets and quotes as
// they are typed, the "{" block, "<br>" on Shift+Enter, the bracket pair at
// the caret painted in the marked line's colours, line bookmarks, cut
// and copy that append to the clipboard, the date and time, and the question
// of a replace that prompts.

#include "shell/EditorForm.h"

#include "editcore/VeEditMark.h"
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

bool StateOn(TEditorState state)
{
    return EditorConfiguration && EditorConfiguration->GetStates(state);
}

} // namespace

bool TEditorForm::CanEditText() const
{
    return !Editor->ReadOnly();
}

// ---------------------------------------------------------------- typing

void TEditorForm::DoEditorKeyPress(QChar &key)
{
    if (!CanEditText())
        return;
    CloseTypedBracket(key);
}

bool TEditorForm::CloseTypedBracket(QChar &key)
{
    struct TClosing {
        char16_t Open;
        char16_t Close;
        TEditorState State;
    };
    static const TClosing kClosing[] = {{u'(', u')', TEditorState::eoCloseParentheses},
                                        {u'"', u'"', TEditorState::eoCloseDoubleQuote},
                                        {u'\'', u'\'', TEditorState::eoCloseSingleQuote},
                                        {u'[', u']', TEditorState::eoCloseSquareBracket}};
    if (StepOverClosing(key))
        return true;
    for (const TClosing &closing : kClosing) {
        if (key != closing.Open)
            continue;
        if (!StateOn(closing.State))
            return false;
        // The closing character goes in first; the editor then types the
        // opening one, which leaves the caret between the two.
        Editor->CommandProcessor(ecChar, QChar(closing.Close));
        Editor->CommandProcessor(ecLeft, QChar());
        // Remembered by its distance from the line's end, which typing in
        // front of it leaves alone.
        const QString line = Editor->LineText();
        if (Editor->CaretX() - 1 < line.size() && line[Editor->CaretX() - 1] == QChar(closing.Close))
            m_autoClosed.push_back({Editor->CaretY(), line.size() - (Editor->CaretX() - 1), QChar(closing.Close)});
        return true;
    }
    if (key == u'}' && TakeBackOpenBlock()) {
        key = QChar();
        return true;
    }
    if (key != u'{' || !StateOn(TEditorState::eoCloseBrace))
        return false;
    // The block: "{", an indented empty line holding the caret, "}"; the new
    // lines indented from the first whatever the user's other options, in
    // tabs or spaces as the user's tab option says. It goes in at the caret
    // as one undo step; blanks typed before the brace stay, and what stood
    // after the caret follows the "}".
    key = QChar();
    const int tabWidth = std::max(1, Editor->TabWidth());
    const bool spaces = Editor->Options() & eoTabsToSpaces;
    const bool selected = Editor->SelAvail();
    const TBufferCoord at = selected ? Editor->BlockBegin() : Editor->CaretXY();
    const int braceLine = at.Line;
    // The new lines are indented from the brace's line as it will stand: a
    // brace typed after blanks alone (or in the blank space past the line's
    // end, where an auto-indented empty line leaves the caret) is indented
    // to the caret.
    const QString line = Editor->Lines()->Get(braceLine - 1);
    const QStringView head = QStringView(line).first(std::clamp<qsizetype>(at.Char - 1, 0, line.size()));
    qsizetype blanks = 0;
    while (blanks < head.size() && (head[blanks] == u' ' || head[blanks] == u'\t'))
        ++blanks;
    int width = GetExpandedLength(head.first(blanks), tabWidth);
    if (blanks == head.size())
        width += std::max(0, int(at.Char - 1 - head.size()));
    const auto indent = [&](int columns) {
        return spaces ? QString(columns, u' ')
                      : QString(columns / tabWidth, u'\t') + QString(columns % tabWidth, u' ');
    };
    const QString middle = indent(width + tabWidth);
    // The characters closed for the user after the caret follow the "}"
    // with the rest of the line; they come back with it when the block is
    // closed on the brace's line.
    std::vector<TAutoClosed> closers;
    if (!selected)
        for (const TAutoClosed &closed : m_autoClosed)
            if (closed.Line == braceLine && closed.FromLineEnd <= line.size() - (at.Char - 1))
                closers.push_back(closed);
    Editor->SetSelTextExternal(QStringLiteral("{\r\n") + middle + QStringLiteral("\r\n") + indent(width) + u'}');
    Editor->SetCaretXY(BufferCoord(int(middle.size()) + 1, braceLine + 1));
    // The empty line as inserted: with trailing blanks trimmed it is stored
    // shorter, and the caret stands after its indent all the same.
    m_openBlock = TOpenBlock{braceLine, Editor->Lines()->Get(braceLine - 1), middle,
                             Editor->Lines()->Get(braceLine + 1), int(indent(width).size()),
                             Editor->Lines()->GetCount(), std::move(closers)};
    return true;
}

bool TEditorForm::TakeBackOpenBlock()
{
    if (!m_openBlock || Editor->SelAvail())
        return false;
    const TOpenBlock block = *m_openBlock;
    m_openBlock.reset();
    TVeEditStringList *lines = Editor->Lines();
    if (lines->GetCount() != block.LineCount || Editor->CaretY() != block.BraceLine + 1 ||
        lines->Get(block.BraceLine - 1) != block.BraceText || lines->Get(block.BraceLine + 1) != block.CloserText)
        return false;
    // Only the empty line has changed, by what was typed after its indent,
    // and the caret stands at the end of that: the "}" typed now closes the
    // block on the brace's own line, as typed.
    const QString middle = lines->Get(block.BraceLine);
    const qsizetype indent = block.MiddleText.size();
    // Blanks typed on the line alone may have been trimmed away.
    const bool blank = QStringView(middle).trimmed().isEmpty() && block.MiddleText.startsWith(middle);
    if (!(middle.startsWith(block.MiddleText) || blank) || Editor->CaretX() - 1 < middle.size() ||
        Editor->CaretX() - 1 < indent)
        return false;
    QString typed = middle.size() > indent ? middle.mid(indent) : QString();
    typed += QString(Editor->CaretX() - 1 - indent - typed.size(), u' '); // blanks the editor trimmed
    const QString after = block.CloserText.mid(block.CloserIndent + 1);
    const TBufferCoord from{int(block.BraceText.size()) + 1, block.BraceLine};
    const TBufferCoord to{int(block.CloserText.size()) + 1, block.BraceLine + 2};
    Editor->SetCaretAndSelection(to, from, to);
    Editor->SetSelTextExternal(typed + u'}' + after);
    Editor->SetCaretXY(BufferCoord(from.Char + int(typed.size()) + 1, block.BraceLine));
    // What followed the caret follows the "}" again, and so do the closing
    // characters in it, at the same distance from the line's end.
    m_autoClosed = block.Closers;
    return true;
}

bool TEditorForm::StepOverClosing(QChar &key)
{
    if (m_autoClosed.empty() || Editor->SelAvail())
        return false;
    const QString line = Editor->LineText();
    const qsizetype at = Editor->CaretX() - 1;
    if (at < 0 || at >= line.size() || line[at] != key)
        return false;
    for (auto it = m_autoClosed.rbegin(); it != m_autoClosed.rend(); ++it) {
        if (it->Line != Editor->CaretY() || it->FromLineEnd != line.size() - at || it->Closing != key)
            continue;
        // The character typed is the one put there for it: the caret steps
        // over it instead of typing a second one.
        m_autoClosed.erase(std::next(it).base());
        key = QChar();
        Editor->CommandProcessor(ecRight, QChar());
        return true;
    }
    return false;
}

void TEditorForm::DoEditorKeyDown(TVirtualKey &key, TShiftState shift)
{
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
    TVeCustomHighlighter *highlighter = Editor->Highlighter();
    if (!highlighter)
        return;
    const TBufferCoord caret = Editor->CaretXY();
    if (caret.Char > Editor->LineText().size() + 1)
        return;
    // Where the colouring has not got to yet the text shows provisional
    // colours: the match waits for the repaint that follows the real ones.
    if (Editor->RangesScannedTo() < caret.Line &&
        (Editor->RangeWorkerRunning() || Editor->RangeProvisionalAt(caret.Line)))
        return;
    QString token;
    TVeHighlighterAttributes *attribute = nullptr;
    if (!Editor->GetHighlighterAttriAtRowCol(caret, token, attribute) || !attribute)
        return;
    // Brackets in strings and comments are not matched: only symbols are.
    const TVeHighlighterAttributes *symbol = highlighter->GetDefaultAttribute(VE_ATTRIB_SYMBOL);
    if (!symbol || (attribute != symbol && attribute->Name() != symbol->Name()))
        return;
    static const char16_t kPairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
    for (const auto &pair : kPairs) {
        const bool opening = token == QChar(pair[0]);
        if (!opening && token != QChar(pair[1]))
            continue;
        QFont font = Editor->Font();
        const TFontStyles style = attribute->Style();
        font.setBold(style.Contains(fsBold));
        font.setItalic(style.Contains(fsItalic));
        font.setUnderline(style.Contains(fsUnderline));
        font.setStrikeOut(style.Contains(fsStrikeOut));
        canvas.setFont(font);
        const QColor foreground = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineFG));
        const QColor background = VeQColor(EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG));
        const int ascent = QFontMetrics(font).ascent();
        auto draw = [&](const TBufferCoord &at, QChar c) {
            const QPoint pixel = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(at));
            canvas.fillRect(QRect(pixel.x(), pixel.y(), Editor->CellWidth(), Editor->RowHeight()), background);
            canvas.setPen(foreground);
            canvas.drawText(QPointF(pixel.x(), pixel.y() + ascent), QString(c));
        };
        draw(caret, token[0]);
        const TBufferCoord partner = Editor->GetMatchingBracketEx(caret);
        if (partner.Char > 0 && partner.Line > 0)
            draw(partner, QChar(opening ? pair[1] : pair[0]));
        return;
    }
}

// ---------------------------------------------------------------- bookmarks

bool TEditorForm::LineHasBookmark(int line) const
{
    TVeEditMarks marks{};
    Editor->Marks()->GetMarksForLine(line, marks);
    return marks[0] != nullptr;
}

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
        if (line > count)
            line = 1;
        else if (line < 1)
            line = count;
        TVeEditMarks marks{};
        Editor->Marks()->GetMarksForLine(line, marks);
        if (marks[0]) {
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
    Editor->InvalidateAll();
}

// ---------------------------------------------------------------- clipboard

void TEditorForm::AppendToClipboard(bool cut)
{
    TVeEditClipboard *clipboard = Editor->Clipboard();
    if (!Editor->SelAvail() || (cut && !CanEditText()))
        return;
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
    const QString format = Configuration
                               ? Configuration->Read(QStringLiteral("General"), QStringLiteral("DateTimeFormat"),
                                                     QString::fromUtf16(kDefaultDateTimeFormat))
                               : QString::fromUtf16(kDefaultDateTimeFormat);
    Editor->SetSelTextExternal(FormatDateTime(format, QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------- replace question

TVeReplaceAction TEditorForm::DoEditorReplaceText(const QString &search, const QString &replace, int line, int column)
{
    if (search == replace)
        return raSkip;
    const TBufferCoord match = BufferCoord(column, line);
    const QPoint pixels = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(match));
    const QPoint screen = Editor->viewport()->mapToGlobal(pixels);
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    TConfirmationForm *form = TConfirmationForm::Instance();
    form->PrepareShow(area, screen.x(), search, screen.y() + Editor->RowHeight(), screen.y());
    return TConfirmationForm::ActionOf(form->exec());
}
