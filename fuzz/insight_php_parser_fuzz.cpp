// Feeds any bytes, as UTF-8 lines, to the PHP structure scanner and checks the
// model it builds: every item lies on a line of the input.

#include "insight/PhpParser.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const TPhpList &list, int lineCount, int depth)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto *item = dynamic_cast<const TPhpCaret *>(list.Get(i));
        if (!item || item->Line < 1 || item->Line > lineCount || item->Col < 1)
            std::abort();
        if (const auto *c = dynamic_cast<const TPhpClass *>(item)) {
            if (depth > 0) // classes do not nest
                std::abort();
            Check(c->Members, lineCount, depth + 1);
        }
        if (const auto *f = dynamic_cast<const TPhpFunction *>(item))
            (void)f->Parameters.GetString();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const auto page = _PhpParse(lines);
    Check(*page, int(lines.size()), 0);
    const auto again = _PhpParse(lines, page.get());
    if (again->GetCount() != page->GetCount())
        std::abort();
    return 0;
}
