// Any text as a file filter and name, as markup, as text with line breaks:
// the shared routines end, keep lengths where they must, and agree with
// simple facts about their results.

#include "platform/Functions.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(u'\n');
    const QString filter = split < 0 ? text : text.left(split);
    const QString name = split < 0 ? QString() : text.mid(split + 1);

    (void)MatchesFilter(name, filter);
    if (!MatchesFilter(name, QStringLiteral("*")) || !MatchesFilter(name, filter + QStringLiteral(";*")))
        abort();

    const QString upper = ConvertTagCase(text, false);
    if (upper.size() != text.size() || ConvertTagCase(upper, false) != upper)
        abort();

    for (int style = 0; style < 3; ++style) {
        const QString adjusted = AdjustLineBreaksEx(text, style);
        if (AdjustLineBreaksEx(adjusted, style) != adjusted)
            abort();
        if (style == 1 && adjusted.contains(u'\r'))
            abort();
    }

    const QString trimmed = TrimSlashes(text);
    if (trimmed.contains(QStringLiteral("//")) || trimmed.size() > text.size())
        abort();
    if (ExtractFilePathEx(text) + ExtractFileNameEx(text) != text)
        abort();
    return 0;
}
