// The look of the highlighters with no settings file: every language's
// attribute colours and styles, stored values over them, the defaults back
// after a stored key goes, and a PHP file drawn in those colours.
#include "common/DocumentFixture.h"

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeDefaultColors.h"
#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeMultiSyn.h"

#include <QImage>
#include <QSet>

namespace highlighter_colors_test {

using HighlighterColorsTest = DocumentFixture;

namespace {

// Colours as the tables name them: a colour name, "none" or #RRGGBB.
TColor ColorByName(const char *name)
{
    // Each accepted colour name maps to a fixed colour here. A name that is not in the table is
    // parsed as #RRGGBB instead.
    const struct {
        const char *name;
        TColor color;
    } named[] = {{"none", clNone},   {"white", clWhite},   {"black", clBlack},   {"navy", clNavy},
                 {"blue", clBlue},   {"silver", clSilver}, {"maroon", clMaroon}, {"red", clRed},
                 {"green", clGreen}, {"olive", clOlive},   {"purple", clPurple}, {"teal", clTeal}};
    // The match must be exact, since qstrcmp returns 0 only for equal strings. The table is tried
    // before the hex parse, so "red" never reaches it.
    for (const auto &n : named)
        if (qstrcmp(n.name, name) == 0)
            return n.color;
    const QString hex = QString::fromLatin1(name);
    // A name that is neither in the table nor seven characters long starting with '#' marks the
    // test failed. ADD_FAILURE does not stop the test, so the parse below still runs.
    if (!hex.startsWith(u'#') || hex.size() != 7)
        ADD_FAILURE() << "no colour " << name;
    // Each channel is read from two hex digits. For "#339966" the channels are r = 0x33 = 51, g =
    // 0x99 = 153 and b = 0x66 = 102, the same colour the drawing test builds with RGBColor(0x33,
    // 0x99, 0x66).
    const int r = hex.mid(1, 2).toInt(nullptr, 16);
    const int g = hex.mid(3, 2).toInt(nullptr, 16);
    const int b = hex.mid(5, 2).toInt(nullptr, 16);
    return RGBColor(r, g, b);
}

// "B" bold, "I" italic, "S" strike-out, "" none.
unsigned StyleBits(const char *style)
{
    // Each letter ORs in one bit: B = 1, I = 2, U = 4, S = 8. Any other character adds nothing, so
    // "BI" gives 3 and "" gives 0. The result is compared with the attribute's Style().Bits().
    unsigned bits = 0;
    for (const char *c = style; *c; ++c)
        bits |= *c == 'B' ? 1u : *c == 'I' ? 2u : *c == 'U' ? 4u : *c == 'S' ? 8u : 0u;
    return bits;
}

// One row per highlighter attribute. The two colour fields are names for ColorByName, and the
// style is letters for StyleBits.
struct Look {
    const char *highlighter;
    const char *attribute;
    const char *background;
    const char *foreground;
    const char *style;
};

// What each language shows before any setting is stored.
const Look kLooks[] = {
    {"PHP", "Comment", "white", "#FF9900", ""},
    {"PHP", "Identifier", "white", "#99CC00", ""},
    {"PHP", "ReservedWord", "white", "navy", "B"},
    {"PHP", "Number", "white", "#339966", ""},
    {"PHP", "Space", "white", "white", ""},
    {"PHP", "String", "white", "blue", ""},
    {"PHP", "Symbol", "white", "black", ""},
    {"PHP", "Variable", "white", "black", ""},
    {"HTML", "EscapeAmpersand", "none", "green", "B"},
    {"HTML", "Comment", "white", "silver", "I"},
    {"HTML", "Identifier", "white", "maroon", ""},
    {"HTML", "ReservedWord", "white", "navy", "B"},
    {"HTML", "Space", "white", "white", ""},
    {"HTML", "Symbol", "white", "black", ""},
    {"HTML", "Text", "white", "black", ""},
    {"HTML", "UnknownWord", "white", "red", "S"},
    {"HTML", "Value", "white", "blue", ""},
    {"XML", "ElementName", "white", "maroon", "B"},
    {"XML", "Whitespace", "white", "white", ""},
    {"XML", "Text", "none", "black", "B"},
    {"XML", "EntityReference", "none", "blue", "B"},
    {"XML", "ProcessingInstruction", "none", "blue", ""},
    {"XML", "CDATA-Section", "white", "olive", "I"},
    {"XML", "Comment", "white", "silver", ""},
    {"XML", "DOCTYPE-Section", "white", "blue", "I"},
    {"XML", "AttributeName", "white", "maroon", ""},
    {"XML", "NamespaceAttributeName", "none", "red", ""},
    {"XML", "AttributeValue", "white", "navy", "B"},
    {"XML", "NamespaceAttributeValue", "none", "red", "B"},
    {"XML", "Symbol", "white", "black", ""},
    {"SQL", "Comment", "white", "silver", ""},
    {"SQL", "DataType", "white", "black", "B"},
    {"SQL", "DefaultPackages", "white", "black", "B"},
    {"SQL", "Exception", "white", "none", "I"},
    {"SQL", "Function", "white", "black", "B"},
    {"SQL", "Identifier", "white", "black", ""},
    {"SQL", "ReservedWord", "white", "navy", "B"},
    {"SQL", "Number", "white", "purple", ""},
    {"SQL", "Space", "white", "white", ""},
    {"SQL", "PLSQL-ReservedWord", "white", "black", "B"},
    {"SQL", "SQLPlus-Command", "white", "black", "B"},
    {"SQL", "String", "white", "blue", ""},
    {"SQL", "Symbol", "white", "black", ""},
    {"SQL", "TableName", "none", "black", ""},
    {"SQL", "Variable", "white", "black", ""},
    {"SQL", "ConditionalComment", "none", "none", "I"},
    {"SQL", "DelimitedIdentifier", "none", "none", ""},
    {"JavaScript", "Comment", "white", "silver", ""},
    {"JavaScript", "Identifier", "white", "black", ""},
    {"JavaScript", "ReservedWord", "white", "navy", "B"},
    {"JavaScript", "NonreservedKeyword", "none", "none", ""},
    {"JavaScript", "Event", "white", "none", ""},
    {"JavaScript", "Number", "white", "purple", ""},
    {"JavaScript", "Space", "white", "white", ""},
    {"JavaScript", "String", "white", "blue", ""},
    {"JavaScript", "Symbol", "white", "black", ""},
    {"CSS", "Comment", "white", "silver", ""},
    {"CSS", "Property", "none", "none", "B"},
    {"CSS", "ReservedWord", "white", "navy", "B"},
    {"CSS", "UndefinedProperty", "none", "#8000FF", "B"},
    {"CSS", "Space", "white", "white", ""},
    {"CSS", "ColorValue", "none", "none", ""},
    {"CSS", "Number", "white", "purple", ""},
    {"CSS", "String", "white", "blue", ""},
    {"CSS", "Symbol", "white", "black", ""},
    {"CSS", "Text", "none", "none", ""},
    {"CSS", "Value", "none", "#0080FF", ""},
    {"Perl", "Comment", "none", "silver", ""},
    {"Perl", "Identifier", "none", "none", ""},
    {"Perl", "IllegalChar", "none", "none", ""},
    {"Perl", "ReservedWord", "none", "navy", "B"},
    {"Perl", "Number", "white", "purple", ""},
    {"Perl", "Operator", "none", "none", ""},
    {"Perl", "Pragma", "none", "none", "B"},
    {"Perl", "Space", "white", "white", ""},
    {"Perl", "String", "white", "blue", ""},
    {"Perl", "Symbol", "white", "black", ""},
    {"Perl", "Variable", "none", "none", "B"},
    {"Python", "Comment", "none", "silver", "I"},
    {"Python", "Identifier", "none", "none", ""},
    {"Python", "ReservedWord", "none", "navy", "B"},
    {"Python", "Number", "none", "blue", ""},
    {"Python", "Space", "none", "none", ""},
    {"Python", "String", "none", "maroon", ""},
    {"Python", "Symbol", "none", "black", ""},
    {"Python", "NonreservedKeyword", "none", "navy", "B"},
    {"Python", "Documentation", "none", "teal", ""},
    {"Python", "SystemFunctionsAndVariables", "none", "none", "B"},
    {"Python", "Hexadecimal", "none", "blue", ""},
    {"Python", "Octal", "none", "blue", ""},
    {"Python", "Float", "none", "blue", ""},
    {"Python", "SyntaxError", "none", "red", ""},
    {"Ruby", "Comment", "none", "maroon", ""},
    {"Ruby", "Identifier", "none", "none", ""},
    {"Ruby", "ReservedWord", "none", "blue", ""},
    {"Ruby", "SecondReservedWord", "none", "none", ""},
    {"Ruby", "Number", "none", "green", ""},
    {"Ruby", "Space", "none", "none", ""},
    {"Ruby", "String", "none", "purple", ""},
    {"Ruby", "Symbol", "none", "blue", ""},
    {"Java", "Comment", "none", "silver", ""},
    {"Java", "Documentation", "none", "none", "I"},
    {"Java", "Identifier", "none", "none", ""},
    {"Java", "InvalidSymbol", "none", "none", ""},
    {"Java", "ReservedWord", "none", "navy", "B"},
    {"Java", "Number", "white", "purple", ""},
    {"Java", "Space", "white", "white", ""},
    {"Java", "String", "white", "blue", ""},
    {"Java", "Symbol", "white", "black", ""},
};

// Walks every highlighter in the module's order and returns the first attribute whose
// highlighter's component name and attribute name both match. It returns nullptr when no
// highlighter or attribute matches.
TVeHighlighterAttributes *FindAttribute(const TEditorModule &module, const QString &component, const QString &name)
{
    for (TVeCustomHighlighter *highlighter : module.Highlighters())
        if (TEditorModule::ComponentName(highlighter) == component)
            for (int i = 0; i < highlighter->GetAttribCount(); ++i)
                if (highlighter->GetAttribute(i)->Name() == name)
                    return highlighter->GetAttribute(i);
    return nullptr;
}

// Pixels close to the colour (anti-aliased edges are not).
int CountPixels(const QImage &image, TColor color)
{
    // The wanted colour is rebuilt from the TColor's channels so it can be compared with QImage
    // pixels.
    const QColor want(GetRValue(color), GetGValue(color), GetBValue(color));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each channel is within 23 of the wanted value. Blended edge
            // pixels fall outside this and are left out.
            if (std::abs(c.red() - want.red()) < 24 && std::abs(c.green() - want.green()) < 24 &&
                std::abs(c.blue() - want.blue()) < 24)
                ++count;
        }
    return count;
}

} // namespace

TEST_F(HighlighterColorsTest, EveryLanguageShowsTheProgramsLookWithNoSettingsFile)
{
    // Holds "component/attribute" keys for every row checked. The second loop uses them to find
    // attributes that have no row.
    QSet<QString> covered;
    for (const Look &look : kLooks) {
        const QString component = QString::fromLatin1(look.highlighter);
        const QString name = QString::fromLatin1(look.attribute);
        SCOPED_TRACE((component + u'/' + name).toStdString());
        covered.insert(component + u'/' + name);
        TVeHighlighterAttributes *attribute = FindAttribute(*module, component, name);
        // ASSERT ends the whole test at the first missing attribute, not just this row.
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->Background(), ColorByName(look.background));
        EXPECT_EQ(attribute->Foreground(), ColorByName(look.foreground));
        EXPECT_EQ(attribute->Style().Bits(), StyleBits(look.style));
    }
    // No attribute of a language is left with whatever its highlighter started with.
    for (TVeCustomHighlighter *highlighter : module->Highlighters()) {
        // The module's PHP_HTML_XML_CSS_JS highlighter is left out of this check, so its
        // attributes need no row in kLooks.
        if (highlighter == module->PHP_HTML_XML_CSS_JS)
            continue;
        for (int i = 0; i < highlighter->GetAttribCount(); ++i) {
            // The key is built the same way as the ones stored in covered, so a missing row shows
            // up as a missing key.
            const QString key = TEditorModule::ComponentName(highlighter) + u'/' + highlighter->GetAttribute(i)->Name();
            EXPECT_TRUE(covered.contains(key)) << key.toStdString();
            // Besides a kLooks row, each attribute also needs an entry in the default colour table
            // under the same component and name.
            EXPECT_NE(
                FindVeDefaultColor(TEditorModule::ComponentName(highlighter), highlighter->GetAttribute(i)->Name()),
                nullptr)
                << key.toStdString();
        }
    }
}

TEST_F(HighlighterColorsTest, StoredValuesWinAndTheDefaultsReturnWhenTheyGo)
{
    TVeHighlighterAttributes *string = FindAttribute(*module, QStringLiteral("PHP"), QStringLiteral("String"));
    TVeHighlighterAttributes *unknown = FindAttribute(*module, QStringLiteral("HTML"), QStringLiteral("UnknownWord"));
    ASSERT_NE(string, nullptr);
    ASSERT_NE(unknown, nullptr);
    // The second scheme of the PHP_HTML_XML_CSS_JS highlighter; its marker background is kept so
    // the end of the test can compare against it.
    TScheme *marker = module->PHP_HTML_XML_CSS_JS->Schemes()->Items(1);
    ASSERT_NE(marker, nullptr);
    const TColor markerBackground = marker->MarkerAttri()->Background();

    // Stored values are written straight into the config, and their effect is judged only by the
    // expectations after the reload.
    config->Write(QStringLiteral("PHP"), QStringLiteral("String"), QStringLiteral("00000000000000FF1000"));
    config->Write(QStringLiteral("PHP_HTML_XML_CSS_JS"), marker->SchemeName(), QStringLiteral("0000FF0000FFFFFF0000"));
    // The reload updates the same attribute objects, so the string and marker pointers taken above
    // still show the new values.
    module->LoadHighlighters();
    EXPECT_EQ(string->Foreground(), clRed);
    EXPECT_EQ(string->Background(), clBlack);
    EXPECT_EQ(string->Style().Bits(), 1u);
    EXPECT_EQ(marker->MarkerAttri()->Background(), clLime);
    // Nothing was stored for HTML UnknownWord, so it keeps the strike-out bit (8) from its kLooks
    // row.
    EXPECT_EQ(unknown->Style().Bits(), 8u) << "a key that is not stored keeps the program's look";

    // The settings change: the keys are gone, the program's look is back.
    config->Write(QStringLiteral("PHP"), QStringLiteral("String"), QString());
    config->Write(QStringLiteral("PHP_HTML_XML_CSS_JS"), marker->SchemeName(), QString());
    // Turns on all four style bits, so the 0 expected after the reload shows that the reload
    // resets the style rather than leaving it as it was.
    string->SetStyle(TFontStyles::FromBits(15));
    module->LoadHighlighters();
    // These are the PHP String values from kLooks: white background, blue foreground, no style.
    EXPECT_EQ(string->Background(), clWhite);
    EXPECT_EQ(string->Foreground(), clBlue);
    EXPECT_EQ(string->Style().Bits(), 0u);
    // The marker is back to the background it had before anything was stored.
    EXPECT_EQ(marker->MarkerAttri()->Background(), markerBackground);
}

TEST_F(HighlighterColorsTest, APhpFileIsDrawnInTheProgramsColours)
{
    // The long runs of wide characters put enough coloured ink on screen for the pixel counts at
    // the end of the test.
    WriteFile(QStringLiteral("page.php"),
              "<p>\n<?php\n$name = \"WWWWWWWWWWWWWWWW\";\n$n = 8888888888888888;\n?>\n<frobnicate>x</frobnicate>\n");
    TEditorForm *form = Open(QStringLiteral("page.php"));
    TVeEdit *editor = form->Editor;
    // The widget is made wide enough for the long string and number lines to be drawn.
    editor->resize(700, 200);
    host->area.show();

    // x is the column and y the line, both 1-based. For example, (12, 3) falls inside the quoted W
    // run of $name = "…" (column 9 is the quote), (2, 3) is the n of $name, and (10, 4) is inside
    // the 8 digits, which start at column 6.
    struct {
        int x, y;
        const char *attribute;
        TColor foreground;
    } tokens[] = {
        {12, 3, "String", clBlue}, {2, 3, "Variable", clBlack}, {10, 4, "Number", RGBColor(0x33, 0x99, 0x66)}};
    for (const auto &t : tokens) {
        QString token;
        TVeHighlighterAttributes *attribute = nullptr;
        ASSERT_TRUE(editor->GetHighlighterAttriAtRowCol(BufferCoord(t.x, t.y), token, attribute));
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->Name(), QString::fromLatin1(t.attribute)) << token.toStdString();
        EXPECT_EQ(attribute->Foreground(), t.foreground) << token.toStdString();
    }
    QString token;
    TVeHighlighterAttributes *attribute = nullptr;
    ASSERT_TRUE(editor->GetHighlighterAttriAtRowCol(BufferCoord(3, 6), token, attribute));
    EXPECT_EQ(token, QStringLiteral("frobnicate"));
    ASSERT_NE(attribute, nullptr);
    EXPECT_TRUE(attribute->Style().Contains(fsStrikeOut));

    // The string's and the number's ink reach the screen in their colours.
    const QImage image = editor->grab().toImage();
    // More than 20 matching pixels is taken as the colour being drawn, which is well under what
    // the long runs put on screen.
    EXPECT_GT(CountPixels(image, clBlue), 20);
    EXPECT_GT(CountPixels(image, RGBColor(0x33, 0x99, 0x66)), 20);
}

} // namespace highlighter_colors_test
