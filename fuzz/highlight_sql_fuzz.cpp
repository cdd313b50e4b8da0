// Fuzzes the SQL highlighter in every dialect (the first byte picks it): the
// bytes become lines of UTF-16 and a range value; tokens must tile every line,
// ranges must continue the scan exactly and any range value must be safe (see
// HighlighterChecks.h).

#include "../tests/highlight/support/HighlighterChecks.h"
#include "highlight/VeSQLSyn.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto dialects = [] {
        std::array<std::unique_ptr<TVeSQLSyn>, sqlPostgres + 1> all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = std::make_unique<TVeSQLSyn>();
            all[i]->SetSQLDialect(TSQLDialect(i));
        }
        return all;
    }();
    if (size == 0)
        return 0;
    TVeSQLSyn &sql = *dialects[data[0] % dialects.size()];
    const std::string error = hlcheck::CheckFuzzInput(sql, data + 1, size - 1);
    if (!error.empty()) {
        std::fprintf(stderr, "SQL (dialect %d): %s\n", int(sql.SQLDialect()), error.c_str());
        std::abort();
    }
    return 0;
}
