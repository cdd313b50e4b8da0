/*
 * Scans SQL lines into tokens whose kinds come from a hash table of lower-cased words for the
 * current dialect. The table is rebuilt whenever the dialect or the table-name list changes.
 * ScanToken resumes an open block comment or apostrophe string from the state the previous line
 * ended in. Otherwise Dispatch picks a procedure by the first character, and the dialect decides
 * which quotes, comment openers and variable prefixes count. Building the table and looking words
 * up both depend on the identifier-character table that InitializeKeywordLists fills first.
 */
#include "highlight/VeSQLSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"
#include "text/VeUnicode.h"

namespace {

// The operators CodeToken can match at the current character, given as one blank-separated text; a
// character that is not in it and starts no number or word is left unknown.
const TVeOperatorTable kSqlOperators(u"( ) , . ; ? ] { } ~ [ - ! != % %= * *= ^ ^= & && &= + ++ += | || |= / /= "
                                     u"< << <<= <= = == => > >= >>");

} // namespace

TSQLDialect TVeSQLSyn::SQLDialectFromSetting(qint64 value, TSQLDialect fallback)
{
    // Only 0 to 8 (sqlStandard to sqlPostgres) map to a dialect, so a stored 9 or a negative value
    // gives the fallback instead of an out-of-range enumerator.
    return value >= sqlStandard && value <= sqlPostgres ? TSQLDialect(value) : fallback;
}

TVeSQLSyn::TVeSQLSyn(QObject *owner)
    : TVeStateRangeHighlighter(owner, CodeTokenKindsOf<TVeSQLSyn>(), {QLatin1String("SQL"), SVeLangSQL, SVeFilterSQL})
{
    fCaseSensitive = false;
    ConditionalCommentAttri = AddAttribute(QStringLiteral("ConditionalComment"), SVeAttrConditionalComment,
                                           {tkConditionalComment}, {fsItalic});
    DataTypeAttri = AddAttribute(QStringLiteral("DataType"), SVeAttrDataType, {tkDatatype}, {fsBold});
    DefaultPackageAttri =
        AddAttribute(QStringLiteral("DefaultPackages"), SVeAttrDefaultPackages, {tkDefaultPackage}, {fsBold});
    DelimitedIdentifierAttri =
        AddAttribute(QStringLiteral("DelimitedIdentifier"), SVeAttrDelimitedIdentifier, {tkDelimitedIdentifier});
    ExceptionAttri = AddAttribute(QStringLiteral("Exception"), SVeAttrException, {tkException}, {fsItalic});
    FunctionAttri = AddAttribute(QStringLiteral("Function"), SVeAttrFunction, {tkFunction}, {fsBold});
    PLSQLAttri = AddAttribute(QStringLiteral("PLSQL-ReservedWord"), SVeAttrPLSQL, {tkPLSQL}, {fsBold});
    SQLPlusAttri = AddAttribute(QStringLiteral("SQLPlus-Command"), SVeAttrSQLPlus, {tkSQLPlus}, {fsBold});
    TableNameAttri = AddAttribute(QStringLiteral("TableName"), SVeAttrTableName, {tkTableName});
    VariableAttri = AddAttribute(QStringLiteral("Variable"), SVeAttrVariable, {tkVariable});
    // Unknown tokens are painted with the identifier attribute rather than one of their own.
    MapTokens(IdentifierAttri, {tkUnknown});
    SetAttributesOnChange();
    // The dialect must be set before InitializeKeywordLists, which reads it for both the
    // identifier characters and the word lists.
    m_dialect = sqlStandard;
    InitializeKeywordLists();
    // Any edit of the table names rebuilds the whole table, because it is cleared and refilled as
    // one.
    m_tableNames.OnChange = [this](TUnicodeStringList *) { InitializeKeywordLists(); };
}

void TVeSQLSyn::SetSQLDialect(TSQLDialect value)
{
    // Normalizing first turns an out-of-range value into sqlMySQL; an unchanged dialect returns
    // early and skips the rebuild and rescan.
    value = SQLDialectFromSetting(value);
    if (value == m_dialect)
        return;
    m_dialect = value;
    InitializeKeywordLists();
}

void TVeSQLSyn::Assign(const TVeCustomHighlighter &source)
{
    TVeCustomHighlighter::Assign(source);
    // Only another SQL highlighter carries a dialect; for any other source the cast gives null and
    // the dialect stays as it was.
    if (const auto *sql = dynamic_cast<const TVeSQLSyn *>(&source))
        SetSQLDialect(sql->SQLDialect());
}

QString TVeSQLSyn::GetSampleSource() const { return GetSQLDialectSample(m_dialect).toString(); }

QString TVeSQLSyn::GetKeyWords(int id) const
{
    // Ids run from tkComment (0) to tkDelimitedIdentifier (18); anything else gives an empty text
    // without touching the dialect tables.
    if (id < 0 || id > tkDelimitedIdentifier)
        return QString();
    return GetSQLDialectWords(m_dialect, TVeSQLTokenKind(id)).toString();
}

bool TVeSQLSyn::IsIdentChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    return IsIdent(c);
}

// ---- word list

void TVeSQLSyn::InitializeKeywordLists()
{
    // The dialect's identifier characters: letters, digits and "_", with "@" for
    // SQL Server, "#" and "$" for Oracle and "-" for standard SQL.
    m_identChars.fill(false);
    // This must come before the words are enumerated and hashed, since EnumerateKeywords splits on
    // IsIdentChar and HashKey stops at the first non-identifier character.
    for (int c = 0; c < 128; ++c)
        m_identChars[std::size_t(c)] = IsAsciiIdent(c);
    if (IsMSSQL())
        m_identChars['@'] = true;
    else if (m_dialect == sqlOracle)
        m_identChars['#'] = m_identChars['$'] = true;
    else if (m_dialect == sqlStandard)
        m_identChars['-'] = true;

    m_words.Clear();
    const TVeIdentCharFunc isIdent = [this](QChar ch) { return IsIdentChar(ch); };
    const TVeKeywordProc add = [this](const QString &keyword, int kind) {
        DoAddKeyword(VeWideLowerCase(keyword), kind);
    };
    // Kinds tkComment to tkConditionalComment are loaded; tkDelimitedIdentifier gets no words
    // here, although GetKeyWords answers for it.
    for (int kind = tkComment; kind <= tkConditionalComment; ++kind)
        EnumerateKeywords(kind, GetKeyWords(kind), isIdent, add);
    for (int i = 0; i < m_tableNames.Count(); ++i) {
        const QString lowered = VeWideLowerCase(m_tableNames.Get(i));
        // Skipping a name that is already present lets a keyword of the same spelling win: a table
        // called select stays a reserved word.
        if (lowered.isEmpty() || FindWord(lowered) >= 0)
            continue;
        try {
            DoAddKeyword(lowered, tkTableName);
        } catch (const EVeHashEntry &) {
            // Two names the per-unit lower case tells apart but a case-insensitive
            // comparison does not: the first one stands.
        }
    }
    DefHighlightChange(nullptr);
}

void TVeSQLSyn::DoAddKeyword(const QString &keyword, int kind)
{
    int length = 0;
    // Only the key is used; the identifier length HashKey reports is ignored here.
    const unsigned key = HashKey(reinterpret_cast<const char16_t *>(keyword.utf16()), int(keyword.size()), length);
    m_words.Put(int(key), new TVeHashEntry(keyword, kind));
}

int TVeSQLSyn::FindWord(QStringView lowered) const
{
    int length = 0;
    const unsigned key = HashKey(reinterpret_cast<const char16_t *>(lowered.utf16()), int(lowered.size()), length);
    // Words that share a key are chained, and the chain is walked until both the length and the
    // text match.
    for (const TVeHashEntry *entry = m_words.Get(int(key)); entry; entry = entry->Next())
        if (entry->KeyLen() == lowered.size() && entry->Keyword() == lowered)
            return entry->Kind();
    return -1;
}

// h = 2h + value over the identifier characters, stopping before "--"; letters
// count 2 to 27, "_" 1, "@" 24 in the SQL Server dialects, anything else 0.
unsigned TVeSQLSyn::HashKey(const char16_t *word, int length, int &identLength) const
{
    // In the SQL Server dialects '@' is an identifier character and counts 24, so @@rowcount and
    // rowcount get different keys; in other dialects the loop never reaches an '@'.
    const int at = IsMSSQL() ? 24 : 0;
    std::uint32_t h = 0;
    int i = 0;
    for (; i < length && IsIdent(word[i]); ++i) {
        const char16_t c = word[i];
        // This stops before a line comment with no blank in front, so select--x hashes only
        // select; '-' is an identifier character only in standard SQL.
        if (c == u'-' && i + 1 < length && word[i + 1] == u'-')
            break;
        std::uint32_t value = 0;
        if (c >= u'a' && c <= u'z')
            value = c - u'a' + 2;
        else if (c >= u'A' && c <= u'Z')
            value = c - u'A' + 2;
        else if (c == u'_')
            value = 1;
        else if (c == u'@')
            value = std::uint32_t(at);
        h = 2 * h + value;
    }
    identLength = i;
    // Only the low byte is kept. Because h doubles at each step, a character more than eight
    // places from the end no longer changes the key. For example, as gives 2 for a, then 2*2 + 20
    // = 24.
    return h & 0xFF;
}

TVeSQLSyn::TVeSQLTokenKind TVeSQLSyn::IdentKind()
{
    int length = 0;
    const unsigned key = HashKey(fLine + Run, fLineLen - Run, length);
    const int kind = FindWordKind(m_words, int(key), Run, length);
    return kind >= 0 ? TVeSQLTokenKind(kind) : tkIdentifier;
}

bool TVeSQLSyn::IsKeyword(const QString &word) const
{
    const QString lowered = VeWideLowerCase(word);
    int length = 0;
    HashKey(reinterpret_cast<const char16_t *>(lowered.utf16()), int(lowered.size()), length);
    // Rejects the empty string and any text that is not wholly one identifier, such as order by or
    // a--b, because HashKey stopped before the end.
    if (lowered.isEmpty() || length != lowered.size())
        return false;
    // Table names, SQL*Plus commands and comment words do not count as keywords here.
    switch (FindWord(lowered)) {
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL:
        return true;
    default:
        return false;
    }
}

// ---- scanning

void TVeSQLSyn::ScanToken()
{
    // Only open comments and strings resume their own procedure; every other state starts at the
    // character dispatcher.
    switch (m_range) {
    case rsSqlComment:
    case rsSqlConditionalComment:
        CommentBodyProc();
        break;
    case rsSqlString:
        StringProc();
        break;
    default:
        DispatchToken();
        break;
    }
}

void TVeSQLSyn::Dispatch(char16_t c)
{
    const int n1 = At(Run + 1);
    switch (c) {
    case '"':
        DelimitedProc(u'"');
        return;
    case '#':
        if (m_dialect == sqlMySQL) {
            RestOfLineToken(tkComment);
            return;
        }
        break;
    case '\'':
        StringProc();
        return;
    case '-':
        if (n1 == '-') {
            RestOfLineToken(tkComment);
            return;
        }
        break;
    case '/':
        if (n1 == '*') {
            BlockCommentProc();
            return;
        }
        break;
    case ':':
    case '@':
        VariableProc();
        return;
    case '[':
        // Square brackets quote names only in SQL Server; in other dialects '[' falls through to
        // the operator table.
        if (IsMSSQL()) {
            DelimitedProc(u']');
            return;
        }
        break;
    case '`':
        if (m_dialect == sqlMySQL) {
            DelimitedProc(u'`');
            return;
        }
        break;
    default:
        break;
    }
    // Left as unknown: "#" and "`" outside MySQL, "$", the backslash and everything above "~".
    CodeToken(
        c, kSqlOperators, IsAsciiDigit, [this] { NumberProc(); },
        [](char16_t u) { return IsAsciiLetter(u) || u == u'_'; }, [this] { WordProc(); });
}

void TVeSQLSyn::WordProc()
{
    fTokenId = IdentKind();
    Run += fStringLen;
    if (fTokenId == tkComment) {
        // Oracle's REM: the rest of the line is a comment.
        Run = fLineLen;
    }
}

void TVeSQLSyn::VariableProc()
{
    const char16_t c = fLine[Run];
    // In SQL Server, @@name is looked up in the word table like any other word, and '@' hashes as
    // an identifier character there.
    if (c == u'@' && At(Run + 1) == '@' && IsMSSQL()) {
        WordProc();
        return;
    }
    // A lone '@' in MySQL or Oracle, and a ':' outside Oracle and Ingres, is a one-unit symbol.
    // Any other prefix opens a variable, for example :x in Oracle or @id in SQL Server.
    if ((c == u'@' && (m_dialect == sqlMySQL || m_dialect == sqlOracle)) ||
        (c == u':' && m_dialect != sqlOracle && m_dialect != sqlIngres)) {
        SetToken(tkSymbol, 1);
        return;
    }
    fTokenId = tkVariable;
    ++Run;
    // The name runs over the dialect's identifier characters, so an Oracle variable may hold # and
    // $; it stops before a -- comment.
    while (Run < fLineLen && IsIdent(fLine[Run]) && !(fLine[Run] == u'-' && At(Run + 1) == '-'))
        ++Run;
}

void TVeSQLSyn::NumberProc()
{
    ScanNumber(tkNumber, [](char16_t c, int) { return c == u'-' || IsAsciiDigit(c); });
}

// Up to and including the closing character; two of them in a row stand for one.
// The token ends with the line.
void TVeSQLSyn::DelimitedProc(char16_t close)
{
    fTokenId = tkDelimitedIdentifier;
    // Skips the opening character, which for a double quote is also the closing one.
    ++Run;
    while (Run < fLineLen) {
        if (fLine[Run] == close) {
            // A doubled closer stands for one, so [a]]b] is a single identifier with ]] skipped as
            // two units.
            if (At(Run + 1) != close) {
                ++Run;
                return;
            }
            ++Run;
        }
        // At the line end the state stays normal, so an unclosed delimited identifier does not
        // carry into the next line.
        ++Run;
    }
}

void TVeSQLSyn::BlockCommentProc()
{
    if (m_dialect == sqlMySQL && At(Run + 2) == '!')
        m_range = rsSqlConditionalComment;
    else
        m_range = rsSqlComment;
    Run += 2;
    CommentBodyProc();
}

// Inside a comment: up to and including "*/", or to the end of the line.
void TVeSQLSyn::CommentBodyProc()
{
    // A continued comment with nothing left on the line gives the line-end token instead of an
    // empty comment token.
    if (Run == fTokenPos && AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = m_range == rsSqlConditionalComment ? tkConditionalComment : tkComment;
    if (ScanPastPair(u'*', u'/'))
        m_range = rsSqlNormal;
}

// An apostrophe opens a string; a line that starts inside one continues it (an
// apostrophe first on such a line closes it at once).
void TVeSQLSyn::StringProc()
{
    // This is reached only by a string carried over from an earlier line, because an opening
    // apostrophe always leaves at least itself to scan.
    if (Run >= fLineLen) {
        LineEndProc();
        return;
    }
    fTokenId = tkString;
    if (m_range == rsSqlString && fLine[Run] == u'\'') {
        ++Run;
        m_range = rsSqlNormal;
        return;
    }
    // The apostrophe is skipped only when it opens the string; a continued line has no opener to
    // skip.
    if (m_range != rsSqlString)
        ++Run; // the opening apostrophe
    m_range = rsSqlString;
    StringBodyProc();
}

// MySQL: the first apostrophe without a backslash right before it ends the
// string; elsewhere the first apostrophe does.
void TVeSQLSyn::StringBodyProc()
{
    // Outside MySQL, a doubled apostrophe ends the string and its second half opens a new one, so
    // 'it''s' scans as two adjacent string tokens.
    const bool escapes = m_dialect == sqlMySQL;
    while (Run < fLineLen) {
        if (fLine[Run] == u'\'' && !(escapes && Run > 0 && fLine[Run - 1] == u'\\')) {
            ++Run;
            m_range = rsSqlNormal;
            return;
        }
        ++Run;
    }
}

namespace {
// Constructed during static initialization; no other code in this file refers to it.
const TVeHighlighterRegistration<TVeSQLSyn> kSqlRegistration;
} // namespace
