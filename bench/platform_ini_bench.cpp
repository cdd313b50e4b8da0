// The INI store: parsing and writing a settings file, and one write through
// TIniFile (the whole file replaced atomically on disk).

#include "platform/IniDocument.h"
#include "platform/IniFile.h"

#include "BenchCorpus.h"

#include <benchmark/benchmark.h>

namespace {

// About the size of a full "settings.dat": 40 sections of 30 keys.
QByteArray GenerateSettings()
{
    // CRLF line endings and a blank line after each section; 40 × 30 gives 1,200 keys.
    QByteArray text;
    for (int s = 0; s < 40; ++s) {
        text += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 30; ++k)
            text += "Key" + QByteArray::number(k) + "=C:\\Program Files\\value " + QByteArray::number(s * k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

const QByteArray &Input()
{
    // Static, so it is built or read once and shared by all four benchmarks.
    static const QByteArray input = benchcorpus::corpusOr(GenerateSettings(), {".ini", ".dat"});
    return input;
}

void BM_IniParse(benchmark::State &state)
{
    const QByteArray &input = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(TIniDocument::Parse(input));
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}
BENCHMARK(BM_IniParse);

void BM_IniSerialize(benchmark::State &state)
{
    const QByteArray &input = Input();
    TIniDocument doc = TIniDocument::Parse(input);
    // Changed once before the loop; every iteration serializes the same modified document.
    doc.SetValue(u"Section1", u"Key1", QStringLiteral("changed"));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Serialize());
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}
BENCHMARK(BM_IniSerialize);

void BM_IniFileWrite(benchmark::State &state)
{
    const QByteArray &input = Input();
    // Each benchmark writes its own temporary copy, so the written counter never reaches the read
    // benchmark's file.
    TIniFile ini(benchcorpus::writeTemp(input, QStringLiteral("settings.dat")));
    int i = 0;
    for (auto _ : state)
        ini.WriteInteger(QStringLiteral("Bench"), QStringLiteral("Counter"), ++i);
    // Counted as the whole input per write, since the entire file is replaced.
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}
BENCHMARK(BM_IniFileWrite);

void BM_IniFileRead(benchmark::State &state)
{
    TIniFile ini(benchcorpus::writeTemp(Input(), QStringLiteral("read.dat")));
    // Key29 of Section20 is the last key of the 21st of 40 sections; in generated input it holds
    // 580.
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadInteger(QStringLiteral("Section20"), QStringLiteral("Key29"), 0));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_IniFileRead);

} // namespace
