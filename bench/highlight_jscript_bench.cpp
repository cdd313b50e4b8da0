// The JavaScript highlighter's painter walk over generated scripts and real .js files.

#include "HighlightLangsBench.h"
#include "highlight/VeJScriptSyn.h"

namespace {

// Static initialisation runs this lambda once, so JavaScript joins the registered languages
// without any explicit call.
const int registered = [] {
    // The template includes a two-line block comment, the regex literal /ab+c/g, strings in both
    // quote styles with one escaped quote, and the operators <<= and ===; 8u << 20 is 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "/* Form handling for the @ page",
            " * (generated) */",
            "function @(form, @) {",
            "    var @ = document.getElementById(\"@\"), i, n = ##;",
            "    if (@ == null || typeof @ === 'undefined') { return false; }",
            "    for (i = 0; i < @.length; i++) {",
            "        @ += @[i].value * 0x1F + ##.5; // running total",
            "        window.status = 'Item ' + i + \" of \" + n + '\\'s';",
            "    }",
            "    @.onClick = function (e) { alert(e.target.href); return e.x >= ##; };",
            "    var re = /ab+c/g, s = @.replace(re, \"$1\"), t = Math.max(##, @.length) % 7;",
            "    while (--n > 0 && !done) { @ <<= 1; @ |= n; }",
            "    return @ ? @.toString() : new Array(##).join('-');",
            "}",
        },
        8u << 20);
    // Register gets a factory and the .js extension; the highlighter itself is made only when the
    // factory is called.
    langbench::Register("JavaScript", [] { return std::make_unique<TVeJScriptSyn>(); }, generated, {".js"});
    return 0;
}();

} // namespace
