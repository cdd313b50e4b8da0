// The Java highlighter's painter walk over generated sources and real .java files.

#include "HighlightLangsBench.h"
#include "highlight/VeJavaSyn.h"

namespace {

// Runs once, when this file's statics are initialised; the returned 0 only gives the constant a
// value.
const int registered = [] {
    // The template includes a Javadoc block split over lines, a char literal holding an escaped
    // quote, >>>, and literals such as 0x1F and 1e-5; Generate also gets 8u << 20, or 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "/*",
            " * Copyright (c) ## The @ project.",
            " */",
            "package org.example.@;",
            "import java.util.*;",
            "/**",
            " * Keeps the @ of a @. @param @ the @",
            " */",
            "@Override",
            "public final class @<T> extends Abstract@ implements Comparable<@> {",
            "    private static final long serialVersionUID = ##L;",
            "    protected int[] @ = new int[0x1F], @ = {##, -##, 1e-5};",
            "    public synchronized String @(final Map<String, T> @, char c) throws IOException {",
            "        if (@ == null || c == '\\'' || @.size() >>> 2 >= ##) { return \"none: \\\"\" + @; }",
            "        for (int i = 0; i < @.length; i++) @ += @[i] * ##.5f; // running total",
            "        return String.valueOf(@) + 'x';",
            "    }",
            "}",
        },
        8u << 20);
    // Registered as Java with a factory for new TVeJavaSyn objects and the .java extension.
    langbench::Register("Java", [] { return std::make_unique<TVeJavaSyn>(); }, generated, {".java"});
    return 0;
}();

} // namespace
