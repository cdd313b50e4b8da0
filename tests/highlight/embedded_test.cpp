// CSS, JavaScript and XML inside the PHP-and-HTML multi-language highlighter:
// their blocks are coloured by them, start in their reset state and carry their
// own states over lines through the packed range.

#include "support/FullPhpHtmlMulti.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <map>

namespace embedded_test {

namespace {

class Embedded : public ::testing::Test
{
protected:
    // Maps every attribute object of the five highlighters to "prefix.Name", so each dumped token
    // shows which language coloured it.
    Embedded()
    {
        const std::pair<TVeCustomHighlighter *, const char *> owners[] = {
            {m.Html, "html"}, {m.Php, "php"}, {m.Xml, "xml"}, {m.JavaScript, "js"}, {m.Css, "css"}};
        for (const auto &[hl, prefix] : owners)
            for (int i = 0; i < hl->GetAttribCount(); ++i)
                m_names[hl->GetAttribute(i)] =
                    QString::fromLatin1(prefix) + QLatin1Char('.') + hl->GetAttribute(i)->Name();
    }

    // Lines scanned in a row, each from the range the line before left, with the
    // range stored and restored in between (as the editor does).
    QStringList Scan(const QStringList &lines)
    {
        QStringList dumps;
        // The first line calls ResetRange instead, so this starting value is never read.
        TVeRange range = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (i == 0)
                m.Multi.ResetRange();
            else
                m.Multi.SetRange(range);
            dumps << hlcheck::DumpLine(m.Multi, lines[i], [this](const TVeCustomHighlighter &hl) {
                const auto it = m_names.find(hl.GetTokenAttribute());
                // A token whose attribute belongs to none of the five highlighters is dumped as
                // marker. Block delimiters such as <style> appear this way.
                return it == m_names.end() ? QStringLiteral("marker") : it->second;
            });
            // This packed range holds the embedded highlighters' states. Restoring it is what
            // carries an open CSS or script comment onto the next line.
            range = m.Multi.GetRange();
        }
        return dumps;
    }

    hlcheck::TFullPhpHtmlMulti m;
    std::map<const TVeHighlighterAttributes *, QString> m_names;
};

TEST_F(Embedded, StyleAttributeIsSelectorText)
{
    // The attribute's value is scanned by CSS in its selector state. So "color:red" comes out as
    // one ReservedWord, not as a property and a value.
    EXPECT_EQ(Scan({"<div style=\"color:red\">"}).first(),
              QStringLiteral("html.Symbol(<) html.ReservedWord(div) html.Space( ) marker(style=\") "
                             "css.ReservedWord(color:red) marker(\") html.Symbol(>)"));
}

TEST_F(Embedded, StyleBlockCarriesTheCommentsResumeStateOverLines)
{
    const QStringList dumps = Scan({"<style>p { color: red; /* a", "b */ margin: 0 }</style>"});
    EXPECT_EQ(dumps[0], QStringLiteral("marker(<style>) css.ReservedWord(p ) css.Symbol({) css.Space( ) "
                                       "css.Property(color) css.Symbol(:) css.Space( ) css.Value(red) css.Symbol(;) "
                                       "css.Space( ) css.Comment(/* a)"));
    EXPECT_EQ(dumps[1], QStringLiteral("css.Comment(b */) css.Space( ) css.Property(margin) css.Symbol(:) "
                                       "css.Space( ) css.Number(0) css.Space( ) css.Symbol(}) marker(</style>)"));
}

TEST_F(Embedded, ScriptBlockCommentContinues)
{
    const QStringList dumps = Scan({"<script>var a; /* x", "y */ null</script><b>"});
    EXPECT_EQ(dumps[0], QStringLiteral("marker(<script>) js.ReservedWord(var) js.Space( ) js.Identifier(a) "
                                       "js.Symbol(;) js.Space( ) js.Comment(/* x)"));
    // The script comment resumes on the second line. After </script>, the <b> tag is coloured by
    // HTML again.
    EXPECT_EQ(dumps[1], QStringLiteral("js.Comment(y */) js.Space( ) js.ReservedWord(null) marker(</script>) "
                                       "html.Symbol(<) html.ReservedWord(b) html.Symbol(>)"));
}

TEST_F(Embedded, XmlDeclarationIsXml)
{
    // The <?xml and ?> delimiters are markers, and everything between them is one xml.Text token.
    EXPECT_EQ(Scan({"<?xml version=\"1.0\"?>"}).first(),
              QStringLiteral("marker(<?xml) xml.Text( version=\"1.0\") marker(?>)"));
}

} // namespace

} // namespace embedded_test
