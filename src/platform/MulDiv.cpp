/*
 * Scales number by numerator/denominator through a 64-bit product, rounds the magnitude half up so
 * ties move away from zero, and returns -1 for a zero denominator or a result beyond 32 bits.
 */
#include "platform/MulDiv.h"

#include <cstdlib>
#include <limits>

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * std::int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    const std::uint64_t p = product < 0 ? std::uint64_t(-(product + 1)) + 1 : std::uint64_t(product);
    const std::uint64_t d = denominator < 0 ? std::uint64_t(-(std::int64_t(denominator))) : std::uint64_t(denominator);
    // Adding half the divisor rounds: 7*1/2 gives (7+1)/2 = 4, and -7*1/2 gives -4.
    const std::uint64_t q = (p + d / 2) / d;
    if (q > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return -1;
    return negative ? -std::int32_t(q) : std::int32_t(q);
}
