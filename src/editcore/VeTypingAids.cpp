#include "editcore/VeTypingAids.h"

#include "editcore/VeEditCorePrivate.h"
#include "text/VeEditMiscProcs.h"

#include <algorithm>

namespace {

struct TClosingPair {
    char16_t Open;
    char16_t Close;
    bool TVeClosingOptions::*Option;
};

constexpr TClosingPair kClosingPairs[] = {{u'(', u')', &TVeClosingOptions::Parentheses},
                                          {u'"', u'"', &TVeClosingOptions::DoubleQuote},
                                          {u'\'', u'\'', &TVeClosingOptions::SingleQuote},
                                          {u'[', u']', &TVeClosingOptions::SquareBracket}};

bool IsBlankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Sets a flag for a scope.
class TBusyScope
{
public:
    explicit TBusyScope(bool &flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~TBusyScope() { m_flag = m_saved; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

} // namespace

QStringView TVeTypingAids::LineView(int index) const
{
    const TVeEditStringList *lines = m_editor.Lines();
    return index >= 0 && index < lines->GetCount() ? lines->GetView(index) : QStringView();
}

TVeTypingAids::TPlace TVeTypingAids::CloserPlace(const TEntry &entry) const
{
    TPlace place;
    place.Line = m_editor.Lines()->GetCount() - 1 - entry.CloseLinesFromEnd;
    if (place.Line < 0)
        return TPlace{};
    place.Char = int(LineView(place.Line).size()) - entry.CloseCharsFromEnd;
    return place;
}

bool TVeTypingAids::Holds(const TEntry &entry) const
{
    const QStringView open = LineView(entry.OpenLine);
    if (entry.OpenChar < 0 || entry.OpenChar >= open.size() || open[entry.OpenChar] != entry.Opener)
        return false;
    const TPlace close = CloserPlace(entry);
    if (close.Line < 0)
        return false;
    const QStringView closing = LineView(close.Line);
    if (close.Char < 0 || close.Char >= closing.size() || closing[close.Char] != entry.Closer)
        return false;
    if (close.Line < entry.OpenLine || (close.Line == entry.OpenLine && close.Char <= entry.OpenChar))
        return false;
    // The caret after the opener and not past the closer.
    const int caretLine = m_editor.CaretY() - 1;
    const int caretChar = m_editor.CaretX() - 1;
    const bool afterOpener =
        caretLine > entry.OpenLine || (caretLine == entry.OpenLine && caretChar > entry.OpenChar);
    const bool beforeCloser = caretLine < close.Line || (caretLine == close.Line && caretChar <= close.Char);
    return afterOpener && beforeCloser;
}

void TVeTypingAids::Prune()
{
    if (m_busy)
        return;
    std::erase_if(m_stack, [this](const TEntry &entry) { return !Holds(entry); });
}

void TVeTypingAids::CaretMoved()
{
    if (m_busy)
        return;
    // Whatever moved the caret off a new block's place (Backspace, an arrow,
    // a blank typed as a blank) was done on its line: later blanks are the
    // user's own again, even where the caret comes back.
    const int line = m_editor.CaretY() - 1;
    const int at = m_editor.CaretX() - 1;
    for (TEntry &entry : m_stack)
        if (entry.Untouched && (entry.UntouchedLine != line || entry.UntouchedChar != at))
            entry.Untouched = false;
    Prune();
}

void TVeTypingAids::Push(TEntry entry)
{
    if (int(m_stack.size()) >= kMaxDepth)
        m_stack.erase(m_stack.begin());
    m_stack.push_back(std::move(entry));
}

bool TVeTypingAids::Escaped() const
{
    const QStringView line = LineView(m_editor.CaretY() - 1);
    qsizetype at = m_editor.CaretX() - 1;
    if (at > line.size())
        return false; // blanks past the line's end
    int backslashes = 0;
    while (at > 0 && line[at - 1] == u'\\') {
        ++backslashes;
        --at;
    }
    return backslashes % 2 == 1;
}

void TVeTypingAids::KeyPress(QChar &key, const TVeClosingOptions &options)
{
    if (key.isNull())
        return;
    Prune();
    // A quote after a backslash belongs to the string: it is typed as it is.
    if ((key == u'"' || key == u'\'') && Escaped())
        return;
    if (!m_editor.SelAvail()) {
        if (StepOver(key) || (key == u'}' && CloseBlockOnItsLine())) {
            key = QChar();
            return;
        }
        // A blank typed right after "{" belongs to the brace, as in "{ a }":
        // the block's line keeps its indentation of one step.
        if (key == u' ') {
            if (TEntry *block = UntouchedBlock()) {
                ++block->BlanksAfterBrace;
                key = QChar();
                return;
            }
        }
    }
    for (const TClosingPair &pair : kClosingPairs) {
        if (key != pair.Open)
            continue;
        if (!(options.*pair.Option))
            return;
        TBusyScope busy(m_busy);
        // The closing character goes in first; the editor then types the
        // opening one, which leaves the caret between the two.
        m_editor.CommandProcessor(ecChar, QChar(pair.Close));
        m_editor.CommandProcessor(ecLeft, QChar());
        const int line = m_editor.CaretY() - 1;
        const int at = m_editor.CaretX() - 1;
        const QStringView text = LineView(line);
        if (at < text.size() && text[at] == QChar(pair.Close)) {
            TEntry entry;
            entry.Opener = QChar(pair.Open);
            entry.Closer = QChar(pair.Close);
            entry.OpenLine = line;
            entry.OpenChar = at; // where the opener is about to go
            entry.CloseLinesFromEnd = m_editor.Lines()->GetCount() - 1 - line;
            entry.CloseCharsFromEnd = int(text.size()) - at;
            Push(std::move(entry));
        }
        return;
    }
    if (key == u'{' && options.Brace) {
        key = QChar();
        OpenBlock();
    }
}

bool TVeTypingAids::StepOver(QChar key)
{
    if (m_stack.empty())
        return false;
    const TEntry &top = m_stack.back();
    if (top.Block || top.Closer != key || !Holds(top))
        return false;
    const TPlace close = CloserPlace(top);
    const int caretLine = m_editor.CaretY() - 1;
    if (top.OpenLine != caretLine || close.Line != caretLine || close.Char != m_editor.CaretX() - 1)
        return false;
    // The character typed is the one put there for it: the caret steps over
    // it instead of typing a second one.
    m_stack.pop_back();
    TBusyScope busy(m_busy);
    m_editor.CommandProcessor(ecRight, QChar());
    return true;
}

void TVeTypingAids::OpenBlock()
{
    // The block: "{", an indented empty line holding the caret, "}"; the new
    // lines indented from the first whatever the user's other options, in
    // tabs or spaces as the user's tab option says. It goes in at the caret
    // as one undo step; blanks typed before the brace stay, and what stood
    // after the caret follows the "}".
    TBusyScope busy(m_busy);
    const int tabWidth = std::max(1, m_editor.TabWidth());
    const bool spaces = m_editor.HasOption(eoTabsToSpaces);
    const bool selected = m_editor.SelAvail();
    const TBufferCoord at = selected ? m_editor.BlockBegin() : m_editor.CaretXY();
    const int braceLine = at.Line;
    // The new lines are indented from the brace's line as it will stand: a
    // brace typed after blanks alone (or in the blank space past the line's
    // end, where an auto-indented empty line leaves the caret) is indented
    // to the caret.
    const QString line = m_editor.Lines()->Get(braceLine - 1);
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
    const QString closerIndent = indent(width);
    // A brace typed past the line's end is padded as a typed character is:
    // an empty line to its indentation, in tabs or spaces, another with spaces.
    QString pad;
    if (!selected && at.Char - 1 > line.size()) {
        const int cells = at.Char - 1 - int(line.size());
        pad = line.isEmpty() ? indent(cells) : QString(cells, u' ');
        m_editor.SetCaretXY(BufferCoord(int(line.size()) + 1, braceLine));
    }
    m_editor.SetSelTextExternal(pad + QStringLiteral("{\r\n") + middle + QStringLiteral("\r\n") + closerIndent +
                                u'}');
    // The caret goes after the empty line's blanks, in columns: with trailing
    // blanks trimmed the line is stored shorter, and what is typed there is
    // padded to the caret in tabs or spaces as a blank line is.
    const QString stored = m_editor.Lines()->Get(braceLine);
    const int caretChar = int(stored.size()) + 1 + (width + tabWidth - GetExpandedLength(stored, tabWidth));
    {
        TVeOptionScope pastEnd(m_editor.fOptions, eoScrollPastEol, true);
        m_editor.SetCaretXY(BufferCoord(std::max(int(stored.size()) + 1, caretChar), braceLine + 1));
    }
    const QString braceText = m_editor.Lines()->Get(braceLine - 1);
    const QString closerText = m_editor.Lines()->Get(braceLine + 1);
    TEntry entry;
    entry.Opener = u'{';
    entry.Closer = u'}';
    entry.OpenLine = braceLine - 1;
    entry.OpenChar = int(braceText.size()) - 1;
    entry.CloseLinesFromEnd = m_editor.Lines()->GetCount() - 1 - (braceLine + 1);
    entry.CloseCharsFromEnd = int(closerText.size() - closerIndent.size());
    entry.Block = true;
    entry.MiddleIndent = middle;
    entry.MiddleWidth = width + tabWidth;
    entry.Untouched = true;
    entry.UntouchedLine = m_editor.CaretY() - 1;
    entry.UntouchedChar = m_editor.CaretX() - 1;
    Push(std::move(entry));
}

TVeTypingAids::TEntry *TVeTypingAids::UntouchedBlock()
{
    if (m_stack.empty())
        return nullptr;
    TEntry &top = m_stack.back();
    if (!top.Block || !top.Untouched || !Holds(top))
        return nullptr;
    const int middleLine = top.OpenLine + 1;
    if (CloserPlace(top).Line != middleLine + 1 || m_editor.CaretY() - 1 != middleLine)
        return nullptr;
    const QStringView middle = LineView(middleLine);
    const int caretChar = m_editor.CaretX() - 1;
    if (!IsBlankText(middle) || caretChar < middle.size())
        return nullptr;
    // The caret in columns: a blank line may be stored shorter (trimmed),
    // the caret standing past its end.
    const int columns = GetExpandedLength(middle, std::max(1, m_editor.TabWidth())) + caretChar - int(middle.size());
    return columns == top.MiddleWidth ? &top : nullptr;
}

bool TVeTypingAids::CloseBlockOnItsLine()
{
    if (m_stack.empty())
        return false;
    const TEntry top = m_stack.back();
    if (!top.Block || !Holds(top))
        return false;
    // The block as it went in but for what was typed on its empty line, and
    // the caret at the end of that: the "}" typed now closes the block on the
    // brace's own line, as typed.
    const TPlace close = CloserPlace(top);
    const int middleLine = top.OpenLine + 1;
    if (close.Line != middleLine + 1 || m_editor.CaretY() - 1 != middleLine)
        return false;
    const QString braceText = m_editor.Lines()->Get(top.OpenLine);
    const QString closerText = m_editor.Lines()->Get(close.Line);
    if (top.OpenChar != braceText.size() - 1 || !IsBlankText(QStringView(closerText).first(close.Char)))
        return false;
    const QString middle = m_editor.Lines()->Get(middleLine);
    const int caretChar = m_editor.CaretX() - 1;
    if (caretChar < middle.size())
        return false;
    // Blanks typed last and trimmed away still moved the caret, a cell each.
    const int trimmed = caretChar - int(middle.size());
    qsizetype lead = 0;
    while (lead < middle.size() && (middle[lead] == u' ' || middle[lead] == u'\t'))
        ++lead;
    const int columns = GetExpandedLength(QStringView(middle).first(lead), std::max(1, m_editor.TabWidth())) +
                        (lead == middle.size() ? trimmed : 0);
    QString typed;
    if (lead < middle.size() && middle.startsWith(top.MiddleIndent)) {
        typed = middle.mid(top.MiddleIndent.size()) + QString(trimmed, u' ');
    } else {
        // The blanks were written anew (a blank line is stored empty and
        // padded again as typing goes on): what lies past the block's
        // indentation, in columns, was typed as blanks.
        if (columns < top.MiddleWidth)
            return false;
        typed = QString(columns - top.MiddleWidth, u' ');
        if (lead < middle.size())
            typed += middle.mid(lead) + QString(trimmed, u' ');
    }
    typed.prepend(QString(top.BlanksAfterBrace, u' '));
    m_stack.pop_back();
    TBusyScope busy(m_busy);
    const QString after = closerText.mid(close.Char + 1);
    const TBufferCoord from{int(braceText.size()) + 1, top.OpenLine + 1};
    const TBufferCoord to{int(closerText.size()) + 1, close.Line + 1};
    m_editor.SetCaretAndSelection(to, from, to);
    m_editor.SetSelTextExternal(typed + u'}' + after);
    m_editor.SetCaretXY(BufferCoord(from.Char + int(typed.size()) + 1, top.OpenLine + 1));
    return true;
}
