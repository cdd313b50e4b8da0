// The main function of every benchmark program: Google Benchmark's own, and
// then the teardown steps the benchmarks registered.

#include "BenchTeardown.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>> &Steps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

} // namespace

void BenchAtTeardown(std::function<void()> step)
{
    Steps().push_back(std::move(step));
}

void RunBenchTeardown()
{
    std::vector<std::function<void()>> &steps = Steps();
    while (!steps.empty()) {
        std::function<void()> step = std::move(steps.back());
        steps.pop_back();
        step();
    }
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunBenchTeardown();
    return 0;
}
