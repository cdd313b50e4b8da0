#include "export/TeXLatin.h"

#include <algorithm>
#include <iterator>

namespace {

// A combining mark: above or below its letter; the TeX command that sets it
// on a letter (an accent of the font, over a single letter; the commands of
// the marks below take any box); and the mark alone, set over or under a
// box that already has marks.
struct TLatinMark {
    char16_t Mark;
    bool Below;
    const char *Command; // null: the mark is always set as Alone
    const char *Alone;
};

constexpr TLatinMark kMarks[] = {
    {0x0300, false, "\\`", "\\`{}"},
    {0x0301, false, "\\'", "\\'{}"},
    {0x0302, false, "\\^", "\\^{}"},
    {0x0303, false, "\\~", "\\~{}"},
    {0x0304, false, "\\=", "\\={}"},
    {0x0306, false, "\\u", "\\u{}"},
    {0x0307, false, "\\.", "\\.{}"},
    {0x0308, false, "\\\"", "\\\"{}"},
    {0x030A, false, "\\r", "\\r{}"},
    {0x030B, false, "\\H", "\\H{}"},
    {0x030C, false, "\\v", "\\v{}"},
    {0x030F, false, nullptr, "\\reflectbox{\\H{}}"},
    {0x0311, false, nullptr, "\\IBREVE"},
    {0x0323, true, "\\d", nullptr},
    {0x0324, true, nullptr, "\\\"{}"},
    {0x0325, true, nullptr, "\\r{}"},
    {0x0326, true, "\\textcommabelow", nullptr},
    {0x0327, true, "\\c", nullptr},
    {0x0328, true, "\\k", nullptr},
    {0x032D, true, nullptr, "\\^{}"},
    {0x032E, true, nullptr, "\\u{}"},
    {0x0330, true, nullptr, "\\~{}"},
    {0x0331, true, "\\b", nullptr},
};

const TLatinMark *FindMark(char16_t mark)
{
    const auto found =
        std::find_if(std::begin(kMarks), std::end(kMarks), [mark](const TLatinMark &m) { return m.Mark == mark; });
    return found == std::end(kMarks) ? nullptr : found;
}

// The letters that are no base letter with marks: a glyph of the T1 or TS1
// encoding, or one built for it (a bar or a stroke across a letter, a
// letter turned round, two letters in one column).
struct TLatinSpecial {
    char16_t Letter;
    const char *TeX;
};

constexpr TLatinSpecial kSpecials[] = {
    {0x00C6, "\\AE"},
    {0x00D0, "\\DH"},
    {0x00D8, "\\O"},
    {0x00DE, "\\TH"},
    {0x00DF, "\\ss"},
    {0x00E6, "\\ae"},
    {0x00F0, "\\dh"},
    {0x00F8, "\\o"},
    {0x00FE, "\\th"},
    {0x0110, "\\DJ"},
    {0x0111, "\\dj"},
    {0x0126, "\\BAR{0.45em}{H}"},
    {0x0127, "\\BAR{0.52em}{h}"},
    {0x0131, "\\i"},
    {0x0132, "\\IJ"},
    {0x0133, "\\ij"},
    {0x0138, "\\scalebox{0.75}{K}"},
    {0x013F, "\\MIDDOT{L}"},
    {0x0140, "\\MIDDOT{l}"},
    {0x0141, "\\L"},
    {0x0142, "\\l"},
    {0x0149, "\\textquoteright n"},
    {0x0152, "\\OE"},
    {0x0153, "\\oe"},
    {0x0166, "\\BAR{0.3em}{T}"},
    {0x0167, "\\BAR{0.22em}{t}"},
    {0x0180, "\\BAR{0.5em}{b}"},
    {0x0186, "\\TURN{C}"},
    {0x0189, "\\DH"},
    {0x018E, "\\TURN{E}"},
    {0x018F, "\\scalebox{1.3}{\\TURN{e}}"},
    {0x0192, "\\textflorin"},
    {0x0197, "\\BAR{0.28em}{I}"},
    {0x019A, "\\BAR{0.3em}{l}"},
    {0x019F, "\\BAR{0.28em}{O}"},
    {0x01B5, "\\BAR{0.28em}{Z}"},
    {0x01B6, "\\BAR{0.2em}{z}"},
    {0x01C4, "D\\v{Z}"},
    {0x01C5, "D\\v{z}"},
    {0x01C6, "d\\v{z}"},
    {0x01C7, "LJ"},
    {0x01C8, "Lj"},
    {0x01C9, "lj"},
    {0x01CA, "NJ"},
    {0x01CB, "Nj"},
    {0x01CC, "nj"},
    {0x01DD, "\\TURN{e}"},
    {0x01E4, "\\BAR{0.2em}{G}"},
    {0x01E5, "\\BAR{-0.12em}{g}"},
    {0x01F1, "DZ"},
    {0x01F2, "Dz"},
    {0x01F3, "dz"},
    {0x023A, "\\SLASH{A}"},
    {0x023B, "\\SLASH{C}"},
    {0x023C, "\\SLASH{c}"},
    {0x023D, "\\BAR{0.28em}{L}"},
    {0x023E, "\\SLASH{T}"},
    {0x0243, "\\BAR{0.28em}{B}"},
    {0x0244, "\\BAR{0.22em}{U}"},
    {0x0246, "\\SLASH{E}"},
    {0x0247, "\\SLASH{e}"},
    {0x0248, "\\BAR{0.28em}{J}"},
    {0x0249, "\\BAR{0.2em}{j}"},
    {0x024C, "\\BAR{0.26em}{R}"},
    {0x024D, "\\BAR{0.2em}{r}"},
    {0x024E, "\\BAR{0.24em}{Y}"},
    {0x024F, "\\BAR{0.15em}{y}"},
    {0x0259, "\\TURN{e}"},
    {0x0268, "\\BAR{0.2em}{i}"},
    {0x1E9E, "\\SS"},
};

const TLatinSpecial *FindSpecial(char32_t letter)
{
    const auto found = std::find_if(std::begin(kSpecials), std::end(kSpecials),
                                    [letter](const TLatinSpecial &s) { return s.Letter == letter; });
    return found == std::end(kSpecials) ? nullptr : found;
}

// The letters the Vietnamese T5 encoding has a glyph of and T1 has not.
bool IsVietnamese(char32_t letter)
{
    return (letter >= 0x1EA0 && letter <= 0x1EF9) || letter == 0x01A0 || letter == 0x01A1 || letter == 0x01AF ||
           letter == 0x01B0;
}

bool IsAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The letters with marks are built on these.
const char *BaseOf(char32_t base, bool accentAbove)
{
    switch (base) {
    case 0x00C6: return "\\AE";
    case 0x00E6: return "\\ae";
    case 0x00D8: return "\\O";
    case 0x00F8: return "\\o";
    default: break;
    }
    // An accent over an i or j takes the place of its dot; the typewriter
    // font has no dotless j.
    if (base == 'i' && accentAbove)
        return "\\i";
    if (base == 'j' && accentAbove)
        return nullptr;
    return nullptr;
}

// The TeX of a base letter with marks; empty when one of them cannot be set.
QString Build(char32_t base, QStringView marks)
{
    bool above = false;
    for (const QChar m : marks) {
        const TLatinMark *mark = FindMark(m.unicode());
        if (!mark)
            return {};
        above = above || !mark->Below;
    }
    QString tex;
    if (IsAsciiLetter(base) && !(base == 'j' && above)) {
        const char *dotless = BaseOf(base, above);
        tex = dotless ? QString::fromLatin1(dotless) : QString(QChar(char16_t(base)));
    } else if (const char *letter = BaseOf(base, above)) {
        tex = QString::fromLatin1(letter);
    } else {
        return {};
    }
    // The marks above first, the first of them as the font's accent (a
    // letter of the font where it has one), the others stacked over it;
    // then those below, each under all that is there.
    bool single = true;
    for (const bool below : {false, true}) {
        for (const QChar m : marks) {
            const TLatinMark &mark = *FindMark(m.unicode());
            if (mark.Below != below)
                continue;
            if (mark.Command && (below || single))
                tex = QString::fromLatin1(mark.Command) + QLatin1Char('{') + tex + QLatin1Char('}');
            else
                tex = QString::fromLatin1(below ? "\\DN{" : "\\UP{") + QString::fromLatin1(mark.Alone) +
                      QStringLiteral("}{") + tex + QLatin1Char('}');
            single = false;
        }
    }
    return tex;
}

// The TeX of a letter on its own (without marks after it); empty when it is
// not printed.
QString LetterTeX(char32_t letter)
{
    if (IsAsciiLetter(letter))
        return QString(QChar(char16_t(letter)));
    if (letter >= 0x10000)
        return {};
    if (const TLatinSpecial *special = FindSpecial(letter))
        return QString::fromLatin1(special->TeX);
    const QString decomposed = QString(QChar(char16_t(letter))).normalized(QString::NormalizationForm_D);
    if (decomposed.size() < 2 || decomposed[0].unicode() >= 0x0250 || decomposed[0].isMark())
        return {};
    const QString built = Build(decomposed[0].unicode(), QStringView(decomposed).mid(1));
    if (IsVietnamese(letter)) {
        // The glyph of the Vietnamese encoding where TeX has it; else built.
        return QStringLiteral("\\VN{") + QChar(char16_t(letter)) + QStringLiteral("}{") +
               (built.isEmpty() ? QStringLiteral("\\NOGLYPH") : built) + QLatin1Char('}');
    }
    return built;
}

bool IsCombining(char16_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}

void AppendHex(QByteArray &text, char32_t code)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        text.append(kHex[(code >> shift) & 0xF]);
}

} // namespace

bool TeXPrintsLatinLetter(char32_t letter)
{
    return !IsAsciiLetter(letter) && !LetterTeX(letter).isEmpty();
}

bool TeXSetsLatinMark(char16_t mark)
{
    return FindMark(mark) != nullptr;
}

int TeXLatinJoin(const char16_t *base, const char16_t *end, int most, QByteArray &key)
{
    key.clear();
    const char16_t letter = *base;
    const bool printed = IsAsciiLetter(letter) || TeXPrintsLatinLetter(letter);
    int marks = 0;
    while (marks < most && base + 1 + marks < end && IsCombining(base[1 + marks]))
        ++marks;
    // The most marks that compose with the letter, or can be set on what
    // they compose to.
    for (int count = marks; count > 0; --count) {
        const QString composed =
            QString::fromUtf16(base, count + 1).normalized(QString::NormalizationForm_C);
        const char16_t first = composed[0].unicode();
        if (!(IsAsciiLetter(first) || TeXPrintsLatinLetter(first)))
            continue;
        if (!std::all_of(composed.begin() + 1, composed.end(), [](QChar c) { return TeXSetsLatinMark(c.unicode()); }))
            continue;
        AppendHex(key, first);
        for (qsizetype i = 1; i < composed.size(); ++i)
            key.append(char('a' + (FindMark(composed[i].unicode()) - std::begin(kMarks))));
        return count;
    }
    if (!printed)
        return -1;
    AppendHex(key, letter);
    return 0;
}

QByteArray TeXMarkedKey(char16_t letter, QStringView marks)
{
    QByteArray key;
    AppendHex(key, letter);
    for (const QChar m : marks)
        key.append(char('a' + (FindMark(m.unicode()) - std::begin(kMarks))));
    return key;
}

QString TeXLatinDefinition(const QByteArray &key, const QString &letter)
{
    QString tex = letter.isEmpty() ? LetterTeX(key.left(4).toUInt(nullptr, 16)) : letter;
    QByteArray text = key.left(4);
    for (qsizetype i = 4; i < key.size(); ++i) {
        const TLatinMark &mark = kMarks[key[i] - 'a'];
        if (mark.Below && mark.Command && letter.isEmpty())
            tex = QString::fromLatin1(mark.Command) + QLatin1Char('{') + tex + QLatin1Char('}');
        else if (!mark.Alone) // under another script's box: the mark alone
            tex = QStringLiteral("\\DN{") + QString::fromLatin1(mark.Command) + QStringLiteral("{}}{") + tex +
                  QLatin1Char('}');
        else
            tex = QString::fromLatin1(mark.Below ? "\\DN{" : "\\UP{") + QString::fromLatin1(mark.Alone) +
                  QStringLiteral("}{") + tex + QLatin1Char('}');
        AppendHex(text, mark.Mark);
    }
    return QStringLiteral("\\expandafter\\gdef\\csname LA") + QString::fromLatin1(key) +
           QStringLiteral("\\endcsname{\\AT{") + QString::fromLatin1(text) + QStringLiteral("}{\\CH{") + tex +
           QStringLiteral("}}}");
}

QString TeXLatinMacros()
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    // The text a built letter stands for, for the PDF's text (an accent
    // built over a letter would read as two characters, a turned letter as
    // the letter). An upright glyph that cannot be seen begins and ends the
    // column, so that the text takes the letter's place, however the glyphs
    // in it are turned, scaled or raised. A letter that begins a row begins
    // its paragraph first: the text and the glyph go on the letter's row,
    // not on a row of their own above it.
    s += QStringLiteral("\\def\\INVX{\\pdfliteral direct{3 Tr}x\\pdfliteral direct{0 Tr}}") + crlf;
    s += QStringLiteral("\\def\\AT#1#2{\\leavevmode\\ifdefined\\pdfliteral"
                        "\\pdfliteral page{/Span<</ActualText<FEFF#1>>>BDC}"
                        "\\rlap{\\INVX}#2\\llap{\\INVX}\\pdfliteral page{EMC}\\else#2\\fi}") +
         crlf;
    s += QStringLiteral("\\def\\LA#1{\\csname LA#1\\endcsname}") + crlf;
    // A mark over a letter that has one already, raised as TeX raises an
    // accent over a tall letter; a mark under a letter; a bar across a
    // letter at a height; a letter turned round; a stroke through a
    // letter; a dot after a letter.
    s += QStringLiteral("\\def\\UP#1#2{\\leavevmode\\setbox2\\hbox{#2}\\setbox4\\hbox{#1}\\dimen0=\\ht2"
                        "\\advance\\dimen0-1ex\\copy2\\llap{\\hbox to\\wd2{\\hss\\raise\\dimen0\\box4\\hss}}}") +
         crlf;
    s += QStringLiteral("\\def\\DN#1#2{\\leavevmode\\setbox2\\hbox{#2}\\setbox4\\hbox{#1}\\dimen0=\\ht4"
                        "\\advance\\dimen0 0.12ex\\copy2\\llap{\\hbox to\\wd2{\\hss\\lower\\dimen0\\box4\\hss}}}") +
         crlf;
    s += QStringLiteral("\\def\\BAR#1#2{\\leavevmode\\setbox2\\hbox{#2}\\copy2\\llap{\\hbox to\\wd2{\\hss"
                        "\\raise#1\\hbox{\\rule{0.42em}{0.05em}}\\hss}}}") +
         crlf;
    s += QStringLiteral("\\def\\TURN#1{\\rotatebox[origin=c]{180}{#1}}") + crlf;
    s += QStringLiteral("\\def\\SLASH#1{\\leavevmode\\setbox2\\hbox{#1}\\copy2\\llap{\\hbox to\\wd2{\\hss/\\hss}}}") +
         crlf;
    s += QStringLiteral("\\def\\MIDDOT#1{\\leavevmode\\setbox2\\hbox{#1}\\copy2\\llap{\\raise0.05em"
                        "\\hbox{\\textperiodcentered}\\kern-0.04em}}") +
         crlf;
    s += QStringLiteral("\\def\\IBREVE{\\raise1ex\\hbox{\\rotatebox[origin=c]{180}{\\u{}}}}") + crlf;
    // Vietnamese letters from the T5 encoding where TeX has it (the letters
    // with a hook above or a horn only there); else built in T1.
    s += QStringLiteral("\\def\\VN#1#2{#2}") + crlf;
    s += QStringLiteral("\\ifdefined\\VNENC\\def\\VN#1#2{{\\fontencoding{T5}\\selectfont#1}}\\fi") + crlf;
    return s;
}
