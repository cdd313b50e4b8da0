#pragma once
#include <cstdint>

// number * numerator / denominator with a 64-bit intermediate, rounded to the
// nearest integer (halves away from zero). Returns -1 when the denominator is 0
// or the result does not fit in 32 bits.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);
