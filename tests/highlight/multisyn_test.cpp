// The multi-language highlighter with the system's schemes: PHP and HTML are
// real; XML, JavaScript and CSS are stood in for by a one-unit-per-token test
// language until their highlighters exist.

#include "common/QtPrint.h"
#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeHighlighterProcs.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VeMultiSynPrefix.h"
#include "highlight/VePHPSyn.h"
#include "platform/VeAssert.h"
#include "support/CharSyn.h"
#include "support/HighlighterChecks.h"
#include "support/HighlighterFactories.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace multisyn_test {

namespace {

// Kind numbers map to labels by position, so the order must follow the HTML highlighter's kind
// numbering; QStringList::value gives an empty string for an out-of-range kind, leaving just the
// "h." prefix.
const QStringList kHtmlKinds = {"amp", "comment", "ident", "key", "null", "sp", "sym", "text", "undef", "value"};
// The same mapping for the PHP highlighter's kinds; labels such as "p.var" in the expected dumps
// come from here.
const QStringList kPhpKinds = {"comment", "ident", "key", "null", "num", "sp", "str", "sym", "unk", "var"};

// The system's setup, optionally with stand-ins for the languages that do not exist yet.
struct PhpHtml
{
    // Sub-highlighters are constructed with the multi-highlighter as their owner argument and this
    // struct never deletes them itself. With standIns false, the XML, JavaScript and CSS slots of
    // hls are not assigned, which several tests rely on to show that schemes without a highlighter
    // take no part.
    explicit PhpHtml(bool standIns)
    {
        html = new TVeHTMLSyn(&multi);
        php = new TVePHPSyn(&multi);
        TPhpHtmlHighlighters hls;
        hls.Html = html;
        hls.Php = php;
        if (standIns) {
            xml = new TCharSyn(&multi);
            js = new TCharSyn(&multi);
            css = new TCharSyn(&multi);
            hls.Xml = xml;
            hls.JavaScript = js;
            hls.Css = css;
        }
        // The range handler is attached only after the schemes are configured, and it is told
        // which highlighter owns heredocs so that PHP heredoc state can be kept across lines in
        // its packed form.
        ConfigurePhpHtmlMultiSyn(multi, hls);
        ranges.SetHereDocHL(php);
        ranges.Install(&multi);
    }
    // Detaches the range handler in the destructor body, which runs before any member, including
    // multi, is destroyed.
    ~PhpHtml() { ranges.Uninstall(); }

    hlcheck::TKindName Kinds() const
    {
        return [this](const TVeCustomHighlighter &) -> QString {
            const TVeHighlighterAttributes *attr = multi.GetTokenAttribute();
            for (int i = 0; i < multi.Schemes()->Count(); ++i)
                if (attr && attr == multi.Schemes()->Items(i)->MarkerAttri())
                    return QStringLiteral("M");
            const TVeCustomHighlighter *hl = multi.HighlighterInCharge();
            const int k = multi.GetTokenKind();
            if (hl == html)
                return QStringLiteral("h.") + kHtmlKinds.value(k);
            if (hl == php)
                return QStringLiteral("p.") + kPhpKinds.value(k);
            if (hl == xml)
                return QStringLiteral("xml");
            if (hl == js)
                return QStringLiteral("js");
            if (hl == css)
                return QStringLiteral("css");
            return QStringLiteral("?");
        };
    }

    QString Dump(const QString &line) { return hlcheck::DumpLine(multi, line, Kinds()); }

    TVeMultiSyn multi;
    TVeHTMLSyn *html = nullptr;
    TVePHPSyn *php = nullptr;
    TCharSyn *xml = nullptr;
    TCharSyn *js = nullptr;
    TCharSyn *css = nullptr;
    TMultiSynRangeHandler ranges;
};

TEST(MultiSyn, PhpInsideHtml)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    EXPECT_EQ(s.Dump(QStringLiteral("<p><?php echo 1; ?></p>")),
              QStringLiteral("h.sym(<) h.key(p) h.sym(>) M(<?php) p.sp( ) p.key(echo) p.sp( ) p.num(1) p.sym(;) "
                             "p.sp( ) M(?>) h.sym(<) h.key(/p) h.sym(>)"));
    // After "?>" the host is in charge again, shown as scheme -1 and a low nibble of 1 in the
    // stored range, the same pair the clamping test below expects.
    EXPECT_EQ(s.multi.CurrentScheme(), -1);
    EXPECT_EQ(s.multi.GetRange() & 0xF, 1u);
}

TEST(MultiSyn, PhpDecidesWhichEndTextEndsIt)
{
    PhpHtml s(false);
    // "?>" in strings and block comments is text; in a line comment it ends PHP.
    s.multi.ResetRange();
    // Quoted strings and the block comment keep "?>" as PHP text, while the line comment stops
    // before "?>", which then acts as the end marker.
    EXPECT_EQ(s.Dump(QStringLiteral("<?php $a = '?>' . \"?>\"; /* ?> */ // x ?><p>")),
              QStringLiteral("M(<?php) p.sp( ) p.var($a) p.sp( ) p.sym(=) p.sp( ) p.str('?>') p.sp( ) p.sym(.) p.sp( ) "
                             "p.str(\"?>\") p.sym(;) p.sp( ) p.comment(/* ?> */) p.sp( ) p.comment(// x ) M(?>) "
                             "h.sym(<) h.key(p) h.sym(>)"));
    // Across lines: a heredoc and a block comment that hold "?>".
    s.multi.ResetRange();
    // Only the state this line leaves behind matters; the following lines run with no reset, so
    // they continue from the heredoc it opened.
    s.Dump(QStringLiteral("<?php $s = <<<EOT"));
    EXPECT_EQ(s.Dump(QStringLiteral("a ?> b")), QStringLiteral("p.str(a ?> b)"));
    EXPECT_EQ(s.Dump(QStringLiteral("EOT; /* ?>")), QStringLiteral("p.str(EOT) p.sym(;) p.sp( ) p.comment(/* ?>)"));
    EXPECT_EQ(s.Dump(QStringLiteral("*/ ?>x")), QStringLiteral("p.comment(*/) p.sp( ) M(?>) h.text(x)"));
}

TEST(MultiSyn, PhpStartInsideAScriptTagWins)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    const QString dump = s.Dump(QStringLiteral("<script nonce=\"<?php echo $n ?>\">"));
    // Only the PHP part of the dump is pinned; the tokens of the surrounding tag are left free.
    EXPECT_TRUE(dump.contains(QStringLiteral("M(<?php) p.sp( ) p.key(echo) p.sp( ) p.var($n) p.sp( ) M(?>)"))) << dump.toStdString();
}

TEST(MultiSyn, MarkersMatchInAnyCaseAndTheLeftmostStartWins)
{
    PhpHtml s(true);
    struct Case
    {
        const char *line;
        const char *tokens;
    };
    const Case cases[] = {
        {"<?PHP x?>", "M(<?PHP) p.sp( ) p.ident(x) M(?>)"},
        {"<?xml v?>", "M(<?xml) xml( ) xml(v) M(?>)"},
        // PHP comes before XML in the line: leftmost wins, list order only breaks ties.
        {"<?php echo \"<?xml\"; ?>", "M(<?php) p.sp( ) p.key(echo) p.sp( ) p.str(\"<?xml\") p.sym(;) p.sp( ) M(?>)"},
        {"<script>a</script><?php f(); ?>",
         "M(<script>) js(a) M(</script>) M(<?php) p.sp( ) p.ident(f) p.sym(() p.sym()) p.sym(;) p.sp( ) M(?>)"},
        {"<div style=\"c:r\">", "h.sym(<) h.key(div) h.sp( ) M(style=\") css(c) css(:) css(r) M(\") h.sym(>)"},
        {"<STYLE media=x>b</Style>", "M(<STYLE media=x>) css(b) M(</Style>)"},
        // A PHP string holding "?>" ends the PHP block there.
        // "?>" inside a PHP string is text
        {"<?php echo \"a?>b\"; ?>", "M(<?php) p.sp( ) p.key(echo) p.sp( ) p.str(\"a?>b\") p.sym(;) p.sp( ) M(?>)"},
        {"<?", "M(<?)"},
    };
    for (const Case &c : cases) {
        // Each case starts from the host's initial state, so one case cannot leave a scheme open
        // for the next.
        s.multi.ResetRange();
        EXPECT_EQ(s.Dump(QString::fromUtf8(c.line)), QString::fromUtf8(c.tokens)) << c.line;
    }
}

TEST(MultiSyn, SchemesWithoutHighlighterTakeNoPart)
{
    // Without the XML and JavaScript highlighters, "<?xml" is a PHP start and <script> is HTML.
    PhpHtml s(false);
    s.multi.ResetRange();
    // With no XML scheme active, "<?xml" is taken by the PHP start, whose "php" part is optional,
    // and "xml" becomes a PHP identifier.
    EXPECT_EQ(s.Dump(QStringLiteral("<?xml v?>")), QStringLiteral("M(<?) p.ident(xml) p.sp( ) p.ident(v) M(?>)"));
    s.multi.ResetRange();
    EXPECT_EQ(s.Dump(QStringLiteral("<script>a</script>")),
              QStringLiteral("h.sym(<) h.key(script) h.sym(>) h.text(a) h.sym(<) h.key(/script) h.sym(>)"));
}

TEST(MultiSyn, HostResumesInTheStateItWasLeftIn)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    EXPECT_EQ(s.Dump(QStringLiteral("<a href=\"<?php echo $x; ?>\">")),
              QStringLiteral("h.sym(<) h.key(a) h.sp( ) h.ident(href) h.sym(=) h.value(\") M(<?php) p.sp( ) "
                             "p.key(echo) p.sp( ) p.var($x) p.sym(;) p.sp( ) M(?>) h.value(\") h.sym(>)"));

    // Two blocks with nothing between them.
    s.multi.ResetRange();
    EXPECT_EQ(s.Dump(QStringLiteral("<a title='<?php a?><?php b?>'>")),
              QStringLiteral("h.sym(<) h.key(a) h.sp( ) h.ident(title) h.sym(=) h.value(') M(<?php) p.sp( ) p.ident(a) "
                             "M(?>) M(<?php) p.sp( ) p.ident(b) M(?>) h.value(') h.sym(>)"));

    // Also across lines, from the stored range alone (another caller used the HTML highlighter in between).
    s.multi.ResetRange();
    // The multi-highlighter's state is saved, the HTML highlighter is then reset and used on an
    // unrelated line, and the saved value is restored. The expected tokens show the HTML value
    // state coming back from the range value alone.
    s.Dump(QStringLiteral("<a title=\"x<?php"));
    const TVeRange range = s.multi.GetRange();
    s.html->ResetRange();
    s.Dump(QStringLiteral("<p>"));
    s.multi.SetRange(range);
    EXPECT_EQ(s.Dump(QStringLiteral("$y ?>z\">")), QStringLiteral("p.var($y) p.sp( ) M(?>) h.value(z\") h.sym(>)"));
}

TEST(MultiSyn, NextLineStartsInsideTheOpenScheme)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    s.Dump(QStringLiteral("<?php"));
    const TVeRange range = s.multi.GetRange();
    // The top nibble holds the slot form's scheme index, 1 here for PHP.
    EXPECT_EQ(range >> 28 & 0xF, 1u) << "slot form with PHP in slot 1";
    EXPECT_EQ(s.Dump(QStringLiteral("$a = 1;")),
              QStringLiteral("p.var($a) p.sp( ) p.sym(=) p.sp( ) p.num(1) p.sym(;)"));
    // Resetting and then setting the saved value must give the same tokens as simply continuing
    // from the first line.
    s.multi.ResetRange();
    s.multi.SetRange(range);
    EXPECT_EQ(s.Dump(QStringLiteral("$a")), QStringLiteral("p.var($a)"));
}

TEST(MultiSyn, HeredocSurvivesTheLineInTheSlotForm)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    s.Dump(QStringLiteral("<?php $s = <<<EOT"));
    const TVeRange range = s.multi.GetRange();
    EXPECT_EQ((range >> 28) & 0xF, 1u);
    EXPECT_EQ((range >> 24) & 0xF, TVeRange(rsPhpHeredoc));
    EXPECT_EQ((range >> 16) & 0xFF, 3u);
    s.multi.ResetRange();
    s.multi.SetRange(range);
    // The range is set again before each line, so both lines start inside the same open heredoc;
    // "EOTX" does not close it and "?>" stays string text, while "EOT;" closes it.
    EXPECT_EQ(s.Dump(QStringLiteral("EOTX ?> still")), QStringLiteral("p.str(EOTX ?> still)"));
    s.multi.SetRange(range);
    EXPECT_EQ(s.Dump(QStringLiteral("EOT;")), QStringLiteral("p.str(EOT) p.sym(;)"));

    // A nowdoc keeps its kind: its text shows no variables.
    s.multi.ResetRange();
    s.Dump(QStringLiteral("<?php $s = <<<'EOT'"));
    const TVeRange nowdoc = s.multi.GetRange();
    EXPECT_EQ((nowdoc >> 24) & 0xF, TVeRange(rsPhpNowdoc));
    s.multi.ResetRange();
    s.multi.SetRange(nowdoc);
    // The same line under the two kinds: the nowdoc gives "$a" as plain string text, the heredoc
    // as a variable.
    EXPECT_EQ(s.Dump(QStringLiteral("$a ?>")), QStringLiteral("p.str($a ?>)"));
    s.multi.SetRange(range);
    EXPECT_EQ(s.Dump(QStringLiteral("$a ?>")), QStringLiteral("p.var($a) p.str( ?>)"));
}

TEST(MultiSyn, ForeignRangeValuesAreClampedToTheDefaultHighlighter)
{
    PhpHtml s(false);
    // Each value is outside what this setup can produce; every one must fall back to the host with
    // scheme -1 and a low nibble of 1, and the next line must tokenize as plain HTML.
    const TVeRange values[] = {0, 0xF, 0x2 /* scheme 0: XML, absent */, 0xF0000001ull /* empty slot */,
                               0x5 /* JavaScript, absent */, 0xFFFFFFFFFFFFFFFFull};
    for (TVeRange v : values) {
        s.multi.SetRange(v);
        EXPECT_EQ(s.multi.CurrentScheme(), -1) << v;
        EXPECT_EQ(s.multi.GetRange() & 0xF, 1u) << v;
        EXPECT_EQ(s.Dump(QStringLiteral("<b>")), QStringLiteral("h.sym(<) h.key(b) h.sym(>)")) << v;
    }
}

TEST(MultiSyn, LongLineWithManyMarkersTilesExactly)
{
    PhpHtml s(true);
    QString line;
    for (int i = 0; i < 2000; ++i)
        line += QStringLiteral("<b><?php $a?><script>x</script><i style=\"c\">");
    s.multi.ResetRange();
    std::string error;
    const auto tokens = hlcheck::ScanLine(s.multi, line, error);
    EXPECT_EQ(error, "");
    EXPECT_GT(tokens.size(), 30000u);
}

// With no default highlighter, the whole line is one token with no attribute, and an empty line is
// at end of line at once.
TEST(MultiSyn, WithoutDefaultHighlighterTheLineIsOneToken)
{
    TVeMultiSyn multi;
    multi.SetLine(QStringLiteral("<?php x ?>"), 0);
    EXPECT_FALSE(multi.GetEol());
    EXPECT_EQ(multi.GetToken(), QStringLiteral("<?php x ?>"));
    EXPECT_EQ(multi.GetTokenAttribute(), nullptr);
    multi.Next();
    EXPECT_TRUE(multi.GetEol());
    multi.SetLine(QString(), 0);
    EXPECT_TRUE(multi.GetEol());
}

TEST(MultiSyn, ExpressionsAreCheckedWhenSet)
{
    TVeMultiSyn multi;
    TScheme *scheme = multi.Schemes()->Add();
    scheme->SetStartExpr(QStringLiteral("<\\?"));
    try {
        // An invalid expression throws EVeMultiSyn and leaves the earlier start expression in
        // place, as the check after the try block shows.
        scheme->SetStartExpr(QStringLiteral("(ab"));
        FAIL() << "no exception";
    } catch (const EVeMultiSyn &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("\"(ab\" is not a valid Regular "
                                                                          "Expression.\rError (pos ")))
            << e.what();
    }
    EXPECT_EQ(scheme->StartExpr(), QStringLiteral("<\\?"));
    // "x*" compiles as a regular expression, yet it is refused, and the end expression keeps its
    // empty value.
    EXPECT_THROW(scheme->SetEndExpr(QStringLiteral("x*")), EVeMultiSyn);
    EXPECT_EQ(scheme->EndExpr(), QString());
    try {
        multi.SetDefaultHighlighter(&multi);
        FAIL() << "no exception";
    } catch (const EVeMultiSyn &e) {
        EXPECT_STREQ(e.what(), "A VeMultiSyn cannot be its own DefaultHighlighter.");
    }
}

TEST(MultiSyn, CheckedMarkersThatComeBackEmptyAreNotRecorded)
{
    PhpHtml s(false);
    TScheme *php = s.multi.Schemes()->Items(1);
    // The callback clears the marker text for any start after offset 1. In "<?php a?> <?php b" the
    // second "<?php" starts at offset 10, so it is not recorded, and the rest of the line stays
    // HTML.
    php->OnCheckStartMarker = [](TScheme *, int &startPos, int &, QString &text, int) {
        if (startPos > 1)
            text.clear();
    };
    s.multi.ResetRange();
    EXPECT_EQ(s.Dump(QStringLiteral("<?php a?> <?php b")),
              QStringLiteral("M(<?php) p.sp( ) p.ident(a) M(?>) h.text( ) h.sym(<) h.ident(?php) h.sp( ) h.ident(b)"));
}

TEST(MultiSyn, AttributesListMarkersThenDefaultThenSchemes)
{
    PhpHtml s(true);
    const int markers = 5;
    EXPECT_EQ(s.multi.GetAttribCount(), markers + 9 + 2 + 8 + 2 + 2 + 2);
    EXPECT_EQ(s.multi.GetAttribute(0), s.multi.Schemes()->Items(0)->MarkerAttri());
    EXPECT_EQ(s.multi.GetAttribute(5), s.html->GetAttribute(0));
    EXPECT_EQ(s.multi.GetAttribute(14), s.xml->GetAttribute(0));
    EXPECT_EQ(s.multi.GetAttribute(16), s.php->GetAttribute(0));
    // Indexes past the end and negative indexes both give nullptr instead of failing.
    EXPECT_EQ(s.multi.GetAttribute(s.multi.GetAttribCount()), nullptr);
    EXPECT_EQ(s.multi.GetAttribute(-1), nullptr);
    EXPECT_EQ(s.multi.Schemes()->Items(1)->MarkerAttri()->Background(), TColor(8421631));
    EXPECT_EQ(s.multi.Schemes()->Items(1)->MarkerAttri()->BackgroundDefault(), clYellow);
    EXPECT_EQ(s.multi.GetLanguageName(), QStringLiteral("General_Multi-Highlighter"));
    EXPECT_EQ(s.multi.GetFriendlyLanguageName(), QStringLiteral("General Multi-Highlighter"));
    EXPECT_EQ(s.multi.Schemes()->Items(3)->SchemeName(), QStringLiteral("CSS inside <style>...</style> "));
}

TEST(MultiSyn, ChangesOfMarkersAndSubHighlightersReachTheListeners)
{
    std::vector<TVePersistent *> senders;
    PhpHtml s(false);
    // The listener records each sender. A marker colour change reports the scheme as sender, while
    // a change inside a sub-highlighter reports that attribute itself.
    s.multi.HookAttrChangeEvent(TNotifyEvent(&senders, 1, [&](TVePersistent *p) { senders.push_back(p); }));
    s.multi.Schemes()->Items(1)->MarkerAttri()->SetForeground(clRed);
    s.php->KeyAttri->SetForeground(clRed);
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], s.multi.Schemes()->Items(1));
    EXPECT_EQ(senders[1], s.php->KeyAttri);
}

TEST(MultiSyn, DestroyedSubHighlighterIsForgotten)
{
    PhpHtml s(false);
    s.multi.ResetRange();
    s.Dump(QStringLiteral("<?php"));
    delete s.php;
    // The heredoc pointer held by the range handler is cleared by hand, since the deleted PHP
    // highlighter would otherwise still be referenced there.
    s.ranges.SetHereDocHL(nullptr);
    EXPECT_EQ(s.multi.Schemes()->Items(1)->Highlighter(), nullptr);
    EXPECT_EQ(s.multi.CurrentScheme(), -1);
    s.php = nullptr;
    // With its highlighter gone, the PHP scheme takes no part, so "<?php" is ordinary HTML text.
    EXPECT_EQ(s.Dump(QStringLiteral("<?php x")), QStringLiteral("h.sym(<) h.ident(?php) h.sp( ) h.ident(x)"));
    delete s.html;
    s.html = nullptr;
    EXPECT_EQ(s.multi.DefaultHighlighter(), nullptr);
}

// Here no range handler is installed, so scheme and host state go through the multi-highlighter's
// own packing; the fixed lines open a scheme inside an attribute value on one line and close it
// two lines later.
TEST(MultiSyn, StandardPackingRoundTripsWithoutARangeHandler)
{
    TVeMultiSyn multi;
    TVeHTMLSyn html;
    TCharSyn inner;
    multi.SetDefaultHighlighter(&html);
    TScheme *scheme = multi.Schemes()->Add();
    scheme->SetStartExpr(QStringLiteral("\\["));
    scheme->SetEndExpr(QStringLiteral("\\]"));
    scheme->SetHighlighter(&inner);
    hlcheck::TRandomText random(5);
    QStringList lines = {"<a title=\"[x", "y", "]\">", "<p [z] q"};
    EXPECT_EQ(hlcheck::CheckLines(multi, lines), "");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(hlcheck::CheckLines(multi, random.Lines(4, 30)), "");
    multi.SetRange(0);
    multi.SetLine(QStringLiteral("[a"), 0);
    multi.NextToEol();
    // After "[a" the line ends inside scheme 0, and the low three bits hold that index plus one.
    EXPECT_EQ(multi.GetRange() & 7, 1u); // scheme 0 + 1
}

// A faulty language: "z" yields tokens that consume nothing, "e" ends its line at
// once, and its range is wider than the packing allows.
class TFaultySyn : public TCharSyn
{
public:
    void Next() override
    {
        fTokenPos = Run;
        if (Run < fLineLen && fLine[Run] == u'z')
            return; // stuck
        if (Run < fLineLen && fLine[Run] == u'e') {
            // Run is set one past the line's length, beyond where a normal step could reach.
            Run = fLineLen + 1;
            return;
        }
        TCharSyn::Next();
    }
    // Sets bit 40, wider than the handler's packed form can hold.
    TVeRange GetRange() const override { return TVeRange(1) << 40; }
};

TEST(MultiSyn, StepsThatConsumeNothingAreForcedForward)
{
    TVeMultiSyn multi;
    TVeHTMLSyn html;
    TFaultySyn faulty;
    multi.SetDefaultHighlighter(&html);
    TScheme *scheme = multi.Schemes()->Add();
    scheme->SetStartExpr(QStringLiteral("\\["));
    scheme->SetEndExpr(QStringLiteral("\\]"));
    scheme->SetHighlighter(&faulty);
    std::string error;
    multi.ResetRange();
    auto tokens = hlcheck::ScanLine(multi, QStringLiteral("[abzc]x"), error);
    EXPECT_EQ(error, "");
    QStringList texts;
    for (const auto &t : tokens)
        texts << t.Text;
    // The stuck "z" still comes out as a one-unit token, so the multi-highlighter moves past a
    // step that consumed nothing.
    EXPECT_EQ(texts, (QStringList{"[", "a", "b", "z", "c", "]", "x"}));

    multi.ResetRange();
    tokens = hlcheck::ScanLine(multi, QStringLiteral("[aeb]x[zz"), error);
    EXPECT_EQ(error, "");
    texts.clear();
    for (const auto &t : tokens)
        texts << t.Text;
    // The jump at "e" is cut back at the scheme's end marker, giving "eb", and each stuck "z" at
    // the line's end is still forced forward one unit.
    EXPECT_EQ(texts, (QStringList{"[", "a", "eb", "]", "x", "[", "z", "z"}));
}

TEST(MultiSyn, RangeThatCannotBePackedNeverThrowsInARelease)
{
    TVeMultiSyn multi;
    TVeHTMLSyn html;
    TFaultySyn faulty;
    multi.SetDefaultHighlighter(&html);
    TScheme *scheme = multi.Schemes()->Add();
    scheme->SetStartExpr(QStringLiteral("\\["));
    scheme->SetEndExpr(QStringLiteral("\\]"));
    scheme->SetHighlighter(&faulty);
    TMultiSynRangeHandler ranges;
    ranges.Install(&multi);
    multi.ResetRange();
    multi.SetLine(QStringLiteral("<a title=\"[x"), 0);
    // The line ends inside the scheme, so GetRange must pack the faulty highlighter's over-wide
    // range.
    multi.NextToEol();
#ifdef NDEBUG
    // The host language takes over in the state it was left in.
    const TVeRange range = multi.GetRange();
    EXPECT_EQ(range & 0xF, 1u);
    // Above the low nibble, the release build keeps the HTML state that was current when the
    // scheme opened, the double-quoted attribute value.
    EXPECT_EQ(range >> 4, TVeRange(rsHtmlDoubleQuoted));
#else
    // Debug builds report the value that cannot be packed through an assertion exception instead.
    EXPECT_THROW(multi.GetRange(), EVeAssertion);
#endif
    ranges.Uninstall();
}

// The literal start read from an expression, and the promise the marker
// search builds on: from any offset, the prefix is found at or before the
// expression's leftmost match, stands where each match starts, and is found
// nowhere when nothing matches.
TEST(MultiSynPrefix, StandsWhereEveryMatchStarts)
{
    struct TCase {
        const char16_t *Expr;
        bool CaseSensitive;
        int Length;
    };
    // Length is the expected literal prefix: "<\\?(xml)" gives 2, since the prefix stops at the
    // group, and "ab?c" gives 1 because b is optional; alternation, quantified atoms, classes,
    // lookarounds, inline options, a case-insensitive non-ASCII start and the \G in "<\\Ga" all
    // give 0.
    const TCase cases[] = {
        {u"<\\?(xml)", false, 2},
        {u"\\?>", false, 2},
        {u"<\\?(php){0,1}", false, 2},
        {u"<(script)[^>]*>", false, 1},
        {u"</script>", false, 9},
        {u"style=\"", false, 7},
        {u"sk", false, 2},
        {u"SK", true, 2},
        {u"ab?c", true, 1},
        {u"ab*", false, 1},
        {u"a+b", true, 1},
        {u"x{2}", true, 0},
        {u"a|b", true, 0},
        {u"<\\Ga", true, 0},
        {u"\\d+", true, 0},
        {u"(?i)k", true, 0},
        {u".<", true, 0},
        {u"\\.\\\\", true, 2},
        {u"\u00e9a", false, 0},
        {u"(?=<)<a", true, 0},
        {u"</b(?<=/b)>", true, 3},
    };
    // The characters used by the expressions, in both cases, with a few non-ASCII units mixed in,
    // so random subjects often come close to a match.
    static const char16_t kAlphabet[] = {u'<', u'?',  u'>', u'/', u'a', u'b', u'c', u'k', u'K',  0x212A, u's',
                                         u'S', 0x17F, u'x', u'm', u'l', u'p', u'h', u'.', u'\\', u'=',   u'"',
                                         u't', u'y',  u'e', u'r', u'i', u'X', 0xE9, 0xC9, u'1'};
    std::mt19937 rng(7);
    for (const TCase &c : cases) {
        const QString expr = QString::fromUtf16(c.Expr);
        const TVeMultiSynPrefix prefix = TVeMultiSynPrefix::FromPattern(expr, c.CaseSensitive);
        EXPECT_EQ(prefix.Length(), c.Length) << expr.toStdString();
        const QRegularExpression re(expr, c.CaseSensitive ? QRegularExpression::NoPatternOption
                                                          : QRegularExpression::CaseInsensitiveOption);
        ASSERT_TRUE(re.isValid()) << expr.toStdString();
        for (int round = 0; round < 300; ++round) {
            QString subject;
            const int length = int(rng() % 24);
            for (int i = 0; i < length; ++i)
                subject += QChar(kAlphabet[rng() % std::size(kAlphabet)]);
            // Every third round inserts the expression's own text at a random place, upper-cased
            // on odd rounds, so matches do occur.
            if (round % 3 == 0) // often the expression's own text, in some case
                subject.insert(int(rng() % (subject.size() + 1)), round % 2 ? expr.toUpper() : expr);
            const auto *units = reinterpret_cast<const char16_t *>(subject.utf16());
            for (int from = 0; from <= subject.size(); ++from) {
                const QRegularExpressionMatch m = re.match(subject, from);
                const qsizetype found = prefix.FindIn(units, subject.size(), from);
                // The prefix is checked only where the expression matches from this offset.
                if (!m.hasMatch())
                    continue;
                ASSERT_GE(found, 0) << expr.toStdString() << " in " << subject.toStdString();
                ASSERT_LE(found, m.capturedStart(0)) << expr.toStdString() << " in " << subject.toStdString();
                ASSERT_TRUE(prefix.MatchesAt(units, subject.size(), m.capturedStart(0)))
                    << expr.toStdString() << " in " << subject.toStdString();
            }
        }
    }
}

TEST(HighlighterProcs, EnumeratesEveryAttributeWithAUniqueName)
{
    PhpHtml s(true);
    QStringList names;
    // With skipDuplicates true, the two CSS schemes share one highlighter and its attributes are
    // listed once.
    EXPECT_TRUE(EnumHighlighterAttris(&s.multi, true, [&](TVeCustomHighlighter *, TVeHighlighterAttributes *,
                                                          const QString &name) {
        names << name;
        return true;
    }));
    // CSS is used by two schemes: with skipDuplicates its attributes come once.
    EXPECT_EQ(names.size(), 5 + 9 + 2 + 8 + 2 + 2);
    // The default highlighter first, then each scheme's marker followed by its highlighter.
    EXPECT_EQ(names.mid(0, 2), (QStringList{"HTML1.Comment", "HTML1.EscapeAmpersand"}));
    EXPECT_EQ(names.mid(9, 4), (QStringList{"Multi1.Marker1", "Char1.Identifier", "Char1.Symbol", "Multi1.Marker2"}));
    EXPECT_TRUE(names.contains(QStringLiteral("Multi1.Marker1")));
    EXPECT_TRUE(names.contains(QStringLiteral("Multi1.Marker5")));
    EXPECT_TRUE(names.contains(QStringLiteral("PHP1.ReservedWord")));
    // The three stand-ins are of one class: indexes 1, 2 and 3.
    EXPECT_TRUE(names.contains(QStringLiteral("Char1.Symbol")));
    EXPECT_TRUE(names.contains(QStringLiteral("Char3.Identifier")));
    EXPECT_FALSE(names.contains(QStringLiteral("Char4.Identifier")));

    names.clear();
    EXPECT_TRUE(EnumHighlighterAttris(&s.multi, false, [&](TVeCustomHighlighter *, TVeHighlighterAttributes *,
                                                           const QString &name) {
        names << name;
        return true;
    }));
    // Without skipping, the shared CSS attributes appear a second time, adding 2.
    EXPECT_EQ(names.size(), 5 + 9 + 2 + 8 + 2 + 2 + 2);

    int calls = 0;
    // A false return from the callback stops the walk at once, and the whole call then returns
    // false.
    EXPECT_FALSE(EnumHighlighterAttris(&s.multi, true, [&](auto *, auto *, const QString &) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    // A null highlighter and a null callback both give false.
    EXPECT_FALSE(EnumHighlighterAttris(nullptr, true, [](auto *, auto *, const QString &) { return true; }));
    EXPECT_FALSE(EnumHighlighterAttris(&s.multi, true, nullptr));
}

TEST(HighlighterProcs, IndexCountsEarlierHighlightersOfTheSameClass)
{
    TVePHPSyn a, b;
    TVeHTMLSyn h;
    std::vector<TVeCustomHighlighter *> list = {&a, &h, &b};
    // The index counts highlighters of the same class up to and including this one, starting at 1,
    // so b is the second PHP highlighter, while h is the first HTML one.
    EXPECT_EQ(GetHighlighterIndex(&a, list), 1);
    EXPECT_EQ(GetHighlighterIndex(&b, list), 2);
    EXPECT_EQ(GetHighlighterIndex(&h, list), 1);
    // A highlighter absent from the list still gets index 1.
    EXPECT_EQ(GetHighlighterIndex(&a, {}), 1);
}

} // namespace

} // namespace multisyn_test
