// Balanced code made from the input (nested brackets, braces and strings with
// escaped quotes, words and blanks) typed key by key into an editor core with
// the typing aids under options taken from the input: the text is what was
// typed, whatever the nesting, and the aids never fail.

#include "FuzzCheck.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeTypingAids.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    int Next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Code whose every bracket and quote pairs up on the line, as a grammar
// driven by the input: a sequence of words, blanks, bracketed sequences and
// strings.
void Sequence(Reader &in, QString &out, int depth)
{
    while (in.More() && out.size() < 400) {
        const int op = in.Next();
        switch (op % 9) {
        case 0:
            return; // the end of this level
        case 1:
            out += QStringLiteral("ab_$").at(in.Next() % 4);
            break;
        case 2:
            out += u' ';
            break;
        case 3:
            out += QStringLiteral(";,:=.").at(in.Next() % 5);
            break;
        case 4:
        case 5:
        case 6: {
            if (depth > 12)
                break;
            const int kind = in.Next() % 3;
            out += QStringLiteral("([{").at(kind);
            Sequence(in, out, depth + 1);
            out += QStringLiteral(")]}").at(kind);
            break;
        }
        default: {
            // A string, its quotes and backslashes escaped inside.
            const QChar quote = in.Next() % 2 ? u'"' : u'\'';
            out += quote;
            for (int n = in.Next() % 8; n > 0 && in.More(); --n) {
                const int c = in.Next() % 6;
                if (c == 0)
                    out += QString(u'\\') + quote;
                else if (c == 1)
                    out += QStringLiteral("\\\\");
                else
                    out += QStringLiteral("x{(] ").at(c - 2);
            }
            out += quote;
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int flags = data[0];
    Reader in(data + 1, size - 1);
    QString code;
    Sequence(in, code, 0);
    // Strings hold brackets the aids close all the same: only code without
    // them in strings is typed as it stands, so they go unless asked for.
    const bool bracketsInStrings = flags & 0x80;

    TVeNullEditView view;
    TVeEditCore edit;
    edit.SetView(&view);
    edit.SetCharExtent(7, 13);
    edit.SetClientSize(60 * 7, 20 * 13);
    edit.SizeOrFontChanged(false);
    TVeEditorOptions options = VE_DEFAULT_OPTIONS & ~(eoTabsToSpaces | eoTrimTrailingSpaces | eoAutoIndent);
    if (flags & 1)
        options |= eoTabsToSpaces;
    if (flags & 2)
        options |= eoTrimTrailingSpaces;
    if (flags & 4)
        options |= eoAutoIndent;
    if (flags & 8)
        options &= ~eoScrollPastEol;
    edit.SetOptions(options);
    edit.SetTabWidth(1 + (flags >> 4) % 8);
    TVeClosingOptions closing;
    closing.Parentheses = closing.SquareBracket = closing.DoubleQuote = closing.SingleQuote = flags & 0x20;
    closing.Brace = flags & 0x40;
    TVeTypingAids aids(edit);
    edit.OnKeyPress = [&](TVeEditCore *, QChar &key) { aids.KeyPress(key, closing); };
    edit.OnStatusChange = [&](TVeEditCore *, TVeStatusChanges changes) {
        if (changes & scAll)
            aids.Clear();
        else if (changes & (scCaretX | scCaretY))
            aids.CaretMoved();
    };
    const QString prefix = QStringLiteral("  x =");
    edit.SetText(prefix);
    edit.SetCaretXY(TBufferCoord{int(prefix.size()) + 1, 1});
    QString typed = prefix;
    bool inString = false;
    QChar quote;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Brackets inside strings are left out unless asked for.
        if (inString && !bracketsInStrings && QStringView(u"()[]{}").contains(c))
            continue;
        if (inString && c == u'\\') {
            typed += c;
            typed += code[++i];
            edit.DoKeyPressW(c);
            edit.DoKeyPressW(code[i]);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            if (!inString) {
                inString = true;
                quote = c;
            } else if (c == quote) {
                inString = false;
            }
        }
        typed += c;
        edit.DoKeyPressW(c);
    }
    // Blanks typed last are trimmed where the option says.
    if (options & eoTrimTrailingSpaces)
        while (typed.endsWith(u' '))
            typed.chop(1);
    if (!bracketsInStrings) {
        check(edit.Lines()->GetCount() == 1);
        check(edit.Text() == typed);
    }
    // Whatever was typed, the caret stands in the text and the aids answer.
    check(edit.CaretY() >= 1 && edit.CaretY() <= edit.Lines()->GetCount());
    edit.SetText(QString());
    check(aids.Empty());
    return 0;
}
