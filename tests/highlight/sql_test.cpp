// The SQL highlighter: token dumps per dialect, the 30 word lists, sample texts,
// dialect changes and table names.

#include "highlight/VeSQLSyn.h"
#include "support/HighlighterChecks.h"
#include "common/QtPrint.h"
#include "support/TokenDump.h"

#include <gtest/gtest.h>

#include <set>

namespace sql_test {

namespace {

using namespace std::string_view_literals;

// Names DumpLine writes before each token's text. The SQL kinds add pkg, plsql, sqlplus, table,
// var, cond and delim to the common ones.
const hlcheck::TKindName kKinds =
    hlcheck::KindTable({"comment", "type", "pkg", "exc", "func", "ident", "key", "null", "num", "sp", "plsql",
                        "sqlplus", "str", "sym", "table", "unk", "var", "cond", "delim"});

// The nine dialects, walked by the tests that cover every word list and every sample.
const TSQLDialect kDialects[] = {sqlStandard, sqlInterbase6, sqlMSSQL7,  sqlMySQL,   sqlOracle,
                                 sqlSybase,   sqlIngres,     sqlMSSQL2K, sqlPostgres};

// A case also names a dialect and a start state, because strings and comments can continue from
// the line before, as the rsSqlString and rsSqlComment starts show.
struct DumpCase
{
    TSQLDialect dialect;
    TVeSQLRangeState start;
    std::u16string_view line;
    std::u16string_view tokens;
    TVeSQLRangeState end;
};

void PrintTo(const DumpCase &c, std::ostream *os)
{
    *os << int(c.dialect) << ": " << hlcheck::Visible(hlcheck::Q(c.line)).toStdString();
}

class SqlDump : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(SqlDump, Line)
{
    const DumpCase &c = GetParam();
    TVeSQLSyn sql;
    // The range is set after the dialect, right before the line, so the line is scanned from the
    // case's state.
    sql.SetSQLDialect(c.dialect);
    sql.SetRange(c.start);
    EXPECT_EQ(hlcheck::DumpLine(sql, hlcheck::Q(c.line), kKinds), hlcheck::Q(c.tokens));
    EXPECT_EQ(sql.RangeState(), c.end);
}

// Dialect rules traced. Standard keeps '-' inside names (a-b is one identifier), but -- still
// opens a comment, while MySQL splits a-b. Oracle's REM is a comment only as a whole word. A
// MSSQL7 @@ name is a function only if listed. A backslash escapes a quote in MySQL but not in
// Standard, where an unclosed string leaves rsSqlString. Delimited names double their closing
// mark, as in [a]]b]. Operators take the longest match: &&&= is && then &=.
const DumpCase kDumpCases[] = {
    // words
    {sqlMySQL, rsSqlNormal, u"SELECT * FROM t;", u"key(SELECT) sp( ) sym(*) sp( ) key(FROM) sp( ) ident(t) sym(;)",
     rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"VarChar2 varchar", u"ident(VarChar2) sp( ) type(varchar)", rsSqlNormal},
    {sqlOracle, rsSqlNormal, u"VarChar2 x#1$ dbms_output", u"type(VarChar2) sp( ) ident(x#1$) sp( ) pkg(dbms_output)",
     rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"a-b a--b end-exec", u"ident(a-b) sp( ) ident(a) comment(--b end-exec)", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"a-b a--b", u"ident(a) sym(-) ident(b) sp( ) ident(a) comment(--b)", rsSqlNormal},
    {sqlOracle, rsSqlNormal, u"REM text here", u"comment(REM text here)", rsSqlNormal},
    {sqlOracle, rsSqlNormal, u"remarks", u"ident(remarks)", rsSqlNormal},
    // variables
    {sqlMySQL, rsSqlNormal, u"@var :x", u"sym(@) ident(var) sp( ) sym(:) ident(x)", rsSqlNormal},
    {sqlMSSQL7, rsSqlNormal, u"@var @@ERROR @@nosuch", u"var(@var) sp( ) func(@@ERROR) sp( ) ident(@@nosuch)",
     rsSqlNormal},
    {sqlOracle, rsSqlNormal, u":x-- c @y", u"var(:x) comment(-- c @y)", rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"@x-y:z", u"var(@x-y) sym(:) ident(z)", rsSqlNormal},
    {sqlIngres, rsSqlNormal, u":p @q", u"var(:p) sp( ) var(@q)", rsSqlNormal},
    // delimited identifiers
    {sqlMSSQL2K, rsSqlNormal, u"[Order Details] [a]]b]", u"delim([Order Details]) sp( ) delim([a]]b])", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"[Order Details]", u"sym([) key(Order) sp( ) ident(Details) sym(])", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"`a``b` \"c\"\"d\" \"open", u"delim(`a``b`) sp( ) delim(\"c\"\"d\") sp( ) delim(\"open)",
     rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"`x", u"unk(`) ident(x)", rsSqlNormal},
    // strings
    {sqlMySQL, rsSqlNormal, u"'it\\'s' x", u"str('it\\'s') sp( ) ident(x)", rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"'it''s'", u"str('it') str('s')", rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"'it\\'s'", u"str('it\\') ident(s) str(')", rsSqlString},
    {sqlMySQL, rsSqlNormal, u"'open \\'", u"str('open \\')", rsSqlString},
    {sqlMySQL, rsSqlString, u"more' x", u"str(more') sp( ) ident(x)", rsSqlNormal},
    {sqlMySQL, rsSqlString, u"' x", u"str(') sp( ) ident(x)", rsSqlNormal},
    {sqlStandard, rsSqlString, u"", u"", rsSqlString},
    {sqlMySQL, rsSqlNormal, u"'", u"str(')", rsSqlString},
    // comments
    {sqlMySQL, rsSqlNormal, u"# note", u"comment(# note)", rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"# note", u"unk(#) sp( ) ident(note)", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"/*!32302 TEMPORARY */ t", u"cond(/*!32302 TEMPORARY */) sp( ) ident(t)", rsSqlNormal},
    {sqlStandard, rsSqlNormal, u"/*!32302 TEMPORARY */", u"comment(/*!32302 TEMPORARY */)", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"/*! open", u"cond(/*! open)", rsSqlConditionalComment},
    {sqlMySQL, rsSqlConditionalComment, u"x */y", u"cond(x */) ident(y)", rsSqlNormal},
    {sqlMySQL, rsSqlComment, u"", u"", rsSqlComment},
    {sqlMySQL, rsSqlNormal, u"/*/ x", u"comment(/*/ x)", rsSqlComment},
    {sqlMySQL, rsSqlComment, u"\r\na */", u"sp(\\r\\n) comment(a */)", rsSqlNormal},
    // numbers and symbols
    {sqlMySQL, rsSqlNormal, u"1.5 1-2 1..2 3e",
     u"num(1.5) sp( ) num(1-2) sp( ) num(1) sym(.) sym(.) num(2) sp( ) "
     u"num(3) ident(e)",
     rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"<<= << <= <> => == >> >= != %= ^= *= &&&= ||| /= ++",
     u"sym(<<=) sp( ) sym(<<) sp( ) sym(<=) sp( ) sym(<) sym(>) sp( ) sym(=>) sp( ) sym(==) sp( ) sym(>>) sp( ) "
     u"sym(>=) sp( ) sym(!=) sp( ) sym(%=) sp( ) sym(^=) sp( ) sym(*=) sp( ) sym(&&) sym(&=) sp( ) sym(||) sym(|) "
     u"sp( ) sym(/=) sp( ) sym(++)",
     rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"$ \\ \u00e9", u"unk($) sp( ) unk(\\) sp( ) unk(\u00e9)", rsSqlNormal},
    // line breaks and NUL inside the text
    {sqlMySQL, rsSqlNormal, u"a\r\nb \u0000c"sv, u"ident(a) sp(\\r\\n) ident(b) sp( ) sp(\\0) ident(c)", rsSqlNormal},
    {sqlMySQL, rsSqlNormal, u"'a\u0000b'"sv, u"str('a\\0b')", rsSqlNormal},
};

INSTANTIATE_TEST_SUITE_P(Lines, SqlDump, ::testing::ValuesIn(kDumpCases));

// Expected size and first and last entries of one dialect's list for one kind, in stored order,
// which is not always alphabetical: Postgres types run from smallint to float8.
struct WordList
{
    TSQLDialect dialect;
    TVeSQLSyn::TVeSQLTokenKind kind;
    int count;
    std::u16string_view first;
    std::u16string_view last;
};

// The 30 lists: the number of words and the first and last of each.
const WordList kWordLists[] = {
    {sqlStandard, TVeSQLSyn::tkKey, 306, u"absolute", u"zone"},
    {sqlInterbase6, TVeSQLSyn::tkDatatype, 13, u"BLOB", u"VARCHAR"},
    {sqlInterbase6, TVeSQLSyn::tkFunction, 8, u"AVG", u"UPPER"},
    {sqlInterbase6, TVeSQLSyn::tkKey, 251, u"ACTIVE", u"YEARDAY"},
    {sqlMSSQL7, TVeSQLSyn::tkDatatype, 24, u"BINARY", u"VARCHAR"},
    {sqlMSSQL7, TVeSQLSyn::tkFunction, 139, u"@@CONNECTIONS", u"YEAR"},
    {sqlMSSQL7, TVeSQLSyn::tkKey, 197, u"ABSOLUTE", u"WRITETEXT"},
    {sqlMySQL, TVeSQLSyn::tkDatatype, 299, u"ARCHIVE", u"utf8_unicode_ci"},
    {sqlMySQL, TVeSQLSyn::tkFunction, 194, u"ABS", u"YEAR_MONTH"},
    {sqlMySQL, TVeSQLSyn::tkKey, 305, u"ACTION", u"WRITE"},
    {sqlMySQL, TVeSQLSyn::tkPLSQL, 17, u"CLOSE", u"WHILE"},
    {sqlOracle, TVeSQLSyn::tkComment, 4, u"REM", u"REMARK"},
    {sqlOracle, TVeSQLSyn::tkDatatype, 46, u"ANYDATA", u"ZONE"},
    {sqlOracle, TVeSQLSyn::tkDefaultPackage, 181, u"DBMS_ALERT", u"UTL_URL"},
    {sqlOracle, TVeSQLSyn::tkException, 20, u"ACCESS_INTO_NULL", u"ZERO_DIVIDE"},
    {sqlOracle, TVeSQLSyn::tkFunction, 371, u"ABS", u"XRANGE"},
    {sqlOracle, TVeSQLSyn::tkKey, 617, u"ACCESS", u"WORKAREA_SIZE_POLICY"},
    {sqlOracle, TVeSQLSyn::tkPLSQL, 163, u"ABORT", u"XOR"},
    {sqlOracle, TVeSQLSyn::tkSQLPlus, 184, u"APP", u"WRAPPED"},
    {sqlSybase, TVeSQLSyn::tkKey, 373, u"absolute", u"zone"},
    {sqlIngres, TVeSQLSyn::tkDatatype, 23, u"BYTE", u"VARYING"},
    {sqlIngres, TVeSQLSyn::tkFunction, 102, u"_BINTIM", u"VARBYTE"},
    {sqlIngres, TVeSQLSyn::tkKey, 315, u"ABORT", u"WORK"},
    {sqlMSSQL2K, TVeSQLSyn::tkDatatype, 30, u"bigint", u"varchar"},
    {sqlMSSQL2K, TVeSQLSyn::tkFunction, 168, u"@@CONNECTIONS", u"YEAR"},
    {sqlMSSQL2K, TVeSQLSyn::tkKey, 171, u"ADD", u"WRITETEXT"},
    {sqlPostgres, TVeSQLSyn::tkDatatype, 58, u"smallint", u"float8"},
    {sqlPostgres, TVeSQLSyn::tkException, 178, u"BODY", u"INDEX_CORRUPTED"},
    {sqlPostgres, TVeSQLSyn::tkFunction, 172, u"abs", u"user"},
    {sqlPostgres, TVeSQLSyn::tkKey, 467, u"IF", u"ZONE"},
};

// Lists are comma-separated. Empty parts are dropped, so an empty list yields no words.
QStringList Words(QStringView text) { return text.toString().split(QLatin1Char(','), Qt::SkipEmptyParts); }

TEST(Sql, WordListsHoldTheirWords)
{
    int total = 0;
    for (const WordList &list : kWordLists) {
        // GetSQLDialectWords is asked directly by dialect and kind, without a highlighter.
        const QStringList words = Words(GetSQLDialectWords(list.dialect, list.kind));
        SCOPED_TRACE(testing::Message() << "dialect " << int(list.dialect) << " kind " << int(list.kind));
        EXPECT_EQ(words.size(), list.count);
        EXPECT_EQ(words.first(), hlcheck::Q(list.first));
        EXPECT_EQ(words.last(), hlcheck::Q(list.last));
        total += int(words.size());
    }
    // The sum of the 30 counts in kWordLists.
    EXPECT_EQ(total, 5396);
    // Every other dialect and kind has no list.
    int lists = 0;
    TVeSQLSyn sql;
    for (TSQLDialect dialect : kDialects) {
        sql.SetSQLDialect(dialect);
        // Every kind from 0 to tkDelimitedIdentifier is asked in every dialect. Exactly 30
        // non-empty answers means no list exists beyond the table's 30.
        for (int kind = 0; kind <= TVeSQLSyn::tkDelimitedIdentifier; ++kind)
            lists += sql.GetKeyWords(kind).isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(lists, 30);
}

TEST(Sql, EveryWordClassifiesAsItsKindInItsDialectAndNearMissesDoNot)
{
    TVeSQLSyn sql;
    for (TSQLDialect dialect : kDialects) {
        sql.SetSQLDialect(dialect);
        // The lower-cased union of every list in the dialect. A near miss that is itself a word of
        // any kind, in any case, is skipped.
        std::set<QString> all;
        for (int kind = 0; kind <= TVeSQLSyn::tkDelimitedIdentifier; ++kind)
            for (const QString &w : Words(sql.GetKeyWords(kind)))
                all.insert(w.toLower());
        int checked = 0;
        for (int kind = 0; kind <= TVeSQLSyn::tkDelimitedIdentifier; ++kind) {
            for (const QString &word : Words(sql.GetKeyWords(kind))) {
                // Each word, as stored and in lower and upper case, must scan from a reset state
                // as one token of its list's kind covering the whole text. So matching ignores
                // case and a word never splits.
                for (const QString &form : {word, word.toLower(), word.toUpper()}) {
                    sql.ResetRange();
                    sql.SetLine(form, 0);
                    ASSERT_EQ(sql.GetTokenKind(), kind) << int(dialect) << " " << form.toStdString();
                    ASSERT_EQ(sql.GetTokenLen(), form.size()) << int(dialect) << " " << form.toStdString();
                }
                // IsKeyword is true for every list except tkSQLPlus. Comment words such as REM are
                // not asked.
                if (kind != TVeSQLSyn::tkComment) {
                    EXPECT_EQ(sql.IsKeyword(word), kind != TVeSQLSyn::tkSQLPlus) << word.toStdString();
                }
                // Near misses are a q appended, the last letter dropped, and a q prepended. Each
                // must be a plain identifier that IsKeyword refuses.
                for (const QString &miss : {word + QLatin1Char('q'), word.chopped(1), QLatin1Char('q') + word}) {
                    if (miss.isEmpty() || all.count(miss.toLower()))
                        continue;
                    sql.ResetRange();
                    sql.SetLine(miss, 0);
                    EXPECT_EQ(sql.GetTokenKind(), TVeSQLSyn::tkIdentifier) << int(dialect) << " " << miss.toStdString();
                    EXPECT_FALSE(sql.IsKeyword(miss));
                }
                ++checked;
            }
        }
        // The number of words checked per dialect must equal the table's counts, so GetKeyWords
        // hands out lists of the same sizes as GetSQLDialectWords.
        int expected = 0;
        for (const WordList &list : kWordLists)
            expected += list.dialect == dialect ? list.count : 0;
        EXPECT_EQ(checked, expected) << int(dialect);
    }
}

TEST(Sql, EveryDialectsSampleScans)
{
    TVeSQLSyn sql;
    for (TSQLDialect dialect : kDialects) {
        sql.SetSQLDialect(dialect);
        // Samples use CRLF line ends. CheckLines returns empty text when its checks pass.
        const QStringList lines = sql.GetSampleSource().split(QStringLiteral("\r\n"));
        EXPECT_EQ(hlcheck::CheckLines(sql, lines), "") << int(dialect);
        // Each sample shows its dialect's words: at least one reserved word and no unknown character.
        std::set<int> kinds;
        // One reset, then the lines in order, so a string or comment that spans lines is scanned
        // in its carried state.
        sql.ResetRange();
        for (const QString &line : lines) {
            sql.SetLine(line, 0);
            for (; !sql.GetEol(); sql.Next())
                kinds.insert(sql.GetTokenKind());
        }
        EXPECT_TRUE(kinds.count(TVeSQLSyn::tkKey)) << int(dialect);
        EXPECT_FALSE(kinds.count(TVeSQLSyn::tkUnknown)) << int(dialect);
    }
    sql.SetSQLDialect(sqlMySQL);
    // Only MySQL's sample holds the conditional comment. Postgres shares Standard's sample, which
    // is 5 lines long.
    EXPECT_TRUE(sql.GetSampleSource().contains(QStringLiteral("/*!32302 TEMPORARY */")));
    sql.SetSQLDialect(sqlPostgres);
    const QString postgres = sql.GetSampleSource();
    sql.SetSQLDialect(sqlStandard);
    EXPECT_EQ(postgres, sql.GetSampleSource());
    EXPECT_EQ(postgres.split(QStringLiteral("\r\n")).size(), 5);
}

TEST(Sql, DialectChangeRebuildsTheWordsAndAsksForARescan)
{
    TVeSQLSyn sql;
    int calls = 0;
    TVePersistent *sender = reinterpret_cast<TVePersistent *>(1);
    int receiver = 0;
    // The callback records its sender. The sender starts as a non-null dummy, so a nullptr
    // afterwards proves the callback set it.
    sql.HookAttrChangeEvent(TNotifyEvent(&receiver, 1, [&](TVePersistent *s) {
        ++calls;
        sender = s;
    }));
    EXPECT_EQ(sql.SQLDialect(), sqlStandard);
    sql.SetSQLDialect(sqlOracle);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, nullptr); // no attribute: the scan changed, not a colour
    sql.SetLine(QStringLiteral("VARCHAR2"), 0);
    EXPECT_EQ(sql.GetTokenKind(), TVeSQLSyn::tkDatatype);
    // Setting the dialect already in use fires nothing.
    sql.SetSQLDialect(sqlOracle);
    EXPECT_EQ(calls, 1);
    sql.SetSQLDialect(sqlMySQL);
    EXPECT_EQ(calls, 2);
    sql.SetLine(QStringLiteral("VARCHAR2"), 0);
    // After the switch to MySQL, VARCHAR2 is no longer a data type, so the word tables follow the
    // dialect.
    EXPECT_EQ(sql.GetTokenKind(), TVeSQLSyn::tkIdentifier);
    sql.SetSQLDialect(TSQLDialect(42)); // not a dialect: the settings' default
    // The dialect reads sqlMySQL and no notification fires.
    EXPECT_EQ(sql.SQLDialect(), sqlMySQL);
    EXPECT_EQ(calls, 2);
    // Turning the highlighter off also notifies, again with no sender.
    sql.SetEnabled(false);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(sender, nullptr);

    TVeSQLSyn copy;
    // Assign copies both the dialect and the enabled flag.
    copy.Assign(sql);
    EXPECT_EQ(copy.SQLDialect(), sqlMySQL);
    EXPECT_FALSE(copy.Enabled());
}

TEST(Sql, DialectFromSettingIsValidated)
{
    // Values 0, 3, 4 and 8 map to dialects in kDialects order, and anything else gives sqlMySQL.
    // 260 is not cut to its low byte, which would be 4 (Oracle). 1 << 40 is not cut to 32 bits,
    // which would be 0 (Standard).
    const std::pair<qint64, TSQLDialect> cases[] = {
        {0, sqlStandard}, {3, sqlMySQL},  {4, sqlOracle},      {8, sqlPostgres},
        {9, sqlMySQL},    {-1, sqlMySQL}, {256 + 4, sqlMySQL}, {qint64(1) << 40, sqlMySQL}};
    for (const auto &[value, dialect] : cases)
        EXPECT_EQ(TVeSQLSyn::SQLDialectFromSetting(value), dialect) << value;
    // The second argument replaces sqlMySQL as the fallback.
    EXPECT_EQ(TVeSQLSyn::SQLDialectFromSetting(12, sqlIngres), sqlIngres);
}

TEST(Sql, TableNames)
{
    TVeSQLSyn sql;
    sql.SetSQLDialect(sqlMySQL);
    int calls = 0;
    int receiver = 0;
    sql.HookAttrChangeEvent(TNotifyEvent(&receiver, 1, [&](TVePersistent *) { ++calls; }));
    // A keyword stays a keyword; names differing only in case, or unknown to the
    // per-unit lower case but equal to a case-insensitive compare, go in once.
    sql.SetTableNames({"Customers", "select", "CUSTOMERS", "", "\u03c3x", "\u03c2x", "two words"});
    // The whole list fires a single notification.
    EXPECT_EQ(calls, 1);
    // Table names match in any case, select stays a keyword, and Orders is not a table yet.
    EXPECT_EQ(hlcheck::DumpLine(sql, QStringLiteral("SELECT customers Orders"), kKinds),
              QStringLiteral("key(SELECT) sp( ) table(customers) sp( ) ident(Orders)"));
    // Setting an equal list fires nothing.
    sql.SetTableNames(sql.TableNames());
    EXPECT_EQ(calls, 1);
    sql.TableNames().Add(QStringLiteral("Orders")); // an edit of the list counts as a change
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(hlcheck::DumpLine(sql, QStringLiteral("orders"), kKinds), QStringLiteral("table(orders)"));
    sql.SetSQLDialect(sqlOracle); // the table names survive a dialect change
    EXPECT_EQ(hlcheck::DumpLine(sql, QStringLiteral("customers"), kKinds), QStringLiteral("table(customers)"));
    // A table name does not count as a keyword.
    EXPECT_FALSE(sql.IsKeyword(QStringLiteral("customers")));
}

TEST(Sql, Description)
{
    TVeSQLSyn sql;
    EXPECT_EQ(sql.GetLanguageName(), QStringLiteral("SQL"));
    EXPECT_EQ(sql.GetFriendlyLanguageName(), QStringLiteral("SQL"));
    EXPECT_EQ(sql.GetDefaultFilter(), QStringLiteral("SQL Files (*.sql)|*.sql"));
    QStringList names;
    for (int i = 0; i < sql.GetAttribCount(); ++i)
        names << sql.GetAttribute(i)->Name();
    // Seventeen attributes, in name order.
    EXPECT_EQ(names, QStringList({"Comment", "ConditionalComment", "DataType", "DefaultPackages", "DelimitedIdentifier",
                                  "Exception", "Function", "Identifier", "Number", "PLSQL-ReservedWord", "ReservedWord",
                                  "Space", "SQLPlus-Command", "String", "Symbol", "TableName", "Variable"}));
    EXPECT_EQ(sql.ExceptionAttri->Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(sql.PLSQLAttri->Style(), TFontStyles({fsBold}));
    EXPECT_EQ(sql.GetDefaultAttribute(VE_ATTRIB_SYMBOL), sql.SymbolAttri);
    // IsKeyword takes one word: with a space it fails, while Select matches regardless of case.
    EXPECT_FALSE(sql.IsKeyword(QStringLiteral("select x")));
    EXPECT_TRUE(sql.IsKeyword(QStringLiteral("Select")));
    sql.SetSQLDialect(sqlMSSQL7);
    // '@' is an identifier character in MSSQL7 and '-' only in Standard, matching var(@var) and
    // ident(a-b) in the dumps.
    EXPECT_TRUE(sql.IsIdentChar(QLatin1Char('@')));
    EXPECT_FALSE(sql.IsIdentChar(QLatin1Char('-')));
    sql.SetSQLDialect(sqlStandard);
    EXPECT_TRUE(sql.IsIdentChar(QLatin1Char('-')));
    // Kinds outside the range give an empty list.
    EXPECT_EQ(sql.GetKeyWords(-1), QString());
    EXPECT_EQ(sql.GetKeyWords(99), QString());
}

} // namespace

} // namespace sql_test
