#pragma once
// The closing characters typed for the user: ")", "]" and the quotes put in
// after their opener, the "{" block laid out over three lines, and the
// closing key that steps over what was put in for it (or closes the block on
// the brace's line again). Each insertion is remembered on a stack, innermost
// last, so that nested pairs on one line close one after the other.
//
// An entry holds its opener's place counted from the text's start and its
// closer's counted from the text's end: typing, deleting and breaking lines
// at the caret, which stands between the two, moves neither. An entry goes
// when the caret leaves the span between its opener and its closer, or when
// either of them is gone; what is left is only what the user still sees as
// put in for them.

#include "editcore/VeEditCore.h"

#include <QChar>
#include <QString>

#include <vector>

// Which characters are closed as they are typed.
struct TVeClosingOptions {
    bool Parentheses = false;
    bool DoubleQuote = false;
    bool SingleQuote = false;
    bool SquareBracket = false;
    bool Brace = false; // "{" types a block
};

class TVeTypingAids
{
public:
    explicit TVeTypingAids(TVeEditCore &editor) : m_editor(editor) {}
    TVeTypingAids(const TVeTypingAids &) = delete;
    TVeTypingAids &operator=(const TVeTypingAids &) = delete;

    // A character about to be typed at the caret. Puts in what closes it, or
    // steps over the closer put in for it; the key is cleared when nothing is
    // left for the editor to type.
    void KeyPress(QChar &key, const TVeClosingOptions &options);
    // The caret moved or the text changed: entries the caret left, or whose
    // opener or closer is gone, are forgotten.
    void CaretMoved();
    // A new text: nothing is remembered.
    void Clear() { m_stack.clear(); }
    bool Empty() const { return m_stack.empty(); }

    // More entries than this and the oldest go.
    static constexpr int kMaxDepth = 256;

private:
    struct TEntry {
        QChar Opener;
        QChar Closer;
        // 0-based line and character of the opener, from the text's start.
        int OpenLine = 0;
        int OpenChar = 0;
        // The closer's line counted from the last line (0 = the last), and
        // its character counted from its line's end (1 = the last).
        int CloseLinesFromEnd = 0;
        int CloseCharsFromEnd = 0;
        // A block: its empty line's blanks as put in, and their width.
        bool Block = false;
        QString MiddleIndent;
        int MiddleWidth = 0;
        // Blanks typed right after the brace, before anything else on the
        // block's empty line: they follow the brace if the block is closed
        // on its line, and indent nothing.
        int BlanksAfterBrace = 0;
        // Nothing but such blanks done since the block went in: the caret
        // has stayed where the block left it (0-based line and character).
        bool Untouched = false;
        int UntouchedLine = -1;
        int UntouchedChar = -1;
    };
    struct TPlace {
        int Line = -1; // 0-based
        int Char = -1; // 0-based
    };

    TPlace CloserPlace(const TEntry &entry) const;
    // The opener and closer are where the entry says, and the caret between.
    bool Holds(const TEntry &entry) const;
    void Prune();
    bool StepOver(QChar key);
    bool CloseBlockOnItsLine();
    // The caret on a new block's empty line where its indentation ends,
    // nothing done there since the block went in but blanks after the
    // brace: the entry of that block, else null.
    TEntry *UntouchedBlock();
    void OpenBlock();
    void Push(TEntry entry);
    // The caret stands after an odd number of backslashes.
    bool Escaped() const;
    QStringView LineView(int index) const;

    TVeEditCore &m_editor;
    std::vector<TEntry> m_stack;
    // Set while this class edits: the caret passes places it need not stay in.
    bool m_busy = false;
};
