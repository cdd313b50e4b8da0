// The XML highlighter's painter walk over generated documents and real .xml files.

#include "HighlightLangsBench.h"
#include "highlight/VeXMLSyn.h"

namespace {

// Executed once while statics are initialised, registering XML with no explicit call.
const int registered = [] {
    // The template has a DOCTYPE internal subset and a comment that each span lines, along with
    // entity references and a CDATA section; 8u << 20 is 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "<!DOCTYPE @ [",
            "  <!ENTITY @ \"##\">",
            "]>",
            "<!-- List of @ entries,",
            "     generated ## -->",
            "<@:list xmlns:@=\"http://example.org/ns/@\" version='##' xml:lang=\"en\">",
            "  <@ id=\"n##\" name='@ &amp; @' enabled=\"true\">Text of the @ entry &lt;##&gt;</@>",
            "  <@ href=\"a.html?x=##&amp;y=@\"/>",
            "  <![CDATA[ if (@ < ## && @ > 0) { return @; } ]]>",
            "  <@>",
            "    <@ type=\"@\">## items &#169; by @</@>",
            "  </@>",
            "</@:list>",
        },
        8u << 20);
    // Register gets a TVeXMLSyn factory and .xml for real files.
    langbench::Register("XML", [] { return std::make_unique<TVeXMLSyn>(); }, generated, {".xml"});
    return 0;
}();

} // namespace
