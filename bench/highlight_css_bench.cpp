// The CSS highlighter's painter walk over generated style sheets and real .css files.

#include "HighlightLangsBench.h"
#include "highlight/VeCssSyn.h"

namespace {

// An immediately invoked lambda initialising a namespace-scope constant runs this registration
// during static initialisation, with no call from elsewhere; the anonymous namespace keeps the
// name private to this file.
const int registered = [] {
    // Template lines go to Generate with 8u << 20 (8,388,608); one comment spans two lines, so
    // state must pass from one line to the next.
    const QByteArray generated = langbench::Generate(
        {
            "/* Layout of the @ pages */",
            "body { font-family: Tahoma, Verdana, Arial, sans-serif; font-size: ##pt; margin: 0 auto }",
            "#@ .@, div.@ > p:hover, a[href] {",
            "    color: #0##;",
            "    background: #fff url(\"images/@.png\") no-repeat left top;",
            "    border-bottom: 1px solid #c0c0c0;",
            "    padding: ##px -##px 0.5em ##%;",
            "    -moz-border-radius: ##px; /* vendor */",
            "    made-up-property: @;",
            "}",
            "H1 { font-size: 18pt; color: #000099; line-height: 1.##; text-transform: uppercase }",
            "@media print {",
            "  .@ { display: none; }",
            "}",
            "/* a comment that goes on",
            "   over a second line */",
            "table.@ td { width: ##px; vertical-align: top; white-space: nowrap }",
        },
        8u << 20);
    // The factory builds a fresh TVeCssSyn on each call, and .css is the extension list.
    langbench::Register("CSS", [] { return std::make_unique<TVeCssSyn>(); }, generated, {".css"});
    return 0;
}();

} // namespace
