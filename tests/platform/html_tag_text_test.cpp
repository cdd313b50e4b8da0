// The texts of the Insert Image and Insert Table tools.

#include "platform/Functions.h"
#include "platform/HtmlTagText.h"

#include <gtest/gtest.h>

namespace html_tag_text_test {

// Each case builds the tag from a spec and compares it whole. The expected texts show that
// backslashes in the source become forward slashes and that width, height and border are written
// even when zero. Hspace, vspace and align appear in the full spec, which sets them, and not in
// the plain one. Lower picks the case of tag and attribute names but never of values.
TEST(HtmlTagText, ImageTag)
{
    struct Case {
        TImageTagSpec Spec;
        bool Lower;
        const char16_t *Want;
    };
    TImageTagSpec plain;
    plain.Source = QStringLiteral("img\\logo.png");
    plain.Alt = QStringLiteral("logo.png");
    TImageTagSpec full = plain;
    full.Width = 120;
    full.Height = 40;
    full.Border = 1;
    full.HSpace = 3;
    full.VSpace = 4;
    full.Align = QStringLiteral("left");
    // Quotes, ampersand and angle brackets in source and alt come out as entities, so the alt text
    // cannot close its attribute and start a new one.
    TImageTagSpec hostile;
    hostile.Source = QStringLiteral("a b/\"x\"&y<z>.gif");
    hostile.Alt = QStringLiteral("\" onerror=\"alert(1)");
    // Letters and symbols outside ASCII are written as they are, with no entities.
    TImageTagSpec unicode;
    unicode.Source = QStringLiteral("bilder/größe.png");
    unicode.Alt = QStringLiteral("Größe ☃");
    const Case cases[] = {
        {plain, true, u"<img src=\"img/logo.png\" width=\"0\" height=\"0\" border=\"0\" alt=\"logo.png\">"},
        {plain, false, u"<IMG SRC=\"img/logo.png\" WIDTH=\"0\" HEIGHT=\"0\" BORDER=\"0\" ALT=\"logo.png\">"},
        {full, true,
         u"<img src=\"img/logo.png\" width=\"120\" height=\"40\" border=\"1\" alt=\"logo.png\" hspace=\"3\" "
         u"vspace=\"4\" align=\"left\">"},
        {hostile, true,
         u"<img src=\"a b/&quot;x&quot;&amp;y&lt;z&gt;.gif\" width=\"0\" height=\"0\" border=\"0\" "
         u"alt=\"&quot; onerror=&quot;alert(1)\">"},
        {unicode, false, u"<IMG SRC=\"bilder/größe.png\" WIDTH=\"0\" HEIGHT=\"0\" BORDER=\"0\" ALT=\"Größe ☃\">"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageTagText(c.Spec, c.Lower), QString::fromUtf16(c.Want));
}

// The default spec writes cellspacing, cellpadding and border as zero. Each line ends in CR LF,
// each inner list of Cells becomes one row, and each string in it becomes one tab-indented cell.
TEST(HtmlTagText, TableTag)
{
    TTableTagSpec defaults;
    defaults.Cells = {{QString(), QString()}, {QString(), QString()}};
    EXPECT_EQ(TableTagText(defaults, true),
              QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">\r\n"
                             "<tr>\r\n\t<td></td>\r\n\t<td></td>\r\n</tr>\r\n"
                             "<tr>\r\n\t<td></td>\r\n\t<td></td>\r\n</tr>\r\n"
                             "</table>\r\n"));

    TTableTagSpec full;
    full.CellSpacing = 2;
    full.CellPadding = 3;
    full.Border = 1;
    full.Width = 50;
    // The width unit is appended to the number, giving "50%". The height, whose unit is not set
    // here, gets "px".
    full.WidthUnit = QStringLiteral("%");
    full.Height = 200;
    full.Align = QStringLiteral("center");
    full.Frame = QStringLiteral("box");
    full.Rules = QStringLiteral("all");
    full.BgColor = RGBColor(0xFF, 0x00, 0x00);
    full.BorderColor = RGBColor(0x00, 0x80, 0xFF);
    // Markup in cell text is kept, but its tags follow the chosen case too: "<b>" becomes "<B>"
    // with Lower false.
    full.Cells = {{QStringLiteral("Ä <b>x</b>")}};
    EXPECT_EQ(TableTagText(full, false),
              QStringLiteral("<TABLE CELLSPACING=\"2\" CELLPADDING=\"3\" BORDER=\"1\" WIDTH=\"50%\" HEIGHT=\"200px\" "
                             "ALIGN=\"center\" FRAME=\"box\" RULES=\"all\" BGCOLOR=\"#FF0000\" "
                             "BORDERCOLOR=\"#0080FF\">\r\n"
                             "<TR>\r\n\t<TD>Ä <B>x</B></TD>\r\n</TR>\r\n</TABLE>\r\n"));
}

TEST(HtmlTagText, TagCaseKeepsTextOutsideAsciiWhole)
{
    // "ĳ", the accented letters and the emoji (a surrogate pair) would change or grow under a full
    // Unicode case mapping. The tag "<Ünï>" starts with a letter outside ASCII.
    const QString text = QStringLiteral("<p title=\"ĳ é\">ünï 😀</p><Ünï>");
    // ASCII letters of tags change; every other character stays as it is (a
    // name that starts with another letter makes no tag).
    EXPECT_EQ(ConvertTagCase(text, false), QStringLiteral("<P TITLE=\"ĳ é\">ünï 😀</P><Ünï>"));
    // Upper-casing and then lower-casing gives back the original, which shows that nothing outside
    // ASCII was touched either way.
    EXPECT_EQ(ConvertTagCase(ConvertTagCase(text, false), true), QStringLiteral("<p title=\"ĳ é\">ünï 😀</p><Ünï>"));
}

} // namespace html_tag_text_test
