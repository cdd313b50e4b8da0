// The guard of the editing commands: thousands of random command sequences
// (fixed seed) over several option sets and all three selection modes, with
// and without trimming of trailing blanks (undo gives the cut blanks back,
// tabs as tabs). After each sequence, undoing everything gives back the starting text and the
// caret from before the first change, redoing everything gives the final text,
// and Modified follows; a second undo of everything lands at the start again.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace edit_roundtrip_test {

namespace {

// Keeps the clipboard in memory for the editor under test. The Clip action writes the three fields
// directly, so hasBlock can be set apart from what SetText would derive from the data.
class MemoryClipboard : public TVeEditClipboard
{
public:
    bool HasText() const override { return !text.isEmpty(); }
    QString GetText() const override { return text; }
    bool GetBlock(QByteArray &data) const override
    {
        // The block is copied out even when hasBlock is false; only the return value says whether
        // the caller should use it.
        data = block;
        return hasBlock;
    }
    void SetText(const QString &value, const QByteArray &data) override
    {
        text = value;
        block = data;
        // Empty block data counts as no block, so clearing the clipboard with an empty array also
        // drops the block.
        hasBlock = !data.isEmpty();
    }
    QString text;
    QByteArray block;
    bool hasBlock = false;
};

using SizedView = TVeNullEditView;

// The wordWrap field defaults to false, so only sets that give a fourth value turn wrapping on.
struct OptionSet {
    const char *name;
    TVeEditorOptions options;
    int tabWidth;
    bool wordWrap = false;
};

// Each set is run in all three selection modes by the test below, with up to 250 rounds per set
// and mode.
const OptionSet kOptionSets[] = {
    {"defaults", VE_DEFAULT_OPTIONS, 4},
    {"tabs, tab indent, no group undo",
     (VE_DEFAULT_OPTIONS & ~(eoGroupUndo | eoTabsToSpaces)) | eoTabIndent | eoEnhanceHomeKey | eoKeepCaretX, 4},
    {"caret bound to the text, no auto indent",
     VE_DEFAULT_OPTIONS & ~(eoScrollPastEol | eoAutoIndent | eoSmartTabs | eoSmartTabDelete), 8},
    {"tabs, no smart tab delete, right mouse, half pages",
     (VE_DEFAULT_OPTIONS & ~(eoTabsToSpaces | eoSmartTabDelete | eoEnhanceEndKey)) | eoHalfPageScroll |
         eoScrollByOneLess,
     3},
    {"word wrap at 40 columns", VE_DEFAULT_OPTIONS | eoEnhanceHomeKey | eoKeepCaretX, 4, true},
    {"trim trailing blanks", VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces, 4},
    {"trim trailing blanks, tabs, tab indent",
     (VE_DEFAULT_OPTIONS & ~(eoTabsToSpaces | eoSmartTabDelete)) | eoTrimTrailingSpaces | eoTabIndent, 4},
    {"trim trailing blanks, caret bound to the text",
     (VE_DEFAULT_OPTIONS & ~(eoScrollPastEol | eoTabsToSpaces)) | eoTrimTrailingSpaces, 8},
    {"trim trailing blanks, word wrap", VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces | eoKeepCaretX, 4, true},
};

// One of these is drawn whenever RandomAction's roll is 34 or more, so 66 of 100 rolls; each
// command is equally likely.
const TVeEditorCommand kCommands[] = {
    ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight, ecLineStart, ecLineEnd, ecPageUp, ecPageDown,
    ecEditorTop, ecEditorBottom, ecSelLeft, ecSelRight, ecSelUp, ecSelDown, ecSelWordLeft, ecSelWordRight,
    ecSelLineStart, ecSelLineEnd, ecSelEditorBottom, ecSelWord, ecSelectAll, ecDeleteLastChar, ecDeleteChar,
    ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL, ecDeleteLine, ecLineBreak, ecInsertLine, ecCut,
    ecCopy, ecPaste, ecBlockIndent, ecBlockUnindent, ecTab, ecShiftTab, ecUpperCase, ecLowerCase, ecToggleCase,
    ecTitleCase, ecUpperCaseBlock, ecLowerCaseBlock, ecToggleCaseBlock, ecToggleMode, ecMatchBracket,
    ecNormalSelect, ecColumnSelect, ecLineSelect,
};

class Runner
{
public:
    // Fresh runs here so that edit() already points at an editor when the first sequence is drawn.
    explicit Runner(std::uint32_t seed) : rng(seed) { Fresh(); }

    // A new editor for each sequence: nothing carries over.
    void Fresh()
    {
        // The clipboard and view outlive each editor and are handed to the new one. The clipboard
        // is emptied so that text from an earlier sequence cannot reach a paste in the next.
        editor = std::make_unique<TVeEditCore>();
        editor->SetClipboard(&clipboard);
        editor->SetView(&view);
        // Characters are 8 by 16 pixels and the client area is 40 characters plus 2 pixels wide
        // and 10 lines high. The Drop action aims at the same 8 by 16 grid.
        editor->SetCharExtent(8, 16);
        editor->SetClientSize(2 + 40 * 8, 10 * 16);
        editor->SizeOrFontChanged(false);
        clipboard.SetText(QString(), QByteArray());
    }

    // Gives a uniform value from 0 to n-1, so n must be at least 1. Chance(12) is true for 12 of
    // the 100 values Pick(100) can give.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(int percent) { return Pick(100) < percent; }

    QString RandomText(int maxLength, bool breaks)
    {
        // The array counts its terminating null, so one is taken off its size and the null is
        // never drawn from here.
        static const char16_t alphabet[] = u"ab cd(){}\t XY_1.\u00E9\u4E2D";
        QString s;
        const int n = Pick(maxLength + 1);
        for (int i = 0; i < n; ++i) {
            // A loop step can add two code units, a CRLF or a surrogate pair, so a string of up to
            // 2n units can come from n steps.
            if (breaks && Chance(12)) {
                const int kind = Pick(3);
                s += kind == 0 ? QStringLiteral("\r\n") : kind == 1 ? QStringLiteral("\n") : QStringLiteral("\r");
            } else if (Chance(2)) {
                // The 2 percent chances nest: a pair is tried only when the null was not drawn, so
                // it comes a little less often than 2 percent.
                s += QChar(u'\0'); // text, not an end
            } else if (Chance(2)) {
                s += QChar(0xD83D); // a surrogate pair
                s += QChar(0xDE00);
            } else {
                s += QChar(alphabet[Pick(int(std::size(alphabet)) - 1)]);
            }
        }
        return s;
    }

    // Builds 1 to 7 lines joined by CRLF. A fifth of them are empty. About 30 percent get 0 to 5
    // leading blanks, which are either all spaces or all tabs.
    QString StartText()
    {
        QStringList lines;
        const int n = 1 + Pick(7);
        for (int i = 0; i < n; ++i) {
            QString line = Chance(20) ? QString() : RandomText(14, false);
            if (Chance(30))
                line.prepend(QString(Pick(6), Chance(50) ? u' ' : u'\t'));
            lines << line;
        }
        return lines.join(QStringLiteral("\r\n"));
    }

    TBufferCoord RandomPos()
    {
        // An empty line list is treated as one line, so the line drawn is still 1 or 2.
        const int count = std::max(1, edit().Lines()->GetCount());
        // The line can be one past the last line and the column can lie past the line's end, so
        // Goto also tests positions outside the text.
        const int line = 1 + Pick(count + 1);
        return TBufferCoord{1 + Pick(20), line};
    }

    // One step of a sequence, drawn at random and replayed as often as needed.
    struct Action {
        // Only the fields a kind needs are filled. Command uses command, Goto uses pos and
        // command, Drop uses x, y and shift, and Clip uses text and blockKind.
        enum Kind { Command, Char, Ime, Goto, SelText, Clip, Drop } kind = Command;
        TVeEditorCommand command = ecNone;
        QChar aChar;
        QString text;
        TBufferCoord pos;
        int x = 0, y = 0, blockKind = 0;
        TShiftState shift = 0;
    };

    Action RandomAction()
    {
        Action a;
        // The roll splits into 22 percent typed characters, 3 IME strings, 3 gotos, 2 SetSelText,
        // 2 clipboard loads, 2 drops and 66 commands.
        const int what = Pick(100);
        if (what < 22) {
            a.kind = Action::Char;
            // The literal holds 14 characters, so Pick(14) can reach each one, the tab included.
            a.aChar = QChar(u"ab (){}_ .xY\u00E9\t"[Pick(14)]);
        } else if (what < 25) {
            a.kind = Action::Ime;
            a.text = RandomText(4, false);
        } else if (what < 28) {
            a.kind = Action::Goto;
            a.pos = RandomPos();
            a.command = Chance(50) ? ecSelGotoXY : ecGotoXY;
        } else if (what < 30) {
            a.kind = Action::SelText;
            a.text = RandomText(12, true);
        } else if (what < 32) {
            a.kind = Action::Clip;
            a.text = RandomText(16, true);
            a.blockKind = Pick(5);
        } else if (what < 34) {
            // Drag the selection somewhere in the same editor.
            a.kind = Action::Drop;
            // The drop point is fixed in pixels when the action is drawn, using the gutter width
            // of the editor that is current at that moment. Every replay then uses those same
            // pixels, for example gutter plus 2 plus 29 times 8 for the last column.
            a.x = edit().GutterWidth() + 2 + Pick(30) * 8;
            // The drop lands on one of 9 rows of 16 pixels, 3 pixels into the row.
            a.y = Pick(9) * 16 + 3;
            a.shift = Chance(40) ? ssCtrl : 0;
        } else {
            a.command = kCommands[Pick(int(std::size(kCommands)))];
        }
        return a;
    }

    // Runs an action; the log gets what it did. Typed: a change at the caret
    // without a selection, which undo takes back to that caret.
    void Apply(const Action &a, std::ostringstream &log)
    {
        // typed is reset on every action, so it describes only the action just run.
        typed = false;
        // The selection is read before the action runs, because the action can change it.
        const bool selection = edit().SelAvail();
        switch (a.kind) {
        case Action::Char:
            log << "char(" << int(a.aChar.unicode()) << ") ";
            typed = !selection;
            edit().CommandProcessor(ecChar, a.aChar);
            break;
        case Action::Ime:
            log << "ime(" << a.text.size() << ":" << a.text.toStdString() << ") ";
            typed = !selection;
            edit().CommandProcessor(ecImeStr, QChar(), a.text);
            break;
        case Action::Goto:
            log << (a.command == ecSelGotoXY ? "selgoto(" : "goto(") << a.pos.Char << "," << a.pos.Line << ") ";
            edit().CommandProcessor(a.command, QChar(), a.pos);
            break;
        case Action::SelText:
            log << "seltext(" << a.text.size() << ") ";
            edit().SetSelText(a.text);
            break;
        case Action::Clip:
            // Clip does not touch the editor; it only sets what a later paste or drop will find.
            // Kinds 0 to 2 give real block data for that selection mode, 3 gives a one-byte block,
            // and 4 gives no block at all.
            clipboard.text = a.text;
            clipboard.hasBlock = a.blockKind < 4;
            clipboard.block = a.blockKind < 3 ? TVeEditCore::MakeBlockData(TVeSelectionMode(a.blockKind), a.text)
                              : a.blockKind == 3 ? QByteArray(1, char(7))
                                                 : QByteArray();
            log << "clip(" << a.text.size() << "," << a.blockKind << ") ";
            break;
        case Action::Drop:
            log << "drop(" << a.x << "," << a.y << "," << int(a.shift) << ") ";
            // The editor is both the source and the target. Ctrl is held in 40 percent of drops.
            edit().DragDrop(&edit(), a.x, a.y, a.shift);
            break;
        case Action::Command:
            log << EditorCommandToCodeString(a.command).toStdString() << " ";
            typed = !selection && (a.command == ecDeleteLastChar || a.command == ecDeleteChar ||
                                   a.command == ecLineBreak || a.command == ecInsertLine || a.command == ecTab);
            edit().CommandProcessor(a.command, QChar());
            break;
        }
    }

    std::mt19937 rng;
    bool typed = false;
    MemoryClipboard clipboard;
    SizedView view;
    std::unique_ptr<TVeEditCore> editor;
    TVeEditCore &edit() { return *editor; }
};

// Group breaks alone do not count as a change; any item with another reason does.
bool HasChange(const TVeEditUndoList &list)
{
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Item(i).Reason != crGroupBreak)
            return true;
    return false;
}

std::string Show(const QString &s)
{
    std::string out;
    for (QChar c : s) {
        if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else if (c == u'\t')
            out += "\\t";
        else if (c.unicode() < 32 || c.unicode() > 126)
            out += "\\u" + QString::number(c.unicode(), 16).toStdString();
        else
            out += char(c.unicode());
    }
    return out;
}

std::string Show(const TBufferCoord &p) { return "(" + std::to_string(p.Char) + "," + std::to_string(p.Line) + ")"; }

// Holds all that is needed to replay a run, so Minimise can copy it and remove actions one at a
// time.
struct Sequence {
    const OptionSet *set;
    TVeSelectionMode mode;
    QString start;
    TBufferCoord caret;
    std::vector<Runner::Action> actions;
};

Sequence RandomSequence(Runner &r, const OptionSet &set, TVeSelectionMode mode)
{
    // Braced initialisers are evaluated left to right, so the start text is always drawn before
    // the caret and the same seed gives the same sequence. The caret can lie beyond the text.
    Sequence seq{&set, mode, r.StartText(), TBufferCoord{1 + r.Pick(20), 1 + r.Pick(8)}, {}};
    const int steps = 10 + r.Pick(30);
    for (int i = 0; i < steps; ++i)
        seq.actions.push_back(r.RandomAction());
    return seq;
}

// Runs a sequence; an empty text when it held, else what went wrong. With
// trace, every step and replay is written out.
std::string RunSequence(Runner &r, const Sequence &seq, bool trace)
{
    // Each run, replays inside Minimise included, starts from a new editor with an empty
    // clipboard.
    r.Fresh();
    TVeEditCore &edit = r.edit();
    edit.SetOptions(seq.set->options);
    edit.SetTabWidth(seq.set->tabWidth);
    edit.SetWordWrap(seq.set->wordWrap);
    edit.SetInsertMode(true);
    edit.SetText(seq.start);
    edit.SetSelectionMode(seq.mode);
    edit.SetCaretXY(seq.caret);
    // Modified is cleared and the undo list emptied after loading, so undoing everything should
    // stop at the loaded text with Modified false.
    edit.SetModified(false);
    edit.ClearUndo();
    // The comparison uses the text as the editor holds it after loading, not seq.start, so any
    // change made while loading is not reported as a failure.
    const QString start = edit.Text();
    std::ostringstream log;
    log << "set '" << seq.set->name << "' mode " << int(seq.mode) << " start '" << Show(start) << "' caret "
        << Show(edit.CaretXY()) << ": ";
    bool changed = false;
    bool typedFirst = false;
    TBufferCoord firstCaret{};
    for (const Runner::Action &action : seq.actions) {
        // This is the caret before the action; it is kept as firstCaret if this action makes the
        // first change.
        const TBufferCoord caret = edit.CaretXY();
        r.Apply(action, log);
        if (trace)
            log << "\n    -> '" << Show(edit.Text()) << "' caret " << Show(edit.CaretXY()) << " sel "
                << Show(edit.RawBlockBegin()) << Show(edit.RawBlockEnd()) << " mode " << int(edit.ActiveSelectionMode())
                << "\n  ";
        // The first change is the first action that leaves a real item in the undo list.
        // typedFirst is recorded here, and only then is the caret checked after undo-all.
        if (!changed && HasChange(*edit.UndoList())) {
            changed = true;
            typedFirst = r.typed;
            firstCaret = caret;
        }
    }
    const QString final = edit.Text();
    if (edit.Modified() != changed)
        return log.str() + "\nModified after the sequence is wrong";
    auto undoAll = [&] {
        // The guard ends the loop after 5000 steps even if CanUndo never turns false.
        for (int guard = 0; edit.CanUndo() && guard < 5000; ++guard) {
            edit.Undo();
            if (trace)
                log << "\n  undo -> '" << Show(edit.Text()) << "' caret " << Show(edit.CaretXY()) << " lines "
                    << edit.Lines()->GetCount();
        }
    };
    undoAll();
    if (edit.Text() != start)
        return log.str() + "\nundo-all gave '" + Show(edit.Text()) + "'";
    if (edit.Modified())
        return log.str() + "\nModified after undo-all";
    // The caret is checked only when the first change was typed at the caret without a selection.
    if (typedFirst && !(edit.CaretXY() == firstCaret))
        return log.str() + "\nundo-all left the caret at " + Show(edit.CaretXY()) + ", not " + Show(firstCaret);
    for (int guard = 0; edit.CanRedo() && guard < 5000; ++guard) {
        edit.Redo();
        if (trace)
            log << "\n  redo -> '" << Show(edit.Text()) << "' caret " << Show(edit.CaretXY()) << " lines "
                << edit.Lines()->GetCount();
    }
    if (edit.Text() != final)
        return log.str() + "\nredo-all gave '" + Show(edit.Text()) + "', not '" + Show(final) + "'";
    if (edit.Modified() != changed)
        return log.str() + "\nModified after redo-all is wrong";
    // A second undo-all after redo-all checks that redoing rebuilt the undo list in full.
    undoAll();
    if (edit.Text() != start)
        return log.str() + "\nthe second undo-all gave '" + Show(edit.Text()) + "'";
    return std::string();
}

// Drops actions one at a time while the sequence still fails.
Sequence Minimise(Runner &r, Sequence seq)
{
    // Minimise starts again from the front after every removal that still fails. It stops once no
    // single removal fails, and any failure counts, not just the first message.
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        for (std::size_t i = 0; i < seq.actions.size(); ++i) {
            Sequence shorter = seq;
            shorter.actions.erase(shorter.actions.begin() + std::ptrdiff_t(i));
            if (!RunSequence(r, shorter, false).empty()) {
                seq = shorter;
                shrunk = true;
                break;
            }
        }
    }
    return seq;
}

TEST(EditRoundTrip, UndoAllAndRedoAllOverRandomCommandSequences)
{
    // The fixed seed draws the same sequences on every run.
    Runner r(20240517);
    int failures = 0;
    for (const OptionSet &set : kOptionSets) {
        for (TVeSelectionMode mode : {smNormal, smLine, smColumn}) {
            // Once three failures have been found, every later round, set and mode is skipped.
            for (int round = 0; round < 250 && failures < 3; ++round) {
                const Sequence seq = RandomSequence(r, set, mode);
                if (RunSequence(r, seq, false).empty())
                    continue;
                ++failures;
                // The shortest failing form is run again with trace, so the report shows the text
                // and caret after every step.
                ADD_FAILURE() << "round " << round << ", shortest failing form:\n"
                              << RunSequence(r, Minimise(r, seq), true);
            }
        }
    }
}

} // namespace

} // namespace edit_roundtrip_test
