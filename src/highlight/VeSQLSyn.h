#pragma once
// SQL highlighter: keywords of several classes (reserved words, data types,
// functions, default packages, exceptions, PL/SQL words, SQL*Plus commands),
// identifiers, table names, variables, numbers, strings, delimited identifiers,
// comments (conditional ones too), symbols and whitespace. Which characters make
// identifiers, which quotes and comments exist and which word lists apply depend
// on the dialect. Case-insensitive: it scans the lower-cased line.
//
// Changing the dialect or the table names changes how lines scan: the highlighter
// then fires its attribute-change chain with no sender, as changing Enabled does,
// which tells every editor using it to rescan its lines, not only to repaint.

#include "highlight/VeCodeHighlighter.h"
#include "highlight/VeHashEntryList.h"
#include "highlight/VeStateRangeHighlighter.h"
#include "text/UnicodeStringList.h"

#include <QStringView>
#include <array>
#include <cstdint>

enum TSQLDialect : std::uint8_t {
    sqlStandard,
    sqlInterbase6,
    sqlMSSQL7,
    sqlMySQL,
    sqlOracle,
    sqlSybase,
    sqlIngres,
    sqlMSSQL2K,
    sqlPostgres,
};

enum TVeSQLRangeState : std::uint8_t {
    rsSqlNormal = 0, // reset state
    rsSqlComment = 1,
    rsSqlString = 2,
    rsSqlConditionalComment = 3,
};

class TVeSQLSyn : public TVeStateRangeHighlighter<TVeCodeHighlighter, TVeSQLRangeState, rsSqlNormal,
                                                 VeStateBits(rsSqlNormal, rsSqlConditionalComment)>
{
public:
    enum TVeSQLTokenKind : std::uint8_t {
        tkComment,
        tkDatatype,
        tkDefaultPackage,
        tkException,
        tkFunction,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkPLSQL,
        tkSQLPlus,
        tkString,
        tkSymbol,
        tkTableName,
        tkUnknown,
        tkVariable,
        tkConditionalComment,
        tkDelimitedIdentifier,
    };

    explicit TVeSQLSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeSQLSyn";
    const char *ClassName() const override { return StaticClassName; }

    // The dialect of a stored setting ("General"/"SQLDialect"): 0 to 8 name a
    // dialect, anything else gives `fallback` (the setting's default, MySQL).
    static TSQLDialect SQLDialectFromSetting(qint64 value, TSQLDialect fallback = sqlMySQL);

    TSQLDialect SQLDialect() const { return m_dialect; }
    // A changed dialect rebuilds the word list and asks for a rescan. A value
    // outside the enumeration is taken as sqlMySQL.
    void SetSQLDialect(TSQLDialect value);
    // The table names (none in the system). Any change of the list rebuilds the
    // word list and asks for a rescan.
    TUnicodeStrings &TableNames() { return m_tableNames; }
    const TUnicodeStrings &TableNames() const { return m_tableNames; }
    // Copies the names.
    void SetTableNames(const TUnicodeStrings &value) { m_tableNames.Assign(value); }
    void SetTableNames(const QStringList &value) { m_tableNames.Assign(value); }

    // The base Assign, then the dialect of another SQL highlighter.
    void Assign(const TVeCustomHighlighter &source) override;

    // The dialect's sample text.
    QString GetSampleSource() const override;
    // The dialect's comma-separated word list for the token kind `id` (empty when it has none).
    QString GetKeyWords(int id) const override;
    // True when `word`, whole and ignoring case, is a keyword of a data type,
    // default package, exception, function, reserved or PL/SQL word.
    bool IsKeyword(const QString &word) const override;
    bool IsIdentChar(QChar ch) const override;

    TVeHighlighterAttributes *ConditionalCommentAttri = nullptr;
    TVeHighlighterAttributes *DataTypeAttri = nullptr;
    TVeHighlighterAttributes *DefaultPackageAttri = nullptr;
    TVeHighlighterAttributes *DelimitedIdentifierAttri = nullptr;
    TVeHighlighterAttributes *ExceptionAttri = nullptr;
    TVeHighlighterAttributes *FunctionAttri = nullptr;
    TVeHighlighterAttributes *PLSQLAttri = nullptr;
    TVeHighlighterAttributes *SQLPlusAttri = nullptr;
    TVeHighlighterAttributes *TableNameAttri = nullptr;
    TVeHighlighterAttributes *VariableAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void InitializeKeywordLists();
    void DoAddKeyword(const QString &keyword, int kind);
    // The word's kind in the list, or -1.
    int FindWord(QStringView lowered) const;
    // The hash of the identifier at `word` (at most `length` units); `identLength`
    // gets the units it took.
    unsigned HashKey(const char16_t *word, int length, int &identLength) const;
    bool IsIdent(char16_t c) const { return c < 128 && m_identChars[c]; }
    TVeSQLTokenKind IdentKind();

    void Dispatch(char16_t c) final;
    void WordProc();
    void VariableProc();
    void NumberProc();
    void DelimitedProc(char16_t close);
    void BlockCommentProc();
    void CommentBodyProc();
    void StringProc();
    void StringBodyProc();
    bool IsMSSQL() const { return m_dialect == sqlMSSQL7 || m_dialect == sqlMSSQL2K; }

    TVeHashEntryList m_words;
    TUnicodeStringList m_tableNames;
    TSQLDialect m_dialect = sqlStandard;
    std::array<bool, 128> m_identChars{};
};

// The word list of a dialect for a token kind, as one comma-separated text (empty
// when the dialect has none for that kind), and the dialect's sample text.
QStringView GetSQLDialectWords(TSQLDialect dialect, TVeSQLSyn::TVeSQLTokenKind kind);
QStringView GetSQLDialectSample(TSQLDialect dialect);
