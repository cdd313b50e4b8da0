// The highlighter framework: notify chains, attributes, the token protocol of
// the base class, character classes and the keyword hash list.

#include "support/CharSyn.h"
#include "common/QtPrint.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHashEntryList.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeNotifyEventChain.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace framework_test {

namespace {

// Collects the sender of every notification in call order, so a test can count events and see who
// raised each one. Its OnEvent is the member bound into the method-style TNotifyEvent values
// below.
struct Recorder
{
    std::vector<TVePersistent *> senders;
    void OnEvent(TVePersistent *sender) { senders.push_back(sender); }
};

// ---------------------------------------------------------------- chains

TEST(NotifyEventChain, FiresInOrderWithItsSenderAndRemovesEveryEqualEntry)
{
    TVePersistent sender;
    // The chain is built with a sender. The first lambda checks that Fire passes exactly that
    // pointer to every handler.
    TVeNotifyEventChain chain(&sender);
    std::vector<int> calls;
    // Both events below use the same object but different numbers. Removing first later leaves
    // second in place, so the two count as distinct entries.
    TNotifyEvent first(&calls, 1, [&](TVePersistent *s) {
        EXPECT_EQ(s, &sender);
        calls.push_back(1);
    });
    TNotifyEvent second(&calls, 2, [&](TVePersistent *) { calls.push_back(2); });
    chain.Add(first);
    chain.Add(second);
    // Adding first a second time is allowed. Fire runs entries in the order they were added, which
    // gives the calls 1, 2, 1.
    chain.Add(first);
    chain.Fire();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));

    // Remove drops every entry equal to first, not just one. Three entries become one, as the
    // Count check below confirms.
    chain.Remove(first);
    calls.clear();
    chain.Fire();
    EXPECT_EQ(calls, (std::vector<int>{2}));
    EXPECT_EQ(chain.Count(), 1);
}

TEST(NotifyEventChain, MethodEventsCompareByReceiverAndMethod)
{
    Recorder a, b;
    TVeNotifyEventChain chain;
    chain.Add(TNotifyEvent(&a, &Recorder::OnEvent));
    chain.Add(TNotifyEvent(&b, &Recorder::OnEvent));
    // The removal uses a freshly built event, not the one that was added. It still removes a's
    // entry, so equality is decided by receiver and method rather than by the object.
    chain.Remove(TNotifyEvent(&a, &Recorder::OnEvent));
    chain.Fire();
    EXPECT_TRUE(a.senders.empty());
    EXPECT_EQ(b.senders.size(), 1u);
}

TEST(NotifyEventChain, MissingEventIsRefusedWithTheChainsName)
{
    TVeNotifyEventChain chain;
    try {
        // An empty TNotifyEvent is rejected. The message names the method Entry for Add, with a
        // space before the colon, and Remove for Remove; both texts are compared exactly.
        chain.Add(TNotifyEvent());
        FAIL() << "no exception";
    } catch (const EVeMethodChain &e) {
        EXPECT_STREQ(e.what(), "TVeNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
    }
    try {
        chain.Remove(TNotifyEvent());
        FAIL() << "no exception";
    } catch (const EVeMethodChain &e) {
        EXPECT_STREQ(e.what(), "TVeNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
    }
}

TEST(NotifyEventChain, ExceptionsPropagateUnlessOnExceptionDecides)
{
    TVeNotifyEventChain chain;
    int later = 0;
    // The first handler throws; the second counts its calls in later.
    chain.Add(TNotifyEvent(&later, 1, [](TVePersistent *) { throw std::runtime_error("boom"); }));
    chain.Add(TNotifyEvent(&later, 2, [&](TVePersistent *) { ++later; }));
    // With no OnException handler the exception leaves Fire and the remaining entries are skipped,
    // so later stays 0.
    EXPECT_THROW(chain.Fire(), std::runtime_error);
    EXPECT_EQ(later, 0);

    std::string seen;
    // The handler receives the chain and the exception. Setting doContinue to true swallows the
    // error and Fire goes on to the second entry, so later becomes 1.
    chain.OnException = [&](TVeMethodChain &, const std::exception &e, bool &doContinue) {
        seen = e.what();
        doContinue = true;
    };
    chain.Fire();
    EXPECT_EQ(seen, "boom");
    EXPECT_EQ(later, 1);

    // With doContinue false, Fire stops after the throwing entry but does not rethrow. The second
    // entry does not run and later stays 1.
    chain.OnException = [&](TVeMethodChain &, const std::exception &, bool &doContinue) { doContinue = false; };
    chain.Fire();
    EXPECT_EQ(later, 1);
}

// ---------------------------------------------------------------- attributes

TEST(HighlighterAttributes, ReportOnlyRealChangesAndKeepTheirDefaults)
{
    TVeHighlighterAttributes attr(QStringLiteral("Comment"), QStringLiteral("Comment"));
    EXPECT_EQ(attr.Background(), clNone);
    EXPECT_EQ(attr.Foreground(), clNone);
    // Red becomes the saved default. Setting red again below is therefore no change, and the
    // foreground does not count as stored.
    attr.SetForeground(clRed);
    attr.InternalSaveDefaultValues();
    Recorder rec;
    // Only changes made after this hook is set are recorded.
    attr.OnChange = TNotifyEvent(&rec, &Recorder::OnEvent);

    attr.SetForeground(clRed);
    // Setting a value equal to the current one fires nothing. This covers both the repeated red
    // and the empty style.
    attr.SetStyle(TFontStyles{});
    EXPECT_TRUE(rec.senders.empty());
    EXPECT_FALSE(attr.IsForegroundStored());

    attr.SetBackground(clBlue);
    // 1 + 8 = 9 decodes to bold plus strike-out with no italic, and GetStyleFromInt gives 9 back.
    // The background change and this style change each fire once, hence two senders.
    attr.SetStyleFromInt(1 + 8);
    ASSERT_EQ(rec.senders.size(), 2u);
    EXPECT_EQ(rec.senders[0], &attr);
    EXPECT_TRUE(attr.Style().Contains(fsBold));
    EXPECT_TRUE(attr.Style().Contains(fsStrikeOut));
    EXPECT_FALSE(attr.Style().Contains(fsItalic));
    EXPECT_EQ(attr.GetStyleFromInt(), 9);
    EXPECT_TRUE(attr.IsBackgroundStored());
    EXPECT_TRUE(attr.IsStyleStored());

    // Assigning colours and style together is one change.
    TVeHighlighterAttributes other(QStringLiteral("Other"), QStringLiteral("Other"));
    other.SetForeground(clGreen);
    rec.senders.clear();
    // Foreground, background and style are copied in one step that notifies once. Background
    // becomes clNone because other has never set it, and the name Comment is kept.
    attr.AssignColorAndStyle(other);
    EXPECT_EQ(rec.senders.size(), 1u);
    EXPECT_EQ(attr.Foreground(), clGreen);
    EXPECT_EQ(attr.Background(), clNone);
    EXPECT_EQ(attr.Name(), QStringLiteral("Comment"));
    // Assign also copies the name, unlike AssignColorAndStyle.
    attr.Assign(other);
    EXPECT_EQ(attr.Name(), QStringLiteral("Other"));
}

// ---------------------------------------------------------------- base highlighter

TEST(CustomHighlighter, AttributesAreSortedByNameAndIndexedSafely)
{
    TCharSyn syn;
    // TCharSyn registers two attributes, and they come back sorted by name. Indices -1 and 2 fall
    // outside and return nullptr instead of failing.
    ASSERT_EQ(syn.GetAttribCount(), 2);
    EXPECT_EQ(syn.GetAttribute(0)->Name(), QStringLiteral("Identifier"));
    EXPECT_EQ(syn.GetAttribute(1)->Name(), QStringLiteral("Symbol"));
    EXPECT_EQ(syn.GetAttribute(-1), nullptr);
    EXPECT_EQ(syn.GetAttribute(2), nullptr);
    // The constructor's style became the default.
    EXPECT_FALSE(syn.IdentAttri->IsStyleStored());
    EXPECT_TRUE(syn.IdentAttri->StyleDefault().Contains(fsBold));
}

class DuplicateSyn : public TCharSyn
{
public:
    // The name differs from the existing Symbol only in case. The test below expects a throw, so
    // names are compared without regard to case.
    void AddTwice() { AddAttribute(QStringLiteral("symbol"), QStringLiteral("again")); }
};

TEST(CustomHighlighter, RefusesADuplicateAttributeName)
{
    DuplicateSyn syn;
    EXPECT_THROW(syn.AddTwice(), std::invalid_argument);
    // The refused attribute is not added: the count stays at 2.
    EXPECT_EQ(syn.GetAttribCount(), 2);
}

TEST(CustomHighlighter, ChangeListenersHearAttributesAndEnabled)
{
    TCharSyn syn;
    Recorder rec;
    const TNotifyEvent hook(&rec, &Recorder::OnEvent);
    // The hook hears two kinds of change. Attribute changes arrive with the attribute as sender,
    // and Enabled changes arrive with nullptr.
    syn.HookAttrChangeEvent(hook);
    syn.SymbolAttri->SetForeground(clRed);
    syn.SymbolAttri->SetForeground(clRed);
    syn.SetEnabled(false);
    // Repeating the same colour or the same Enabled value fires nothing, so only two events are
    // recorded.
    syn.SetEnabled(false);
    ASSERT_EQ(rec.senders.size(), 2u);
    EXPECT_EQ(rec.senders[0], syn.SymbolAttri);
    EXPECT_EQ(rec.senders[1], nullptr);
    syn.UnhookAttrChangeEvent(hook);
    // This is a real change, but the hook has already been removed and hears nothing.
    syn.SetEnabled(true);
    EXPECT_EQ(rec.senders.size(), 2u);
}

TEST(CustomHighlighter, EmptyLineHasNoVisibleToken)
{
    TCharSyn syn;
    // On an empty line GetEol is true at once and the token is empty.
    syn.SetLine(QString(), 0);
    EXPECT_TRUE(syn.GetEol());
    EXPECT_EQ(syn.GetToken(), QString());
}

TEST(CustomHighlighter, ExpandedPositionsCountDisplayCells)
{
    TCharSyn syn;
    const QString text = QStringLiteral("A") + QChar(0x3042) + QStringLiteral("B");
    // The expanded line puts the U+E000 filler before the wide glyph so that the glyph takes two
    // display cells. Text indices 0, 1, 2 therefore map to expanded cells 0, 1, 3.
    const QString expanded = QStringLiteral("A") + QChar(0xE000) + QChar(0x3042) + QStringLiteral("B");
    syn.SetLineExpandedAtWideGlyphs(text, expanded, 0);
    EXPECT_EQ(syn.GetTokenPos(), 0);
    EXPECT_EQ(syn.GetExpandedTokenPos(), 0);
    syn.Next();
    EXPECT_EQ(syn.GetTokenPos(), 1);
    EXPECT_EQ(syn.GetExpandedTokenPos(), 1);
    // The wide token's expanded text includes its filler, while GetToken returns only the glyph
    // from the text.
    EXPECT_EQ(syn.GetExpandedToken(), QString(QChar(0xE000)) + QChar(0x3042));
    EXPECT_EQ(syn.GetToken(), QString(QChar(0x3042)));
    syn.Next();
    EXPECT_EQ(syn.GetTokenPos(), 2);
    EXPECT_EQ(syn.GetExpandedTokenPos(), 3);
    EXPECT_EQ(syn.GetExpandedToken(), QStringLiteral("B"));
    EXPECT_EQ(syn.PosToExpandedPos(2), 3);
    EXPECT_EQ(syn.PosToExpandedPos(0), 0);
    syn.Next();
    EXPECT_TRUE(syn.GetEol());
}

TEST(CustomHighlighter, RealPrivateUseCharacterIsTextNotFiller)
{
    // U+E000 of the text itself takes one cell; a truncated expanded line is never read past its end.
    TCharSyn syn;
    // Here the text itself holds U+E000 in the same places as the expanded line. Each one is read
    // as a one-cell character, giving positions 0, 1, 2.
    const QString text = QString(QChar(0xE000)) + QStringLiteral("x") + QChar(0xE000);
    syn.SetLineExpandedAtWideGlyphs(text, text, 0);
    std::vector<int> positions;
    QStringList tokens;
    while (!syn.GetEol()) {
        positions.push_back(syn.GetExpandedTokenPos());
        tokens << syn.GetExpandedToken();
        syn.Next();
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tokens, (QStringList{QString(QChar(0xE000)), QStringLiteral("x"), QString(QChar(0xE000))}));

    // The expanded line is shorter than the text. Scanning still follows the six text characters,
    // while expanded positions stop at 2 and expanded tokens shrink to at most one unit.
    syn.SetLineExpandedAtWideGlyphs(QStringLiteral("abcdef"), QStringLiteral("ab"), 0);
    int count = 0;
    while (!syn.GetEol()) {
        EXPECT_LE(syn.GetExpandedTokenPos(), 2);
        EXPECT_LE(syn.GetExpandedToken().size(), 1);
        syn.Next();
        ++count;
    }
    EXPECT_EQ(count, 6);
    // Position 6, one past the end, maps to the end of the shorter expanded line, which is 2.
    EXPECT_EQ(syn.PosToExpandedPos(6), 2);
}

TEST(CustomHighlighter, CharacterClasses)
{
    TCharSyn syn;
    struct Case
    {
        char16_t ch;
        bool ident, wordBreak, white;
    };
    // Each row gives the expected identifier, word-break and white results. NUL, space and tab are
    // both breaks and white. é, DEL and U+3042 are white without being breaks. §, ° and ´ are
    // breaks only.
    const Case cases[] = {
        {u'_', true, false, false},   {u'0', true, false, false},   {u'Z', true, false, false},
        {u'$', false, true, false},   {u'#', false, true, false},   {u'~', false, true, false},
        {u'`', false, true, false},   {u' ', false, true, true},    {0, false, true, true},
        {u'\t', false, true, true},   {0xE9, false, false, true},   {0xA7, false, true, false},
        {0xB0, false, true, false},   {0xB4, false, true, false},   {u'[', false, true, false},
        {u'@', false, true, false},   {0x7F, false, false, true},   {0x3042, false, false, true},
    };
    for (const Case &c : cases) {
        // Prints the code unit of the row so a failing case can be identified.
        SCOPED_TRACE(int(c.ch));
        EXPECT_EQ(syn.IsIdentChar(QChar(c.ch)), c.ident);
        EXPECT_EQ(syn.IsWordBreakChar(QChar(c.ch)), c.wordBreak);
        EXPECT_EQ(syn.IsWhiteChar(QChar(c.ch)), c.white);
    }
}

TEST(CustomHighlighter, ExportNameAndDescription)
{
    TCharSyn syn;
    // A bare TCharSyn keeps the base defaults: the language name is <Unknown>, the only capability
    // is hcRegistry, and it starts enabled.
    EXPECT_EQ(syn.GetExportName(), QStringLiteral("Char"));
    EXPECT_EQ(syn.GetLanguageName(), QStringLiteral("<Unknown>"));
    EXPECT_EQ(syn.GetFriendlyLanguageName(), QStringLiteral("<Unknown>"));
    EXPECT_EQ(syn.GetCapabilities(), TVeHighlighterCapabilities(hcRegistry));
    EXPECT_TRUE(syn.Enabled());
}

TEST(HighlighterStrConst, Texts)
{
    EXPECT_EQ(QString(SVeAttrPLSQL), u"PL/SQL Reserved Word"_qs);
    EXPECT_EQ(QString(SVeFilterPHP), u"PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc"_qs);
}

TEST(CustomHighlighter, AssignTakesMatchingAttributesFilterAndEnabled)
{
    TCharSyn source, target;
    source.SymbolAttri->SetForeground(clRed);
    source.SetDefaultFilter(QStringLiteral("*.x"));
    source.SetEnabled(false);
    Recorder rec;
    target.HookAttrChangeEvent(TNotifyEvent(&rec, &Recorder::OnEvent));
    // Assign copies each attribute's colours across, along with the default filter and the
    // disabled state. The target's hooks are notified during the copy.
    target.Assign(source);
    EXPECT_EQ(target.SymbolAttri->Foreground(), clRed);
    EXPECT_EQ(target.IdentAttri->Foreground(), clNone);
    EXPECT_EQ(target.GetDefaultFilter(), QStringLiteral("*.x"));
    EXPECT_FALSE(target.Enabled());
    EXPECT_FALSE(rec.senders.empty());
}

// ---------------------------------------------------------------- hash list

TEST(HashEntryList, ChainsAreOrderedByLengthAndRefuseDuplicates)
{
    TVeHashEntryList list;
    // All three keywords share bucket 3. The chain comes back ordered by keyword length, so ab
    // comes first, then abc and abd in the order they were put.
    list.Put(3, new TVeHashEntry(QStringLiteral("abc"), 1));
    list.Put(3, new TVeHashEntry(QStringLiteral("ab"), 2));
    list.Put(3, new TVeHashEntry(QStringLiteral("abd"), 3));
    QStringList order;
    for (TVeHashEntry *e = list.Get(3); e; e = e->Next())
        order << e->Keyword();
    EXPECT_EQ(order, (QStringList{"ab", "abc", "abd"}));
    // Count is 4 after using bucket 3 only. Buckets 0 and 4 and index -1 all read as nullptr.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(4), nullptr);
    try {
        // The duplicate check ignores case: ABC collides with abc, and the message quotes abc in
        // lower case.
        list.Put(3, new TVeHashEntry(QStringLiteral("ABC"), 4));
        FAIL() << "no exception";
    } catch (const EVeHashEntry &e) {
        EXPECT_STREQ(e.what(), "Keyword \"abc\" already in list");
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(HashEntryList, EnumerateKeywordsYieldsTheWordsInOrder)
{
    QStringList words;
    std::vector<int> kinds;
    TCharSyn syn;
    // Words are cut at every character the predicate rejects. The space before gamma_1 and the
    // empty item between the two commas yield nothing, and each word is reported with the kind 7.
    EnumerateKeywords(
        7, QStringLiteral("alpha,beta, gamma_1,,delta"), [&](QChar c) { return syn.IsIdentChar(c); },
        [&](const QString &w, int kind) {
            words << w;
            kinds.push_back(kind);
        });
    EXPECT_EQ(words, (QStringList{"alpha", "beta", "gamma_1", "delta"}));
    EXPECT_EQ(kinds, std::vector<int>(4, 7));
    int calls = 0;
    // An empty list produces no callbacks at all.
    EnumerateKeywords(1, QString(), [](QChar) { return true; }, [&](const QString &, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

} // namespace

} // namespace framework_test
