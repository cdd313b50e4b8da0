// The rows of a 50,000-entry listing: what the worker does while the listing
// arrives (parse each line, make its row, sort and merge the pieces), and the
// first sort of the rows by Type (done where the user clicks the header).

#include "ftp/FtpListRows.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string Listing50k()
{
    static const char *const kExtensions[] = {"php", "html", "css", "js", "txt", "png", "inc", "json"};
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "-rw-r--r--   1 owner group %8d %s %2d %s page-%05d.%s\r\n", i % 4096,
                      i % 2 ? "Mar" : "Nov", 1 + i % 28, i % 2 ? "12:34" : " 2021", i, kExtensions[i % 8]);
        text += line;
    }
    return text;
}

const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0));

TFtpRows MakeRows(const std::string &text, const TFtpRowOrder &order)
{
    TFtpRowsBuilder builder(order);
    TFtpListingReader reader(kNow);
    reader.TakeEntry = [&](TFtpListEntry &&entry) {
        if (builder.PieceFull())
            builder.Seal();
        builder.Add(std::move(entry));
    };
    // As the data connection hands it over: in large reads.
    constexpr std::size_t kRead = 256 << 10;
    for (std::size_t at = 0; at < text.size(); at += kRead)
        reader.Feed(std::string_view(text).substr(at, kRead));
    reader.Finish();
    builder.Seal();
    return builder.Rows();
}

void BM_ListingRows50k(benchmark::State &state)
{
    const std::string text = Listing50k();
    for (auto _ : state) {
        const TFtpRows rows = MakeRows(text, {flcName, true});
        if (rows.Count() != 50000) {
            state.SkipWithError("lines were not made rows");
            return;
        }
        benchmark::DoNotOptimize(rows.Order.data());
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}

void BM_FirstSortByType50k(benchmark::State &state)
{
    const std::string text = Listing50k();
    for (auto _ : state) {
        state.PauseTiming();
        TFtpRows rows = MakeRows(text, {flcName, true});
        state.ResumeTiming();
        rows.Sort({flcType, true});
        benchmark::DoNotOptimize(rows.Order.data());
        state.PauseTiming();
        rows = TFtpRows();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ListingRows50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSortByType50k)->Unit(benchmark::kMillisecond)->Iterations(5);
