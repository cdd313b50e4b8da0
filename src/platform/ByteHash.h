#pragma once
// A fast hash of a short run of bytes (a line, a key) for tables that look up
// millions of them. Qt's qHashBits mixes short keys with legacy SSE code right
// after AVX code, which costs some processors a state change on every call
// (seen: 200 ns for an 8-byte key against 13 ns for a 20-byte one); this one
// stays in general registers: eight bytes at a time, each folded in with a
// 64x64->128-bit multiply, and never copies a byte at a time (a short tail
// copied through memory stalls the load that reads it back). Not for keys an
// attacker chooses.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytehash_detail {

constexpr std::uint64_t kOdd1 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kOdd2 = 0xD6E8FEB86659FD93ull;

inline std::uint64_t Fold(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return std::uint64_t(product) ^ std::uint64_t(product >> 64);
}

} // namespace bytehash_detail

inline std::uint64_t ByteHash(const void *data, std::size_t size, std::uint64_t seed = 0)
{
    using namespace bytehash_detail;
    const auto *p = static_cast<const unsigned char *>(data);
    const auto load64 = [](const unsigned char *at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    const auto load32 = [](const unsigned char *at) {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        return std::uint64_t(word);
    };
    std::uint64_t h = Fold(seed ^ kOdd1, std::uint64_t(size) ^ kOdd2);
    if (size > 8) {
        std::size_t n = size;
        for (; n > 8; n -= 8, p += 8)
            h = Fold(h ^ load64(p), kOdd2);
        // The last word ends at the end, overlapping the one before it (the
        // size is mixed in already), so that no byte is copied one by one.
        h = Fold(h ^ load64(p + n - 8), kOdd2);
    } else if (size >= 4) {
        h = Fold(h ^ (load32(p) | load32(p + size - 4) << 32), kOdd2);
    } else if (size > 0) {
        h = Fold(h ^ (std::uint64_t(p[0]) | std::uint64_t(p[size / 2]) << 8 | std::uint64_t(p[size - 1]) << 16),
                 kOdd2);
    }
    return Fold(h ^ (h >> 29), kOdd1);
}
