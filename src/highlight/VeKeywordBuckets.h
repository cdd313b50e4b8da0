#pragma once
// A keyword table for the languages whose hash gives every keyword a bucket
// of its own: a word is hashed unit by unit while it is read, and then
// compared with the one keyword in its bucket. Each language brings the
// multiplier and the weight that spread its own words.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

template <typename TKind, std::uint32_t BucketCount, std::uint32_t Multiplier, std::uint32_t Weight>
class TVeKeywordBuckets
{
public:
    struct TEntry
    {
        const char16_t *Word = nullptr;
        TKind Kind{};
    };

    using TGroup = std::pair<std::span<const char16_t *const>, TKind>;

    TVeKeywordBuckets() = default;
    // The words of each group, of the group's kind; a later group's word takes its bucket.
    TVeKeywordBuckets(std::initializer_list<TGroup> groups)
    {
        for (const TGroup &group : groups)
            Add(group.first, group.second);
    }

    static constexpr std::uint32_t Step(std::uint32_t hash, char16_t unit)
    {
        return hash * Multiplier + std::uint32_t(unit) * Weight;
    }

    static std::uint32_t BucketOf(const char16_t *word)
    {
        std::uint32_t hash = 0;
        for (; *word; ++word)
            hash = Step(hash, *word);
        return hash % BucketCount;
    }

    void Add(std::span<const char16_t *const> words, TKind kind)
    {
        for (const char16_t *word : words)
            m_buckets[BucketOf(word)] = {word, kind};
    }

    // The bucket of a word whose units hashed to `hash`; Word is null in an empty one.
    const TEntry &Find(std::uint32_t hash) const { return m_buckets[hash % BucketCount]; }

private:
    std::array<TEntry, BucketCount> m_buckets{};
};
