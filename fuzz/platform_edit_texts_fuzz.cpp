// Any text as a date format (the settings file holds it) and as the values of
// an image tag: the formatter ends, and the tag keeps every value inside its
// quotes.

#include "platform/DateTimeFormat.h"
#include "platform/HtmlTagText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString formatted = FormatDateTime(text, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // A token gives at most four characters for each of its letters' pairs.
    if (formatted.size() > 4 * text.size() + 4)
        abort();

    TImageTagSpec spec;
    spec.Source = text;
    spec.Alt = text;
    spec.Align = text;
    const QString tag = ImageTagText(spec, true);
    // Quotes only around the values: five attributes, and align when given.
    const qsizetype quotes = 10 + (text.isEmpty() ? 0 : 2);
    if (tag.count(u'"') != quotes || !tag.endsWith(u'>') || tag.count(u'<') != 1 || tag.count(u'>') != 1)
        abort();
    return 0;
}
