/*
 * Highlights Perl one token at a time, with no state carried between lines. Four word lists share
 * one keyword table, and each list is paired with the token kind that a lookup returns. Dispatch
 * handles quotes and "#" comments itself. Every other unit goes to the shared CodeToken routine,
 * which gets the operator table, a number-start test, NumberProc, the name test and IdentProc.
 * IdentProc sorts out sigil variables and the "%" and "x" operators before it falls back on the
 * table.
 */
#include "highlight/VePerlSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeKeywordBuckets.h"

#include <array>

namespace {

// clang-format off
const char16_t *const kPerlReservedWords[] = {
    u"abs", u"accept", u"alarm", u"atan2", u"bind", u"binmode", u"bless", u"caller", u"chdir", u"chmod", u"chomp",
    u"chop", u"chown", u"chr", u"chroot", u"close", u"closedir", u"connect", u"cos", u"crypt", u"dbmclose", u"dbmopen",
    u"defined", u"delete", u"die", u"do", u"dump", u"each", u"else", u"elsif", u"endgrent", u"endhostent", u"endnetent",
    u"endprotoent", u"endpwent", u"endservent", u"eof", u"eval", u"exec", u"exists", u"exit", u"exp", u"fcntl",
    u"fileno", u"flock", u"for", u"foreach", u"fork", u"format", u"formline", u"getc", u"getgrent", u"getgrgid",
    u"getgrnam", u"gethostbyaddr", u"gethostbyname", u"gethostent", u"getlogin", u"getnetbyaddr", u"getnetbyname",
    u"getnetent", u"getpeername", u"getpgrp", u"getppid", u"getpriority", u"getprotobyname", u"getprotobynumber",
    u"getprotoent", u"getpwent", u"getpwnam", u"getpwuid", u"getservbyname", u"getservbyport", u"getservent",
    u"getsockname", u"getsockopt", u"glob", u"gmtime", u"goto", u"grep", u"hex", u"if", u"import", u"index", u"int",
    u"ioctl", u"join", u"keys", u"kill", u"last", u"lc", u"lcfirst", u"length", u"link", u"listen", u"local",
    u"localtime", u"log", u"lstat", u"m", u"map", u"mkdir", u"msgctl", u"msgget", u"msgrcv", u"msgsnd", u"my", u"next",
    u"no", u"oct", u"open", u"opendir", u"ord", u"pack", u"package", u"pipe", u"pop", u"pos", u"print", u"push", u"q",
    u"qq", u"quotemeta", u"qw", u"qx", u"rand", u"read", u"readdir", u"readlink", u"recv", u"redo", u"ref", u"rename",
    u"require", u"reset", u"return", u"reverse", u"rewinddir", u"rindex", u"rmdir", u"scalar", u"seek", u"seekdir",
    u"select", u"semctl", u"semget", u"semop", u"send", u"setgrent", u"sethostent", u"setnetent", u"setpgrp",
    u"setpriority", u"setprotoent", u"setpwent", u"setservent", u"setsockopt", u"shift", u"shmctl", u"shmget",
    u"shmread", u"shmwrite", u"shutdown", u"sin", u"sleep", u"socket", u"socketpair", u"sort", u"splice", u"split",
    u"sprintf", u"sqrt", u"srand", u"stat", u"study", u"sub", u"substr", u"symlink", u"syscall", u"sysread", u"system",
    u"syswrite", u"tell", u"telldir", u"tie", u"time", u"times", u"tr", u"truncate", u"uc", u"ucfirst", u"umask",
    u"undef", u"unless", u"unlink", u"unpack", u"unshift", u"untie", u"use", u"utime", u"values", u"vec", u"wait",
    u"waitpid", u"wantarray", u"warn", u"while", u"write",
};

// Word operators get tkOperator from the table, not tkKey.
const char16_t *const kNamedOperators[] = {
    u"and", u"cmp", u"eq", u"ge", u"gt", u"le", u"lt", u"ne", u"not", u"or", u"xor",
};

const char16_t *const kPragmas[] = {
    u"constant", u"diagnostics", u"integer", u"less", u"locale", u"sigtrap", u"strict", u"subs", u"vars",
};

// Each entry keeps its sigil, so the lookup must read "$", "%" and "@" as name characters for
// "$ARGV" or "%INC" to match whole.
const char16_t *const kPredefinedVariables[] = {
    u"$ACCUMULATOR", u"$ARG", u"$ARGV", u"$BASETIME", u"$CHILD_ERROR", u"$DEBUGGING", u"$EFFECTIVE_GROUP_ID",
    u"$EFFECTIVE_USER_ID", u"$EGID", u"$ENV", u"$ERRNO", u"$EUID", u"$EVAL_ERROR", u"$EXECUTABLE_NAME",
    u"$FORMAT_FORMFEED", u"$FORMAT_LINE_BREAK_CHARACTERS", u"$FORMAT_LINES_LEFT", u"$FORMAT_LINES_PER_PAGE",
    u"$FORMAT_NAME", u"$FORMAT_PAGE_NUMBER", u"$FORMAT_TOP_NAME", u"$GID", u"$INPLACE_EDIT", u"$INPUT_LINE_NUMBER",
    u"$INPUT_RECORD_SEPARATOR", u"$LAST_PAREN_MATCH", u"$LIST_SEPARATOR", u"$MATCH", u"$MULTILINE_MATCHING", u"$NR",
    u"$OFMT", u"$ORS", u"$OS_ERROR", u"$OUTPUT_AUTOFLUSH", u"$OUTPUT_FIELD_SEPARATOR", u"$PERL_VERSION", u"$PERLDB",
    u"$PID", u"$POSTMATCH", u"$PREMATCH", u"$PROCESS_ID", u"$PROGRAM_NAME", u"$REAL_GROUP_ID", u"$REAL_USER_ID", u"$RS",
    u"$SIG", u"$SUBSCRIPT_SEPARATOR", u"$SUBSEP", u"$SYSTEM_FD_MAX", u"$UID", u"$WARNING", u"%INC", u"@ARGV", u"@INC",
};
// clang-format on

// Letters, digits, "_" and the sigils "$", "%" and "@".
inline bool IsPerlIdent(int c)
{
    // Sigils count as name characters, so a name read at "$" runs on through any later "$", "%" or
    // "@". For example, "$a$b" is read as one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '%' || c == '@';
}

// The operators CodeToken may match, separated by single spaces.
const TVeOperatorTable kPerlOperators(u"( ) , ; ? [ ] { } ~ \\ ! != !~ & && &&= &= * ** **= *= + ++ += - -- -= -> / /= "
                                      u": :: < << <<= <= <=> = == => =~ > >= >> >>= ^ ^= | || ||= |=");

using TPerlKeywordTable = TVeKeywordBuckets<TVePerlSyn::TVePerlTokenKind, TVePerlSyn::KeywordBuckets, 975u, 515u>;

// The table is built once, on the first call. The constructor calls it so the table exists before
// any line is scanned.
const TPerlKeywordTable &PerlKeywordTable()
{
    // Each word list is paired with the kind IdentKind returns when a word from it matches.
    static const TPerlKeywordTable table{{kPerlReservedWords, TVePerlSyn::tkKey},
                                         {kNamedOperators, TVePerlSyn::tkOperator},
                                         {kPragmas, TVePerlSyn::tkPragma},
                                         {kPredefinedVariables, TVePerlSyn::tkVariable}};
    return table;
}

} // namespace

// These accessors expose the lists in their declared order, the same arrays the table is built
// from.
std::span<const char16_t *const> TVePerlSyn::ReservedWords() { return kPerlReservedWords; }
std::span<const char16_t *const> TVePerlSyn::NamedOperators() { return kNamedOperators; }
std::span<const char16_t *const> TVePerlSyn::Pragmas() { return kPragmas; }
std::span<const char16_t *const> TVePerlSyn::PredefinedVariables() { return kPredefinedVariables; }

TVePerlSyn::TVePerlSyn(QObject *owner)
    : TVeCodeHighlighter(owner, CodeTokenKindsOf<TVePerlSyn>(), {QLatin1String("Perl"), SVeLangPerl, SVeFilterPerl})
{
    // Words match only as written: "If" is an identifier, not a keyword.
    fCaseSensitive = true;
    // Units that no rule takes become tkUnknown and show in the IllegalChar style.
    InvalidAttri = AddAttribute(QStringLiteral("IllegalChar"), SVeAttrIllegalChar, {tkUnknown});
    OperatorAttri = AddAttribute(QStringLiteral("Operator"), SVeAttrOperator, {tkOperator});
    PragmaAttri = AddAttribute(QStringLiteral("Pragma"), SVeAttrPragma, {tkPragma}, {fsBold});
    VariableAttri = AddAttribute(QStringLiteral("Variable"), SVeAttrVariable, {tkVariable}, {fsBold});
    SetAttributesOnChange();
    PerlKeywordTable();
}

QString TVePerlSyn::GetSampleSource() const
{
    return QStringLiteral("#!/bin/perl\r\n"
                          "require \"cgi-lib.pl\";\r\n"
                          "use sigtrap;\r\n"
                          "do 'envars.pl';\r\n"
                          "$_ = $password;\r\n"
                          "sub WaitForWakeUp {\r\n"
                          "  while ($_ ne \"wake up\") {\r\n"
                          "    sleep 10;\r\n"
                          "  }\r\n"
                          "}");
}

// Uses the same set as the scan, sigils included.
bool TVePerlSyn::IsIdentChar(QChar ch) const { return IsPerlIdent(ch.unicode()); }

// ---- scanning

void TVePerlSyn::ScanToken() { DispatchToken(); }

// Quotes and "#" are decided here. A "#" comment always runs to the line's end.
void TVePerlSyn::Dispatch(char16_t c)
{
    switch (c) {
    case '"':
        StringInterpProc();
        return;
    case '#':
        RestOfLineToken(tkComment);
        return;
    case '\'':
        StringLiteralProc();
        return;
    default:
        break;
    }
    // Left as unknown: the grave accent and everything above "~".
    CodeToken(
        c, kPerlOperators, [](char16_t u) { return u == u'.' || IsAsciiDigit(u); }, [this] { NumberProc(); },
        IsPerlIdent, [this] { IdentProc(); });
}

// IdentProc advances Run by fStringLen after this call, whether or not the word was found.
TVePerlSyn::TVePerlTokenKind TVePerlSyn::IdentKind()
{
    const auto *entry = ReadKeyword(PerlKeywordTable(), IsPerlIdent);
    return entry ? entry->Kind : tkIdentifier;
}

void TVePerlSyn::IdentProc()
{
    const char16_t c = fLine[Run];
    const int n1 = At(Run + 1);
    // These are single-unit punctuation variables. The ranges cover "!" to "+", "-" to "@" (with
    // the digits), and "[" to "]". For example, "$1" or "$@" is a two-unit variable token, while
    // "$," is not taken here.
    if (c == u'$') {
        // $1, $_, $@, $$, $# and the like.
        if ((n1 >= 0x21 && n1 <= 0x2B) || (n1 >= 0x2D && n1 <= 0x40) || (n1 >= 0x5B && n1 <= 0x5D) || n1 == '_' ||
            n1 == '`' || n1 == '|' || n1 == '~') {
            fTokenId = tkVariable;
            Run += 2;
            return;
        }
        // A caret variable with one of the listed letters, such as "$^W", takes three units. A
        // "$^" that ends the line takes two. Any other "$^" falls through to the keyword read.
        if (n1 == '^') {
            const int n2 = At(Run + 2);
            if (n2 == 'A' || n2 == 'D' || n2 == 'F' || n2 == 'I' || n2 == 'L' || n2 == 'P' || n2 == 'T' || n2 == 'W' ||
                n2 == 'X') {
                fTokenId = tkVariable;
                Run += 3;
                return;
            }
            if (AtLineEnd(Run + 2)) {
                fTokenId = tkVariable;
                Run += 2;
                return;
            }
        }
    } else if (c == u'%' || c == u'x') {
        // "%=" and "x=" are operators, and so is a "%" or "x" that ends the line.
        if (n1 == '=') {
            // "%=" and "x=" become two-unit symbols before any name is read.
            SetToken(tkSymbol, 2);
            return;
        }
        // A lone "%" or "x" at the line's end is a one-unit symbol. Elsewhere it starts a name, so
        // "%INC" can match the table.
        if (AtLineEnd(Run + 1)) {
            SetToken(tkSymbol, 1);
            return;
        }
    }
    // Otherwise the whole run of name characters is looked up. For example, "$ARG" gives
    // tkVariable, "eq" gives tkOperator, and "foo" gives tkIdentifier.
    fTokenId = IdentKind();
    Run += fStringLen;
}

// At a digit, or at a full stop that is no operator: digits, "-", ".", "_",
// hexadecimal letters, "x" and "X", without checking the number's form.
void TVePerlSyn::NumberProc()
{
    // A "." only starts a number when none of the cases below applies. A letter or "_" after it
    // makes it a one-unit symbol. ".." and "..." are symbols, and so is ".=".
    if (fLine[Run] == u'.') {
        const int n1 = At(Run + 1);
        if (IsAsciiLetter(n1) || n1 == '_') {
            SetToken(tkSymbol, 1);
            return;
        }
        if (n1 == '.') {
            SetToken(tkSymbol, At(Run + 2) == '.' ? 3 : 2);
            return;
        }
        if (n1 == '=') {
            SetToken(tkSymbol, 2);
            return;
        }
    }
    // The number goes on over hex digits, "_", "x" and "X". Since "e" is a hex digit, "1e5" is
    // read whole. A "-" is taken only when an "e" or "E" follows it.
    ScanNumber(tkNumber, [this](char16_t c, int at) {
        if (c == u'-')
            return At(at + 1) == 'e' || At(at + 1) == 'E';
        return IsAsciiHexDigit(c) || c == u'_' || c == u'x' || c == u'X';
    });
}

// A double quote after an odd number of backslashes is escaped; an even number
// leaves it to close the string.
void TVePerlSyn::StringInterpProc()
{
    fTokenId = tkString;
    SkipTripledQuote(u'"');
    // The search starts after the opening quote. With no unescaped closing quote, the token simply
    // ends at the line's end. For example, in "a\\" the even count of backslashes lets the final
    // quote close the string.
    for (++Run; Run < fLineLen; ++Run) {
        if (fLine[Run] == u'"' && !IsEscaped(Run)) {
            ++Run;
            return;
        }
    }
}

// No escapes: the first single quote closes the string.
void TVePerlSyn::StringLiteralProc()
{
    fTokenId = tkString;
    ++Run;
    ScanPastUnit(u'\'');
}

namespace {
const TVeHighlighterRegistration<TVePerlSyn> kPerlRegistration;
} // namespace
