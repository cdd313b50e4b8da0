#include "export/VeExporterRTF.h"

#include "export/ExportTexts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The escape of one unit into out (at least 10 bytes); returns its length, 0
// for a unit written as it stands.
int EscapeUnit(char16_t c, char *out)
{
    if (c < 0x80) {
        // In ASCII only backslash and the braces need escaping.
        if (c != '\\' && c != '{' && c != '}')
            return 0;
        out[0] = '\\';
        out[1] = char(c);
        return 2;
    }
    // A Latin-1 unit becomes a hex escape: U+00E9 gives \'e9.
    if (c <= 0xFF) {
        static const char hex[] = "0123456789abcdef";
        out[0] = '\\';
        out[1] = '\'';
        out[2] = hex[c >> 4];
        out[3] = hex[c & 0xF];
        return 4;
    }
    // \uN? with N the unit as a signed 16-bit number.
    char *q = out;
    *q++ = '\\';
    *q++ = 'u';
    int value = int(std::int16_t(c));
    if (value < 0) {
        *q++ = '-';
        value = -value;
    }
    char digits[6];
    int count = 0;
    // Digits come out lowest first and are reversed below.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *q++ = digits[--count];
    *q++ = '?';
    return int(q - out);
}

// The longest escape of a unit ("\u-32768?").
constexpr qsizetype kMaxRtfEscape = 9;

// The control words that turn the font styles on; with a 0 after them, off.
constexpr std::pair<TFontStyle, const char *> kStyleWords[] = {
    {fsBold, "\\b"},
    {fsItalic, "\\i"},
    {fsUnderline, "\\ul"},
    {fsStrikeOut, "\\strike"},
};

} // namespace

TVeExporterRTF::TVeExporterRTF()
{
    SetDefaultFilter(QString::fromUtf16(sRTFFilter));
}

void TVeExporterRTF::Clear()
{
    TVeCustomExporter::Clear();
    // The colour table belongs to the export just cleared.
    fColors.clear();
}

void TVeExporterRTF::StartExport()
{
    fColors.clear();
    // Indices start from zero again for the new export's table.
    fAttributesChanged = false;
}

QString TVeExporterRTF::ReplaceReservedChar(QChar ch) const
{
    char out[12];
    const int n = EscapeUnit(ch.unicode(), out);
    // A count of 0 gives an empty string, which means the character is kept.
    return QString::fromLatin1(out, n);
}

void TVeExporterRTF::FormatRawToken(QStringView token)
{
    const char16_t *p = token.utf16();
    const qsizetype n = token.size();
    // Every unit either stays ASCII or becomes an ASCII escape, so UTF-8 output can be written
    // byte by byte into space reserved for nine bytes per unit.
    if (Encoding() == seUTF8) {
        // Every unit is ASCII after its escape: one pass straight into the buffer.
        char *out = Reserve(n * kMaxRtfEscape);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80 && c != '\\' && c != '{' && c != '}')
                *out++ = char(c);
            else
                out += EscapeUnit(c, out);
        }
        Commit(out);
        return;
    }
    qsizetype run = 0;
    char out[12];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80 && c != '\\' && c != '{' && c != '}')
            continue;
        // Only unescaped ASCII is collected into runs, so every non-ASCII unit is escaped in any
        // encoding.
        AddData(QStringView(p + run, i - run));
        AddAscii(out, EscapeUnit(c, out));
        run = i + 1;
    }
    AddData(QStringView(p + run, n - run));
}

QString TVeExporterRTF::ColorToRTF(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // Pure red gives \red255\green0\blue0;.
    return QStringLiteral("\\red%1\\green%2\\blue%3;").arg(GetRValue(rgb)).arg(GetGValue(rgb)).arg(GetBValue(rgb));
}

int TVeExporterRTF::GetColorIndex(TColor color)
{
    // The first use of a colour appends it, and its position is its index in the colour table.
    const auto it = std::find(fColors.begin(), fColors.end(), color);
    if (it != fColors.end())
        return int(it - fColors.begin());
    fColors.push_back(color);
    return int(fColors.size()) - 1;
}

void TVeExporterRTF::AddControlWord(const char *word, int number)
{
    AddAscii(word);
    // A negative number writes the word alone.
    if (number >= 0) {
        char digits[16];
        AddAscii(digits, std::snprintf(digits, sizeof digits, "%d", number));
    }
    // The flag makes FormatAttributeInit end the words with a space, so that they do not run into
    // the token text.
    fAttributesChanged = true;
}

void TVeExporterRTF::FormatAttributeDone(bool, bool, TFontStyles styles)
{
    // Styles are turned off with a trailing 0, as in \b0.
    for (const auto &[style, word] : kStyleWords)
        if (styles.Contains(style))
            AddControlWord(word, 0);
}

void TVeExporterRTF::FormatAttributeInit(bool backgroundChanged, bool foregroundChanged, TFontStyles styles)
{
    if (backgroundChanged)
        AddControlWord("\\cb", GetColorIndex(fLastBG));
    if (foregroundChanged)
        AddControlWord("\\cf", GetColorIndex(fLastFG));
    for (const auto &[style, word] : kStyleWords)
        if (styles.Contains(style))
            AddControlWord(word);
    // The space ends the last control word, as in "\cf2\b text"; nothing is added when no word was
    // written.
    if (fAttributesChanged) {
        AddLiteral(" ");
        fAttributesChanged = false;
    }
}

void TVeExporterRTF::FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles)
{
    FormatAttributeInit(backgroundChanged, foregroundChanged, styles);
}

void TVeExporterRTF::FormatNewLine() { AddLiteral("\r\n\\par "); }

QString TVeExporterRTF::GetHeader()
{
    const QString crlf = QStringLiteral("\r\n");
    // The font name is escaped like token text.
    QString h = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern ") +
                ReplaceReservedChars(Font().Name) + QStringLiteral(";}}") + crlf;
    h += QStringLiteral("{\\colortbl");
    // The colours the body used, in index order.
    for (TColor color : fColors)
        h += ColorToRTF(color);
    h += QLatin1Char('}') + crlf;
    h += QStringLiteral("{\\info{\\comment Generated by the VeEdit RTF exporter}") + crlf;
    h += QStringLiteral("{\\title ") + ReplaceReservedChars(Title()) + QStringLiteral("}}") + crlf;
    if (UseBackground())
        h += crlf;
    // \fs counts half-points: 10 points gives \fs20.
    h += QStringLiteral("\\deflang1033\\pard\\plain\\f0\\fs%1 ").arg(2 * Font().Size);
    return h;
}
