/*
 * Holds one fixed table of background colour, foreground colour and font style for each
 * highlighter attribute, keyed by highlighter name and attribute name, and offers three ways to
 * use it. VeDefaultColors exposes the whole table as a span. FindVeDefaultColor scans it for the
 * first entry whose two names both match without regard to case. ApplyVeDefaultColors walks a
 * highlighter's attributes by index, looks each one up under the given component name and copies
 * the colours and style onto those it finds. The table is constant and built at compile time, so
 * there is no mutable state and no call order to keep.
 */
#include "highlight/VeDefaultColors.h"

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterAttributes.h"

#include <QString>

#include <iterator>

namespace {

// Font style sets used by the table. None is the empty set and each of the others holds a single
// style, so no entry combines two styles.
constexpr TFontStyles None{};
constexpr TFontStyles Bold{fsBold};
constexpr TFontStyles Italic{fsItalic};
constexpr TFontStyles StrikeOut{fsStrikeOut};

// Colours given as numbers: $00BBGGRR.
constexpr TColor clPhpComment = TColor(39423);      // orange: red FF, green 99, blue 00
constexpr TColor clPhpIdentifier = TColor(52377);   // red 99, green CC, blue 00
constexpr TColor clPhpNumber = TColor(6723891);     // red 33, green 99, blue 66
constexpr TColor clCssUndefined = TColor(16711808); // red 80, green 00, blue FF
constexpr TColor clCssValue = TColor(16744448);     // red 00, green 80, blue FF

// Every attribute of every highlighter, the attributes in each highlighter's
// own order. Where the program keeps what a highlighter starts with, the
// entry says so too, so that applying the table always gives the same look.
constexpr TVeDefaultColor kDefaults[] = {
    {u"PHP", u"Comment", clWhite, clPhpComment, None},
    {u"PHP", u"Identifier", clWhite, clPhpIdentifier, None},
    {u"PHP", u"ReservedWord", clWhite, clNavy, Bold},
    {u"PHP", u"Number", clWhite, clPhpNumber, None},
    {u"PHP", u"Space", clWhite, clWhite, None},
    {u"PHP", u"String", clWhite, clBlue, None},
    {u"PHP", u"Symbol", clWhite, clBlack, None},
    {u"PHP", u"Variable", clWhite, clBlack, None},

    {u"HTML", u"EscapeAmpersand", clNone, clGreen, Bold},
    {u"HTML", u"Comment", clWhite, clSilver, Italic},
    {u"HTML", u"Identifier", clWhite, clMaroon, None},
    {u"HTML", u"ReservedWord", clWhite, clNavy, Bold},
    {u"HTML", u"Space", clWhite, clWhite, None},
    {u"HTML", u"Symbol", clWhite, clBlack, None},
    {u"HTML", u"Text", clWhite, clBlack, None},
    {u"HTML", u"UnknownWord", clWhite, clRed, StrikeOut},
    {u"HTML", u"Value", clWhite, clBlue, None},

    {u"XML", u"ElementName", clWhite, clMaroon, Bold},
    {u"XML", u"Whitespace", clWhite, clWhite, None},
    {u"XML", u"Text", clNone, clBlack, Bold},
    {u"XML", u"EntityReference", clNone, clBlue, Bold},
    {u"XML", u"ProcessingInstruction", clNone, clBlue, None},
    {u"XML", u"CDATA-Section", clWhite, clOlive, Italic},
    {u"XML", u"Comment", clWhite, clSilver, None},
    {u"XML", u"DOCTYPE-Section", clWhite, clBlue, Italic},
    {u"XML", u"AttributeName", clWhite, clMaroon, None},
    {u"XML", u"NamespaceAttributeName", clNone, clRed, None},
    {u"XML", u"AttributeValue", clWhite, clNavy, Bold},
    {u"XML", u"NamespaceAttributeValue", clNone, clRed, Bold},
    {u"XML", u"Symbol", clWhite, clBlack, None},

    {u"SQL", u"Comment", clWhite, clSilver, None},
    {u"SQL", u"DataType", clWhite, clBlack, Bold},
    {u"SQL", u"DefaultPackages", clWhite, clBlack, Bold},
    {u"SQL", u"Exception", clWhite, clNone, Italic},
    {u"SQL", u"Function", clWhite, clBlack, Bold},
    {u"SQL", u"Identifier", clWhite, clBlack, None},
    {u"SQL", u"ReservedWord", clWhite, clNavy, Bold},
    {u"SQL", u"Number", clWhite, clPurple, None},
    {u"SQL", u"Space", clWhite, clWhite, None},
    {u"SQL", u"PLSQL-ReservedWord", clWhite, clBlack, Bold},
    {u"SQL", u"SQLPlus-Command", clWhite, clBlack, Bold},
    {u"SQL", u"String", clWhite, clBlue, None},
    {u"SQL", u"Symbol", clWhite, clBlack, None},
    {u"SQL", u"TableName", clNone, clBlack, None},
    {u"SQL", u"Variable", clWhite, clBlack, None},
    {u"SQL", u"ConditionalComment", clNone, clNone, Italic},
    {u"SQL", u"DelimitedIdentifier", clNone, clNone, None},

    {u"JavaScript", u"Comment", clWhite, clSilver, None},
    {u"JavaScript", u"Identifier", clWhite, clBlack, None},
    {u"JavaScript", u"ReservedWord", clWhite, clNavy, Bold},
    {u"JavaScript", u"NonreservedKeyword", clNone, clNone, None},
    {u"JavaScript", u"Event", clWhite, clNone, None},
    {u"JavaScript", u"Number", clWhite, clPurple, None},
    {u"JavaScript", u"Space", clWhite, clWhite, None},
    {u"JavaScript", u"String", clWhite, clBlue, None},
    {u"JavaScript", u"Symbol", clWhite, clBlack, None},

    {u"CSS", u"Comment", clWhite, clSilver, None},
    {u"CSS", u"Property", clNone, clNone, Bold},
    {u"CSS", u"ReservedWord", clWhite, clNavy, Bold},
    {u"CSS", u"UndefinedProperty", clNone, clCssUndefined, Bold},
    {u"CSS", u"Space", clWhite, clWhite, None},
    {u"CSS", u"ColorValue", clNone, clNone, None},
    {u"CSS", u"Number", clWhite, clPurple, None},
    {u"CSS", u"String", clWhite, clBlue, None},
    {u"CSS", u"Symbol", clWhite, clBlack, None},
    {u"CSS", u"Text", clNone, clNone, None},
    {u"CSS", u"Value", clNone, clCssValue, None},

    {u"Perl", u"Comment", clNone, clSilver, None},
    {u"Perl", u"Identifier", clNone, clNone, None},
    {u"Perl", u"IllegalChar", clNone, clNone, None},
    {u"Perl", u"ReservedWord", clNone, clNavy, Bold},
    {u"Perl", u"Number", clWhite, clPurple, None},
    {u"Perl", u"Operator", clNone, clNone, None},
    {u"Perl", u"Pragma", clNone, clNone, Bold},
    {u"Perl", u"Space", clWhite, clWhite, None},
    {u"Perl", u"String", clWhite, clBlue, None},
    {u"Perl", u"Symbol", clWhite, clBlack, None},
    {u"Perl", u"Variable", clNone, clNone, Bold},

    {u"Python", u"Comment", clNone, clSilver, Italic},
    {u"Python", u"Identifier", clNone, clNone, None},
    {u"Python", u"ReservedWord", clNone, clNavy, Bold},
    {u"Python", u"Number", clNone, clBlue, None},
    {u"Python", u"Space", clNone, clNone, None},
    {u"Python", u"String", clNone, clMaroon, None},
    {u"Python", u"Symbol", clNone, clBlack, None},
    {u"Python", u"NonreservedKeyword", clNone, clNavy, Bold},
    {u"Python", u"Documentation", clNone, clTeal, None},
    {u"Python", u"SystemFunctionsAndVariables", clNone, clNone, Bold},
    {u"Python", u"Hexadecimal", clNone, clBlue, None},
    {u"Python", u"Octal", clNone, clBlue, None},
    {u"Python", u"Float", clNone, clBlue, None},
    {u"Python", u"SyntaxError", clNone, clRed, None},

    {u"Ruby", u"Comment", clNone, clMaroon, None},
    {u"Ruby", u"Identifier", clNone, clNone, None},
    {u"Ruby", u"ReservedWord", clNone, clBlue, None},
    {u"Ruby", u"SecondReservedWord", clNone, clNone, None},
    {u"Ruby", u"Number", clNone, clGreen, None},
    {u"Ruby", u"Space", clNone, clNone, None},
    {u"Ruby", u"String", clNone, clPurple, None},
    {u"Ruby", u"Symbol", clNone, clBlue, None},

    {u"Java", u"Comment", clNone, clSilver, None},
    {u"Java", u"Documentation", clNone, clNone, Italic},
    {u"Java", u"Identifier", clNone, clNone, None},
    {u"Java", u"InvalidSymbol", clNone, clNone, None},
    {u"Java", u"ReservedWord", clNone, clNavy, Bold},
    {u"Java", u"Number", clWhite, clPurple, None},
    {u"Java", u"Space", clWhite, clWhite, None},
    {u"Java", u"String", clWhite, clBlue, None},
    {u"Java", u"Symbol", clWhite, clBlack, None},
};

// Compares a table name with a caller's name without regard to case, so "php" and "Php" both match
// the entry written "PHP". The table strings are null-terminated literals, which QStringView
// measures up to the terminator.
bool SameName(const char16_t *name, QStringView other)
{
    return QStringView(name).compare(other, Qt::CaseInsensitive) == 0;
}

} // namespace

// The span covers the whole array in table order. It refers to static storage, so it stays valid
// for the life of the program.
std::span<const TVeDefaultColor> VeDefaultColors()
{
    return kDefaults;
}

// Linear scan over every entry, testing the highlighter name and then the attribute name, and the
// first match wins. Attribute names repeat across highlighters ("Comment" appears under PHP, HTML,
// XML, SQL and others), which is why both names must match. An empty or unknown name simply finds
// nothing and gives null.
const TVeDefaultColor *FindVeDefaultColor(QStringView highlighter, QStringView attribute)
{
    for (const TVeDefaultColor &entry : kDefaults)
        if (SameName(entry.Highlighter, highlighter) && SameName(entry.Attribute, attribute))
            return &entry;
    return nullptr;
}

// componentName selects which group of rows is used, independently of the highlighter object
// itself. An HTML highlighter passed with "SQL" would only pick up rows whose attribute names
// happen to appear under SQL.
int ApplyVeDefaultColors(TVeCustomHighlighter &highlighter, QStringView componentName)
{
    int applied = 0;
    for (int i = 0; i < highlighter.GetAttribCount(); ++i) {
        TVeHighlighterAttributes *attribute = highlighter.GetAttribute(i);
        // A null attribute pointer is skipped the same way as an attribute without an entry, so it
        // never reaches FindVeDefaultColor or the setters.
        const TVeDefaultColor *entry = attribute ? FindVeDefaultColor(componentName, attribute->Name()) : nullptr;
        if (!entry)
            continue;
        // All three values come from the entry, and clNone values are passed through as they are
        // rather than skipped. An entry with clNone therefore still replaces the attribute's
        // previous colour.
        attribute->SetBackground(entry->Background);
        attribute->SetForeground(entry->Foreground);
        attribute->SetStyle(entry->Style);
        // Counts only attributes that received an entry. For example, a highlighter with nine
        // attributes of which seven have rows under the given name returns 7.
        ++applied;
    }
    return applied;
}
