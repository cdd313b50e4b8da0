/*
 * The named command table and the conversions between command numbers, identifiers and readable
 * names. Look-ups are linear scans of the 101 entries in table order, so the first match wins, and
 * identifiers match without regard to ASCII case. EditorCommandToCodeString falls back to the
 * decimal number, and ConvertCodeStringToExtended breaks an identifier into words for display.
 */
#include "editcore/VeEditorCommand.h"

// Entries are grouped by kind of command, not sorted by value; the scans below need no order.
const std::array<TEditorCommandEntry, 101> EditorCommandTable = {{
    {0, "ecNone"},
    {1, "ecLeft"},
    {2, "ecRight"},
    {3, "ecUp"},
    {4, "ecDown"},
    {5, "ecWordLeft"},
    {6, "ecWordRight"},
    {7, "ecLineStart"},
    {8, "ecLineEnd"},
    {9, "ecPageUp"},
    {10, "ecPageDown"},
    {11, "ecPageLeft"},
    {12, "ecPageRight"},
    {13, "ecPageTop"},
    {14, "ecPageBottom"},
    {15, "ecEditorTop"},
    {16, "ecEditorBottom"},
    {17, "ecGotoXY"},
    {101, "ecSelLeft"},
    {102, "ecSelRight"},
    {103, "ecSelUp"},
    {104, "ecSelDown"},
    {105, "ecSelWordLeft"},
    {106, "ecSelWordRight"},
    {107, "ecSelLineStart"},
    {108, "ecSelLineEnd"},
    {109, "ecSelPageUp"},
    {110, "ecSelPageDown"},
    {111, "ecSelPageLeft"},
    {112, "ecSelPageRight"},
    {113, "ecSelPageTop"},
    {114, "ecSelPageBottom"},
    {115, "ecSelEditorTop"},
    {116, "ecSelEditorBottom"},
    {117, "ecSelGotoXY"},
    {198, "ecSelWord"},
    {199, "ecSelectAll"},
    {501, "ecDeleteLastChar"},
    {502, "ecDeleteChar"},
    {503, "ecDeleteWord"},
    {504, "ecDeleteLastWord"},
    {505, "ecDeleteBOL"},
    {506, "ecDeleteEOL"},
    {507, "ecDeleteLine"},
    {508, "ecClearAll"},
    {509, "ecLineBreak"},
    {510, "ecInsertLine"},
    {511, "ecChar"},
    {550, "ecImeStr"},
    {601, "ecUndo"},
    {602, "ecRedo"},
    {603, "ecCut"},
    {201, "ecCopy"},
    {604, "ecPaste"},
    {211, "ecScrollUp"},
    {212, "ecScrollDown"},
    {213, "ecScrollLeft"},
    {214, "ecScrollRight"},
    {221, "ecInsertMode"},
    {222, "ecOverwriteMode"},
    {223, "ecToggleMode"},
    {610, "ecBlockIndent"},
    {611, "ecBlockUnindent"},
    {612, "ecTab"},
    {613, "ecShiftTab"},
    {250, "ecMatchBracket"},
    {251, "ecCommentBlock"},
    {231, "ecNormalSelect"},
    {232, "ecColumnSelect"},
    {233, "ecLineSelect"},
    {650, "ecAutoCompletion"},
    {1001, "ecUserFirst"},
    {490, "ecContextHelp"},
    {301, "ecGotoMarker0"},
    {302, "ecGotoMarker1"},
    {303, "ecGotoMarker2"},
    {304, "ecGotoMarker3"},
    {305, "ecGotoMarker4"},
    {306, "ecGotoMarker5"},
    {307, "ecGotoMarker6"},
    {308, "ecGotoMarker7"},
    {309, "ecGotoMarker8"},
    {310, "ecGotoMarker9"},
    {351, "ecSetMarker0"},
    {352, "ecSetMarker1"},
    {353, "ecSetMarker2"},
    {354, "ecSetMarker3"},
    {355, "ecSetMarker4"},
    {356, "ecSetMarker5"},
    {357, "ecSetMarker6"},
    {358, "ecSetMarker7"},
    {359, "ecSetMarker8"},
    {360, "ecSetMarker9"},
    {620, "ecUpperCase"},
    {621, "ecLowerCase"},
    {622, "ecToggleCase"},
    {623, "ecTitleCase"},
    {625, "ecUpperCaseBlock"},
    {626, "ecLowerCaseBlock"},
    {627, "ecToggleCaseBlock"},
    {630, "ecString"},
}};

bool EditorCommandToIdent(std::int32_t command, QString &ident)
{
    for (const TEditorCommandEntry &entry : EditorCommandTable) {
        // Example: 3 gives "ecUp"; ecGotFocus (480) has no entry, so the result is false and ident
        // keeps its old value.
        if (entry.Value == command) {
            ident = QString::fromLatin1(entry.Name);
            return true;
        }
    }
    return false;
}

bool IdentToEditorCommand(const QString &ident, std::int32_t &command)
{
    for (const TEditorCommandEntry &entry : EditorCommandTable) {
        // "ECUP", "ecup" and "ecUp" all give 3.
        if (ident.compare(QLatin1StringView(entry.Name), Qt::CaseInsensitive) == 0) {
            command = entry.Value;
            return true;
        }
    }
    return false;
}

QString EditorCommandToCodeString(TVeEditorCommand command)
{
    QString ident;
    if (EditorCommandToIdent(command, ident))
        return ident;
    // Commands with no entry, such as ecLostFocus (481), come out as "481".
    return QString::number(command);
}

namespace {

// Digits and ASCII capitals begin a word; a run of them stays together, so "BOL" in "DeleteBOL" is
// one word.
bool isWordStart(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

} // namespace

QString ConvertCodeStringToExtended(const QString &codeString)
{
    if (!codeString.startsWith(QLatin1StringView("ec")))
        return codeString;
    const QString s = codeString.mid(2);
    QString result;
    result.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A blank goes before a capital or digit that follows any other character: "SelLeft"
        // becomes "Sel Left", "GotoXY" becomes "Goto XY", and "GotoMarker3" becomes "Goto Marker
        // 3".
        if (i > 0 && isWordStart(s[i]) && !isWordStart(s[i - 1]))
            result += u' ';
        result += s[i];
    }
    // Only "Sel" and "Marker" followed by a blank are replaced, so "Select All" from ecSelectAll
    // is not touched.
    result.replace(QLatin1StringView("Sel "), QLatin1StringView("Select "));
    result.replace(QLatin1StringView("Marker "), QLatin1StringView("Bookmark "));
    return result.trimmed();
}
