// The code-insight providers on small fixture files and on the program's own
// data files: PHP list and parameter hints, HTML modes, CSS properties and
// values, the tag and selector scans, and files that are missing or malformed.
#include "common/TestPaths.h"

#include "insight/CodeInsight.h"

#include "editcore/VeEditCore.h"
#include "editcore/VeNullEditView.h"
#include "insight/FormattedText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace code_insight_test {

namespace {

// Computed once when the test binary starts. The fixtures are small hand-made libraries, while
// kData points at the program's own data files.
const QString kFixtures = FixturePath();
const QString kData = SourcePath(QStringLiteral("data"));

// A headless editor holding text; "|" marks the caret.
class Target : public TCompletionTarget
{
public:
    explicit Target(QString text)
    {
        m_edit.SetView(&m_view);
        m_edit.SetCharExtent(8, 16);
        m_edit.SetClientSize(800, 400);
        m_edit.SizeOrFontChanged(false);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const qsizetype bar = lines[i].indexOf(u'|');
            if (bar >= 0) {
                text.remove(text.indexOf(u'|'), 1);
                m_caret = TBufferCoord{int(bar) + 1, i + 1};
            }
        }
        m_edit.SetText(text);
        m_edit.SetCaretXY(m_caret);
    }
    // The interface asks for a mutable editor from a const method, hence the const_cast.
    TVeEditCore *Editor() const override { return const_cast<TVeEditCore *>(&m_edit); }
    QStringList &ItemList() override { return Items; }
    QStringList &InsertList() override { return Inserts; }
    void SetCaseSensitive(bool value) override { CaseSensitive = value; }
    void SetCurrentIndex(int value) override { CurrentIndex = value; }

    // Filled by the provider: Items holds the display texts with format commands, Inserts the
    // texts to insert, and CurrentIndex stays −1 until a hint selects a parameter.
    QStringList Items, Inserts;
    bool CaseSensitive = false;
    int CurrentIndex = -1;

private:
    TVeNullEditView m_view;
    TVeEditCore m_edit;
    TBufferCoord m_caret{1, 1};
};

bool Ask(TCodeInsight &provider, Target &target, QString input = {})
{
    int x = 0, y = 0;
    bool can = true;
    // The provider clears "can" when it has nothing to offer; the screen position it writes is
    // ignored here.
    provider.Execute(ctCode, target, input, x, y, can);
    return can;
}

// The parameter hint at the caret: its bold item's plain text, empty for none.
QString Hint(TCodeInsightForPhp &php, const QString &text)
{
    Target target(text);
    QString input;
    int x = 0, y = 0;
    bool can = true;
    php.ParameterHint(ctParams, target, input, x, y, can);
    if (!can)
        return {};
    const QString formatted = FormatParamList(StripFormatCommands(target.Items[0]), target.CurrentIndex);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(\\style\{~B\}(.*)\\style\{~B\})")).match(formatted);
    return m.hasMatch() ? m.captured(1).replace(QChar(0xA0), u' ') : QStringLiteral("<none>");
}

} // namespace

TEST(PhpProvider, ListsConstantsThenFunctionsCaseSensitively)
{
    // Constants come before functions in the insert list, and completion is case-sensitive. Items
    // carry format commands, which are stripped before the plain signature is compared.
    TCodeInsightForPhp php(kFixtures + QStringLiteral("/php.xml"));
    EXPECT_TRUE(php.LoadError().isEmpty());
    Target target(QStringLiteral("<?php str|"));
    EXPECT_TRUE(Ask(php, target));
    EXPECT_TRUE(target.CaseSensitive);
    EXPECT_EQ(target.Inserts, (QStringList{"PHP_EOL", "strlen", "str_replace"}));
    EXPECT_EQ(StripFormatCommands(target.Items[1]), QStringLiteral(" int strlen (string $string)"));
}

TEST(PhpProvider, ParameterHintCountsTheArgumentAtTheCaret)
{
    TCodeInsightForPhp php(kFixtures + QStringLiteral("/php.xml"));
    struct Case {
        const char *text;
        const char *bold;
    } cases[] = {
        {"<?php strlen(|", "(string $string)"},
        {"<?php $n = STRLEN ( $a|", "(string $string)"},
        // The blank after a comma is a no-break space too, so it leads the next item.
        {"<?php str_replace($a, |", " array|string $replace"},
        {"<?php str_replace($a, strlen($b), |", " string|array $subject"},     // nested call: outer commas only
        {"<?php str_replace($a,\n   $b, $c|", " string|array $subject"},       // a call over two lines
        {"<?php str_replace($a; |", ""},                                        // ";" stops
        {"<?php unknown(|", ""},
        {"<?php $x = 1|", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Hint(php, QString::fromUtf8(c.text)), QString::fromUtf8(c.bold)) << c.text;

    // Descriptions add a second line only where there is one, and the switch hides them.
    Target withDescription(QStringLiteral("strlen(|"));
    QString input;
    int x = 0, y = 0;
    bool can = true;
    php.ParameterHint(ctParams, withDescription, input, x, y, can);
    ASSERT_EQ(withDescription.Items.size(), 2);
    Target without(QStringLiteral("str_replace(|"));
    php.ParameterHint(ctParams, without, input, x, y, can);
    EXPECT_EQ(without.Items.size(), 1);
    // Options is read on each request, so replacing it takes effect on the next call without
    // building a new provider.
    php.Options = [] {
        TCodeInsightOptions o = TCodeInsightOptions::All();
        o.Exclude(cioParameterHints);
        return o;
    };
    php.ParameterHint(ctParams, withDescription, input, x, y, can);
    EXPECT_FALSE(can);
}

TEST(PhpProvider, ParameterHintScanIsBounded)
{
    TCodeInsightForPhp php(kFixtures + QStringLiteral("/php.xml"));
    QString text = QStringLiteral("strlen(\n");
    // The backward scan for the open parenthesis stops after kScanLineLimit lines. With limit + 5
    // lines between the call and the caret, no hint is found, while two lines still find one.
    for (int i = 0; i < kScanLineLimit + 5; ++i)
        text += QStringLiteral("$a\n");
    EXPECT_EQ(Hint(php, text + u'|'), QString());
    EXPECT_EQ(Hint(php, QStringLiteral("strlen(\n$a\n|")), QStringLiteral("(string $string)"));
}

TEST(HtmlProvider, ModesByTheTextBeforeTheCaret)
{
    // The list offered depends on the text before the caret: tags after ">" or "<", entities after
    // "&", the attributes of a known open tag, or an attribute's values directly after ="; tag
    // names are matched without regard to case. Completion here is never case-sensitive.
    TCodeInsightForHtml html(kFixtures + QStringLiteral("/html.xml"), kFixtures + QStringLiteral("/htmlentity.dat"));
    struct Case {
        const char *text;
        const char *input;
        bool can;
        const char *firstInsert;
    } cases[] = {
        {"<p>|", "", true, "<a"},                       // after a tag: tags
        {"x <|", "<", true, "<a"},                      // typed "<": tags
        {"x &|", "&", true, "&amp;"},                   // entities
        {"<a |", "", true, "href=\"\""},                // attributes of a known tag
        {"<A\n  href=\"x\" |", "", true, "href=\"\""},  // over two lines, after a value
        {"<a shape=\"|", "", true, "rect"},             // values of the attribute
        {"<a shape =\"|", "", false, nullptr},          // a blank before "=": no values
        {"<a href=\"|", "", false, nullptr},            // no values listed
        {"<wbr |", "", false, nullptr},                 // unknown tag
        {"</a |", "", false, nullptr},
        {"text|", "", false, nullptr},
    };
    for (const Case &c : cases) {
        Target target(QString::fromUtf8(c.text));
        EXPECT_EQ(Ask(html, target, QString::fromUtf8(c.input)), c.can) << c.text;
        EXPECT_FALSE(target.CaseSensitive);
        if (c.firstInsert) {
            ASSERT_FALSE(target.Inserts.isEmpty()) << c.text;
            EXPECT_EQ(target.Inserts[0], QString::fromUtf8(c.firstInsert)) << c.text;
        }
    }
    // The entity file yields one insert per line, and a line without tabs adds an empty insert.
    EXPECT_EQ(html.EntityInsert(), (QStringList{"&amp;", "&euro;", ""}));  // a line without tabs: no reference
}

TEST(HtmlProvider, TagLookupChecksTheLetterTable)
{
    // The fixture's three tags do not stand at the table's positions: the
    // lookup searches the list instead of reading past its end.
    TCodeInsightForHtml small(kFixtures + QStringLiteral("/html.xml"), QString());
    // Lookup ignores case, so "DIV" and "div" find the same node, and an empty name finds none.
    ASSERT_NE(small.GetNodeFromObjectTree(QStringLiteral("DIV")), nullptr);
    EXPECT_EQ(small.GetNodeFromObjectTree(QStringLiteral("div"))->Attribute(QStringLiteral("endtag")), u"yes");
    EXPECT_EQ(small.GetNodeFromObjectTree(QStringLiteral("span")), nullptr);
    EXPECT_EQ(small.GetNodeFromObjectTree(QString()), nullptr);

    TCodeInsightForHtml full(kData + QStringLiteral("/html.xml"), kData + QStringLiteral("/htmlentity.dat"));
    for (const char *name : {"a", "var", "br", "TBODY", "h6", "u", "q", "s"})
        EXPECT_NE(full.GetNodeFromObjectTree(QString::fromUtf8(name)), nullptr) << name;
    // Names with no tag, a letter with no tags and a non-letter all give null rather than a
    // neighbouring entry.
    for (const char *name : {"wbr", "j", "zz", "1"})
        EXPECT_EQ(full.GetNodeFromObjectTree(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(full.GetNodeFromObjectTree(QStringLiteral("br"))->Attribute(QStringLiteral("endtag")), u"no");
}

TEST(CssProvider, PropertiesAndValues)
{
    // Properties are sorted without regard to case ("Border" between "background-color" and
    // "color"), and each insert ends in ": ". Values end in ";", and their items open with
    // different image commands.
    TCodeInsightForCss css(kFixtures + QStringLiteral("/css.xml"));
    Target properties(QStringLiteral("p {\n  color: red; |"));
    EXPECT_TRUE(Ask(css, properties));
    EXPECT_TRUE(properties.CaseSensitive);
    EXPECT_EQ(properties.Inserts, (QStringList{"background-color: ", "Border: ", "color: "}));  // sorted, any case

    Target values(QStringLiteral("p { color: |"));
    EXPECT_TRUE(Ask(css, values));
    EXPECT_EQ(values.Inserts, (QStringList{"[color];", "inherit;"}));
    EXPECT_TRUE(values.Items[0].startsWith(QStringLiteral("\\image{7}")));
    EXPECT_TRUE(values.Items[1].startsWith(QStringLiteral("\\image{8}")));

    // Inside a style attribute a blank before ":" still gives values, unlike the blank before "="
    // in an HTML attribute.
    Target hyphen(QStringLiteral("<p style=\"background-color :|"));
    EXPECT_TRUE(Ask(css, hyphen));
    EXPECT_EQ(hyphen.Inserts, QStringList{"transparent;"});

    // An unknown property, a caret outside any rule, and plain text all give no list.
    for (const char *text : {"p { bogus: |", "<p>|", "plain|"}) {
        Target none{QString::fromUtf8(text)};
        EXPECT_FALSE(Ask(css, none)) << text;
    }
}

TEST(TagScans, ExtractTagNameAndSelectorName)
{
    // Line is 0-based and column 1-based, both pointing at the tag's "<". inValue tells whether
    // the caret sits inside a quoted attribute value.
    struct Case {
        const char *text;
        bool tag;
        const char *name;
        bool selector;
        bool inValue = false;
        int column = 1; // of the tag's "<"
    } cases[] = {
        {"<div|", true, "div", false},
        {"<a\n href=\"x\"|", true, "a", true},
        {"<br/|", true, "br", false},
        {"</p|", false, "", false},
        {"<?php|", false, "", false},
        {"<p>x|", false, "", false},
        {"p {\n  |", false, "", true},
        {"<p style=\"|", true, "p", true, true},
        {"<p style= 'x|", true, "p", true, true},
        {"a { x } |", false, "", false},
        // The name ends at the caret: what follows it is other text.
        {"<div><b|</div>", true, "b", false, false, 6},
        {"hello <b|world", true, "b", false, false, 7},
        // Quoted values: a ">" in one ends nothing, a "<" in one begins nothing.
        {"<a href=\"x>y\" |", true, "a", false},
        {"<a href=\"x>|\"", true, "a", false, true},
        {"<a title='<b' |", true, "a", true},
        {"<a href=\"x\">y|", false, "", false},
        // Embedded code is passed over; inside it no tag is open.
        {"<a href=\"<?php echo $u; ?>\"|", true, "a", false},
        {"<?php echo 1; ?><b|", true, "b", false, false, 17},
        {"<p><?php $a = 1|", false, "", false},
    };
    for (const Case &c : cases) {
        Target target(QString::fromUtf8(c.text));
        int line = -1, column = -1;
        QString name;
        // Starts as the opposite of the expected value, so a scan that never writes it fails the
        // check.
        bool inValue = !c.inValue;
        EXPECT_EQ(ExtractTagName(*target.Editor(), line, column, name, &inValue), c.tag) << c.text;
        if (c.tag) {
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
            EXPECT_EQ(line, 0) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
            EXPECT_EQ(inValue, c.inValue) << c.text;
        }
        // The selector scan runs on every row, whether or not a tag was found, and reuses line and
        // column only as outputs.
        EXPECT_EQ(ExtractSelectorName(*target.Editor(), line, column), c.selector) << c.text;
    }
}

TEST(CodeLibraryFiles, MissingAndMalformedFilesLeaveProvidersEmpty)
{
    // A missing file is not an error: the lists stay empty, and a request still succeeds with no
    // items. A malformed file sets LoadError, which names the file for PHP.
    TCodeInsightForPhp missing(kFixtures + QStringLiteral("/nothere.xml"));
    EXPECT_TRUE(missing.LoadError().isEmpty());
    EXPECT_TRUE(missing.InsertTexts().isEmpty());
    Target target(QStringLiteral("strlen(|"));
    EXPECT_TRUE(Ask(missing, target));
    EXPECT_TRUE(target.Items.isEmpty());

    TCodeInsightForPhp broken(kFixtures + QStringLiteral("/malformed.xml"));
    EXPECT_TRUE(broken.LoadError().contains(QStringLiteral("malformed.xml")));
    EXPECT_TRUE(broken.InsertTexts().isEmpty());
    TCodeInsightForHtml brokenHtml(kFixtures + QStringLiteral("/malformed.xml"), QString());
    EXPECT_FALSE(brokenHtml.LoadError().isEmpty());
    EXPECT_EQ(brokenHtml.GetNodeFromObjectTree(QStringLiteral("a")), nullptr);
    TCodeInsightForCss brokenCss(kFixtures + QStringLiteral("/malformed.xml"));
    EXPECT_FALSE(brokenCss.LoadError().isEmpty());
}

TEST(CodeLibraryFiles, GeneratedFilesHoldTogether)
{
    // Names start with a letter or "_" and go on with letters, digits, "_", "." or "-".
    static const QRegularExpression xmlName(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.\-]*$)"));
    for (const char *file : {"php.xml", "html.xml", "css.xml", "javascript.xml", "phpDocumentor.xml"}) {
        QString error;
        // Each data library must load and hold at least one top-level child.
        const auto root = LoadCodeLibrary(kData + u'/' + QString::fromUtf8(file), error);
        ASSERT_TRUE(root) << file << " " << error.toStdString();
        EXPECT_FALSE(root->Children.empty()) << file;
    }

    // PHP: valid names, return types without blanks, and no default splits a parameter list.
    TCodeInsightForPhp php(kData + QStringLiteral("/php.xml"));
    EXPECT_GT(php.InsertTexts().size(), 2000);
    QString error;
    const auto root = LoadCodeLibrary(kData + QStringLiteral("/php.xml"), error);
    int functions = 0;
    for (const auto &group : root->Children) {
        if (const TLibraryNode *constants = group->Child(QStringLiteral("constants"))) {
            for (const auto &c : constants->Children)
                EXPECT_TRUE(xmlName.match(c->Name).hasMatch());
        }
        const TLibraryNode *list = group->Child(QStringLiteral("functions"));
        if (!list)
            continue;
        for (const auto &f : list->Children) {
            ++functions;
            EXPECT_TRUE(xmlName.match(f->Name).hasMatch()) << f->Name.toStdString();
            EXPECT_FALSE(f->Attribute(QStringLiteral("r")).contains(u' ')) << f->Name.toStdString();
            const QString p = f->Attribute(QStringLiteral("p"));
            ASSERT_TRUE(p.startsWith(u'(') && p.endsWith(u')')) << f->Name.toStdString();
            EXPECT_FALSE(p.contains(u'"') || p.contains(u'\n')) << p.toStdString();
            // Each parameter is "type $name" or "type $name = default": as many
            // "$" as commas + 1, so no default carries a comma.
            const qsizetype commas = p.count(u',');
            const qsizetype dollars = p.count(QStringLiteral("$"));
            // For example "(string $a, int $b = 0)" has 1 comma and 2 "$"; a list with no "$" has
            // no parameters and so must have no comma.
            EXPECT_EQ(commas, dollars == 0 ? 0 : dollars - 1) << p.toStdString();
        }
    }
    EXPECT_GT(functions, 1000);
    const QString hint = Hint(php, QStringLiteral("<?php substr($s, |"));
    // The leading character is the no-break blank after the comma, turned back into a space by
    // Hint.
    EXPECT_EQ(hint, QStringLiteral(" int $offset"));

    // HTML: 91 tags in the letter table's order, 252 entities.
    TCodeInsightForHtml html(kData + QStringLiteral("/html.xml"), kData + QStringLiteral("/htmlentity.dat"));
    EXPECT_EQ(html.TagDisplay().size(), 91);
    EXPECT_EQ(html.EntityInsert().size(), 252);
    EXPECT_TRUE(html.EntityInsert().contains(QStringLiteral("&euro;")));
    const auto tags = LoadCodeLibrary(kData + QStringLiteral("/html.xml"), error);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const int position = HtmlTagStartPosition(QLatin1Char(letter));
        int first = 0;
        // Each letter's table entry must be the 1-based index of the first tag starting with that
        // letter, in either case, or 0 when none does. If the first "B" tag is the third child,
        // the position is 3; the loop stops at that first match.
        for (size_t i = 0; i < tags->Children.size() && !first; ++i) {
            if (tags->Children[i]->Attribute(QStringLiteral("name"))[0].toUpper() == QLatin1Char(letter))
                first = int(i) + 1;
        }
        EXPECT_EQ(position, first) << letter;
    }
    // CSS: each property once.
    TCodeInsightForCss css(kData + QStringLiteral("/css.xml"));
    QStringList names = css.PropertyDisplay();
    // Removing duplicates must not shrink the list, so each property name appears once.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), css.PropertyDisplay().size());
    EXPECT_GT(names.size(), 300);
}

} // namespace code_insight_test
