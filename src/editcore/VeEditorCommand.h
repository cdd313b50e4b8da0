#pragma once
// Editor commands: the 16-bit numbers that key strokes and callers hand to the
// editor's command execution, their identifiers, and the readable names the
// key-map page shows.

#include <QString>

#include <array>
#include <cstdint>

using TVeEditorCommand = std::uint16_t;

constexpr TVeEditorCommand ecNone = 0;
constexpr TVeEditorCommand ecLeft = 1;
constexpr TVeEditorCommand ecRight = 2;
constexpr TVeEditorCommand ecUp = 3;
constexpr TVeEditorCommand ecDown = 4;
constexpr TVeEditorCommand ecWordLeft = 5;
constexpr TVeEditorCommand ecWordRight = 6;
constexpr TVeEditorCommand ecLineStart = 7;
constexpr TVeEditorCommand ecLineEnd = 8;
constexpr TVeEditorCommand ecPageUp = 9;
constexpr TVeEditorCommand ecPageDown = 10;
constexpr TVeEditorCommand ecPageLeft = 11;
constexpr TVeEditorCommand ecPageRight = 12;
constexpr TVeEditorCommand ecPageTop = 13;
constexpr TVeEditorCommand ecPageBottom = 14;
constexpr TVeEditorCommand ecEditorTop = 15;
constexpr TVeEditorCommand ecEditorBottom = 16;
constexpr TVeEditorCommand ecGotoXY = 17;
constexpr TVeEditorCommand ecSelLeft = 101;
constexpr TVeEditorCommand ecSelRight = 102;
constexpr TVeEditorCommand ecSelUp = 103;
constexpr TVeEditorCommand ecSelDown = 104;
constexpr TVeEditorCommand ecSelWordLeft = 105;
constexpr TVeEditorCommand ecSelWordRight = 106;
constexpr TVeEditorCommand ecSelLineStart = 107;
constexpr TVeEditorCommand ecSelLineEnd = 108;
constexpr TVeEditorCommand ecSelPageUp = 109;
constexpr TVeEditorCommand ecSelPageDown = 110;
constexpr TVeEditorCommand ecSelPageLeft = 111;
constexpr TVeEditorCommand ecSelPageRight = 112;
constexpr TVeEditorCommand ecSelPageTop = 113;
constexpr TVeEditorCommand ecSelPageBottom = 114;
constexpr TVeEditorCommand ecSelEditorTop = 115;
constexpr TVeEditorCommand ecSelEditorBottom = 116;
constexpr TVeEditorCommand ecSelGotoXY = 117;
constexpr TVeEditorCommand ecSelWord = 198;
constexpr TVeEditorCommand ecSelectAll = 199;
constexpr TVeEditorCommand ecDeleteLastChar = 501;
constexpr TVeEditorCommand ecDeleteChar = 502;
constexpr TVeEditorCommand ecDeleteWord = 503;
constexpr TVeEditorCommand ecDeleteLastWord = 504;
constexpr TVeEditorCommand ecDeleteBOL = 505;
constexpr TVeEditorCommand ecDeleteEOL = 506;
constexpr TVeEditorCommand ecDeleteLine = 507;
constexpr TVeEditorCommand ecClearAll = 508;
constexpr TVeEditorCommand ecLineBreak = 509;
constexpr TVeEditorCommand ecInsertLine = 510;
constexpr TVeEditorCommand ecChar = 511;
constexpr TVeEditorCommand ecImeStr = 550;
constexpr TVeEditorCommand ecUndo = 601;
constexpr TVeEditorCommand ecRedo = 602;
constexpr TVeEditorCommand ecCut = 603;
constexpr TVeEditorCommand ecCopy = 201;
constexpr TVeEditorCommand ecPaste = 604;
constexpr TVeEditorCommand ecScrollUp = 211;
constexpr TVeEditorCommand ecScrollDown = 212;
constexpr TVeEditorCommand ecScrollLeft = 213;
constexpr TVeEditorCommand ecScrollRight = 214;
constexpr TVeEditorCommand ecInsertMode = 221;
constexpr TVeEditorCommand ecOverwriteMode = 222;
constexpr TVeEditorCommand ecToggleMode = 223;
constexpr TVeEditorCommand ecBlockIndent = 610;
constexpr TVeEditorCommand ecBlockUnindent = 611;
constexpr TVeEditorCommand ecTab = 612;
constexpr TVeEditorCommand ecShiftTab = 613;
constexpr TVeEditorCommand ecMatchBracket = 250;
constexpr TVeEditorCommand ecCommentBlock = 251;
constexpr TVeEditorCommand ecNormalSelect = 231;
constexpr TVeEditorCommand ecColumnSelect = 232;
constexpr TVeEditorCommand ecLineSelect = 233;
constexpr TVeEditorCommand ecAutoCompletion = 650;
constexpr TVeEditorCommand ecUserFirst = 1001;
constexpr TVeEditorCommand ecContextHelp = 490;
constexpr TVeEditorCommand ecGotoMarker0 = 301;
constexpr TVeEditorCommand ecGotoMarker1 = 302;
constexpr TVeEditorCommand ecGotoMarker2 = 303;
constexpr TVeEditorCommand ecGotoMarker3 = 304;
constexpr TVeEditorCommand ecGotoMarker4 = 305;
constexpr TVeEditorCommand ecGotoMarker5 = 306;
constexpr TVeEditorCommand ecGotoMarker6 = 307;
constexpr TVeEditorCommand ecGotoMarker7 = 308;
constexpr TVeEditorCommand ecGotoMarker8 = 309;
constexpr TVeEditorCommand ecGotoMarker9 = 310;
constexpr TVeEditorCommand ecSetMarker0 = 351;
constexpr TVeEditorCommand ecSetMarker1 = 352;
constexpr TVeEditorCommand ecSetMarker2 = 353;
constexpr TVeEditorCommand ecSetMarker3 = 354;
constexpr TVeEditorCommand ecSetMarker4 = 355;
constexpr TVeEditorCommand ecSetMarker5 = 356;
constexpr TVeEditorCommand ecSetMarker6 = 357;
constexpr TVeEditorCommand ecSetMarker7 = 358;
constexpr TVeEditorCommand ecSetMarker8 = 359;
constexpr TVeEditorCommand ecSetMarker9 = 360;
constexpr TVeEditorCommand ecUpperCase = 620;
constexpr TVeEditorCommand ecLowerCase = 621;
constexpr TVeEditorCommand ecToggleCase = 622;
constexpr TVeEditorCommand ecTitleCase = 623;
constexpr TVeEditorCommand ecUpperCaseBlock = 625;
constexpr TVeEditorCommand ecLowerCaseBlock = 626;
constexpr TVeEditorCommand ecToggleCaseBlock = 627;
constexpr TVeEditorCommand ecString = 630;

// Sent through the command processing when the editor gains and loses the
// keyboard focus; not part of the named table.
constexpr TVeEditorCommand ecGotFocus = 480;
constexpr TVeEditorCommand ecLostFocus = 481;

// The selecting form of a movement command is the movement plus this.
constexpr TVeEditorCommand ecSelection = 100;

struct TEditorCommandEntry {
    std::int32_t Value;
    const char *Name;
};

// The named commands, in their fixed order.
extern const std::array<TEditorCommandEntry, 101> EditorCommandTable;

// The identifier of a command; false when the table has none.
bool EditorCommandToIdent(std::int32_t command, QString &ident);
// The command of an identifier (compared without regard to ASCII case, as
// streamed identifiers are); false when the table has none.
bool IdentToEditorCommand(const QString &ident, std::int32_t &command);
// The identifier, or the number in decimal when the table has none.
QString EditorCommandToCodeString(TVeEditorCommand command);
// The readable name of an identifier: ecSelLeft reads "Select Left",
// ecGotoMarker3 "Goto Bookmark 3". A text not starting with "ec" is returned as it is.
QString ConvertCodeStringToExtended(const QString &codeString);
