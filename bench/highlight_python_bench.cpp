// The Python highlighter's painter walk over generated modules and real .py files.

#include "HighlightLangsBench.h"
#include "highlight/VePythonSyn.h"

namespace {

// Registration happens during static initialisation through this immediately invoked lambda.
const int registered = [] {
    // A docstring runs over three lines with an empty one inside, and Python 2 forms such as 017,
    // <> and the print statement appear; 8u << 20 is 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "#!/usr/bin/env python",
            "import os, sys",
            "class @(object):",
            "    \"\"\"Keeps the @ of a @.",
            "",
            "    Generated ## times.\"\"\"",
            "    def __init__(self, @, @=None, *args, **kw):",
            "        self.@ = @ or {}  # the @ map",
            "        self._@ = [x * ##.5 for x in range(##) if x % 3 != 0]",
            "        s = r'^\\d+(\\.\\d*)?$' + u\"@\" + 'it\\'s'",
            "    def @(self, n=0x1F, m=017, e=1.5e-3, j=3j):",
            "        if n >= ## and not self.@: return None",
            "        while n > 0: n -= 1; print 'line %d of @' % n",
            "        return len(self.@) <> ## or __import__('@')",
        },
        8u << 20);
    // Python is registered with a TVePythonSyn factory and the .py extension.
    langbench::Register("Python", [] { return std::make_unique<TVePythonSyn>(); }, generated, {".py"});
    return 0;
}();

} // namespace
