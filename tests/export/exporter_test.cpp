// The exporters: golden files byte for byte, escapes, the token walk's edge
// cases, encodings, files and the clipboard.

#include "common/TestPaths.h"

#include "../highlight/support/FullPhpHtmlMulti.h"
#include "export/VeExporterHTML.h"
#include "export/VeExporterRTF.h"
#include "export/VeExporterTeX.h"
#include "support/ExportFixture.h"
#include "support/WordSyn.h"
#include "text/VeAnsiCodec.h"
#include "text/VeError.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <csignal>
#include <functional>
#include <memory>
#include <random>

#include <sys/resource.h>

namespace exporter_test {

using namespace exporttest;

namespace {

const QString kFixtures = FixturePath();

struct TGoldenCase {
    const char *File;
    std::function<std::unique_ptr<TVeCustomExporter>()> Make;
};

// Writes the export through SaveToFile and compares the file with the fixture;
// VANTORA_UPDATE_GOLDEN=1 writes the fixture instead.
void CheckGolden(const TGoldenCase &c)
{
    TVeWordSyn syn;
    std::unique_ptr<TVeCustomExporter> exporter = c.Make();
    ConfigureGolden(*exporter);
    exporter->SetHighlighter(&syn);
    ASSERT_TRUE(exporter->ExportAll(GoldenLines()));
    QTemporaryDir dir;
    const QString out = dir.filePath(QString::fromLatin1(c.File));
    exporter->SaveToFile(out);
    const QString golden = kFixtures + QLatin1Char('/') + QString::fromLatin1(c.File);
    if (qEnvironmentVariableIntValue("VANTORA_UPDATE_GOLDEN") == 1)
        WriteFile(golden, ReadFile(out));
    const QByteArray expected = ReadFile(golden);
    ASSERT_FALSE(expected.isEmpty()) << c.File;
    EXPECT_EQ(ReadFile(out), expected) << c.File;
}

// Whether the bytes are a well-formed XML document.
std::string XmlError(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString().toStdString() + " at line " +
                                   std::to_string(reader.lineNumber())
                             : std::string();
}

// The characters inside the code element, as an XML reader gives them.
QString CodeText(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    QString text;
    bool inCode = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"code")
            inCode = true;
        else if (reader.isEndElement() && reader.name() == u"code")
            inCode = false;
        else if (inCode && reader.isCharacters())
            text += reader.text();
    }
    return text;
}

class TRecordingClipboard : public TVeExportClipboard
{
public:
    void SetText(const QString &text) override
    {
        Text = text;
        ++Calls;
    }
    void SetData(const QString &mimeType, const QByteArray &data, const QString &text) override
    {
        MimeType = mimeType;
        Data = data;
        Text = text;
        ++Calls;
    }
    QString Text, MimeType;
    QByteArray Data;
    int Calls = 0;
};

} // namespace

TEST(ExporterGolden, EachFormatByteForByte)
{
    const TGoldenCase cases[] = {
        {"golden-utf8.html", [] { return std::make_unique<TVeExporterHTML>(); }},
        {"golden-utf16le.html",
         [] {
             auto e = std::make_unique<TVeExporterHTML>();
             e->SetEncoding(seUTF16LE);
             return e;
         }},
        {"golden-utf16be.html",
         [] {
             auto e = std::make_unique<TVeExporterHTML>();
             e->SetEncoding(seUTF16BE);
             return e;
         }},
        {"golden.rtf", [] { return std::make_unique<TVeExporterRTF>(); }},
        {"golden.tex", [] { return std::make_unique<TVeExporterTeX>(); }},
    };
    for (const TGoldenCase &c : cases)
        CheckGolden(c);
}

TEST(ExporterGolden, HtmlIsWellFormedInEveryEncoding)
{
    SetAnsiCodePage(QString::fromLatin1(kDefaultAnsiCodePage));
    for (TVeEncoding encoding : {seUTF8, seUTF16LE, seUTF16BE, seAnsi}) {
        TVeWordSyn syn;
        TVeExporterHTML html;
        ConfigureGolden(html);
        html.SetEncoding(encoding);
        html.SetHighlighter(&syn);
        ASSERT_TRUE(html.ExportAll(GoldenLines()));
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        ASSERT_TRUE(html.SaveToStream(file));
        EXPECT_EQ(XmlError(file.data()), "") << int(encoding);
        // What a reader sees is the text, with the characters XML forbids as U+FFFD.
        // (The footer's line break stays inside the code element.)
        QString expected = GoldenLines().join(QLatin1Char('\n')) + QStringLiteral("\n\n");
        expected.replace(QLatin1Char('\f'), QChar(0xFFFD)).replace(QChar(char16_t(0xD800)), QChar(0xFFFD));
        EXPECT_EQ(CodeText(file.data()).toStdString(), expected.toStdString()) << int(encoding);
    }
}

TEST(ExporterHtml, AnsiWritesCharacterReferencesForWhatTheCodePageLacks)
{
    ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("windows-1252")));
    TVeWordSyn syn;
    TVeExporterHTML html;
    html.SetExportAsText(true);
    html.SetEncoding(seAnsi);
    html.SetHighlighter(&syn);
    html.SetTitle(QStringLiteral("\u0101 \u20ac"));
    ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("\"\u00e9\u20ac\u0101") + QString::fromUtf16(u"\U0001F600") +
                                             QStringLiteral("\"")}));
    const QByteArray out = html.Buffer().toByteArray();
    EXPECT_TRUE(out.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    EXPECT_TRUE(out.contains("charset=windows-1252"));
    EXPECT_TRUE(out.contains("<title>&#257; \x80</title>"));
    EXPECT_TRUE(out.contains("\xE9\x80&#257;&#128512;")) << out.constData();
    EXPECT_FALSE(out.contains('?' + QByteArray("</span>")));
}

TEST(ExporterEscapes, ReservedCharacters)
{
    TVeExporterHTML html;
    TVeExporterRTF rtf;
    TVeExporterTeX tex;
    struct TCase {
        const TVeCustomExporter &Exporter;
        QString In;
        QString Out;
    };
    const TCase cases[] = {
        {html, QStringLiteral("a<b&c"), QStringLiteral("a&lt;b&amp;c")},
        {html, QStringLiteral("\"x\" > y"), QStringLiteral("&quot;x&quot; &gt; y")},
        {html, QStringLiteral("a\fb\u0001\t"), QStringLiteral("a\uFFFDb\uFFFD\t")},
        {html, QString(QChar(char16_t(0xDC00))) + QChar(char16_t(0xFFFE)), QStringLiteral("\uFFFD\uFFFD")},
        {html, QStringLiteral("\u00e9\u20ac"), QStringLiteral("\u00e9\u20ac")},
        {rtf, QStringLiteral("\u00e9"), QStringLiteral("\\'e9")},
        {rtf, QStringLiteral("\u20ac"), QStringLiteral("\\u8364?")},
        {rtf, QStringLiteral("\uFFFD"), QStringLiteral("\\u-3?")},
        {rtf, QStringLiteral("{a\\b}"), QStringLiteral("\\{a\\\\b\\}")},
        {rtf, QStringLiteral("\u00ff\u0100"), QStringLiteral("\\'ff\\u256?")},
        {tex, QStringLiteral("<>@%&$#_{}"), QStringLiteral("\\LT \\GT @\\%\\&\\$\\#\\_\\{\\}")},
        {tex, QStringLiteral("- \t\"~\\^"), QStringLiteral("\\HYP \\SPC \\TAB \\QOT \\TLD \\BS \\CIR ")},
        {tex, QStringLiteral("a\fb"), QStringLiteral("a\\SPC b")},
        {tex, QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("caf\u00e9\\SPC \u20ac")},
        {tex, QStringLiteral("'`"), QStringLiteral("\\SQ \\GRV ")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(c.Exporter.ReplaceReservedChars(c.In), c.Out) << c.In.toStdString();
}

// The direct token loops give what ReplaceReservedChars gives.
TEST(ExporterEscapes, TokenLoopsMatchTheCharacterEscapes)
{
    const QString line = GoldenLines().join(QLatin1Char(' ')).remove(QChar(char16_t(0xD800)));
    TVeWordSyn syn;
    TVeExporterRTF rtf;
    rtf.SetHighlighter(&syn);
    ASSERT_TRUE(rtf.ExportAll(QStringList{line}));
    EXPECT_TRUE(rtf.BufferText().contains(rtf.ReplaceReservedChars(QStringLiteral("caf\u00e9 \u20ac \uFFFD"))));
    TVeExporterTeX tex;
    tex.SetHighlighter(&syn);
    ASSERT_TRUE(tex.ExportAll(QStringList{QStringLiteral("\"%_{}~^\\\"")}));
    EXPECT_TRUE(tex.BufferText().contains(
        QStringLiteral("\\WordAString{") + tex.ReplaceReservedChars(QStringLiteral("\"%_{}~^\\\"")) + QLatin1Char('}')));
}

namespace {

// Lines of units the escapes treat differently: plain and markup ASCII,
// controls, two- and three-byte characters, surrogates paired and alone, and
// the two non-characters XML forbids.
QStringList RandomLines(std::uint32_t seed, bool surrogates)
{
    static const char16_t kUnits[] = {u'a', u'Z', u'0', u' ',  u'\t', u'<',  u'>',  u'&',   u'"',   u'\'',  u'$',  u'/',
                                      u'?', u'{', u'}', u'\\', u'%',  u'-',  u'~',  u'^',   u'#',   u'_',   u'@',  0x01,
                                      0x0C, 0x7F, 0xE9, 0xFF,  0x100, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0xFFFE, 0xFFFF};
    static const char16_t kSurrogates[] = {0xD83D, 0xDE00, 0xDBFF, 0xDC00};
    static const char *const kWords[] = {"<?php ", "?>", "<script>", "</script>", "style=\"", "echo ", "// ", "'"};
    std::mt19937 rng(seed);
    QStringList lines;
    for (int l = 0; l < 60; ++l) {
        QString line;
        const int length = int(rng() % 40);
        for (int i = 0; i < length; ++i) {
            const std::uint32_t pick = rng() % 100;
            if (pick < 10)
                line += QLatin1String(kWords[rng() % std::size(kWords)]);
            else if (surrogates && pick < 20)
                line += QChar(kSurrogates[rng() % std::size(kSurrogates)]);
            else if (surrogates && pick < 25)
                line += QStringLiteral("\U0001F600");
            else
                line += QChar(kUnits[rng() % std::size(kUnits)]);
        }
        lines << line;
    }
    return lines;
}

// The body of an HTML export with its markup taken out: the text as written.
QString HtmlBodyText(const TVeExporterHTML &html)
{
    QString text = html.BufferText();
    const qsizetype start = text.indexOf(QStringLiteral("<code>"));
    const qsizetype end = text.lastIndexOf(QStringLiteral("</code>"));
    text = text.mid(start, end - start);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag);
}

} // namespace

// However the highlighter cuts a line into tokens, the HTML body is the line
// escaped as a whole (surrogate pairs split between tokens included).
TEST(ExporterDirect, HtmlTokensGiveTheLineEscapedWhole)
{
    TVeWordSyn words;
    hlcheck::TFullPhpHtmlMulti multi;
    for (TVeCustomHighlighter *hl : {static_cast<TVeCustomHighlighter *>(&words), multi.Highlighter}) {
        for (TVeEncoding encoding : {seUTF8, seUTF16LE, seUTF16BE}) {
            for (std::uint32_t seed = 1; seed <= 8; ++seed) {
                const QStringList lines = RandomLines(seed, true);
                TVeExporterHTML html;
                html.SetEncoding(encoding);
                html.SetHighlighter(hl);
                ASSERT_TRUE(html.ExportAll(lines));
                QString expected;
                for (const QString &line : lines)
                    expected += html.EscapeText(line) + QStringLiteral("\r\n");
                expected += QStringLiteral("\r\n"); // the footer's, before </code>
                ASSERT_EQ(HtmlBodyText(html), expected) << hl->ClassName() << " " << int(encoding) << " " << seed;
            }
        }
    }
}

namespace {

// The same exporter with the plain path every exporter offers: each token
// through ReplaceReservedChars and FormatToken.
template <class TExporter> class TPlainPath : public TExporter
{
protected:
    void FormatRawToken(QStringView token) override { this->FormatToken(this->ReplaceReservedChars(token)); }
};

} // namespace

// The one-pass token writer of RTF gives the bytes of the plain path.
TEST(ExporterDirect, RtfTokenLoopGivesThePlainPathsBytes)
{
    hlcheck::TFullPhpHtmlMulti multi;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        const QStringList lines = RandomLines(seed, false);
        TVeExporterRTF rtf;
        TPlainPath<TVeExporterRTF> plainRtf;
        for (TVeCustomExporter *e : std::initializer_list<TVeCustomExporter *>{&rtf, &plainRtf}) {
            e->SetHighlighter(multi.Highlighter);
            ASSERT_TRUE(e->ExportAll(lines));
        }
        EXPECT_EQ(rtf.Buffer(), plainRtf.Buffer()) << seed;
    }
}

// The definition of a Latin letter, which the TeX body holds before the letter's first use.
const QString kLatinDefinition = QStringLiteral(R"(\\expandafter\\gdef\\csname LA\w+\\endcsname\{.*?\}\}\}(?=\\LA\{))");

// The TeX body counts columns: a tab fills up to the next tab stop of the
// editor's tab width, a line wider than a row goes on behind a continuation
// mark (a line exactly one row wide has none), and the font never sees two
// commas or a quote it would turn into typographic signs.
TEST(ExporterTeX, ColumnsTabStopsRowsAndTypedQuotes)
{
    TVeWordSyn syn;
    TVeExporterTeX tex;
    tex.SetHighlighter(&syn);
    tex.SetTabWidth(4);
    ASSERT_EQ(tex.RowColumns(), 80); // A4, 2 cm margins, 10 pt
    const auto body = [&](const QString &line) {
        EXPECT_TRUE(tex.ExportAll(QStringList{line}));
        QString text = tex.BufferText();
        text = text.mid(text.indexOf(QStringLiteral("\\noindent\r\n")) + 11);
        text.chop(text.size() - text.indexOf(QStringLiteral("\\\\\r\n\r\n\\end{ttfamily}")));
        text.remove(QRegularExpression(kLatinDefinition)); // a Latin letter's, before its first use
        return text.remove(QRegularExpression(QStringLiteral("\\\\WordA[A-Za-z]+\\{|\\}")));
    };
    const QString spc = QStringLiteral("~");
    EXPECT_EQ(body(QStringLiteral("\tx")), spc.repeated(4) + QLatin1Char('x'));
    EXPECT_EQ(body(QStringLiteral("ab\tc")), QStringLiteral("ab") + spc.repeated(2) + QLatin1Char('c'));
    EXPECT_EQ(body(QStringLiteral("abcd\t\tc")), QStringLiteral("abcd") + spc.repeated(8) + QLatin1Char('c'));
    EXPECT_EQ(body(QString(80, QLatin1Char('a'))), QString(80, QLatin1Char('a')));
    EXPECT_EQ(body(QString(200, QLatin1Char('a'))), QString(80, QLatin1Char('a')) + QStringLiteral("\\CNT\r\n") +
                                                        QString(80, QLatin1Char('a')) + QStringLiteral("\\CNT\r\n") +
                                                        QString(40, QLatin1Char('a')));
    EXPECT_EQ(body(QString(78, QLatin1Char('a')) + QStringLiteral("\tb")),
              QString(78, QLatin1Char('a')) + spc.repeated(2) + QStringLiteral("\\CNT\r\n") + QLatin1Char('b'));
    // A tab that crosses the end of a row goes on in the next.
    tex.SetTabWidth(6);
    EXPECT_EQ(body(QString(78, QLatin1Char('a')) + QStringLiteral("\tb")),
              QString(78, QLatin1Char('a')) + spc.repeated(2) + QStringLiteral("\\CNT\r\n") + spc.repeated(4) +
                  QLatin1Char('b'));
    // A character outside ASCII takes one column in a box of its script's
    // fonts; a surrogate pair is one character.
    const QString smiley = QStringLiteral("\\CH{") + QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(body(QString::fromUtf16(u"\U0001F600").repeated(81)),
              smiley.repeated(80) + QStringLiteral("\\CNT\r\n") + smiley);
    EXPECT_EQ(body(QString::fromUtf16(u"\u00e9\u0416\u03bb\u4e2d")),
              QString::fromUtf16(u"\\LA{00E9\\CY{\u0416\\GR{\u03bb\\CJ{4e2D"));
    // A Latin letter by its code, the header saying how it is printed; the
    // combining marks after a letter are composed with it where Unicode has
    // the letter with them, the others are set on it, all in one column.
    EXPECT_EQ(body(QString::fromUtf16(u"e\u0301\u01d6u\u0308\u0304x\u0303\u0323q\u0301\u0301\u0345")).toStdString(),
              QString::fromUtf16(u"\\LA{00E9\\LA{01D6\\LA{01D6\\LA{0078nd\\LA{0071bb\\CH{\u0345").toStdString());
    // So are the marks after a letter of any other script, into the box the
    // composed letter has; the others are set on that box, in its column
    // (a mark TeX cannot set keeps a column of its own).
    EXPECT_EQ(body(QString::fromUtf16(u"\u0435\u0308\u03b1\u0301\u0418\u0306\u03c9\u0313\u0342\u0345\u304b\u3099"
                                      u"\u0435\u0301\u0435\u0308\u0301\u0441\u0327\u0483"))
                  .toStdString(),
              QString::fromUtf16(u"\\CY{\u0451\\GR{\u03ac\\CY{\u0419\\GR{\u1fa6\\CJ{304C\\LA{0435b\\LA{0451b"
                                 u"\\LA{0441r\\CY{\u0483")
                  .toStdString());
    // Chinese, Japanese, Thai and Hebrew by their places in their fonts (a
    // CJK character by the fonts that have a part for it); Korean and the
    // ideographs no font has a part for as UTF-8.
    EXPECT_EQ(body(QString::fromUtf16(u"\u3042\uff01\u9fa5\u3105\u9d00\u0e01\u0e5b\u05d0\u05e9\u05b0\uac00\u3400")),
              QString::fromUtf16(u"\\CJ{3042\\CJ{ff01\\CJ{9fA5\\CG{3105\\CW{9d00\\THA{A1\\THA{FB\\HEB{039\\HEB{152"
                                 u"058\\CH{\uac00\\CH{\u3400"));
    // A Thai vowel or tone mark and a Hebrew point join the box of their
    // letter and take no column; a dagesh, the dots of the shin and the holam
    // of the vav choose the letter's own glyph with them. A mark without its
    // letter before it keeps a column of its own. The characters the
    // typewriter font lacks are the mark of a missing glyph.
    const struct {
        const char16_t *text;
        const char16_t *body;
    } marks[] = {
        {u"\u0e01\u0e34\u0e48\u0e02", u"\\THA{A1D4E8\\THA{A2"},
        {u"\u05e9\u05b8\u05c1", u"\\HEB{083065"},
        {u"\u05e9\u05bc\u05c2\u05b7", u"\\HEB{154097"},
        {u"\u05d1\u05bc\u05d5\u05b9\u05d7\u05bc", u"\\HEB{129\\HEB{079\\HEB{120198"},
        {u"\u05de\u05d9\u05dd", u"\\HEB{109\\HEB{121\\HEB{077"},
        {u"a\u0e34\u05d1\u05c1", u"a\\THA{D4\\HEB{098000"},
        {u"\u014b\u014a\u01f0", u"\\NOGLYPH \\NOGLYPH \\NOGLYPH "},
    };
    for (const auto &m : marks)
        EXPECT_EQ(body(QString::fromUtf16(m.text)), QString::fromUtf16(m.body))
            << QString::fromUtf16(m.text).toStdString();
    // A row holds 80 letters whatever their marks.
    EXPECT_EQ(body(QString::fromUtf16(u"\u0e01\u0e34").repeated(81)),
              QStringLiteral("\\THA{A1D4").repeated(80) + QStringLiteral("\\CNT\r\n\\THA{A1D4"));
    body(QStringLiteral("\"',,,`\""));
    EXPECT_TRUE(tex.BufferText().contains(QStringLiteral("{\\QOT \\SQ ,{},{},\\GRV \\QOT }")))
        << tex.BufferText().toStdString();
    tex.SetMargin(1);
    EXPECT_EQ(tex.RowColumns(), 90);
    TVeExportFont font;
    font.Size = 12;
    tex.SetFont(font);
    EXPECT_EQ(tex.RowColumns(), 75);
}

// The TeX body of random lines (long ones, tabs, pairs and lone halves,
// commas, escapes) through the PHP highlighter, row ends and tab stops
// included, against a unit-by-unit model of the rows; the command each token
// is wrapped in is taken out.
TEST(ExporterTeX, RowsOfRandomLinesMatchTheModel)
{
    static const char16_t kUnits[] = {u'a', u'$',   u' ',   u'\t',  u',',   u',',   u'-',   u'\\',  u'{',
                                      u'}', u'"',   u'<',   u'/',   u'*',   0xE9,   0x20AC, 0xD83D, 0xDE00,
                                      0x01, 0x4E2D, 0x0E01, 0x0E34, 0x05E9, 0x05B7, 0x05B7, 0x0301, 0x0301};
    hlcheck::TFullPhpHtmlMulti multi;
    TVeExporterTeX tex;
    tex.SetHighlighter(multi.Highlighter);
    std::mt19937 rng(11);
    const QString cut = QStringLiteral("\\CNT\r\n");
    for (const int fontSize : {10, 90}) {
        TVeExportFont font;
        font.Size = fontSize;
        tex.SetFont(font);
        const int rowColumns = tex.RowColumns();
        for (const int tabWidth : {1, 4, 7}) {
            tex.SetTabWidth(tabWidth);
            QStringList lines;
            QString expected;
            for (int l = 0; l < 80; ++l) {
                static const int kLengths[] = {0, 1, 7, 8, 9, 79, 80, 81, 160, 333};
                QString line;
                const int length = kLengths[rng() % std::size(kLengths)];
                while (line.size() < length)
                    line +=
                        rng() % 4 == 0 ? QStringLiteral("<?php ") : QString(QChar(kUnits[rng() % std::size(kUnits)]));
                lines << line;
                int column = 0;
                // A Thai mark after a Thai letter, a Hebrew point after a
                // Hebrew letter (and the points before it), eight at most,
                // join its box.
                char16_t joinsAfter = 0;
                int joinedMarks = 0;
                const auto put = [&](const QString &text) {
                    if (column >= rowColumns) {
                        expected += cut;
                        column = 0;
                    }
                    expected += text;
                    ++column;
                };
                const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
                const auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
                for (qsizetype i = 0; i < line.size(); ++i) {
                    const char16_t c = line[i].unicode();
                    const char16_t next = i + 1 < line.size() ? line[i + 1].unicode() : 0;
                    if (isLow(c) && i > 0 && isHigh(line[i - 1].unicode()))
                        continue;
                    if (((c == 0x0E34 && joinsAfter == 0x0E01) || (c == 0x05B7 && joinsAfter == 0x05E9)) &&
                        joinedMarks < 8) {
                        expected += c == 0x0E34 ? QStringLiteral("D4") : QStringLiteral("097");
                        ++joinedMarks;
                        continue;
                    }
                    joinsAfter = c == 0x0E01 || c == 0x05E9 ? c : 0;
                    joinedMarks = 0;
                    if ((c == 'a' || c == 0xE9 || c == 0x20AC || c == 0x4E2D) && next == 0x0301) {
                        // Up to eight acute accents join the letter (a
                        // character of another script too): the first
                        // composes with an a.
                        int accents = 0;
                        while (accents < 8 && i + 1 + accents < line.size() && line[i + 1 + accents] == QChar(0x0301))
                            ++accents;
                        put(c == 'a' ? QStringLiteral("00E1") + QString(accents - 1, QLatin1Char('b'))
                                     : QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper() +
                                           QString(accents, QLatin1Char('b')));
                        i += accents;
                        continue;
                    }
                    if (c == 0xE9) {
                        put(QStringLiteral("00E9"));
                        continue;
                    }
                    if (c == '\t') {
                        if (column >= rowColumns) {
                            expected += cut;
                            column = 0;
                        }
                        for (int k = tabWidth - column % tabWidth; k > 0; --k)
                            put(QStringLiteral("~"));
                    } else if (c == ' ') {
                        put(QStringLiteral("~"));
                    } else if (c == ',') {
                        put(next == ',' ? QStringLiteral(",{}") : QStringLiteral(","));
                    } else if (isHigh(c) && isLow(next)) {
                        put(line.mid(i, 2));
                    } else if (isHigh(c) || isLow(c)) {
                        put(QString(QChar(0xFFFD)));
                    } else if (c == 0x4E2D || c == 0x0E01 || c == 0x05E9 || c == 0x0E34 || c == 0x05B7) {
                        // The font's part and place, the command taken out.
                        put(c == 0x4E2D   ? QStringLiteral("4e2D")
                            : c == 0x0E01 ? QStringLiteral("A1")
                            : c == 0x0E34 ? QStringLiteral("D4")
                            : c == 0x05B7 ? QStringLiteral("097")
                                          : QStringLiteral("152"));
                    } else {
                        const QString escape = tex.ReplaceReservedChar(QChar(c));
                        put(escape.isEmpty() ? QString(QChar(c)) : escape);
                    }
                }
                expected += QStringLiteral("\\\\\r\n");
            }
            ASSERT_TRUE(tex.ExportAll(lines));
            QString body = tex.BufferText();
            body = body.mid(body.indexOf(QStringLiteral("\\noindent\r\n")) + 11);
            body.truncate(body.lastIndexOf(QStringLiteral("\r\n\\end{ttfamily}")));
            body.remove(QRegularExpression(kLatinDefinition));
            // A command opens with "\Name{" (an escape ends with a blank) and
            // closes with a brace that is neither escaped nor the empty group
            // between two commas.
            body.remove(QRegularExpression(QStringLiteral("\\\\[A-Za-z]+\\{")));
            body.remove(QRegularExpression(QStringLiteral("(?<!\\\\)(?<!,\\{)\\}")));
            ASSERT_EQ(body.toStdString(), expected.toStdString()) << fontSize << " " << tabWidth;
        }
    }
}

// Every unit's RTF escape: \'xx up to U+00FF, above it \uN? with N signed.
TEST(ExporterDirect, RtfEscapesEveryUnit)
{
    TVeExporterRTF rtf;
    for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        const QString expected = u <= 0xFF ? QStringLiteral("\\'%1").arg(int(u), 2, 16, QLatin1Char('0'))
                                           : QStringLiteral("\\u%1?").arg(int(std::int16_t(u)));
        ASSERT_EQ(rtf.ReplaceReservedChar(c), expected) << int(u);
    }
}

TEST(ExporterNames, ValidNamesAndColours)
{
    EXPECT_EQ(TVeExporterHTML::MakeValidName(QStringLiteral("JScript1.Comment")), QStringLiteral("jscript1-comment"));
    EXPECT_EQ(TVeExporterHTML::MakeValidName(QStringLiteral("PHP1.Reserved_Word (x)")),
              QStringLiteral("php1-reserved-wordx"));
    EXPECT_EQ(TVeExporterTeX::MakeValidName(QStringLiteral("JScript1.Comment")), QStringLiteral("JScriptAComment"));
    EXPECT_EQ(TVeExporterTeX::MakeValidName(QStringLiteral("A10_9")), QStringLiteral("AAZI"));
    EXPECT_EQ(TVeExporterHTML::ColorToHTML(RGBColor(0x12, 0xAB, 0xFF)), QStringLiteral("#12ABFF"));
    EXPECT_EQ(TVeExporterHTML::ColorToHTML(clWindow), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(TVeExporterRTF::ColorToRTF(RGBColor(1, 2, 255)), QStringLiteral("\\red1\\green2\\blue255;"));
    EXPECT_EQ(TVeExporterTeX::ColorToTeX(RGBColor(128, 192, 255)), QStringLiteral("0.5,0.75,1"));
    EXPECT_EQ(TVeExporterTeX::ColorToTeX(clBlack), QStringLiteral("0,0,0"));

    TVeExporterTeX tex;
    TVeHighlighterAttributes bold(QStringLiteral("Key"), QStringLiteral("Key"));
    bold.SetStyle({fsBold});
    bold.SetForeground(clBlack);
    EXPECT_EQ(tex.AttriToCommand(bold, QStringLiteral("PHP1.Key")),
              QStringLiteral("\\newcommand{\\PHPAKey}[1]{\\textbf{#1}}"));
    TVeHighlighterAttributes all(QStringLiteral("All"), QStringLiteral("All"));
    all.SetStyle(TFontStyles{fsItalic, fsUnderline, fsStrikeOut});
    all.SetForeground(RGBColor(255, 0, 0));
    all.SetBackground(RGBColor(0, 0, 128));
    tex.SetUseBackground(true);
    EXPECT_EQ(tex.AttriToCommand(all, QStringLiteral("X1.All")),
              QStringLiteral("\\newcommand{\\XAAll}[1]{\\textit{\\uln{\\textcolor[rgb]{1,0,0}{\\colorbox[rgb]{0,0,0.5}{"
                             "#1}}}}}"));
}

TEST(ExporterWalk, NothingToExportLeavesTheBufferAlone)
{
    TVeWordSyn syn;
    TVeExporterHTML html;
    EXPECT_FALSE(html.ExportAll(QStringList{QStringLiteral("x")})); // no highlighter
    html.SetHighlighter(&syn);
    ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("x")}));
    const QByteArray before = html.Buffer().toByteArray();
    EXPECT_FALSE(html.ExportAll(QStringList{}));
    EXPECT_FALSE(html.ExportAll(QStringList{QString()}));
    EXPECT_FALSE(html.ExportRange(QStringList{QStringLiteral("abc")}, BufferCoord(3, 1), BufferCoord(2, 1)));
    EXPECT_FALSE(html.ExportRange(QStringList{QStringLiteral("abc")}, BufferCoord(1, 2), BufferCoord(1, 3)));
    EXPECT_EQ(html.Buffer(), before);
}

TEST(ExporterWalk, LinesRangesAndSharedSpans)
{
    TVeWordSyn syn;
    TVeExporterHTML html;
    html.SetExportAsText(true);
    html.SetCreateHTMLFragment(true);
    html.SetHighlighter(&syn);
    const QString head = QStringLiteral("<pre>\r\n<code><span style=\"font: 10pt Courier New;\">");
    const QString foot = QStringLiteral("</span>\r\n</code></pre>\r\n");

    // A second, empty line: the first line and two line breaks.
    ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("ab"), QString()}));
    EXPECT_EQ(html.BufferText(),
              head + QStringLiteral("<span class=\"word1-identifier\">ab\r\n\r\n</span>") + foot);

    // A range on one line keeps the characters from Start up to Stop - 1.
    ASSERT_TRUE(html.ExportRange(QStringList{QStringLiteral("abcdef")}, BufferCoord(2, 1), BufferCoord(5, 1)));
    EXPECT_EQ(html.BufferText(), head + QStringLiteral("<span class=\"word1-identifier\">bcd\r\n</span>") + foot);

    // Operator and Symbol are different attributes of equal colours: one span, of the first.
    ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("a+;1")}));
    EXPECT_EQ(html.BufferText(),
              head +
                  QStringLiteral("<span class=\"word1-identifier\">a</span><span class=\"word1-operator\">+;</span>"
                                 "<span class=\"word1-number\">1\r\n</span>") +
                  foot);
}

TEST(ExporterWalk, RtfColourTableHoldsTheColoursUsedInFirstUseOrder)
{
    TVeWordSyn syn;
    TVeExporterRTF rtf;
    rtf.SetHighlighter(&syn);
    ASSERT_TRUE(rtf.ExportAll(QStringList{QStringLiteral("abc")}));
    EXPECT_TRUE(rtf.BufferText().contains(QStringLiteral("{\\colortbl\\red0\\green0\\blue0;}")));
    ASSERT_TRUE(rtf.ExportAll(QStringList{QStringLiteral("1 if")}));
    const QString text = rtf.BufferText();
    EXPECT_TRUE(text.contains(QStringLiteral("{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue0;"
                                             "\\red0\\green0\\blue128;}")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\cf0\\ul 1\\ul0\\cf1  \\cf2\\b if\r\n\\par }")))
        << text.toStdString();
}

TEST(ExporterEncoding, UnsupportedEncodingIsRefusedWithItsMessage)
{
    TVeExporterRTF rtf;
    try {
        rtf.SetEncoding(seUTF16LE);
        FAIL() << "no exception";
    } catch (const EVeEncoding &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("UTF-16 Little Endian encoding is not supported by RTF-exporter"));
    }
    EXPECT_EQ(rtf.Encoding(), seUTF8);
    TVeExporterTeX tex;
    EXPECT_THROW(tex.SetEncoding(seAnsi), EVeEncoding);
    EXPECT_EQ(tex.Encoding(), seUTF8);
}

TEST(ExporterEncoding, ByteOrderMarkOnlyForUtf16Html)
{
    TVeWordSyn syn;
    struct TCase {
        TVeEncoding Encoding;
        QByteArray Start;
    };
    const TCase cases[] = {{seUTF16LE, QByteArray("\xFF\xFE<\0?\0", 6)},
                           {seUTF16BE, QByteArray("\xFE\xFF\0<\0?", 6)},
                           {seUTF8, QByteArray("<?xml")}};
    for (const TCase &c : cases) {
        TVeExporterHTML html;
        html.SetEncoding(c.Encoding);
        html.SetHighlighter(&syn);
        ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("x")}));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(html.SaveToStream(out));
        EXPECT_TRUE(out.data().startsWith(c.Start)) << int(c.Encoding);
        EXPECT_EQ(out.data().size(), html.GetBufferSize() + (c.Encoding == seUTF8 ? 0 : 2));
    }
}

TEST(ExporterFiles, AFailedSaveLeavesNoFileAndTheOldOneIntact)
{
    TVeWordSyn syn;
    TVeExporterHTML html;
    html.SetHighlighter(&syn);
    ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("x")}));
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.html"));
    EXPECT_THROW(html.SaveToFile(missing), EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A save that replaces a file: complete and nothing left beside it.
    const QString target = dir.filePath(QStringLiteral("out.html"));
    WriteFile(target, QByteArray(100000, 'o'));
    html.SaveToFile(target);
    EXPECT_EQ(ReadFile(target), html.Buffer().toByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.html")});
}

// An export straight into a file, written in pieces, gives the bytes of the
// export held in memory (header, byte-order mark, body across many pieces,
// footer) for every format; the buffer is left empty, and nothing to export
// writes no file.
TEST(ExporterFiles, ExportIntoAFileGivesTheBytesOfTheExportInMemory)
{
    hlcheck::TFullPhpHtmlMulti multi;
    QStringList lines;
    for (std::uint32_t seed = 1; lines.size() < 40000; ++seed)
        lines += RandomLines(seed, true);
    struct TCase {
        std::function<std::unique_ptr<TVeCustomExporter>()> Make;
        TVeEncoding Encoding;
        bool InPieces; // RTF's header lists the colours the body used
    };
    const TCase cases[] = {
        {[] { return std::make_unique<TVeExporterHTML>(); }, seUTF8, true},
        {[] { return std::make_unique<TVeExporterHTML>(); }, seUTF16BE, true},
        {[] { return std::make_unique<TVeExporterTeX>(); }, seUTF8, true},
        {[] { return std::make_unique<TVeExporterRTF>(); }, seUTF8, false},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out"));
    for (const TCase &c : cases) {
        std::unique_ptr<TVeCustomExporter> exporter = c.Make();
        exporter->SetEncoding(c.Encoding);
        exporter->SetHighlighter(multi.Highlighter);
        ASSERT_TRUE(exporter->ExportAll(lines));
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        ASSERT_TRUE(exporter->SaveToStream(expected));
        ASSERT_GT(expected.data().size(), 4 << 20) << exporter->GetFormatName().toStdString();
        ASSERT_TRUE(exporter->ExportAllToFile(lines, target));
        const QByteArray written = ReadFile(target);
        EXPECT_TRUE(written == expected.data())
            << exporter->GetFormatName().toStdString() << " " << int(c.Encoding) << " " << written.size();
        EXPECT_EQ(exporter->GetBufferSize(), 0);
        if (c.InPieces) {
            EXPECT_LT(exporter->GetBufferCapacity(), expected.data().size() / 4);
        }
    }
    const QString nothing = dir.filePath(QStringLiteral("nothing"));
    TVeExporterHTML html;
    html.SetHighlighter(multi.Highlighter);
    EXPECT_FALSE(html.ExportAllToFile(QStringList{}, nothing));
    EXPECT_FALSE(QFileInfo::exists(nothing));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out")});
}

// A write the system refuses half way (the file size limit) raises an error
// that names the file, leaves the old file as it was, and no piece of the
// new one beside it.
TEST(ExporterFiles, AWriteRefusedHalfWayKeepsTheOldFileAndLeavesNoHalfFile)
{
    hlcheck::TFullPhpHtmlMulti multi;
    QStringList lines;
    for (std::uint32_t seed = 1; lines.size() < 20000; ++seed)
        lines += RandomLines(seed, false);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("page.html"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.html"));
    const QByteArray old(1000, 'o');
    WriteFile(target, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (const QString &name : {target, fresh}) {
        TVeExporterHTML html;
        html.SetHighlighter(multi.Highlighter);
        try {
            html.ExportAllToFile(lines, name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QFileInfo(name).fileName())) << e.what();
        }
        EXPECT_EQ(html.GetBufferSize(), 0);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(target), old);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.html")});
}

TEST(ExporterClipboard, CopyLeavesTheBufferAsItWas)
{
    TVeWordSyn syn;
    for (bool asText : {true, false}) {
        TVeExporterHTML html;
        html.SetEncoding(seUTF16BE);
        html.SetExportAsText(asText);
        html.SetHighlighter(&syn);
        ASSERT_TRUE(html.ExportAll(QStringList{QStringLiteral("\"a<\u20ac\"")}));
        const QByteArray before = html.Buffer().toByteArray();
        TRecordingClipboard clipboard;
        html.CopyToClipboard(clipboard);
        EXPECT_EQ(clipboard.Calls, 1);
        EXPECT_TRUE(clipboard.Text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")));
        EXPECT_TRUE(clipboard.Text.contains(QStringLiteral("a&lt;\u20ac")));
        EXPECT_FALSE(clipboard.Text.contains(QChar(0)));
        EXPECT_EQ(clipboard.MimeType, asText ? QString() : QStringLiteral("text/html"));
        EXPECT_EQ(html.Buffer(), before);
        // A later save writes exactly the export.
        QTemporaryDir dir;
        html.SaveToFile(dir.filePath(QStringLiteral("x.html")));
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("x.html"))), QByteArray("\xFE\xFF", 2) + before);
    }
}

// PHP's markers are white on red. Without backgrounds the page is white: the
// marker text falls back to the text colour (HTML and TeX), and keeps its
// white where the red background is written.
TEST(ExporterColours, ForegroundThatWouldVanishWithoutItsBackgroundFallsBack)
{
    hlcheck::TFullPhpHtmlMulti multi;
    const QStringList lines{QStringLiteral("<?php echo 1; ?>")};
    for (const bool background : {false, true}) {
        TVeExporterHTML html;
        html.SetHighlighter(multi.Highlighter);
        html.SetExportAsText(true);
        html.SetColor(clWhite);
        html.SetUseBackground(background);
        ASSERT_TRUE(html.ExportAll(lines));
        const QString text = html.BufferText();
        const QRegularExpressionMatch span =
            QRegularExpression(QStringLiteral("<span class=\"([a-z0-9-]+)\">&lt;\\?php")).match(text);
        ASSERT_TRUE(span.hasMatch()) << text.toStdString();
        const QRegularExpressionMatch rule =
            QRegularExpression(QStringLiteral("\\.") + span.captured(1) + QStringLiteral(" \\{([^}]*)\\}")).match(text);
        ASSERT_TRUE(rule.hasMatch()) << text.toStdString();
        EXPECT_EQ(rule.captured(1).contains(QStringLiteral("color: #FFFFFF")), background) << rule.captured(1).toStdString();
        EXPECT_EQ(rule.captured(1).contains(QStringLiteral("background-color:")), background);

        TVeExporterTeX tex;
        tex.SetHighlighter(multi.Highlighter);
        tex.SetUseBackground(background);
        ASSERT_TRUE(tex.ExportAll(lines));
        EXPECT_EQ(tex.BufferText().contains(QStringLiteral("\\textcolor[rgb]{1,1,1}")), background);
    }
}

} // namespace exporter_test
