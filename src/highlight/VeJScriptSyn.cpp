#include "highlight/VeJScriptSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeKeywordBuckets.h"

#include <array>

namespace {

// clang-format off
const char16_t *const kJsReservedWords[] = {
    u"abstract", u"boolean", u"break", u"byte", u"callee", u"case", u"catch", u"char", u"class", u"const",
    u"constructor", u"continue", u"debugger", u"default", u"delete", u"do", u"double", u"else", u"enum", u"export",
    u"extends", u"false", u"final", u"finally", u"float", u"for", u"function", u"goto", u"if", u"implements", u"import",
    u"in", u"instanceof", u"int", u"interface", u"long", u"NaN", u"native", u"new", u"null", u"package", u"private",
    u"protected", u"prototype", u"public", u"return", u"short", u"start", u"static", u"super", u"switch",
    u"synchronized", u"this", u"throw", u"throws", u"transient", u"true", u"try", u"typeof", u"var", u"void", u"while",
    u"with",
};

const char16_t *const kEventNames[] = {
    u"onAbort", u"onBlur", u"onChange", u"onClick", u"onDblClick", u"onError", u"onFocus", u"onKeyDown", u"onKeyPress",
    u"onKeyUp", u"onLoad", u"onMouseDown", u"onMouseMove", u"onMouseOut", u"onMouseOver", u"onMouseUp", u"onReset",
    u"onSelect", u"onSubmit", u"onUnload",
};

// Several words appear in two spellings that differ only in case, such as "all" and "All", or
// "Null" here and "null" among the reserved words.
const char16_t *const kNonReservedWords[] = {
    u"abs", u"acos", u"action", u"alert", u"align", u"alinkColor", u"all", u"All", u"anchor", u"Anchor", u"anchors",
    u"appCodeName", u"Applet", u"applets", u"appName", u"appVersion", u"Area", u"arguments", u"Arguments", u"Array",
    u"asin", u"atan", u"atan2", u"back", u"background", u"bgColor", u"big", u"blink", u"blur", u"body", u"bold",
    u"Boolean", u"border", u"bottom", u"Button", u"call", u"caller", u"captureEvents", u"ceil", u"charAt",
    u"charCodeAt", u"Checkbox", u"checked", u"clear", u"clearInterval", u"clearTimeout", u"click", u"close", u"closed",
    u"color", u"complete", u"concat", u"confirm", u"cookie", u"cos", u"current", u"Date", u"defaultChecked",
    u"defaultSelected", u"defaultStatus", u"defaultValue", u"description", u"display", u"document", u"domain", u"E",
    u"elements", u"Embed", u"embeds", u"enabledPlugin", u"encoding", u"escape", u"eval", u"event", u"exp", u"fgColor",
    u"filename", u"FileUpload", u"find", u"fixed", u"Float", u"floor", u"focus", u"fontcolor", u"fontsize", u"form",
    u"Form", u"forms", u"forward", u"Frame", u"frames", u"fromCharCode", u"Function", u"getDate", u"getDay",
    u"getElementById", u"getFullYear", u"getHours", u"getMilliseconds", u"getMinutes", u"getMonth", u"getSeconds",
    u"getTime", u"getTimezoneOffset", u"getUTCDate", u"getUTCDay", u"getUTCFullYear", u"getUTCHours",
    u"getUTCMilliseconds", u"getUTCMinutes", u"getUTCMonth", u"getUTCSeconds", u"getYear", u"Global", u"go",
    u"handleEvent", u"hash", u"height", u"Hidden", u"history", u"History", u"home", u"host", u"hostname", u"href",
    u"hspace", u"Image", u"images", u"index", u"indexOf", u"Infinity", u"innerHeight", u"innerWidth", u"input",
    u"isFinite", u"isNaN", u"italics", u"java", u"javaEnabled", u"join", u"lastIndexOf", u"lastModified", u"Layer",
    u"layers", u"left", u"length", u"link", u"Link", u"linkColor", u"links", u"LN10", u"LN2", u"location", u"Location",
    u"locationbar", u"log", u"LOG10E", u"LOG2E", u"logon", u"lowsrc", u"match", u"Math", u"max", u"MAX_VALUE",
    u"menubar", u"method", u"MimeType", u"mimeTypes", u"min", u"MIN_VALUE", u"moveBy", u"moveTo", u"name", u"navigator",
    u"Navigator", u"NEGATIVE_INFINITY", u"netscape", u"next", u"Null", u"Number", u"Object", u"open", u"opener",
    u"Option", u"options", u"outerHeight", u"outerWidth", u"Packages", u"pageX", u"pageXOffset", u"pageY",
    u"pageYOffset", u"parent", u"parse", u"parseFloat", u"parseInt", u"Password", u"pathname", u"personalbar", u"PI",
    u"platform", u"Plugin", u"plugins", u"port", u"POSITIVE_INFINITY", u"pow", u"previous", u"print", u"prompt",
    u"protocol", u"Radio", u"random", u"referrer", u"refresh", u"RegExp", u"releaseEvents", u"reload", u"replace",
    u"reset", u"Reset", u"resizeBy", u"resizeTo", u"reverse", u"right", u"round", u"routeEvent", u"screen", u"scroll",
    u"scrollbars", u"scrollBy", u"scrollTo", u"search", u"select", u"Select", u"selected", u"selectedIndex", u"self",
    u"setDate", u"setFullYear", u"setHours", u"setInterval", u"setMilliseconds", u"setMinutes", u"setMonth",
    u"setSeconds", u"setTime", u"setTimeout", u"setUTCDate", u"setUTCFullYear", u"setUTCHours", u"setUTCMilliseconds",
    u"setUTCMinutes", u"setUTCMonth", u"setUTCSeconds", u"setYear", u"sin", u"slice", u"small", u"sort", u"split",
    u"sqrt", u"SQRT1_2", u"SQRT2", u"src", u"status", u"statusbar", u"stop", u"strike", u"String", u"style", u"sub",
    u"submit", u"Submit", u"substr", u"substring", u"suffixes", u"sup", u"tags", u"taint", u"taintEnabled", u"tan",
    u"target", u"text", u"Text", u"Textarea", u"title", u"toGMTString", u"toLocaleString", u"toLowerCase", u"toolbar",
    u"top", u"toSource", u"toString", u"toUpperCase", u"toUTCString", u"type", u"undefined", u"Undefined", u"unescape",
    u"untaint", u"unwatch", u"URL", u"userAgent", u"UTC", u"value", u"valueOf", u"visibility", u"vlinkColor", u"vspace",
    u"watch", u"width", u"window", u"Window", u"write", u"writeln", u"zIndex",
};
// clang-format on

inline bool IsJsDigit(int c) { return c >= '0' && c <= '9'; }
// Hex letters are accepted only after a valid "0x" prefix in NumberProc.
inline bool IsHexLetter(int c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only ASCII letters, digits and the underscore count, so "$" is never part of an identifier here.
inline bool IsJsIdent(int c) { return IsJsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The spellings are separated by spaces. The table mixes single characters with multi-character
// operators such as "&&", "++" and "...".
const TVeOperatorTable kJsOperators(u"! ( ) , : ; < = > ? [ ] { } ~ % %= * *= / /= & && &= | || |= + ++ += "
                                    u"- -- -= -> . ...");

using TJsKeywordTable =
    TVeKeywordBuckets<TVeJScriptSyn::TVeJScriptTokenKind, TVeJScriptSyn::KeywordBuckets, 751u, 148u>;

// Function-local static, built on the first call and shared by every instance.
const TJsKeywordTable &JsKeywordTable()
{
    // Each word list is paired with the token kind its words yield.
    static const TJsKeywordTable table{{kJsReservedWords, TVeJScriptSyn::tkKey},
                                       {kEventNames, TVeJScriptSyn::tkEvent},
                                       {kNonReservedWords, TVeJScriptSyn::tkNonReservedKey}};
    return table;
}

} // namespace

// Give views over the static arrays, so callers see the same words the keyword table is built
// from, without copying them.
std::span<const char16_t *const> TVeJScriptSyn::ReservedWords() { return kJsReservedWords; }
std::span<const char16_t *const> TVeJScriptSyn::EventNames() { return kEventNames; }
std::span<const char16_t *const> TVeJScriptSyn::NonReservedWords() { return kNonReservedWords; }

TVeJScriptSyn::TVeJScriptSyn(QObject *owner)
    : TVeStateRangeHighlighter(owner, CodeTokenKindsOf<TVeJScriptSyn>(),
                               {QLatin1String("JavaScript"), SVeLangJScript, SVeFilterJScript})
{
    fCaseSensitive = true;
    // The key names here have no spaces, unlike the display texts passed beside them.
    NonReservedKeyAttri =
        AddAttribute(QStringLiteral("NonreservedKeyword"), SVeAttrNonReservedKeyword, {tkNonReservedKey});
    EventAttri = AddAttribute(QStringLiteral("Event"), SVeAttrEvent, {tkEvent});
    // Characters that start no token are shown with the identifier attribute instead of an
    // attribute of their own.
    MapTokens(IdentifierAttri, {tkUnknown});
    SetAttributesOnChange();
    // Called only so the keyword table is built now, at construction, rather than when the first
    // identifier is scanned.
    JsKeywordTable();
}

QString TVeJScriptSyn::GetSampleSource() const
{
    // The sample shows a line comment, keywords, a string, numbers, operators, an event name and
    // "@" as an illegal character; lines end in CR LF.
    return QStringLiteral("// Syntax highlighting\r\n"
                          "function printNumber()\r\n"
                          "{\r\n"
                          "  var number = 1234;\r\n"
                          "  var x;\r\n"
                          "  document.write(\"The number is \" + number);\r\n"
                          "  for (var i = 0; i <= number; i++)\r\n"
                          "  {\r\n"
                          "    x++;\r\n"
                          "    x--;\r\n"
                          "    x += 1.0;\r\n"
                          "  }\r\n"
                          "  i += @; // illegal character\r\n"
                          "}\r\n"
                          "body.onLoad = printNumber;");
}

// ---- scanning

void TVeJScriptSyn::ScanToken()
{
    // The Run < fLineLen check keeps an empty line, or the end of a line, from being scanned as
    // comment text.
    if (m_range == rsJsComment && Run < fLineLen)
        CommentProc();
    else
        DispatchToken();
}

void TVeJScriptSyn::Dispatch(char16_t c)
{
    // Only quotes and the slash are handled here. Everything else, and a slash that opens no
    // comment, goes to CodeToken with the operator table and the digit and identifier tests that
    // start NumberProc and IdentProc.
    switch (c) {
    case '"':
    case '\'':
        StringProc();
        return;
    case '/':
        if (SlashProc())
            return;
        break;
    default:
        break;
    }
    // Left as unknown: "#", "$", "@", "^", the backslash, the grave accent and everything above "~".
    CodeToken(c, kJsOperators, IsJsDigit, [this] { NumberProc(); }, IsJsIdent, [this] { IdentProc(); });
}

// A string never leaves its line; the closing quote is the first one whose
// preceding unit is not a backslash.
void TVeJScriptSyn::StringProc()
{
    QuotedToken<true, false>(tkString);
}

// 0x1F and 12.5.6 are one number each; 1e5 is the number 1 and the identifier e5.
void TVeJScriptSyn::NumberProc()
{
    fTokenId = tkNumber;
    const int first = Run;
    bool hex = false;
    // The first unit already passed the digit test, so it is taken without checks.
    ++Run;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run];
        if (c == u'.') {
            // A dot followed by another dot ends the number, so in "1...x" the number is "1" and
            // "..." is left for the operator table.
            if (At(Run + 1) == '.')
                break;
        } else if (c == u'x' || c == u'X') {
            // The x counts only as the second unit after a leading 0 and only when a hex digit
            // follows it, so "0xg" and "10x5" both stop at the x.
            if (fLine[first] != u'0' || Run != first + 1 || !(IsJsDigit(At(Run + 1)) || IsHexLetter(At(Run + 1))))
                break;
            hex = true;
        } else if (IsHexLetter(c)) {
            // Without the hex prefix a letter such as "e" ends the number.
            if (!hex)
                break;
        } else if (!IsJsDigit(c)) {
            break;
        }
        ++Run;
    }
}

TVeJScriptSyn::TVeJScriptTokenKind TVeJScriptSyn::IdentKind()
{
    // IdentProc advances by fStringLen right after this lookup, so that field must hold the
    // identifier's length on return.
    const auto *entry = ReadKeyword(JsKeywordTable(), IsJsIdent);
    return entry ? entry->Kind : tkIdentifier;
}

void TVeJScriptSyn::IdentProc()
{
    fTokenId = IdentKind();
    Run += fStringLen;
}

// A comment after "/"; false (the slash is an operator) when none opens here.
bool TVeJScriptSyn::SlashProc()
{
    const int n1 = At(Run + 1);
    if (n1 == '*') {
        // The star of "/*" never starts the closing "*/".
        m_range = rsJsComment;
        // Both characters are skipped before CommentProc runs.
        Run += 2;
        // While m_range stays rsJsComment, ScanToken runs this same scan on the following lines.
        CommentProc();
        return true;
    }
    if (n1 == '/') {
        // A line comment needs no range state because it always ends with its line.
        RestOfLineToken(tkComment);
        return true;
    }
    return false;
}

// Inside a block comment: up to and including the first "*/", or to the line end.
void TVeJScriptSyn::CommentProc()
{
    fTokenId = tkComment;
    // A comment still open at the line end leaves m_range as rsJsComment, so the next line resumes
    // here.
    if (ScanPastPair(u'*', u'/'))
        m_range = rsJsNormal;
}

namespace {
// Constructed during static initialisation, which registers the class before main runs.
const TVeHighlighterRegistration<TVeJScriptSyn> kJsRegistration;
} // namespace
