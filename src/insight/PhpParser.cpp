/*
 * Finds PHP declarations with one character-by-character state machine. ScanLine skips text until
 * "<?", follows strings, comments and "?>", and hands every other character with its 1-based
 * column to CodeChar. Outside a declaration those characters build a word; when the word ends,
 * KeywordCheck may open a class, var, function or include declaration, whose step method reads on
 * until it places an item or drops the declaration. String literals read inside a function, var or
 * include declaration wait in m_pending for that step method's next character.
 */
#include "insight/PhpParser.h"

#include <cstring>

namespace {

// Character classes. The line end is not a character: a declaration simply goes
// on with the next line's text.
inline bool isNameChar(char16_t c)
{
    // Every code unit from 127 up counts as a name character, so non-ASCII identifiers are read
    // whole.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 127;
}

inline bool isWordChar(char16_t c)
{
    // With '$' allowed, "$var" is collected as one word, which then matches no keyword.
    return c == u'$' || isNameChar(c);
}

inline bool isFunctionNameChar(char16_t c)
{
    return c == u'&' || isNameChar(c);
}

inline bool isBlank(char16_t c)
{
    return c == u'\t' || c == u' ';
}

// The scanner's text buffers are emptied without giving back their memory, and
// items get their own exact copies, so that a long document costs few allocations.
inline void Empty(QString &s)
{
    s.resize(0);
}

inline QString Copy(const QString &s)
{
    return QString(s.constData(), s.size());
}

enum class TDecl { None, Class, Function, Var, Include };
enum class TClassPhase { Name, Between, Parent };
enum class TFunctionPhase { Name, AfterName, Parameters };

// The word collected outside declarations. Only its first characters are kept,
// folded to lower case, since it is only ever compared with the keywords.
class TKeywordWord
{
public:
    void Clear() { m_length = 0; }
    void Append(char16_t c)
    {
        // Letters are folded to lower case and non-ASCII becomes '\x7f', which no keyword holds;
        // characters past kMax are counted but not stored. For example "Include_Once" is stored as
        // "include_once".
        if (m_length < kMax)
            m_text[m_length] = (c >= u'A' && c <= u'Z') ? char(c + 32) : (c < 128 ? char(c) : '\x7f');
        ++m_length;
    }
    bool Is(const char *keyword) const
    {
        const std::size_t n = std::strlen(keyword);
        // The length test comes first, so a word longer than kMax, whose tail was never stored,
        // never matches.
        return std::size_t(m_length) == n && std::memcmp(m_text, keyword, n) == 0;
    }
    bool Empty() const { return m_length == 0; }

private:
    static constexpr int kMax = 12; // the longest keyword: "include_once", "require_once"
    char m_text[kMax] = {};
    int m_length = 0;
};

class TPhpScanner
{
public:
    explicit TPhpScanner(TPhpPage &page) : m_page(page) {}

    void ScanLine(const QString &line, int lineNo);

private:
    void CodeChar(char16_t c, int pos);
    void KeywordCheck(char16_t c, int pos, bool atLineStart);
    void ClassStep(char16_t c);
    // A name after "class" or "extends": its characters, then a blank or
    // another character that ends it.
    void ClassNameStep(char16_t c, QString &name);
    void ClassBraceRule(char16_t c);
    void FunctionStep(char16_t c);
    void VarStep(char16_t c, int pos);
    void FinishVar();
    void IncludeStep(char16_t c);
    void EndString();
    template <class T> void Place(std::unique_ptr<T> item, int line);
    // Items go to the open class's Members while its body lasts, otherwise to the top level of the
    // page.
    TPhpList &Target() { return m_inClassBody && m_currentClass ? m_currentClass->Members : m_page; }

    TPhpPage &m_page;
    int m_lineNo = 0;

    bool m_inPhp = false;
    bool m_inString = false;
    char16_t m_quote = 0;
    QString m_stringText;
    bool m_collectString = false;
    bool m_escape = false;
    bool m_inBlockComment = false;
    bool m_lineComment = false;
    bool m_inClassBody = false;
    int m_braceDepth = 0;
    // Points at a class owned by m_page; it stays set after the body ends and only matters while
    // m_inClassBody is true.
    TPhpClass *m_currentClass = nullptr;

    TDecl m_decl = TDecl::None;
    // The column just after the character that ended the keyword: for "function foo" at column 1,
    // the blank at column 9 ends the word, so the column is 10, where "foo" starts.
    int m_declCol = 0;
    int m_declLine = 0;
    QString m_pending; // the last string literal read inside the declaration

    TKeywordWord m_word;

    // class
    TClassPhase m_classPhase = TClassPhase::Name;
    QString m_className;
    QString m_classBetween;
    QString m_classParent;
    // function
    TFunctionPhase m_functionPhase = TFunctionPhase::Name;
    QString m_functionName;
    QString m_parameterText;
    int m_parameterDepth = 0;
    // var
    QString m_varName;
    QString m_varDefault;
    bool m_varInDefault = false;
    // Depth of parentheses in a default value, so commas inside array(...) do not end the
    // variable.
    int m_varDepth = 0;
    // include
    QString m_includeText;
};

template <class T> void TPhpScanner::Place(std::unique_ptr<T> item, int line)
{
    item->Col = m_declCol;
    item->Line = line;
    Target().Add(std::move(item));
}

void TPhpScanner::ScanLine(const QString &line, int lineNo)
{
    m_lineNo = lineNo;
    // A line comment ends with its line, while strings and block comments carry on into the next.
    m_lineComment = false;
    // A word that ended with the previous line is checked as if at this line's start.
    KeywordCheck(0, 1, true);
    m_word.Clear();

    const char16_t *s = reinterpret_cast<const char16_t *>(line.constData());
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const char16_t next = i + 1 < n ? s[i + 1] : 0;

        if (!m_inPhp) {
            // "<?" opens PHP; after "<?php" the three letters are skipped so they do not become a
            // word. Everything outside PHP, such as HTML, is ignored.
            if (c == u'?' && i > 0 && s[i - 1] == u'<') {
                m_inPhp = true;
                if (i + 3 < n && s[i + 1] == u'p' && s[i + 2] == u'h' && s[i + 3] == u'p')
                    i += 3;
            }
            continue;
        }

        if (m_inString) {
            if (m_collectString)
                m_stringText += QChar(c);
            // The closing quote is appended before this test, so collected text keeps both quotes.
            // Each backslash flips m_escape, so in 'a\\' the quote after two backslashes closes
            // the string.
            if (c == m_quote && !m_escape) {
                m_inString = false;
                EndString();
            } else {
                m_escape = c == u'\\' ? !m_escape : false;
            }
            continue;
        }

        if (m_inBlockComment) {
            if (c == u'*' && next == u'/') {
                m_inBlockComment = false;
                ++i;
            }
            continue;
        }

        // "?>" is checked before the line-comment test, so it ends PHP even after "//"; an open
        // include is finished as at ';', and any other declaration is dropped.
        if (c == u'?' && next == u'>') {
            if (m_decl == TDecl::Include)
                IncludeStep(u';');
            m_inPhp = false;
            m_lineComment = false;
            m_decl = TDecl::None;
            ++i;
            continue;
        }
        if ((c == u'"' || c == u'\'') && !m_lineComment) {
            m_inString = true;
            m_quote = c;
            // Only a declaration keeps the text; no code runs until the string ends.
            m_collectString = m_decl == TDecl::Function || m_decl == TDecl::Var || m_decl == TDecl::Include;
            m_stringText.resize(0);
            if (m_collectString)
                m_stringText += QChar(c);
            m_escape = false;
            continue;
        }
        if (c == u'#' || (c == u'/' && next == u'/')) {
            m_lineComment = true;
            continue;
        }
        if (c == u'/' && next == u'*' && !m_lineComment) {
            m_inBlockComment = true;
            ++i;
            continue;
        }
        if (m_lineComment)
            continue;
        CodeChar(c, i + 1);
    }
}

void TPhpScanner::EndString()
{
    // Adjacent literals are kept together rather than the first one lost.
    if (m_collectString)
        m_pending += m_stringText;
    m_stringText.resize(0);
}

void TPhpScanner::CodeChar(char16_t c, int pos)
{
    // Braces are counted before the declaration step sees the character. The class's own '{'
    // arrives while m_inClassBody is still false, so the depth of 1 set at "class" stands for it:
    // in "class A { function f() { } }" the depth goes 1, 2, 1, 0.
    if (m_inClassBody) {
        if (c == u'{') {
            ++m_braceDepth;
        } else if (c == u'}') {
            if (--m_braceDepth == 0)
                m_inClassBody = false;
        }
    }
    // Outside a declaration, any other character ends the word and reaches KeywordCheck as the
    // character that ended it.
    switch (m_decl) {
    case TDecl::None:
        if (isWordChar(c)) {
            m_word.Append(c);
        } else {
            KeywordCheck(c, pos, false);
            m_word.Clear();
        }
        break;
    case TDecl::Class:
        ClassStep(c);
        break;
    case TDecl::Function:
        FunctionStep(c);
        break;
    case TDecl::Var:
        VarStep(c, pos);
        break;
    case TDecl::Include:
        IncludeStep(c);
        break;
    }
}

void TPhpScanner::KeywordCheck(char16_t c, int pos, bool atLineStart)
{
    if (m_word.Empty())
        return;
    auto start = [&](TDecl decl) {
        m_decl = decl;
        m_declCol = pos + 1;
        m_declLine = m_lineNo;
        Empty(m_pending);
    };
    if (m_word.Is("class")) {
        if (m_inClassBody) // classes do not nest
            return;
        start(TDecl::Class);
        Empty(m_className);
        Empty(m_classParent);
        Empty(m_classBetween);
        m_classPhase = TClassPhase::Name;
        m_braceDepth = 1;
    } else if (m_word.Is("var")) {
        if (!m_inClassBody)
            return;
        start(TDecl::Var);
        Empty(m_varName);
        Empty(m_varDefault);
        m_varInDefault = false;
        m_varDepth = 0;
    } else if (m_word.Is("function")) {
        start(TDecl::Function);
        Empty(m_functionName);
        Empty(m_parameterText);
        m_parameterDepth = 0;
        m_functionPhase = TFunctionPhase::Name;
    } else if (m_word.Is("include") || m_word.Is("include_once") || m_word.Is("require") ||
               m_word.Is("require_once")) {
        start(TDecl::Include);
        Empty(m_includeText);
        // The character that ended the keyword is kept, so in include('a.php') the '(' stays for
        // TPhpInclude to unwrap; a word ended by the line break adds nothing.
        if (!atLineStart)
            m_includeText += QChar(c);
    }
}

void TPhpScanner::ClassNameStep(char16_t c, QString &name)
{
    // Blanks before the name are skipped and the first blank after it ends the name. Any other
    // character ends it too and is tried as '{' or ';', so "class A{" places the class at once.
    if (isNameChar(c)) {
        name += QChar(c);
    } else if (isBlank(c)) {
        if (!name.isEmpty())
            m_classPhase = TClassPhase::Between;
    } else {
        m_classPhase = TClassPhase::Between;
        ClassBraceRule(c);
    }
}

void TPhpScanner::ClassStep(char16_t c)
{
    switch (m_classPhase) {
    case TClassPhase::Name:
        ClassNameStep(c, m_className);
        break;
    case TClassPhase::Between:
        if (isNameChar(c))
            m_classBetween += QChar(c);
        else if (isBlank(c)) {
            // Only the exact word "extends" followed by a blank leads to the parent name; other
            // words pile up in m_classBetween.
            if (m_classBetween == QLatin1String("extends"))
                m_classPhase = TClassPhase::Parent;
        } else
            ClassBraceRule(c);
        break;
    case TClassPhase::Parent:
        ClassNameStep(c, m_classParent);
        break;
    }
}

void TPhpScanner::ClassBraceRule(char16_t c)
{
    if (c == u'{') {
        // The class goes to the top level of the page, never through Target, with the keyword's
        // line even when the brace comes on a later line, and becomes the class that receives
        // members.
        auto item = std::make_unique<TPhpClass>(Copy(m_className), Copy(m_classParent));
        item->Col = m_declCol;
        item->Line = m_declLine;
        m_currentClass = static_cast<TPhpClass *>(m_page.Add(std::move(item)));
        m_inClassBody = true;
        m_decl = TDecl::None;
    } else if (c == u';') {
        m_decl = TDecl::None;
        m_inClassBody = false;
    }
}

void TPhpScanner::FunctionStep(char16_t c)
{
    switch (m_functionPhase) {
    case TFunctionPhase::Name:
        if (isFunctionNameChar(c)) {
            m_functionName += QChar(c);
        } else if (isBlank(c)) {
            if (!m_functionName.isEmpty())
                m_functionPhase = TFunctionPhase::AfterName;
        } else {
            // A '(' right after the name starts the parameters; with no name, as in "function
            // ($x)", a function with an empty name is placed.
            m_functionPhase = c == u'(' ? TFunctionPhase::Parameters : TFunctionPhase::AfterName;
        }
        break;
    case TFunctionPhase::AfterName:
        if (c == u'{' || c == u';')
            m_decl = TDecl::None;
        else if (c == u'(')
            m_functionPhase = TFunctionPhase::Parameters;
        break;
    case TFunctionPhase::Parameters:
        // A literal read since the last character goes in wrapped in NUL characters before it: in
        // f($a = 'x, y') the text becomes "$a = ", NUL, "'x, y'", NUL.
        if (!m_pending.isEmpty()) {
            m_parameterText += QChar(0);
            m_parameterText += m_pending;
            m_parameterText += QChar(0);
            Empty(m_pending);
        }
        if (c == u')' && m_parameterDepth == 0) {
            // The item gets the keyword's line and m_declCol, the column after the keyword.
            Place(std::make_unique<TPhpFunction>(Copy(m_functionName), m_parameterText), m_declLine);
            m_decl = TDecl::None;
        } else if (c == u';' || c == u'{' || c == u'}') {
            m_decl = TDecl::None;
        } else {
            // Parentheses inside a default value, as in array(), are kept.
            if (c == u'(')
                ++m_parameterDepth;
            else if (c == u')')
                --m_parameterDepth;
            m_parameterText += QChar(c);
        }
        break;
    }
}

void TPhpScanner::VarStep(char16_t c, int pos)
{
    // A '$' moves the column to the character after it, so in "var $a, $b;" each variable gets its
    // own column.
    if (isWordChar(c) && !m_varInDefault) {
        m_varName += QChar(c);
        if (c == u'$')
            m_declCol = pos + 1;
    } else if (c == u';') {
        // ';' finishes the last variable and the declaration; ',' at depth 0 finishes one variable
        // and goes on with the next.
        if (!m_varName.isEmpty())
            FinishVar();
        m_decl = TDecl::None;
    } else if (c == u',' && m_varDepth == 0) {
        if (!m_varName.isEmpty())
            FinishVar();
    } else if (m_varInDefault) {
        m_varDefault += m_pending;
        Empty(m_pending);
        m_varDefault += QChar(c);
        if (c == u'(')
            ++m_varDepth;
        else if (c == u')')
            --m_varDepth;
    } else if (c == u'=') {
        m_varInDefault = true;
    }
}

void TPhpScanner::FinishVar()
{
    // A literal right before ';' or ',', as in var $s = 'x';, is still taken.
    m_varDefault += m_pending;
    Empty(m_pending);
    if (m_inClassBody && m_currentClass) {
        QString name = Copy(m_varName);
        if (!m_varDefault.isEmpty())
            name += QLatin1String(" = ") + m_varDefault;
        // A variable gets the line where it ends, not the keyword's line.
        Place(std::make_unique<TPhpVar>(std::move(name)), m_lineNo);
    }
    Empty(m_varName);
    Empty(m_varDefault);
    m_varInDefault = false;
    m_varDepth = 0;
}

void TPhpScanner::IncludeStep(char16_t c)
{
    // For include 'a.php'; the text is the blank that ended the keyword plus 'a.php', which
    // TPhpInclude trims and unwraps.
    m_includeText += m_pending;
    Empty(m_pending);
    if (c == u';') {
        m_decl = TDecl::None;
        if (!m_includeText.trimmed().isEmpty())
            Place(std::make_unique<TPhpInclude>(m_includeText), m_declLine);
    } else if (c == u'{' || c == u'}') {
        m_decl = TDecl::None;
    } else {
        m_includeText += QChar(c);
    }
}

// Only top-level items are matched, by name through IndexOf, so class members start closed, and
// with duplicate names every item takes the first old match's flag.
void CarryOver(TPhpPage &page, const TPhpPage &old)
{
    for (int i = 0; i < page.GetCount(); ++i) {
        auto *item = dynamic_cast<TPhpCaret *>(page.Get(i));
        auto *match = dynamic_cast<TPhpCaret *>(old.IndexOf(item));
        if (item && match)
            item->Expanded = match->Expanded;
    }
    page.OffsetX = old.OffsetX;
    page.OffsetY = old.OffsetY;
}

} // namespace

std::unique_ptr<TPhpPage> _PhpParse(const QStringList &Lines, const TPhpPage *OldPage, const std::atomic<bool> *Stop)
{
    auto page = std::make_unique<TPhpPage>();
    TPhpScanner scanner(*page);
    int lineNo = 0;
    for (const QString &line : Lines) {
        // Stop is read once per line, so a stop during a line takes effect after it.
        if (Stop && Stop->load(std::memory_order_relaxed))
            return nullptr;
        scanner.ScanLine(line, ++lineNo);
    }
    if (OldPage) {
        try {
            CarryOver(*page, *OldPage);
        } catch (...) {
            // The page is returned as built.
        }
    }
    return page;
}
