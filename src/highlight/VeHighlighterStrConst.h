/*
 * Holds the texts the highlighters show as constants. The attribute names are passed as friendly
 * display texts next to separate key names. The language names are display names, and the filters
 * join a description and a mask list with a bar.
 */
#pragma once
// The texts the highlighters show: attribute names, language names and their
// default file filters.

#include <QLatin1String>

// Highlighter attribute names.
inline constexpr QLatin1String SVeAttrAttributeName("Attribute Name");
// Used as display texts; the key names stored in settings are separate strings given alongside
// them.
inline constexpr QLatin1String SVeAttrAttributeValue("Attribute Value");
inline constexpr QLatin1String SVeAttrCDATASection("CDATA Section");
inline constexpr QLatin1String SVeAttrColorValue("Color Value");
inline constexpr QLatin1String SVeAttrComment("Comment");
inline constexpr QLatin1String SVeAttrConditionalComment("Conditional Comment");
inline constexpr QLatin1String SVeAttrDataType("Data Type");
inline constexpr QLatin1String SVeAttrDefaultPackages("Default Packages");
inline constexpr QLatin1String SVeAttrDelimitedIdentifier("Delimited Identifier");
inline constexpr QLatin1String SVeAttrDOCTYPESection("DOCTYPE Section");
inline constexpr QLatin1String SVeAttrDocumentation("Documentation");
inline constexpr QLatin1String SVeAttrElementName("Element Name");
inline constexpr QLatin1String SVeAttrEntityReference("Entity Reference");
inline constexpr QLatin1String SVeAttrEscapeAmpersand("Escape Ampersand");
inline constexpr QLatin1String SVeAttrEvent("Event");
inline constexpr QLatin1String SVeAttrException("Exception");
inline constexpr QLatin1String SVeAttrFloat("Float");
inline constexpr QLatin1String SVeAttrFunction("Function");
inline constexpr QLatin1String SVeAttrHexadecimal("Hexadecimal");
inline constexpr QLatin1String SVeAttrIdentifier("Identifier");
inline constexpr QLatin1String SVeAttrIllegalChar("Illegal Char");
inline constexpr QLatin1String SVeAttrInvalidSymbol("Invalid Symbol");
inline constexpr QLatin1String SVeAttrMarker("Marker");
inline constexpr QLatin1String SVeAttrNamespaceAttrName("Namespace Attribute Name");
inline constexpr QLatin1String SVeAttrNamespaceAttrValue("Namespace Attribute Value");
inline constexpr QLatin1String SVeAttrNonReservedKeyword("Non-reserved Keyword");
inline constexpr QLatin1String SVeAttrNumber("Number");
inline constexpr QLatin1String SVeAttrOctal("Octal");
inline constexpr QLatin1String SVeAttrOperator("Operator");
// Display texts may contain punctuation such as "/" and "*", since they are shown, not used as
// keys.
inline constexpr QLatin1String SVeAttrPLSQL("PL/SQL Reserved Word");
inline constexpr QLatin1String SVeAttrPragma("Pragma");
inline constexpr QLatin1String SVeAttrProcessingInstr("Processing Instruction");
inline constexpr QLatin1String SVeAttrProperty("Property");
inline constexpr QLatin1String SVeAttrReservedWord("Reserved Word");
inline constexpr QLatin1String SVeAttrSecondReservedWord("Second Reserved Word");
// Both "Space" and "Whitespace" exist as separate attribute texts.
inline constexpr QLatin1String SVeAttrSpace("Space");
inline constexpr QLatin1String SVeAttrSQLPlus("SQL*Plus Command");
inline constexpr QLatin1String SVeAttrString("String");
inline constexpr QLatin1String SVeAttrSymbol("Symbol");
inline constexpr QLatin1String SVeAttrSyntaxError("Syntax Error");
inline constexpr QLatin1String SVeAttrSystem("System Functions and Variables");
inline constexpr QLatin1String SVeAttrTableName("Table Name");
inline constexpr QLatin1String SVeAttrText("Text");
inline constexpr QLatin1String SVeAttrUndefinedProperty("Undefined Property");
inline constexpr QLatin1String SVeAttrUnknownWord("Unknown Word");
inline constexpr QLatin1String SVeAttrValue("Value");
inline constexpr QLatin1String SVeAttrVariable("Variable");
inline constexpr QLatin1String SVeAttrWhitespace("Whitespace");

// Friendly language names of the highlighters.
inline constexpr QLatin1String SVeLangJava("Java");
inline constexpr QLatin1String SVeLangPerl("Perl");
inline constexpr QLatin1String SVeLangHTML("HTML");
inline constexpr QLatin1String SVeLangPython("Python");
inline constexpr QLatin1String SVeLangSQL("SQL");
inline constexpr QLatin1String SVeLangPHP("PHP");
// The name of the highlighter that mixes several languages.
inline constexpr QLatin1String SVeLangGeneralMulti("General Multi-Highlighter");
inline constexpr QLatin1String SVeLangCSS("Cascading Style Sheet");
inline constexpr QLatin1String SVeLangJScript("JavaScript");
inline constexpr QLatin1String SVeLangXML("XML");
inline constexpr QLatin1String SVeLangRuby("Ruby");
// The angle brackets set this text apart from any real language name.
inline constexpr QLatin1String SVeLangUnknown("<Unknown>");

// Default file filters (description|masks).
inline constexpr QLatin1String SVeFilterJava("Java Files (*.java)|*.java");
// Text before the bar is the description, and the part after it repeats the same masks separated
// by semicolons.
inline constexpr QLatin1String SVeFilterPerl("Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi");
inline constexpr QLatin1String SVeFilterHTML("HTML Documents (*.htm;*.html)|*.htm;*.html");
inline constexpr QLatin1String SVeFilterPython("Python Files (*.py)|*.py");
inline constexpr QLatin1String SVeFilterSQL("SQL Files (*.sql)|*.sql");
// Four masks, each listed both in the description and after the bar.
inline constexpr QLatin1String SVeFilterPHP("PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc");
inline constexpr QLatin1String SVeFilterCSS("Cascading Stylesheets (*.css)|*.css");
inline constexpr QLatin1String SVeFilterJScript("Javascript Files (*.js)|*.js");
// Also covers schema, stylesheet and DTD extensions besides .xml.
inline constexpr QLatin1String
    SVeFilterXML("XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
inline constexpr QLatin1String SVeFilterRuby("Ruby Files (*.rb;*.rbw)|*.rb;*.rbw");
