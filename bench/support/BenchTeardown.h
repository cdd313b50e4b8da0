#pragma once
// Work the benchmarks' main function does after the last run and before it
// returns, newest first: objects that must go before the program's static
// state is destroyed (the application object above all).

#include <functional>

void BenchAtTeardown(std::function<void()> step);
void RunBenchTeardown();
