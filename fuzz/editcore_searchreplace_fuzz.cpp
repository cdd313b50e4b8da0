// Search and replace through the editor core with any text, pattern,
// template, options, selection and prompt answers: the walk ends, leaves no
// lock open, a find changes nothing, and every replacement undoes back to the
// text it started from.

#include "editcore/VeEditCore.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString Joined(const TVeEditCore &edit)
{
    QStringList lines;
    for (int i = 0; i < edit.Lines()->Count(); ++i)
        lines << edit.Lines()->Get(i);
    return lines.join(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 8 || size > 4096)
        return 0;
    const TVeSearchOptions options = TVeSearchOptions::FromBits(data[0]);
    const bool useRegex = data[1] & 1;
    const TVeSelectionMode mode = TVeSelectionMode((data[1] >> 1) % 3);
    const std::uint8_t answers = data[2];
    const TBufferCoord anchor{1 + data[3] % 16, 1 + data[4] % 8}, end{1 + data[5] % 16, 1 + data[6] % 8};
    // UTF-16 units: text, pattern and template split at 0xFFFF units; pattern
    // and template kept short.
    std::vector<QString> parts(1);
    for (std::size_t i = 7; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += QChar(unit);
    }
    parts.resize(3);
    const QString pattern = parts[1].left(16), tmpl = parts[2].left(16);

    static TVeEditSearch plain;
    static TVeEditRegexSearch regex;
    TVeEditCore edit;
    edit.SetText(parts[0]);
    edit.ClearUndo();
    edit.SetSelectionMode(mode);
    edit.SetCaretXY(end);
    edit.SetBlockBegin(anchor);
    edit.SetBlockEnd(end);
    edit.SetSearchEngine(useRegex ? static_cast<TVeEditSearchCustom *>(&regex) : &plain);
    int asked = 0;
    edit.OnReplaceText = [&](TVeEditCore *, const QString &, const QString &, int, int, TVeReplaceAction &action) {
        action = TVeReplaceAction((answers >> (2 * (asked++ % 4))) & 3);
    };
    const QString before = Joined(edit);
    int count = 0;
    try {
        count = edit.SearchReplace(pattern, tmpl, options);
    } catch (const EVeSearchError &) {
        check(useRegex);
    }
    check(count >= 0);
    check(edit.PaintLock() == 0);
    if (!options.Contains(soReplace) && !options.Contains(soReplaceAll))
        check(Joined(edit) == before);
    while (edit.CanUndo())
        edit.Undo();
    check(Joined(edit) == before);
    return 0;
}
