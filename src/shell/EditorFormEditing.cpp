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
    if (key != u'{' || !StateOn(TEditorState::eoCloseBrace))
        return false;
    // The block: "{", an indented empty line holding the caret, "}"; each new
    // line indented like the first whatever the user's other options, in
    // tabs or spaces as the user's tab option says. One undo step takes it
    // away.
    key = QChar();
    const TVeEditorOptions saved = Editor->Options();
    Editor->SetOptions(eoAutoIndent | (saved & eoTabsToSpaces));
    Editor->BeginUndoBlock();
    Editor->CommandProcessor(ecChar, QChar(u'{'));
    Editor->CommandProcessor(ecLineBreak, QChar());
    Editor->CommandProcessor(ecLineBreak, QChar());
    Editor->CommandProcessor(ecChar, QChar(u'}'));
    Editor->CommandProcessor(ecUp, QChar());
    Editor->CommandProcessor(ecTab, QChar());
    Editor->EndUndoBlock();
    Editor->SetOptions(saved);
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
    if (Editor->RangeWorkerRunning() && Editor->RangesScannedTo() < caret.Line)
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
