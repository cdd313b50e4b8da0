#pragma once
// The system's PHP-and-HTML multi-language highlighter ("PHP_HTML_XML_CSS_JS"):
// HTML as the host language and five schemes for XML, PHP, JavaScript, CSS in
// <style> elements and CSS in style attributes. A scheme whose highlighter is
// not given stays in the list but takes no part in the scan.

#include "highlight/VeMultiSyn.h"

struct TPhpHtmlHighlighters
{
    TVeCustomHighlighter *Html = nullptr;
    TVeCustomHighlighter *Xml = nullptr;
    TVeCustomHighlighter *Php = nullptr;
    TVeCustomHighlighter *JavaScript = nullptr;
    TVeCustomHighlighter *Css = nullptr;
};

// Sets the default highlighter, DefaultFilter, DefaultLanguageName and the schemes
// (replacing any there were). The range packing is installed separately
// (TMultiSynRangeHandler).
void ConfigurePhpHtmlMultiSyn(TVeMultiSyn &multi, const TPhpHtmlHighlighters &highlighters);
