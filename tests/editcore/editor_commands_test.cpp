/*
 * Checks the editor command table and the conversions between command numbers, identifiers, code
 * strings and readable names. The first test sends every table entry from number to identifier and
 * back, checks that numbers and identifiers are unique, and pins some values and the pairing of
 * moves with selections. The second checks the fallbacks for numbers outside the table and that
 * failed lookups leave their outputs untouched. The third checks readable names on chosen strings
 * and on every identifier.
 */
#include "editcore/VeEditorCommand.h"

#include <gtest/gtest.h>

#include <set>

namespace editor_commands_test {

TEST(EditorCommands, EveryNamedCommandRoundTripsByName)
{
    // The two sets below must reach this same count, so a repeated number or identifier shows up
    // as a smaller set.
    ASSERT_EQ(EditorCommandTable.size(), 101u);
    std::set<std::int32_t> values;
    std::set<QString> names;
    for (const TEditorCommandEntry &entry : EditorCommandTable) {
        QString ident;
        ASSERT_TRUE(EditorCommandToIdent(entry.Value, ident)) << entry.Name;
        EXPECT_EQ(ident, QLatin1StringView(entry.Name));
        std::int32_t back = -1;
        ASSERT_TRUE(IdentToEditorCommand(ident, back)) << entry.Name;
        EXPECT_EQ(back, entry.Value);
        EXPECT_EQ(EditorCommandToCodeString(TVeEditorCommand(entry.Value)), ident);
        values.insert(entry.Value);
        names.insert(ident);
    }
    EXPECT_EQ(values.size(), 101u) << "numbers must be unique";
    EXPECT_EQ(names.size(), 101u) << "identifiers must be unique";

    // Fixed points of the table and its order.
    EXPECT_STREQ(EditorCommandTable.front().Name, "ecNone");
    EXPECT_STREQ(EditorCommandTable.back().Name, "ecString");
    EXPECT_EQ(EditorCommandTable.back().Value, 630);
    EXPECT_EQ(ecCopy, 201);
    EXPECT_EQ(ecPaste, 604);
    EXPECT_EQ(ecImeStr, 550);
    EXPECT_EQ(ecGotoMarker9, 310);
    EXPECT_EQ(ecSetMarker0, 351);
    EXPECT_EQ(ecAutoCompletion, 650);
    // Adding ecSelection to a move gives its selecting form, named "ecSel" plus the move's name
    // after "ec": ecLeft pairs with ecSelLeft.
    for (TVeEditorCommand c = ecLeft; c <= ecGotoXY; ++c) {
        QString move, select;
        ASSERT_TRUE(EditorCommandToIdent(c, move));
        ASSERT_TRUE(EditorCommandToIdent(c + ecSelection, select));
        EXPECT_EQ(QStringLiteral("ecSel") + move.mid(2), select);
    }
}

TEST(EditorCommands, CodeStringsAndLookupMisses)
{
    // 1001 comes back as a name, while 1002 and ecGotFocus fall back to their decimal text.
    EXPECT_EQ(EditorCommandToCodeString(1001), QStringLiteral("ecUserFirst"));
    EXPECT_EQ(EditorCommandToCodeString(1002), QStringLiteral("1002"));
    EXPECT_EQ(EditorCommandToCodeString(ecGotFocus), QStringLiteral("480")); // not in the named table

    QString ident = QStringLiteral("unchanged");
    EXPECT_FALSE(EditorCommandToIdent(1002, ident));
    EXPECT_EQ(ident, QStringLiteral("unchanged"));

    std::int32_t command = -7;
    EXPECT_FALSE(IdentToEditorCommand(QStringLiteral("ecNoSuchThing"), command));
    EXPECT_FALSE(IdentToEditorCommand(QString(), command));
    EXPECT_EQ(command, -7);
    // Identifier lookup ignores case: "ECLINEBREAK" finds ecLineBreak.
    ASSERT_TRUE(IdentToEditorCommand(QStringLiteral("ECLINEBREAK"), command));
    EXPECT_EQ(command, ecLineBreak);
}

TEST(EditorCommands, ReadableNames)
{
    const struct {
        const char *code;
        const char *readable;
    } cases[] = {
        {"ecSelLeft", "Select Left"},
        {"ecGotoMarker3", "Goto Bookmark 3"},
        {"ecSetMarker0", "Set Bookmark 0"},
        {"ecDeleteBOL", "Delete BOL"},
        {"ecSelGotoXY", "Select Goto XY"},
        {"ecSelectAll", "Select All"},
        {"ecSelWord", "Select Word"},
        {"ecUserFirst", "User First"},
        {"ecImeStr", "Ime Str"},
        {"ec", ""},
        {"Hello World", "Hello World"},
        {"EcLeft", "EcLeft"},
        {"1002", "1002"},
    };
    // The cases show the rules. A leading "ec" goes, and words split before capitals, but runs of
    // capitals such as BOL and XY stay whole. Sel becomes Select and Marker becomes Bookmark. Text
    // without a lowercase "ec" prefix comes back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(ConvertCodeStringToExtended(QString::fromLatin1(c.code)), QString::fromLatin1(c.readable)) << c.code;

    // Every identifier gives a name without the prefix and without outer blanks.
    for (const TEditorCommandEntry &entry : EditorCommandTable) {
        const QString name = ConvertCodeStringToExtended(QString::fromLatin1(entry.Name));
        EXPECT_FALSE(name.startsWith(QLatin1StringView("ec"))) << entry.Name;
        EXPECT_EQ(name, name.trimmed());
        EXPECT_FALSE(name.contains(QLatin1StringView("  ")));
    }
}

} // namespace editor_commands_test
