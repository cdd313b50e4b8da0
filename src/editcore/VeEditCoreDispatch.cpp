// The rest of the key pipeline (Alt codes typed on the numeric keypad, the
// character path), the dispatch of the text-changing, clipboard, undo,
// indentation, case and bracket commands, the word boundaries of the word
// commands and the conversion between character indexes and positions.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------- keys

void TVeEditCore::KeyUp(TVirtualKey &key, TShiftState shift)
{
    // While Alt is held, each numeric-keypad digit released is appended as a character to
    // fAltCodeDigits. At most 16 digits are kept and further ones are dropped, so holding Alt
    // cannot grow the buffer without bound. Example: Alt held while keypad 9, 6 and 0 are released
    // gives "960".
    if ((shift & ssAlt) && key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        if (fAltCodeDigits.size() < 16)
            fAltCodeDigits += QChar(u'0' + (key - VK_NUMPAD0));
        return;
    }
    // Only the release of Alt (VK_MENU) ends a code; any other key leaves the collected digits in
    // place for later.
    if (key != VK_MENU)
        return;
    // The digits are copied and the buffer cleared before parsing, so every Alt release starts the
    // next code empty, even when this one is rejected below.
    const QString digits = fAltCodeDigits;
    fAltCodeDigits.clear();
    if (digits.isEmpty())
        return;
    bool ok = false;
    // A string of 16 digits is too large for int, so toInt reports failure and the code is
    // dropped. Example: "960" parses to 960, which lies in 256..65535 and outside the surrogate
    // range, so it is typed as the single UTF-16 unit 960.
    const int code = digits.toInt(&ok);
    // Codes below 256 are the system's; a lone surrogate is no character.
    if (!ok || code < 256 || code > 65535 || (code >= 0xD800 && code <= 0xDFFF))
        return;
    // The platform sends no character of its own for the code, so nothing
    // further needs to be swallowed.
    DoKeyPressW(QChar(char16_t(code)));
}

// OnKeyPress sees the character first; KeyPressW runs only when the character is still non-null
// after that call.
void TVeEditCore::DoKeyPressW(QChar key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (!key.isNull())
        KeyPressW(key);
}

// ---------------------------------------------------------------- commands

void TVeEditCore::ExecuteEditCommand(TVeEditorCommand command, QChar aChar, const TVeCommandData &data)
{
    // Commands in this first switch only read text or move the caret and selection, so they run
    // even in a read-only editor; every other command waits behind the ReadOnly check below.
    switch (command) {
    case ecSelWord:
        SetSelWord();
        return;
    case ecCopy:
        CopyToClipboard();
        return;
    case ecMatchBracket:
        FindMatchingBracket();
        return;
    case ecContextHelp:
        // Context help runs only with a handler attached, and it passes the word under the caret.
        if (OnContextHelp)
            OnContextHelp(this, WordAtCursor());
        return;
    default:
        break;
    }
    if (ReadOnly())
        return;
    switch (command) {
    case ecDeleteLastChar:
        DoBackspace();
        break;
    case ecDeleteChar:
        DoDeleteChar();
        break;
    case ecDeleteWord:
    case ecDeleteEOL:
        DoDeleteToWordOrLineEnd(command);
        break;
    case ecDeleteLastWord:
    case ecDeleteBOL:
        DoDeleteToWordOrLineStart(command);
        break;
    case ecDeleteLine:
        DoDeleteLine();
        break;
    case ecClearAll:
        ClearAll();
        break;
    case ecLineBreak:
    case ecInsertLine:
        DoLineBreak(command);
        break;
    case ecChar:
        DoTypeChar(aChar);
        break;
    case ecImeStr:
        // An IME command carries its text in the variant; when the data holds no QString, the
        // command does nothing.
        if (const QString *text = std::get_if<QString>(&data))
            DoImeStr(*text);
        break;
    case ecUndo:
        Undo();
        break;
    case ecRedo:
        Redo();
        break;
    case ecCut:
        // Without a selection, cut is skipped, so nothing is removed or placed on the clipboard.
        if (SelAvail())
            CutToClipboard();
        break;
    case ecPaste:
        PasteFromClipboard();
        break;
    case ecBlockIndent:
        DoBlockIndent();
        break;
    case ecBlockUnindent:
        DoBlockUnindent();
        break;
    case ecTab:
        DoTabKey();
        break;
    case ecShiftTab:
        DoShiftTabKey();
        break;
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
    case ecTitleCase:
    case ecUpperCaseBlock:
    case ecLowerCaseBlock:
    case ecToggleCaseBlock:
        DoCaseChange(command);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- word boundaries

bool TVeEditCore::IsWordBreakChar(QChar aChar) const
{
    // A highlighter's rule wins outright, so fAdditionalWordBreakChars and fAdditionalIdentChars
    // are ignored then. By default, controls, space and ASCII punctuation count as breaks, plus
    // three Latin-1 symbols; '_', letters and digits do not. Ident additions are checked last, so
    // they override break additions.
    if (fHighlighter)
        return fHighlighter->IsWordBreakChar(aChar);
    const char16_t c = aChar.unicode();
    bool result = c < 48 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126) ||
                  c == 0x00A7 || c == 0x00B0 || c == 0x00B4;
    if (fAdditionalWordBreakChars.contains(aChar))
        result = true;
    if (fAdditionalIdentChars.contains(aChar))
        result = false;
    return result;
}

bool TVeEditCore::IsIdentChar(QChar aChar) const
{
    // Without a highlighter, every character from 33 up is an ident candidate, and so is any
    // additional ident character. The final test removes word-break characters, so by default '.'
    // is never an ident character.
    bool result = fHighlighter ? fHighlighter->IsIdentChar(aChar) : aChar.unicode() >= 33;
    if (!fHighlighter && fAdditionalIdentChars.contains(aChar))
        result = true;
    return result && !IsWordBreakChar(aChar);
}

bool TVeEditCore::IsWhiteChar(QChar aChar) const
{
    if (fHighlighter)
        return fHighlighter->IsWhiteChar(aChar);
    // Without a highlighter, every character from 33 up is either ident or break. So only
    // characters below 33 come out white, unless the two additional sets are both set for the same
    // character.
    if (aChar.unicode() < 33)
        return true;
    return !IsIdentChar(aChar) && !IsWordBreakChar(aChar);
}

TBufferCoord TVeEditCore::WordEndEx(const TBufferCoord &xy) const
{
    // Lines are 1-based; a line outside 1..count returns xy unchanged. A scan result of 0 means no
    // break was found, and the word end becomes one past the line's last character.
    if (xy.Line < 1 || xy.Line > fLines->GetCount())
        return xy;
    const QStringView line = fLines->GetView(xy.Line - 1);
    int c = StrScanForCharInCategory(line, xy.Char, [this](QChar ch) { return IsWordBreakChar(ch); });
    if (c == 0)
        c = int(line.size()) + 1;
    return TBufferCoord{c, xy.Line};
}

TBufferCoord TVeEditCore::WordStartEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > fLines->GetCount())
        return xy;
    const QStringView line = fLines->GetView(xy.Line - 1);
    // Char is clamped to one past the end, so line[c - 2] stays in range. Only when the character
    // left of the caret is not a break does it scan back; a caret right after a break stays where
    // it is.
    int c = std::min<int>(xy.Char, int(line.size()) + 1);
    if (c > 1 && !IsWordBreakChar(line[c - 2]))
        c = StrRScanForCharInCategory(line, c - 1, [this](QChar ch) { return IsWordBreakChar(ch); }) + 1;
    return TBufferCoord{c, xy.Line};
}

TBufferCoord TVeEditCore::NextWordPosEx(const TBufferCoord &xy) const
{
    const int count = fLines->GetCount();
    if (xy.Line < 1 || xy.Line > count)
        return xy;
    const QStringView line = fLines->GetView(xy.Line - 1);
    const int length = int(line.size());
    auto isBreak = [this](QChar ch) { return IsWordBreakChar(ch); };
    auto isIdent = [this](QChar ch) { return IsIdentChar(ch); };
    // Strictly inside the line, it skips the rest of the current word when standing on an ident
    // character, then moves to the next ident character. Either scan returning 0 sends the caret
    // to the line end + 1. At or past the last character, it goes to the next line's first ident
    // character (column 1 if that line has none); on the last line, xy comes back unchanged.
    if (xy.Char >= 1 && xy.Char < length) {
        int c = xy.Char;
        if (IsIdentChar(line[c - 1]))
            c = StrScanForCharInCategory(line, c, isBreak);
        if (c > 0)
            c = StrScanForCharInCategory(line, c, isIdent);
        if (c == 0)
            c = length + 1;
        return TBufferCoord{c, xy.Line};
    }
    if (xy.Line < count) {
        const QStringView next = fLines->GetView(xy.Line);
        int c = StrScanForCharInCategory(next, 1, isIdent);
        if (c == 0)
            c = 1;
        return TBufferCoord{c, xy.Line + 1};
    }
    return xy;
}

TBufferCoord TVeEditCore::PrevWordPosEx(const TBufferCoord &xy) const
{
    if (xy.Line < 1 || xy.Line > fLines->GetCount())
        return xy;
    const QStringView line = fLines->GetView(xy.Line - 1);
    const int c = std::min<int>(xy.Char, int(line.size()) + 1);
    auto previousLineEnd = [&]() {
        if (xy.Line > 1)
            return TBufferCoord{int(fLines->GetView(xy.Line - 2).size()) + 1, xy.Line - 1};
        return TBufferCoord{1, xy.Line};
    };
    if (c <= 1)
        return previousLineEnd();
    auto isBreak = [this](QChar ch) { return IsWordBreakChar(ch); };
    int from = c - 1;
    // When a break stands left of the caret, it first scans back to the nearest ident character,
    // and the previous line's end is used if there is none. From there it scans back to the break
    // before that word; the position one after it is the word start.
    if (IsWordBreakChar(line[c - 2])) {
        from = StrRScanForCharInCategory(line, c - 1, [this](QChar ch) { return IsIdentChar(ch); });
        if (from == 0)
            return previousLineEnd();
    }
    return TBufferCoord{StrRScanForCharInCategory(line, from, isBreak) + 1, xy.Line};
}

// ---------------------------------------------------------------- character indexes

std::int64_t TVeEditCore::RowColToCharIndex(const TBufferCoord &rowCol) const
{
    // Every line end counts as two characters, as a CR LF pair. Lines past the last one add
    // nothing more. Example: with lines "ab" and "cde", {2, 2} gives (2 + 2) + (2 - 1) = 5.
    std::int64_t result = 0;
    const int last = std::min(rowCol.Line, fLines->GetCount());
    for (int line = 1; line < last; ++line)
        result += fLines->GetView(line - 1).size() + 2;
    return result + rowCol.Char - 1;
}

TBufferCoord TVeEditCore::CharIndexToRowCol(std::int64_t index) const
{
    const int count = fLines->GetCount();
    std::int64_t sum = 0;
    for (int line = 1; line <= count; ++line) {
        const std::int64_t span = fLines->GetView(line - 1).size() + 2;
        if (sum + span > index)
            return TBufferCoord{VeSaturateToInt(index - sum + 1), line};
        sum += span;
    }
    return TBufferCoord{1, count + 1};
}

// The start is the block's first position when there is a selection, otherwise the caret.
std::int64_t TVeEditCore::SelStart() const { return RowColToCharIndex(SelAvail() ? BlockBegin() : CaretXY()); }

void TVeEditCore::SetSelStart(std::int64_t value)
{
    // The caret move and the collapse of the selection to it happen under one paint lock.
    TVePaintLockScope lock(*this);
    InternalSetCaretXY(CharIndexToRowCol(value));
    SetBlockBegin(CaretXY());
}

std::int64_t TVeEditCore::SelLength() const
{
    if (!SelAvail())
        return 0;
    return RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin());
}

void TVeEditCore::SetSelLength(std::int64_t value)
{
    const TBufferCoord start = BlockBegin();
    const std::int64_t n = RowColToCharIndex(start) + value;
    if (value >= 0 || n < 0) {
        TBufferCoord p;
        if (n < 0) {
            const int count = fLines->GetCount();
            p = count > 0 ? TBufferCoord{LineLength(count) + 1, count} : TBufferCoord{1, 1};
        } else {
            // A forward length selects from BlockBegin to the caret at start + value. Example:
            // start index 4 with length 3 ends at index 7.
            p = CharIndexToRowCol(n);
        }
        SetCaretAndSelection(p, start, p);
    } else {
        // A negative length that stays within the text selects backward. The caret and block begin
        // move to the earlier point, and the block ends at the old start. Example: start index 10
        // with length -3 puts the caret at index 7.
        const TBufferCoord p = CharIndexToRowCol(n);
        SetCaretAndSelection(p, p, start);
    }
}
