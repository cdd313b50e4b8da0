#pragma once
// The fuzz targets' check: a condition that does not hold is named on
// standard error and the run aborts, so that the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define check(condition)                                                                                       \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                            \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)
