/*
 * Writes highlighted text as an XHTML document. Each token first tries PutTokenDirect, a single
 * pass straight into reserved buffer space. That pass is only possible for UTF-8 and UTF-16 tokens
 * that need no more than the four markup escapes. Any other token goes through Escape one unit at
 * a time, looking through the whole line for a surrogate's partner. Escape turns characters XML
 * forbids into U+FFFD and, for ANSI, turns uncarried characters into numeric references. Every
 * attribute change closes one span and opens another whose class comes from MakeValidName; the
 * tags are cached per export. The header carries the matching style sheet, or only the pre block
 * for a fragment.
 */
#include "export/VeExporterHTML.h"

#include "export/ExportTexts.h"
#include "highlight/VeHighlighterAttributes.h"
#include "platform/Functions.h"
#include "platform/HtmlTagText.h"
#include "text/VeAnsiCodec.h"

#include <algorithm>
#include <array>

namespace {

// ASCII units written as they stand: printable ones but the four markup
// characters, and tab, LF, CR.
constexpr std::array<bool, 128> kPlainAscii = [] {
    // Value-initialised, so every unit starts out needing attention.
    std::array<bool, 128> t{};
    // Sets 0x20 through 0x7F, the top of the ASCII range included.
    for (int c = 0x20; c < 0x80; ++c)
        t[std::size_t(c)] = true;
    t['"'] = t['&'] = t['<'] = t['>'] = false;
    // Every other control below 0x20 stays false and has no markup escape, so PutToken gives up on
    // it and Escape maps it to U+FFFD.
    t['\t'] = t['\n'] = t['\r'] = true;
    return t;
}();

constexpr bool IsHtmlHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsHtmlLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The markup escapes of the ASCII units (null for the others).
constexpr std::array<const char *, 128> kMarkup = [] {
    // Only the four markup characters get an entry; every other unit keeps a null pointer.
    std::array<const char *, 128> t{};
    t['"'] = "&quot;";
    t['&'] = "&amp;";
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    return t;
}();

// The longest escape a unit of a token can take in the direct writer.
constexpr qsizetype kMaxHtmlEscape = 6;

// Writes one unit (a character of the Basic Multilingual Plane, no surrogate) in the encoding.
template <TVeEncoding E> inline char *PutUnit(char *out, char16_t c)
{
    // The encoding is fixed at compile time. UTF-8 takes one to three bytes, because the unit is
    // never a surrogate: U+00E9 gives 0xC3 0xA9.
    if constexpr (E == seUTF8) {
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    } else if constexpr (E == seUTF16LE) {
        *out++ = char(c & 0xFF);
        *out++ = char(c >> 8);
    } else {
        *out++ = char(c >> 8);
        *out++ = char(c & 0xFF);
    }
    // The position after the bytes just written, so calls can be chained.
    return out;
}

// Escapes and writes a token straight into `out` (room for kMaxHtmlEscape units a
// unit); null when a unit needs the careful path (a surrogate, a character XML
// forbids), with nothing counted as written.
template <TVeEncoding E> char *PutToken(char *out, const char16_t *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (kPlainAscii[c]) {
                out = PutUnit<E>(out, c);
                continue;
            }
            const char *escape = kMarkup[c];
            // A control character: the caller must take the careful path. The bytes already put
            // here are ignored, because Commit is never called.
            if (!escape)
                return nullptr;
            // Each escape character is ASCII and goes through PutUnit, so UTF-16 gets two bytes
            // for it.
            for (; *escape; ++escape)
                out = PutUnit<E>(out, char16_t(*escape));
            continue;
        }
        // Surrogates are refused even when they form a pair, because PutUnit writes single units.
        // U+FFFE and U+FFFF are refused because XML forbids them.
        if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            return nullptr;
        out = PutUnit<E>(out, c);
    }
    return out;
}

} // namespace

TVeExporterHTML::TVeExporterHTML()
{
    SetDefaultFilter(QString::fromUtf16(sHTMLFilter));
}

TVeEncodings TVeExporterHTML::SupportedEncodings() const
{
    TVeEncodings e;
    // ANSI is included; its bytes come from the configured code page.
    e.set(seUTF8).set(seUTF16LE).set(seUTF16BE).set(seAnsi);
    return e;
}

QString TVeExporterHTML::CharsetName() const
{
    switch (Encoding()) {
    case seUTF8:
        return QStringLiteral("UTF-8");
    case seUTF16LE:
    case seUTF16BE:
        return QStringLiteral("UTF-16");
    case seAnsi:
        // The declared charset is the code page's own name.
        return AnsiCodePage();
    }
    // Reached only for a value outside the four cases.
    return QString();
}

bool TVeExporterHTML::Escape(const char16_t *p, const char16_t *begin, const char16_t *end, QString &escape,
                             int &consumed) const
{
    // One unit is taken unless a surrogate pair is joined below.
    const char16_t c = *p;
    consumed = 1;
    if (c < 0x80) {
        if (kPlainAscii[c])
            return false;
        // A markup character gets its named reference. An ASCII control has none and falls through
        // to the U+FFFD rule.
        if (const QStringView reference = HtmlCharacterReference(c); !reference.isEmpty()) {
            escape = QString::fromRawData(reference.data(), reference.size()); // static text
            return true;
        }
    }
    const bool ansi = Encoding() == seAnsi;
    char32_t code = c;
    // The partner is searched only inside [begin, end). In ANSI the pair becomes one reference:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written "&#128512;".
    if (IsHtmlHighSurrogate(c) && p + 1 < end && IsHtmlLowSurrogate(p[1])) {
        if (!ansi)
            return false; // the writer puts the pair together
        code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
        consumed = 2;
    } else if (IsHtmlLowSurrogate(c) && p > begin && IsHtmlHighSurrogate(p[-1])) {
        if (!ansi)
            return false;
        escape.clear(); // referenced with its first half
        return true;
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
        code = 0xFFFD; // XML forbids it
    }
    if (ansi) {
        // A character is written as it stands only if it lies in the Basic Multilingual Plane, the
        // code page encodes it, and it is not an ASCII control.
        const bool carried =
            code <= 0xFFFF && AnsiCodec()->CanEncode(char16_t(code)) && (code >= 0x80 || kPlainAscii[code]);
        if (!carried) {
            // Anything else becomes a decimal reference; U+FFFD becomes "&#65533;" when the code
            // page lacks it.
            escape = QStringLiteral("&#%1;").arg(quint32(code));
            return true;
        }
        return false;
    }
    // In the UTF encodings an unchanged unit is written as it is. Otherwise code is U+FFFD, which
    // these encodings carry as a character.
    if (code == c)
        return false;
    escape = QString(QChar(char16_t(code)));
    return true;
}

QString TVeExporterHTML::ReplaceReservedChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    QString escape;
    int consumed = 0;
    // A one-unit range, so a surrogate never finds a partner and is treated as lone.
    return Escape(&c, &c, &c + 1, escape, consumed) ? escape : QString();
}

QString TVeExporterHTML::EscapeText(QStringView text) const
{
    QString result;
    result.reserve(text.size());
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    QString escape;
    for (qsizetype i = 0; i < n;) {
        int consumed = 1;
        // In the UTF encodings the halves of a pair each return false and are appended one after
        // the other, so the pair stays whole.
        if (Escape(p + i, p, p + n, escape, consumed))
            result += escape;
        else
            result.append(QStringView(p + i, consumed));
        i += consumed;
    }
    return result;
}

bool TVeExporterHTML::PutTokenDirect(const char16_t *p, qsizetype n)
{
    // An escape is ASCII: kMaxHtmlEscape bytes in UTF-8 (more than a unit's three), twice that in UTF-16.
    char *out = Reserve(n * kMaxHtmlEscape * (Encoding() == seUTF8 ? 1 : 2));
    // Room was reserved for the worst case, every unit a six-byte escape. Ten units need 60 bytes
    // in UTF-8 and 120 in UTF-16.
    switch (Encoding()) {
    case seUTF8:
        out = PutToken<seUTF8>(out, p, n);
        break;
    case seUTF16LE:
        out = PutToken<seUTF16LE>(out, p, n);
        break;
    case seUTF16BE:
        out = PutToken<seUTF16BE>(out, p, n);
        break;
    // ANSI bytes come only from the codec, so every ANSI token takes the careful path.
    case seAnsi:
        return false;
    }
    if (!out)
        return false;
    // Only a completed pass moves the buffer's end.
    Commit(out);
    return true;
}

void TVeExporterHTML::FormatRawToken(QStringView token)
{
    const char16_t *p = token.utf16();
    const qsizetype n = token.size();
    if (PutTokenDirect(p, n))
        return;
    // A surrogate looks for its partner in the whole line.
    const QStringView line = LineView();
    // A token that is a view into the exported line may find a surrogate's partner in the
    // neighbouring token. Any other text searches only itself.
    const bool inLine = !line.isEmpty() && p >= line.utf16() && p + n <= line.utf16() + line.size();
    const char16_t *begin = inLine ? line.utf16() : p;
    const char16_t *end = inLine ? line.utf16() + line.size() : p + n;
    const bool ansi = Encoding() == seAnsi;
    qsizetype run = 0;
    QString escape;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = p[i];
        // Units the encoding carries as they stand: no look at the slow path.
        if (c < 0x80 ? kPlainAscii[c] : (!ansi && (c < 0xD800 || (c > 0xDFFF && c < 0xFFFE)))) {
            ++i;
            continue;
        }
        int consumed = 1;
        if (!Escape(p + i, begin, end, escape, consumed)) {
            ++i; // a pair's units are written by the writer, one at a time
            continue;
        }
        // The pending run of unchanged units is written before the escape that ends it.
        AddData(QStringView(p + run, i - run));
        AddData(escape);
        // A pair whose second half lies in the next token is clamped to this token's end. That
        // next token then finds the first half before it in the line and writes nothing for the
        // second half.
        i = std::min<qsizetype>(i + consumed, n);
        run = i;
    }
    // Whatever run is left after the last escape.
    AddData(QStringView(p + run, n - run));
}

QString TVeExporterHTML::ColorToHTML(TColor color)
{
    return ColorToHTMLColor(color);
}

// "PHP1.Comment" becomes "php1-comment".
QString TVeExporterHTML::MakeValidName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (QChar ch : name) {
        char16_t c = ch.toLower().unicode();
        if (c == '.' || c == '_')
            c = '-';
        if (c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            result += QChar(c);
    }
    return result;
}

void TVeExporterHTML::SetTokenAttribute(TVeHighlighterAttributes *attri)
{
    // This is the attribute whose class StartSpan looks up; it is set before the base class
    // handles the attribute.
    fAttri = attri;
    TVeCustomExporter::SetTokenAttribute(attri);
}

void TVeExporterHTML::StartSpan()
{
    // The tags are built on the first span of an export; StartExport empties the cache. toLatin1
    // loses nothing, because MakeValidName leaves only ASCII.
    if (fSpanTags.IsEmpty()) {
        const auto &names = AttributeNames();
        for (auto it = names.begin(); it != names.end(); ++it)
            fSpanTags.Insert(it.key(),
                             QStringLiteral("<span class=\"%1\">").arg(MakeValidName(it.value())).toLatin1());
    }
    // An attribute missing from the names table gets an empty class.
    if (const QByteArray *tag = fSpanTags.Find(fAttri))
        AddAscii(tag->constData(), tag->size());
    else
        AddLiteral("<span class=\"\">");
}

void TVeExporterHTML::FormatBeforeFirstAttribute(bool, bool, TFontStyles)
{
    // The flags and styles are not used, because the span's class carries all formatting.
    StartSpan();
}

void TVeExporterHTML::FormatAttributeInit(bool, bool, TFontStyles) { StartSpan(); }

void TVeExporterHTML::FormatAttributeDone(bool, bool, TFontStyles) { AddLiteral("</span>"); }

void TVeExporterHTML::FormatAfterLastAttribute() { AddLiteral("</span>"); }

// Builds the whole document head. It names the charset twice, in the XML declaration and in the
// meta tag, and writes one CSS rule for each unique attribute.
QString TVeExporterHTML::FullHeader()
{
    const QString crlf = QStringLiteral("\r\n");
    const QString charset = CharsetName();
    QString h;
    h += QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(charset) + crlf;
    h += QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">") +
         crlf;
    h += QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">") + crlf;
    h += QStringLiteral("<head>") + crlf;
    h += QStringLiteral("<title>") + EscapeText(Title()) + QStringLiteral("</title>") + crlf;
    h += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\" />").arg(charset) + crlf;
    h += QStringLiteral("<meta name=\"generator\" content=\"VeEdit HTML exporter\" />") + crlf;
    h += QStringLiteral("<style type=\"text/css\">") + crlf;
    h += QStringLiteral("<!--") + crlf;
    // The page takes the font colour for its text and the exporter's Color for its background.
    h += QStringLiteral("body { color: %1; background-color: %2; }").arg(ColorToHTML(Font().Color), ColorToHTML(Color())) +
         crlf;
    EnumUniqueAttributes([&](TVeHighlighterAttributes *attri, const QString &name) {
        h += QLatin1Char('.') + MakeValidName(name) + QStringLiteral(" { ");
        // A background is written only when backgrounds are used and the attribute has one.
        if (UseBackground() && attri->Background() != clNone)
            h += QStringLiteral("background-color: ") + ColorToHTML(attri->Background()) + QStringLiteral("; ");
        // For clNone the rule writes no colour, so the text takes the body's.
        if (const TColor fg = ShownForeground(*attri); fg != clNone)
            h += QStringLiteral("color: ") + ColorToHTML(fg) + QStringLiteral("; ");
        const TFontStyles style = attri->Style();
        if (style.Contains(fsBold))
            h += QStringLiteral("font-weight: bold; ");
        if (style.Contains(fsItalic))
            h += QStringLiteral("font-style: italic; ");
        if (style.Contains(fsUnderline))
            h += QStringLiteral("text-decoration: underline; ");
        if (style.Contains(fsStrikeOut))
            h += QStringLiteral("text-decoration: line-through; ");
        h += QLatin1Char('}') + crlf;
    });
    // The rules sit inside comment markers within the style element.
    h += QStringLiteral("-->") + crlf + QStringLiteral("</style>") + crlf + QStringLiteral("</head>") + crlf +
         QStringLiteral("<body>") + crlf;
    return h;
}

QString TVeExporterHTML::GetHeader()
{
    QString h = fCreateHTMLFragment ? QString() : FullHeader();
    // A 10-point "Courier New" gives "font: 10pt Courier New". GetFooter closes this span and the
    // pre block.
    h += QStringLiteral("<pre>\r\n<code><span style=\"font: %1pt %2;\">")
             .arg(Font().Size)
             .arg(EscapeText(Font().Name));
    return h;
}

QString TVeExporterHTML::GetFooter()
{
    QString f = QStringLiteral("</span>\r\n</code></pre>\r\n");
    // A fragment stops after the pre block; only a full document is closed with body and html.
    if (!fCreateHTMLFragment)
        f += QStringLiteral("</body>\r\n</html>");
    return f;
}
