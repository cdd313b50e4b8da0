#pragma once
// Every highlighter built so far, as the property tests and fuzz targets make
// them. A new language adds one entry to AllHighlighterFactories; XML, JavaScript
// and CSS are also handed to TPhpHtmlMulti (hls.Xml, hls.JavaScript, hls.Css),
// whose schemes for them take no part in the scan until then.
// Header-only: the fuzz targets link only the library.

#include "highlight/MultiSynRangeHandler.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hlcheck {

// A highlighter with whatever it needs to live (sub-highlighters, range packing).
class THighlighterUnderTest
{
public:
    virtual ~THighlighterUnderTest() = default;
    TVeCustomHighlighter *Highlighter = nullptr;
};

template <class T>
class TSingleHighlighter : public THighlighterUnderTest
{
public:
    TSingleHighlighter() { Highlighter = &Instance; }
    T Instance;
};

// The system's multi-language highlighter as the editor data module sets it up:
// HTML host, the five schemes (those whose languages exist take part), the heredoc
// range packing with PHP in slot 1.
class TPhpHtmlMulti : public THighlighterUnderTest
{
public:
    TPhpHtmlMulti()
    {
        Html = new TVeHTMLSyn(&Multi);
        Php = new TVePHPSyn(&Multi);
        TPhpHtmlHighlighters hls;
        hls.Html = Html;
        hls.Php = Php;
        ConfigurePhpHtmlMultiSyn(Multi, hls);
        Ranges.SetHereDocHL(Php);
        Ranges.Install(&Multi);
        Highlighter = &Multi;
    }
    ~TPhpHtmlMulti() override { Ranges.Uninstall(); }

    TVeMultiSyn Multi;
    TVeHTMLSyn *Html = nullptr; // owned by Multi
    TVePHPSyn *Php = nullptr;   // owned by Multi
    TMultiSynRangeHandler Ranges;
};

struct THighlighterFactory
{
    std::string Name;
    std::function<std::unique_ptr<THighlighterUnderTest>()> Make;
};

inline const std::vector<THighlighterFactory> &AllHighlighterFactories()
{
    static const std::vector<THighlighterFactory> factories = {
        {"PHP", [] { return std::make_unique<TSingleHighlighter<TVePHPSyn>>(); }},
        {"HTML", [] { return std::make_unique<TSingleHighlighter<TVeHTMLSyn>>(); }},
        {"PHP_HTML_XML_CSS_JS", [] { return std::make_unique<TPhpHtmlMulti>(); }},
    };
    return factories;
}

} // namespace hlcheck
