#pragma once
// The PHP-and-HTML multi-language highlighter as the editor data module sets it
// up, with every embedded language in place: XML, PHP, JavaScript and CSS.

#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeCssSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeJScriptSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VeXMLSyn.h"
#include "HighlighterFactories.h"

namespace hlcheck {

class TFullPhpHtmlMulti : public THighlighterUnderTest
{
public:
    TFullPhpHtmlMulti()
    {
        Html = new TVeHTMLSyn(&Multi);
        Php = new TVePHPSyn(&Multi);
        Xml = new TVeXMLSyn(&Multi);
        JavaScript = new TVeJScriptSyn(&Multi);
        Css = new TVeCssSyn(&Multi);
        TPhpHtmlHighlighters hls;
        hls.Html = Html;
        hls.Php = Php;
        hls.Xml = Xml;
        hls.JavaScript = JavaScript;
        hls.Css = Css;
        ConfigurePhpHtmlMultiSyn(Multi, hls);
        Ranges.SetHereDocHL(Php);
        Ranges.Install(&Multi);
        Highlighter = &Multi;
    }
    ~TFullPhpHtmlMulti() override { Ranges.Uninstall(); }

    TVeMultiSyn Multi;
    // Owned by Multi.
    TVeHTMLSyn *Html = nullptr;
    TVePHPSyn *Php = nullptr;
    TVeXMLSyn *Xml = nullptr;
    TVeJScriptSyn *JavaScript = nullptr;
    TVeCssSyn *Css = nullptr;
    TMultiSynRangeHandler Ranges;
};

} // namespace hlcheck
