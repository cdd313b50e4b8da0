// Fuzzes the HTML highlighter: the bytes become lines of UTF-16 and a range
// value; tokens must tile every line, ranges must continue the scan exactly and
// any range value must be safe (see HighlighterChecks.h).

#include "../tests/highlight/support/HighlighterChecks.h"
#include "../tests/highlight/support/HighlighterFactories.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto under = [] {
        for (const auto &f : hlcheck::AllHighlighterFactories())
            if (f.Name == "HTML")
                return f.Make();
        std::abort();
    }();
    const std::string error = hlcheck::CheckFuzzInput(*under->Highlighter, data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "HTML: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
