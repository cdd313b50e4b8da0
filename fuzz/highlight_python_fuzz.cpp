// Fuzzes the Python highlighter: the bytes become lines of UTF-16 and a range value;
// tokens must tile every line, ranges must continue the scan exactly and any
// range value must be safe (see HighlighterChecks.h).

#include "../tests/highlight/support/HighlighterChecks.h"
#include "highlight/VePythonSyn.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static TVePythonSyn py;
    const std::string error = hlcheck::CheckFuzzInput(py, data, size);
    if (!error.empty()) {
        std::fprintf(stderr, "Python: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
