#include "compare/LineIds.h"

#include "compare/LineHash.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Open addressing from line text to id. The table never grows: it is sized for
// the worst case of every line being distinct, at most 80 % full then. Slots
// are small, so a run of probes mostly stays within one cache line.
class TLineTable
{
public:
    explicit TLineTable(qsizetype lines)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(lines) + std::size_t(lines) / 4)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_keys.reserve(std::size_t(lines));
    }

    static std::uint32_t Hash(QByteArrayView key) { return std::uint32_t(qHash(key, 0)); }

    void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }

    // The id of `key`; a new key is kept as a view, or as a copy when `copy`
    // is set (for keys in a scratch buffer).
    qint32 IdOf(QByteArrayView key, std::uint32_t hash, bool copy = false)
    {
        std::size_t i = hash & m_mask;
        for (;;) {
            Slot &slot = m_slots[i];
            if (slot.idPlusOne == 0) {
                slot.hash = hash;
                slot.idPlusOne = qint32(m_keys.size()) + 1;
                m_keys.push_back(copy ? Keep(key) : key);
                return slot.idPlusOne - 1;
            }
            if (slot.hash == hash && m_keys[std::size_t(slot.idPlusOne - 1)] == key)
                return slot.idPlusOne - 1;
            i = (i + 1) & m_mask;
        }
    }

private:
    // Copies a key into storage that never moves.
    QByteArrayView Keep(QByteArrayView key)
    {
        constexpr std::size_t kChunk = 64 * 1024;
        const std::size_t size = std::size_t(key.size());
        if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
            m_chunkSize = std::max(kChunk, size);
            m_chunks.push_back(std::make_unique<char[]>(m_chunkSize));
            m_chunkUsed = 0;
        }
        char *to = m_chunks.back().get() + m_chunkUsed;
        std::copy(key.begin(), key.end(), to);
        m_chunkUsed += size;
        return QByteArrayView(to, key.size());
    }

    struct Slot {
        std::uint32_t hash = 0;
        qint32 idPlusOne = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<QByteArrayView> m_keys; // views into the lines or into m_chunks
    std::size_t m_mask = 0;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_chunkSize = 0;
    std::size_t m_chunkUsed = 0;
};

} // namespace

void MakeLineIds(const QList<QByteArray> &Lines1, const QList<QByteArray> &Lines2, bool IgnoreCase, bool IgnoreBlanks,
                 QList<qint32> &Ids1, QList<qint32> &Ids2)
{
    // Lines go through the table in blocks: first every key of a block is
    // made and hashed and its slot fetched, then the block is looked up, so
    // that the slots' cache misses overlap. Normalised keys are made in a
    // scratch buffer; only the distinct ones are kept, in the table. A line
    // that was lower-cased as windows-1252 is marked with a leading 0xFF, a
    // byte that never occurs in UTF-8, so that it cannot meet a UTF-8 line with
    // the same bytes.
    constexpr qsizetype kBlock = 32;
    const bool plain = !IgnoreCase && !IgnoreBlanks;
    TLineTable table(Lines1.size() + Lines2.size());
    std::string scratch;
    std::size_t ends[kBlock];
    QByteArrayView keys[kBlock];
    std::uint32_t hashes[kBlock];
    for (const auto &[lines, ids] : {std::pair(&Lines1, &Ids1), std::pair(&Lines2, &Ids2)}) {
        const qsizetype count = lines->size();
        ids->resize(count);
        for (qsizetype base = 0; base < count; base += kBlock) {
            const qsizetype size = std::min(kBlock, count - base);
            if (plain) {
                for (qsizetype i = 0; i < size; ++i)
                    keys[i] = (*lines)[base + i];
            } else {
                scratch.clear();
                for (qsizetype i = 0; i < size; ++i) {
                    const std::size_t start = scratch.size();
                    if (AppendNormalisedLine((*lines)[base + i], IgnoreCase, IgnoreBlanks, scratch))
                        scratch.insert(scratch.begin() + std::ptrdiff_t(start), '\xFF');
                    ends[i] = scratch.size();
                }
                for (qsizetype i = 0; i < size; ++i) {
                    const std::size_t start = i == 0 ? 0 : ends[i - 1];
                    keys[i] = QByteArrayView(scratch.data() + start, qsizetype(ends[i] - start));
                }
            }
            for (qsizetype i = 0; i < size; ++i) {
                hashes[i] = TLineTable::Hash(keys[i]);
                table.Prefetch(hashes[i]);
            }
            for (qsizetype i = 0; i < size; ++i)
                (*ids)[base + i] = table.IdOf(keys[i], hashes[i], !plain);
        }
    }
}
