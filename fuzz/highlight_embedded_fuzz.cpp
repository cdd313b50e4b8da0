// Fuzzes the PHP-and-HTML highlighter with every embedded language in place
// (XML, PHP, JavaScript, CSS): tokens must tile every line, ranges must continue
// the scan exactly and any range value must be safe (see HighlighterChecks.h).

#include "../tests/highlight/support/FullPhpHtmlMulti.h"
#include "../tests/highlight/support/HighlighterChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static hlcheck::TFullPhpHtmlMulti under;
    const std::string error = hlcheck::CheckFuzzInput(*under.Highlighter, data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "PHP_HTML_XML_CSS_JS: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
