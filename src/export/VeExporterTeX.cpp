#include "export/VeExporterTeX.h"

#include "export/ExportTexts.h"
#include "export/TeXLatin.h"
#include "highlight/VeHighlighterAttributes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// The escapes of the ASCII units; null for a unit written as it stands.
// Control characters other than tab (a form feed ends a paragraph in TeX and
// is refused inside a command's argument) are written as a blank.
const std::array<const char *, 128> kEscapes = [] {
    std::array<const char *, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[std::size_t(c)] = "\\SPC ";
    t[0x7F] = "\\SPC ";
    // The text glyphs of the typewriter font (a math one is wider), as
    // commands, so that "<<" and ">>" do not become guillemets.
    t['<'] = "\\LT ";
    t['>'] = "\\GT ";
    t['%'] = "\\%";
    t['&'] = "\\&";
    t['$'] = "\\$";
    t['#'] = "\\#";
    t['_'] = "\\_";
    t['{'] = "\\{";
    t['}'] = "\\}";
    t['-'] = "\\HYP ";
    t['\t'] = "\\TAB ";
    t[' '] = "\\SPC ";
    t['"'] = "\\QOT ";
    t['~'] = "\\TLD ";
    t['\\'] = "\\BS ";
    t['^'] = "\\CIR ";
    // Typed quotes, not the typographic ones the font has in their places.
    t['\''] = "\\SQ ";
    t['`'] = "\\GRV ";
    return t;
}();

// The most bytes one unit becomes: a character outside ASCII in its column
// box ("\\CJ{4e2D}", "\\HEB{152}" or "\\NOGLYPH "; "\\CH{", three bytes of
// UTF-8 and "}"; a pair of units takes four bytes in one box; a mark that
// joins its letter's box adds three at most); the escapes of ASCII units are
// shorter.
constexpr qsizetype kMaxTexEscape = 9;

// What an ASCII unit becomes in the body: its bytes (stored in full, so that
// eight can be copied at once), how many of them count, and whether the unit
// needs more than its bytes (a comma looks at the unit after it, a tab fills
// up to a tab stop).
enum TTexUnitKind : unsigned char { tuPlain, tuComma, tuTab, tuLetter };
struct TTexUnit {
    char Text[8];
    unsigned char Length;
    TTexUnitKind Kind;
};

const std::array<TTexUnit, 128> kUnits = [] {
    std::array<TTexUnit, 128> t{};
    for (std::size_t c = 0; c < t.size(); ++c) {
        TTexUnit &u = t[c];
        if (const char *escape = kEscapes[c]) {
            u.Length = static_cast<unsigned char>(std::char_traits<char>::length(escape));
            std::memcpy(u.Text, escape, u.Length);
        } else {
            u.Text[0] = char(c);
            u.Length = 1;
        }
    }
    // A blank is the active tilde, which the body makes the same as \SPC.
    t[' '].Text[0] = '~';
    t[' '].Length = 1;
    t[','].Kind = tuComma;
    for (char c = 'a'; c <= 'z'; ++c)
        t[std::size_t(c)].Kind = t[std::size_t(c - 'a' + 'A')].Kind = tuLetter;
    t['\t'].Length = 0;
    t['\t'].Kind = tuTab;
    return t;
}();

// Writing a unit copies eight bytes: room beyond the longest escape.
constexpr qsizetype kUnitSlack = 8;

// The marks of the next tokens that join the box of a token's last letter:
// three bytes each at most.
constexpr qsizetype kJoinSlack = 8 * 3;

// A4 width and one centimetre in TeX points; a character of the
// monospaced font is 0.6 of its size wide.
constexpr double kPaperWidthPt = 597.50787;
constexpr double kCentimetrePt = 28.45274;
constexpr double kCharWidthEm = 0.6;

// The continuation mark that ends a row cut from a longer line.
constexpr char kCut[] = "\\CNT\r\n";

char *PutUtf8(char *out, char32_t u)
{
    if (u < 0x800) {
        *out++ = char(0xC0 | (u >> 6));
    } else if (u < 0x10000) {
        *out++ = char(0xE0 | (u >> 12));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
    } else {
        *out++ = char(0xF0 | (u >> 18));
        *out++ = char(0x80 | ((u >> 12) & 0x3F));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
    }
    *out++ = char(0x80 | (u & 0x3F));
    return out;
}

// The box that holds a character outside ASCII in one column, in the fonts
// of its script.
const char *BoxOf(char32_t u)
{
    if (u >= 0x0400 && u <= 0x052F)
        return "\\CY{";
    if ((u >= 0x0370 && u <= 0x03FF) || (u >= 0x1F00 && u <= 0x1FFF))
        return "\\GR{";
    return "\\CH{";
}

// The CJK fonts split into subfonts of 256 characters each, named by the
// upper byte of the code: the Chinese GB fonts (simplified Chinese, kana)
// and the Japanese fonts (the JIS kanji, traditional forms among them).
// Whether each has a subfont for the character: CJK punctuation, kana,
// bopomofo, the unified ideographs, the compatibility forms and the half- and
// full-width forms. The glyphs missing from a subfont are found out by TeX.
bool InGbFonts(char32_t u)
{
    const char32_t high = u >> 8;
    return (high >= 0x30 && high <= 0x32) || (high >= 0x4E && high <= 0x9F && high != 0x9D) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF01 && u <= 0xFFEF);
}

bool InJisFonts(char32_t u)
{
    const char32_t high = u >> 8;
    return high == 0x30 || (high >= 0x4E && high <= 0x9F) || (u >= 0xFF01 && u <= 0xFFEF);
}

// The place of a Hebrew letter or point in the Hebrew font, 0 for none.
unsigned char HebrewCode(char32_t u)
{
    static constexpr unsigned char kCodes[0x05EB - 0x05B0] = {
        58,  189, 192, 195, 105, 101, 69,  97,  65,  111, 111, 117, 198, 0,  202, 0,  // U+05B0
        0,   0,   0,   59,  0,   0,   0,   65,  0,   0,   0,   0,   0,   0,  0,   0,  // U+05C0
        39,  98,  103, 100, 104, 119, 122, 120, 84,  121, 75,  107, 108, 77, 109, 78, // U+05D0
        110, 115, 96,  80,  112, 86,  118, 113, 114, 152, 116,                        // U+05E0
    };
    return u >= 0x05B0 && u < 0x05EB ? kCodes[u - 0x05B0] : 0;
}

// Places in the Hebrew font.
constexpr int kHebrewShin = 152;
constexpr int kHebrewShinDagesh = 148;
constexpr int kHebrewShinDot = 83;
constexpr int kHebrewSinDot = 87;
constexpr int kHebrewVav = 119;
constexpr int kHebrewVavHolam = 79;
constexpr int kHebrewDagesh = 198;

// The Hebrew letters: a letter of the font, so that a point can join it.
bool IsHebrewLetter(char32_t u)
{
    return u >= 0x05D0 && u <= 0x05EA;
}

// The points that sit on the letter before them; the cantillation marks,
// meteg and rafe have no glyph in the font.
bool IsHebrewPoint(char16_t c)
{
    return (c >= 0x05B0 && c <= 0x05BC) || c == 0x05C1 || c == 0x05C2 || c == 0x05C7;
}

// The Thai vowel and tone marks written above or below their consonant.
bool IsThaiMark(char16_t c)
{
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// The letter with a dagesh (a mapiq in alef and he, a shuruk in vav) as one
// glyph of the font, 0 where it has none.
int HebrewWithDagesh(int code)
{
    static constexpr unsigned char kPairs[][2] = {
        {39, 128},  {98, 129},  {103, 130}, {100, 131}, {104, 132}, {119, 85},  {122, 134}, {84, 135},
        {121, 136}, {75, 137},  {107, 138}, {108, 139}, {109, 140}, {110, 141}, {115, 142}, {80, 143},
        {112, 144}, {118, 145}, {113, 146}, {114, 147}, {116, 149}, {152, 148}, {83, 153},  {87, 154},
    };
    for (const auto &pair : kPairs)
        if (pair[0] == code)
            return pair[1];
    return 0;
}

// The shin with its dot on the right (shin dot) or the left (sin dot).
int HebrewShinWithDot(int code, bool shinDot)
{
    if (code == kHebrewShin)
        return shinDot ? kHebrewShinDot : kHebrewSinDot;
    if (code == kHebrewShinDagesh)
        return shinDot ? 153 : 154;
    return 0;
}

// The characters whose glyph the typewriter font lacks though its encodings
// name it (the eng, the dotless j and what is built on it, the interrobang,
// the ohm sign, the blank symbol): TeX would print a black box for them.
bool MissingFromTypewriter(char32_t u)
{
    return u == 0x014A || u == 0x014B || u == 0x0135 || u == 0x01F0 || u == 0x0237 || u == 0x203D || u == 0x2126 ||
           u == 0x2422;
}

char *PutDigits3(char *out, int code)
{
    *out++ = char('0' + code / 100);
    *out++ = char('0' + code / 10 % 10);
    *out++ = char('0' + code % 10);
    return out;
}

// The scripts whose letters take marks into their box.
enum TMarkScript : unsigned char { msNone, msThai, msHebrew };

TMarkScript BaseScript(char16_t c)
{
    if (IsHebrewLetter(c))
        return msHebrew;
    if (c >= 0x0E01 && c <= 0x0E5B && !IsThaiMark(c))
        return msThai;
    return msNone;
}

bool IsMarkOf(TMarkScript script, char16_t c)
{
    return script == msThai ? IsThaiMark(c) : script == msHebrew && IsHebrewPoint(c);
}

bool IsCombiningMark(char16_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}

// The letters of the Latin blocks (and the schwa of the IPA block, which
// Azerbaijani writes): printed by TeXLatin, with the marks after them.
bool IsLatinBlock(char16_t c)
{
    return (c >= 0x00C0 && c < 0x0250) || c == 0x0259 || (c >= 0x1E00 && c <= 0x1EFF);
}

// The most marks one letter takes into its box; any after them take a
// column each.
constexpr int kMaxJoinedMarks = 8;

bool IsMark(char16_t c)
{
    return c >= 0x0300 && QChar::isMark(c);
}

// A character of any other script (Cyrillic, Greek, kana, ...) takes the
// marks after it into its one column, as a Latin letter does: first those
// that Unicode composes with it (the most that make one character, which
// goes to `composed`: it prints as the same text stored precomposed), then
// those that TeX sets on any letter, over or under the composed one (`key`
// is then the key of the letter with them, else empty). Returns how many
// marks join the character, 0 when none does. The Latin letters that
// TeXLatin prints, Thai and Hebrew take their marks their own way.
int OtherScriptJoin(const char16_t *base, const char16_t *end, char16_t &composed, QByteArray &key)
{
    key.clear();
    const char16_t c = *base;
    composed = c;
    if (c < 0x80 || IsMark(c) || QChar::isSurrogate(c) || BaseScript(c) != msNone)
        return 0;
    if (IsLatinBlock(c) && TeXLatinJoin(base, end, kMaxJoinedMarks, key) >= 0) {
        key.clear();
        return 0;
    }
    int marks = 0;
    while (marks < kMaxJoinedMarks && base + 1 + marks < end && IsMark(base[1 + marks]))
        ++marks;
    int taken = 0;
    for (int count = marks; count > 0; --count) {
        const QString text = QString::fromUtf16(base, count + 1).normalized(QString::NormalizationForm_C);
        if (text.size() == 1 && !QChar::isSurrogate(text[0].unicode())) {
            composed = text[0].unicode();
            taken = count;
            break;
        }
    }
    int set = 0;
    while (taken + set < marks && TeXSetsLatinMark(base[1 + taken + set]))
        ++set;
    if (set > 0)
        key = TeXMarkedKey(composed, QStringView(base + 1 + taken, set));
    return taken + set;
}

// Adds a mark to the Thai or Hebrew box that ends at `out` (and at `box`,
// where the Hebrew letter's three digits end with its "}"): a further place,
// or for a point that has a glyph together with the letter (a dagesh, the
// dots of the shin, the holam of the vav) the letter's new place. A shin dot
// on another letter is the place 0, which the font lacks: the mark of a
// missing glyph in the letter's column.
char *JoinMark(char *out, char *box, int &baseCode, char16_t mark)
{
    if (IsThaiMark(mark)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const int code = mark - 0x0E00 + 0xA0;
        out[-1] = kHex[code >> 4];
        *out++ = kHex[code & 0xF];
        *out++ = '}';
        return out;
    }
    int joined = 0;
    int code = HebrewCode(mark);
    if (mark == 0x05BC) {
        joined = HebrewWithDagesh(baseCode);
        code = kHebrewDagesh;
    } else if (mark == 0x05C1 || mark == 0x05C2) {
        joined = HebrewShinWithDot(baseCode, mark == 0x05C1);
    } else if (mark == 0x05B9 && baseCode == kHebrewVav) {
        joined = kHebrewVavHolam;
    }
    if (joined) {
        PutDigits3(box - 4, joined);
        baseCode = joined;
        return out;
    }
    out = PutDigits3(out - 1, code);
    *out++ = '}';
    return out;
}

// Writes the column box of a character outside ASCII: Chinese and Japanese
// characters as their subfont and place ("\\CJ{4e2D}" where both CJK fonts
// have the subfont, "\\CG{...}" where the GB fonts alone have it, "\\CW{...}"
// where the Japanese fonts alone have it; the subfont in lower case as its
// file is named, the place in upper case as TeX reads hex),
// Thai as its place in the Thai encoding (TIS-620, two hex digits), Hebrew as
// its place in the Hebrew font (three digits), the rest as UTF-8 in the box
// of its script. The marks that join a Thai or Hebrew letter are added to its
// box later, as further places.
char *PutBox(char *out, char32_t u)
{
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const auto put = [&out](const char *text) {
        while (*text)
            *out++ = *text++;
    };
    const bool gb = u < 0x10000 && InGbFonts(u);
    const bool jis = u < 0x10000 && InJisFonts(u);
    if (gb || jis) {
        put(gb && jis ? "\\CJ{" : gb ? "\\CG{" : "\\CW{");
        *out++ = kLower[(u >> 12) & 0xF];
        *out++ = kLower[(u >> 8) & 0xF];
        *out++ = kUpper[(u >> 4) & 0xF];
        *out++ = kUpper[u & 0xF];
        *out++ = '}';
        return out;
    }
    if ((u >= 0x0E01 && u <= 0x0E3A) || (u >= 0x0E3F && u <= 0x0E5B)) {
        const char32_t code = u - 0x0E00 + 0xA0;
        put("\\THA{");
        *out++ = kUpper[code >> 4];
        *out++ = kUpper[code & 0xF];
        *out++ = '}';
        return out;
    }
    if (const unsigned char code = HebrewCode(u)) {
        put("\\HEB{");
        out = PutDigits3(out, code);
        *out++ = '}';
        return out;
    }
    if (MissingFromTypewriter(u)) {
        put("\\NOGLYPH ");
        return out;
    }
    std::memcpy(out, BoxOf(u), 4);
    out = PutUtf8(out + 4, u);
    *out++ = '}';
    return out;
}

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

QString Digits(double value, int precision)
{
    // 'g' with the C locale: "." as decimal separator, trailing zeros dropped.
    return QString::number(value, 'g', precision);
}

} // namespace

TVeExporterTeX::TVeExporterTeX()
{
    SetDefaultFilter(QString::fromUtf16(sTeXFilter));
}

QString TVeExporterTeX::ReplaceReservedChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    return c < 0x80 && kEscapes[c] ? QString::fromLatin1(kEscapes[c]) : QString();
}

void TVeExporterTeX::SetTokenAttribute(TVeHighlighterAttributes *attri)
{
    fAttri = attri;
    fCommand = Command();
}

QByteArrayView TVeExporterTeX::Command()
{
    if (fCommands.IsEmpty()) {
        const auto &names = AttributeNames();
        // An attribute whose command changes nothing has its tokens written
        // bare (most of them are blanks): the document is smaller and the
        // export faster, and the PDF the same.
        for (auto it = names.begin(); it != names.end(); ++it)
            fCommands.Insert(it.key(),
                             HasLook(*it.key())
                                 ? (QLatin1Char('\\') + MakeValidName(it.value()) + QLatin1Char('{')).toLatin1()
                                 : QByteArray(""));
    }
    const QByteArray *command = fCommands.Find(fAttri);
    return command ? QByteArrayView(*command) : QByteArrayView("{");
}

void TVeExporterTeX::OpenCommand()
{
    const QByteArrayView command = Command();
    AddAscii(command.data(), command.size());
}

void TVeExporterTeX::FormatToken(QStringView token)
{
    const bool bare = Command().isEmpty();
    OpenCommand();
    AddData(token);
    if (!bare)
        AddLiteral("}");
}

int TVeExporterTeX::RowColumns() const
{
    const double textWidth = kPaperWidthPt - 2 * fMargin * kCentimetrePt;
    const int size = Font().Size > 0 ? Font().Size : 10;
    return std::max(8, int(textWidth / (kCharWidthEm * size)));
}

char *TVeExporterTeX::PutLatin(char *out, qsizetype restRoom)
{
    // A letter's definition goes before its first use, so that a file can
    // be written in pieces, header first.
    if (fLatinKeys.insert(fLatinKey).second) {
        const QByteArray definition = TeXLatinDefinition(fLatinKey).toUtf8();
        Commit(out);
        out = Reserve(definition.size() + kMaxTexEscape + fLatinKey.size() + restRoom);
        std::memcpy(out, definition.constData(), std::size_t(definition.size()));
        out += definition.size();
    }
    std::memcpy(out, "\\LA{", 4);
    out += 4;
    std::memcpy(out, fLatinKey.constData(), std::size_t(fLatinKey.size()));
    out += fLatinKey.size();
    *out++ = '}';
    return out;
}

char *TVeExporterTeX::PutMarked(char *out, char16_t letter, qsizetype restRoom)
{
    if (fLatinKeys.insert(fLatinKey).second) {
        char box[kMaxTexEscape + 1];
        const QString letterTeX = QString::fromUtf8(box, PutBox(box, letter) - box);
        const QByteArray definition = TeXLatinDefinition(fLatinKey, letterTeX).toUtf8();
        Commit(out);
        out = Reserve(definition.size() + kMaxTexEscape + fLatinKey.size() + restRoom);
        std::memcpy(out, definition.constData(), std::size_t(definition.size()));
        out += definition.size();
    }
    return PutLatin(out, restRoom);
}

void TVeExporterTeX::StartExport()
{
    fCommands.Clear();
    fLatinKeys.clear();
    fColumn = 0;
    fRowColumns = RowColumns();
}

void TVeExporterTeX::FormatNewLine()
{
    AddLiteral("\\\\\r\n");
    fColumn = 0;
}

void TVeExporterTeX::FormatRawToken(QStringView token)
{
    const char16_t *p = token.utf16();
    const qsizetype n = token.size();
    // A pair split between two tokens is written whole with its first half.
    const QStringView line = LineView();
    const char16_t *lineBegin = line.utf16();
    const bool inLine = lineBegin && p >= lineBegin && p + n <= lineBegin + line.size();
    const char16_t before = inLine && p > lineBegin ? p[-1] : 0;
    const char16_t after = inLine && p + n < lineBegin + line.size() ? p[n] : 0;

    const QByteArrayView command = fCommand;
    const char *commandBegin = command.data();
    const char *commandEnd = commandBegin + command.size();
    // Kept in locals: the stores through `out` could alias the members.
    const int rowColumns = fRowColumns;
    int column = fColumn;
    const qsizetype cutSize = 1 + qsizetype(sizeof(kCut) - 1) + command.size();
    // The most bytes `columns` columns can take, cuts included (a row is at
    // least 8 columns wide).
    const auto room = [&](qsizetype columns) {
        return columns * kMaxTexEscape + (columns / 8 + 1) * cutSize + kUnitSlack + kJoinSlack;
    };
    // Ends the row in the middle of the source line: the command is closed,
    // the continuation mark written and the command opened again.
    const bool bare = command.isEmpty();
    const auto cutRow = [&](char *out) {
        if (!bare)
            *out++ = '}';
        for (const char *c = kCut; *c; ++c)
            *out++ = *c;
        for (const char *c = commandBegin; c != commandEnd; ++c)
            *out++ = *c;
        column = 0;
        return out;
    };
    const auto next = [&](qsizetype i) { return i + 1 < n ? p[i + 1] : after; };

    char *out = Reserve(command.size() + room(n));
    for (const char *c = commandBegin; c != commandEnd; ++c)
        *out++ = *c;
    // The marks that follow a letter in the line were written in its box,
    // those at the start of this token with the letter that ended the token
    // before: they are skipped.
    const char16_t *lineEnd = inLine ? lineBegin + line.size() : p + n;
    qsizetype i = 0;
    if (inLine && p > lineBegin) {
        const char16_t *q = p;
        int marks = 0;
        while (q > lineBegin && marks < kMaxJoinedMarks && (IsThaiMark(q[-1]) || IsHebrewPoint(q[-1]))) {
            --q;
            ++marks;
        }
        const TMarkScript script = q > lineBegin ? BaseScript(q[-1]) : msNone;
        if (script != msNone && std::all_of(q, p, [script](char16_t c) { return IsMarkOf(script, c); }))
            while (i < n && marks < kMaxJoinedMarks && IsMarkOf(script, p[i])) {
                ++i;
                ++marks;
            }
        // The combining marks that a Latin letter before this token took.
        if (i == 0 && IsCombiningMark(p[0])) {
            const char16_t *base = p;
            while (base > lineBegin && p - base < kMaxJoinedMarks && IsCombiningMark(base[-1]))
                --base;
            if (base > lineBegin) {
                --base;
                QByteArray key;
                const int taken = TeXLatinJoin(base, lineEnd, kMaxJoinedMarks, key);
                i = std::clamp<qsizetype>(taken - (p - base - 1), 0, n);
            }
        }
        // The marks that composed with a character of another script before this token.
        if (i == 0 && IsMark(p[0])) {
            const char16_t *base = p;
            while (base > lineBegin && p - base < kMaxJoinedMarks && IsMark(base[-1]))
                --base;
            if (base > lineBegin) {
                --base;
                char16_t composed = 0;
                QByteArray key;
                const int taken = OtherScriptJoin(base, lineEnd, composed, key);
                i = std::clamp<qsizetype>(taken - (p - base - 1), 0, n);
            }
        }
    }
    while (i < n) {
        // Every unit but a tab takes at most one column: the units up to the
        // end of the row need no look at the column.
        const qsizetype stretch = i + std::min<qsizetype>(n - i, std::max(0, rowColumns - column));
        const qsizetype stretchStart = i;
        qsizetype joined = 0; // second halves of pairs, which take no column
        for (; i < stretch; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                const TTexUnit &unit = kUnits[c];
                std::memcpy(out, unit.Text, sizeof unit.Text);
                out += unit.Length;
                if (unit.Kind == tuPlain)
                    continue;
                if (unit.Kind == tuLetter) {
                    if (!IsCombiningMark(next(i)))
                        continue;
                    // A letter with marks after it: in one column, composed.
                    const int taken = TeXLatinJoin(p + i, lineEnd, kMaxJoinedMarks, fLatinKey);
                    if (taken <= 0)
                        continue;
                    out = PutLatin(out - unit.Length, room(n - i));
                    const qsizetype inToken = std::min<qsizetype>(i + 1 + taken, n) - (i + 1);
                    joined += inToken;
                    i += inToken;
                    continue;
                }
                if (unit.Kind == tuTab)
                    break;
                if (next(i) == ',') {
                    *out++ = '{';
                    *out++ = '}';
                }
                continue;
            }
            if (IsLow(c) && IsHigh(i > 0 ? p[i - 1] : before)) {
                ++joined; // written with its first half
                continue;
            }
            char32_t u = c;
            if (IsHigh(c)) {
                const char16_t low = next(i);
                u = IsLow(low) ? 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
            } else if (IsLow(c)) {
                u = 0xFFFD;
            }
            // Every character takes one column, whatever its glyph's width;
            // a Latin letter takes the marks after it into its column.
            if (IsLatinBlock(c)) {
                const int taken = TeXLatinJoin(p + i, lineEnd, kMaxJoinedMarks, fLatinKey);
                if (taken >= 0) {
                    out = PutLatin(out, room(n - i));
                    const qsizetype inToken = std::min<qsizetype>(i + 1 + taken, n) - (i + 1);
                    joined += inToken;
                    i += inToken;
                    continue;
                }
            }
            if (char16_t composed = 0; IsMark(next(i))) {
                if (const int taken = OtherScriptJoin(p + i, lineEnd, composed, fLatinKey); taken > 0) {
                    out = fLatinKey.isEmpty() ? PutBox(out, composed) : PutMarked(out, composed, room(n - i));
                    const qsizetype inToken = std::min<qsizetype>(i + 1 + taken, n) - (i + 1);
                    joined += inToken;
                    i += inToken;
                    continue;
                }
            }
            out = PutBox(out, u);
            // The marks after a Thai or Hebrew letter join its box, those of
            // the next tokens too, and take no column.
            if (const TMarkScript script = BaseScript(c); script != msNone) {
                char *const box = out;
                int baseCode = HebrewCode(c);
                qsizetype k = i + 1;
                for (int marks = 0; marks < kMaxJoinedMarks && p + k < lineEnd && IsMarkOf(script, p[k]); ++marks, ++k)
                    out = JoinMark(out, box, baseCode, p[k]);
                const qsizetype inToken = std::min(k, n) - (i + 1);
                joined += inToken;
                i += inToken;
            }
        }
        column += int(i - stretchStart - joined);
        if (i == n)
            break;
        const char16_t c = p[i];
        if (c == '\t') {
            // Blanks up to the next tab stop, a row end among them; a tab at
            // the end of a full row starts the next.
            Commit(out);
            out = Reserve(cutSize + room(fTabWidth) + room(n - i));
            if (column >= rowColumns)
                out = cutRow(out);
            const int blanks = fTabWidth - column % fTabWidth;
            for (int k = 0; k < blanks; ++k) {
                if (column >= rowColumns)
                    out = cutRow(out);
                *out++ = '~';
                ++column;
            }
            ++i;
            continue;
        }
        // The second half of a pair stays with the first; any other unit
        // goes on in the next row once this one is full (the stretch ends
        // early by the pairs in it).
        if (IsLow(c) && IsHigh(i > 0 ? p[i - 1] : before)) {
            ++i;
            continue;
        }
        if (column >= rowColumns)
            out = cutRow(out);
    }
    if (!bare)
        *out++ = '}';
    Commit(out);
    fColumn = column;
}

QString TVeExporterTeX::ColorToTeX(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return Digits(GetRValue(rgb) / 255.0, 2) + QLatin1Char(',') + Digits(GetGValue(rgb) / 255.0, 2) + QLatin1Char(',') +
           Digits(GetBValue(rgb) / 255.0, 2);
}

QString TVeExporterTeX::MakeValidName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c >= '1' && c <= '9')
            result += QChar(char16_t('A' + (c - '1')));
        else if (c == '0')
            result += QLatin1Char('Z');
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            result += ch;
    }
    return result;
}

bool TVeExporterTeX::HasLook(const TVeHighlighterAttributes &attri) const
{
    const TFontStyles style = attri.Style();
    return style.Contains(fsBold) || style.Contains(fsItalic) || style.Contains(fsUnderline) ||
           (ShownForeground(attri) != clBlack && ShownForeground(attri) != clNone) ||
           (UseBackground() && attri.Background() != clNone);
}

QString TVeExporterTeX::AttriToCommand(const TVeHighlighterAttributes &attri, const QString &uniqueName) const
{
    QString open;
    int braces = 0;
    const TFontStyles style = attri.Style();
    if (style.Contains(fsBold)) {
        open += QStringLiteral("\\textbf{");
        ++braces;
    }
    if (style.Contains(fsItalic)) {
        open += QStringLiteral("\\textit{");
        ++braces;
    }
    if (style.Contains(fsUnderline)) {
        open += QStringLiteral("\\uln{");
        ++braces;
    }
    if (const TColor fg = ShownForeground(attri); fg != clBlack && fg != clNone) {
        open += QStringLiteral("\\textcolor[rgb]{%1}{").arg(ColorToTeX(fg));
        ++braces;
    }
    if (UseBackground() && attri.Background() != clNone) {
        open += QStringLiteral("\\colorbox[rgb]{%1}{").arg(ColorToTeX(attri.Background()));
        ++braces;
    }
    return QStringLiteral("\\newcommand{\\%1}[1]{%2#1%3}")
        .arg(MakeValidName(uniqueName), open, QString(braces, QLatin1Char('}')));
}

QString TVeExporterTeX::GetNewCommands() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    s += QStringLiteral("% Special Characters") + crlf;
    s += QStringLiteral("\\newcommand\\SPC{\\hspace*{0.6em}}") + crlf;
    s += QStringLiteral("\\newcommand\\TAB{\\hspace*{%1em}}").arg(Digits(fTabWidth * 0.6, 1)) + crlf;
    s += QStringLiteral("\\newcommand\\BS{\\mbox{\\char 92}}") + crlf;
    s += QStringLiteral("\\newcommand\\TLD{\\mbox{\\char 126}}") + crlf;
    s += QStringLiteral("\\newcommand\\CIR{\\mbox{\\char 94}}") + crlf;
    s += QStringLiteral("\\newcommand\\HYP{\\mbox{\\char 45}}") + crlf;
    s += QStringLiteral("\\newcommand\\QOT{\\mbox{\\char 34}}") + crlf;
    s += QStringLiteral("\\newcommand\\SQ{\\makebox[0.6em]{\\textquotesingle}}") + crlf;
    s += QStringLiteral("\\newcommand\\GRV{\\makebox[0.6em]{\\textasciigrave}}") + crlf;
    s += QStringLiteral("\\newcommand\\LT{\\mbox{\\textless}}") + crlf;
    s += QStringLiteral("\\newcommand\\GT{\\mbox{\\textgreater}}") + crlf;
    s += QStringLiteral("\\newcommand\\CNT{\\rlap{\\textcolor[rgb]{0.5,0.5,0.5}{\\,$\\hookleftarrow$}}\\par}") + crlf;
    s += QStringLiteral("\\newcommand\\NOGLYPH{\\makebox[0.6em]{\\fbox{\\tiny ?}}}") + crlf;
    // A character outside ASCII in a box one column wide: a wider glyph (a
    // CJK one, say) is narrowed to it, its width alone scaled by the column
    // over the glyph's width, so that a glyph without height (a wide blank, a
    // low line) narrows too. Cyrillic and Greek letters come from the
    // typewriter fonts of their encodings where TeX has them.
    s += QStringLiteral("\\newcommand\\CH[1]{\\sbox0{#1}\\ifdim\\wd0>0.6em\\makebox[0.6em]{\\scalebox{"
                        "\\csname strip@pt\\endcsname\\dimexpr0.6em*65536/\\wd0\\relax}[1]{\\usebox0}}"
                        "\\else\\makebox[0.6em]{\\usebox0}\\fi}") +
         crlf;
    s += QStringLiteral("\\newcommand\\CY[1]{\\CH{\\CYR #1}}") + crlf;
    s += QStringLiteral("\\newcommand\\GR[1]{\\CH{\\GRK #1}}") + crlf;
    // Chinese and Japanese from the GB and Japanese fonts of the CJK package
    // (the GB fonts first, for a glyph they lack the Japanese ones), Thai from
    // the Thai typewriter font and Hebrew from the Hebrew font of TeX's Hebrew
    // package, where they are installed: loaded by the first character that
    // needs them, so that a document without such characters needs none of
    // them. A glyph missing from its fonts gets the mark.
    s += QStringLiteral("\\def\\FSZ{\\csname f@size\\endcsname pt\\relax}") + crlf;
    s += QStringLiteral("\\def\\TOUNI{\\ifdefined\\pdfgentounicode\\global\\pdfgentounicode=1 \\fi}") + crlf;
    s += QStringLiteral("\\def\\CJKTRY#1#2#3{\\font\\CJF=#1 at \\FSZ\\iffontchar\\CJF#2 \\CJF\\char#2 \\else#3\\fi}") +
         crlf;
    s += QStringLiteral("\\def\\NOTRY#1#2#3{#3}\\let\\GBTRY\\NOTRY\\let\\JISTRY\\NOTRY") + crlf;
    s += QStringLiteral("\\IfFileExists{c70gbsn.fd}{\\let\\GBTRY\\CJKTRY}{}") + crlf;
    s += QStringLiteral("\\IfFileExists{c70min.fd}{\\let\\JISTRY\\CJKTRY}{}") + crlf;
    s += QStringLiteral("\\def\\CJ#1{\\CJX#1}\\def\\CJX#1#2#3#4{\\CH{\\GBTRY{gbsnu#1#2}{\"#3#4}"
                        "{\\JISTRY{udmj#1#2}{\"#3#4}\\NOGLYPH}}}") + crlf;
    s += QStringLiteral("\\def\\CG#1{\\CGX#1}\\def\\CGX#1#2#3#4{\\CH{\\GBTRY{gbsnu#1#2}{\"#3#4}\\NOGLYPH}}") + crlf;
    s += QStringLiteral("\\def\\CW#1{\\CWX#1}\\def\\CWX#1#2#3#4{\\CH{\\JISTRY{udmj#1#2}{\"#3#4}\\NOGLYPH}}") + crlf;
    // A Thai or Hebrew box holds its letter and the marks on it, as places
    // of two hex digits (Thai) or three digits (Hebrew), set in one run so
    // that the fonts place each mark on its letter. Hebrew is set right to
    // left inside the box, as its font expects, and without the end of the
    // box counting as the end of a word: a letter takes its final form only
    // where the text holds the final letter.
    s += QStringLiteral("\\def\\THG#1{\\iffontchar\\THF#1 \\char#1 \\else\\NOGLYPH\\fi}") + crlf;
    s += QStringLiteral("\\def\\THL#1#2#3\\relax{\\THG{\"#1#2}\\ifx\\relax#3\\relax\\else\\THL#3\\relax\\fi}") + crlf;
    s += QStringLiteral("\\def\\THAON#1{\\CH{\\TOUNI\\font\\THF=ttype at \\FSZ\\THF\\THL#1\\relax}}") + crlf;
    s += QStringLiteral("\\def\\HEG#1{\\iffontchar\\HEF#1 \\char#1 \\else\\NOGLYPH\\fi}") + crlf;
    s += QStringLiteral("\\def\\HEL#1#2#3#4\\relax{\\HEG{#1#2#3}\\ifx\\relax#4\\relax\\else\\HEL#4\\relax\\fi}") + crlf;
    s += QStringLiteral("\\def\\HEBON#1{\\CH{\\TOUNI\\global\\TeXXeTstate=1 \\font\\HEF=cjhbltx at \\FSZ\\HEF"
                        "\\beginR\\HEL#1\\relax\\noboundary\\endR}}") +
         crlf;
    s += QStringLiteral("\\def\\NOFONT#1{\\NOGLYPH}\\let\\THA\\NOFONT\\let\\HEB\\NOFONT") + crlf;
    s += QStringLiteral("\\IfFileExists{lthttype.fd}{\\let\\THA\\THAON}{}") + crlf;
    // The Hebrew font names its final letters and two points in its own
    // way: their characters for the text of the PDF.
    s += QStringLiteral("\\IfFileExists{cjhebrew.sty}{\\let\\HEB\\HEBON\\ifdefined\\pdfglyphtounicode"
                        "\\pdfglyphtounicode{kaffinal}{05DA}\\pdfglyphtounicode{memfinal}{05DD}"
                        "\\pdfglyphtounicode{nunfinal}{05DF}\\pdfglyphtounicode{pefinal}{05E3}"
                        "\\pdfglyphtounicode{tsadifinal}{05E5}\\pdfglyphtounicode{qibuts}{05BB}"
                        "\\pdfglyphtounicode{maqaf}{05BE}\\pdfglyphtounicode{shinshindot}{05E9 05C1}"
                        "\\pdfglyphtounicode{shinsindot}{05E9 05C2}\\fi}{}") +
         crlf;
    s += TeXLatinMacros();
    s += QStringLiteral("\\newcommand{\\uln}[1]{\\bgroup \\markoverwith{\\hbox{\\_}}\\ULon{{#1}}}") + crlf;
    s += QStringLiteral("% Highlighter Attributes") + crlf;
    EnumUniqueAttributes(
        [&](TVeHighlighterAttributes *attri, const QString &name) { s += AttriToCommand(*attri, name) + crlf; });
    return s;
}

QString TVeExporterTeX::GetHeader()
{
    const QString crlf = QStringLiteral("\r\n");
    QString h;
    if (!fCreateTeXFragment) {
        h += QStringLiteral("\\documentclass[a4paper, %1pt]{article}").arg(Font().Size) + crlf;
        h += QStringLiteral("\\usepackage[a4paper, margin=%1cm]{geometry}").arg(fMargin) + crlf;
        // Cyrillic and Greek where TeX has their fonts (a switch to them), T1
        // for the rest.
        h += QStringLiteral("\\newcommand\\CYR{}\\newcommand\\GRK{}") + crlf;
        h += QStringLiteral("\\IfFileExists{t2acmtt.fd}{\\usepackage[T2A]{fontenc}"
                            "\\renewcommand\\CYR{\\fontencoding{T2A}\\fontfamily{cmtt}\\selectfont}}{}") + crlf;
        h += QStringLiteral("\\IfFileExists{lgrcmtt.fd}{\\usepackage[LGR]{fontenc}"
                            "\\renewcommand\\GRK{\\fontencoding{LGR}\\fontfamily{cmtt}\\selectfont}}{}") + crlf;
        // Vietnamese letters from the T5 encoding, where TeX has it.
        h += QStringLiteral("\\IfFileExists{t5enc.def}{\\usepackage[T5]{fontenc}\\def\\VNENC{}}{}") + crlf;
        h += QStringLiteral("\\usepackage[T1]{fontenc}") + crlf;
        h += QStringLiteral("\\usepackage{graphicx}") + crlf;
        h += QStringLiteral("\\usepackage{color}") + crlf;
        h += QStringLiteral("\\usepackage{alltt}") + crlf;
        h += QStringLiteral("\\usepackage{times}") + crlf;
        h += QStringLiteral("\\usepackage{ulem}") + crlf;
        h += QStringLiteral("\\usepackage[utf8]{inputenc}") + crlf;
        h += QStringLiteral("\\usepackage{textcomp}") + crlf;
        // A character without a glyph in the document's fonts gets a mark of
        // its own instead of stopping the build.
        h += QStringLiteral("\\makeatletter") + crlf;
        h += QStringLiteral("\\def\\UTFviii@undefined@err#1{\\NOGLYPH}") + crlf;
        h += QStringLiteral("\\gdef\\TextSymbolUnavailable#1{\\NOGLYPH}") + crlf;
        h += QStringLiteral(
                 "\\def\\LGR@TextSymbolUnavailable#1{\\NOGLYPH}\\def\\LGR@TextSymbolOnlyMath#1#2{\\NOGLYPH}") +
             crlf;
        h += QStringLiteral("\\makeatother") + crlf;
        h += GetNewCommands() + crlf + crlf + crlf;
        h += QStringLiteral("\\title{") + ReplaceReservedChars(Title()) + QLatin1Char('}') + crlf;
        h += QStringLiteral("%% Generated by VeEdit TeX exporter") + crlf + crlf;
        h += QStringLiteral("\\begin{document}") + crlf;
        if (fPageStyleEmpty)
            h += crlf + QStringLiteral("\\pagestyle{empty}");
    }
    // One paragraph per row (TeX holds a paragraph in memory until it ends),
    // in the font size the columns are counted for, rows without gaps.
    const int size = Font().Size > 0 ? Font().Size : 10;
    h += QStringLiteral("\\begin{ttfamily}") + crlf;
    h += QStringLiteral("\\fontsize{%1}{%2}\\selectfont").arg(size).arg(Digits(size * 1.2, 4));
    h += QStringLiteral("\\setlength{\\parindent}{0pt}\\setlength{\\parskip}{0pt}\\setlength{\\fboxsep}{0pt}");
    h += QStringLiteral("\\def\\\\{\\strut\\par}\\let~\\SPC") + crlf;
    h += QStringLiteral("\\noindent") + crlf;
    return h;
}

QString TVeExporterTeX::GetFooter()
{
    QString f = QStringLiteral("\r\n\\end{ttfamily}");
    if (!fCreateTeXFragment)
        f += QStringLiteral("\r\n\\end{document}");
    return f;
}
