#include "compare/LineIds.h"

#include "compare/LineHash.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <cstdint>
#include <vector>

namespace {

// Open addressing from line text to id; the table never grows, it is sized for
// the worst case of every line being distinct.
class TLineTable
{
public:
    explicit TLineTable(qsizetype lines)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(lines) * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_keys.reserve(std::size_t(lines));
    }

    static std::uint32_t Hash(QByteArrayView key) { return std::uint32_t(qHash(key, 0)); }

    void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }

    qint32 IdOf(QByteArrayView key, std::uint32_t hash)
    {
        std::size_t i = hash & m_mask;
        for (;;) {
            Slot &slot = m_slots[i];
            if (slot.idPlusOne == 0) {
                slot.hash = hash;
                slot.idPlusOne = qint32(m_keys.size()) + 1;
                m_keys.push_back(key);
                return slot.idPlusOne - 1;
            }
            if (slot.hash == hash && m_keys[std::size_t(slot.idPlusOne - 1)] == key)
                return slot.idPlusOne - 1;
            i = (i + 1) & m_mask;
        }
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        qint32 idPlusOne = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<QByteArrayView> m_keys; // views into the lines or their normalised texts
    std::size_t m_mask = 0;
};

// Looks the keys up in two passes, hashes first, so that the table slot of a
// line some way ahead can be fetched while the current one is compared.
template <typename KeyOf>
void AssignIds(TLineTable &table, qsizetype count, KeyOf keyOf, QList<qint32> &ids, std::vector<std::uint32_t> &hashes)
{
    constexpr qsizetype kAhead = 16;
    ids.resize(count);
    hashes.resize(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        hashes[std::size_t(i)] = TLineTable::Hash(keyOf(i));
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count)
            table.Prefetch(hashes[std::size_t(i + kAhead)]);
        ids[i] = table.IdOf(keyOf(i), hashes[std::size_t(i)]);
    }
}

} // namespace

void MakeLineIds(const QList<QByteArray> &Lines1, const QList<QByteArray> &Lines2, bool IgnoreCase, bool IgnoreBlanks,
                 QList<qint32> &Ids1, QList<qint32> &Ids2)
{
    TLineTable table(Lines1.size() + Lines2.size());
    std::vector<std::uint32_t> hashes;

    if (!IgnoreCase && !IgnoreBlanks) {
        AssignIds(table, Lines1.size(), [&](qsizetype i) { return QByteArrayView(Lines1[i]); }, Ids1, hashes);
        AssignIds(table, Lines2.size(), [&](qsizetype i) { return QByteArrayView(Lines2[i]); }, Ids2, hashes);
        return;
    }

    // The normalised texts must outlive the table's views of them. A line that
    // was lower-cased as windows-1252 is marked with a leading 0xFF, a byte that
    // never occurs in UTF-8, so it cannot meet a UTF-8 line with the same bytes.
    auto normalise = [&](const QList<QByteArray> &lines) {
        std::vector<QByteArray> texts;
        texts.reserve(std::size_t(lines.size()));
        for (const QByteArray &line : lines) {
            bool asAnsi = false;
            texts.push_back(NormaliseLine(line, IgnoreCase, IgnoreBlanks, &asAnsi));
            if (asAnsi)
                texts.back().prepend('\xFF');
        }
        return texts;
    };
    const std::vector<QByteArray> texts1 = normalise(Lines1);
    const std::vector<QByteArray> texts2 = normalise(Lines2);
    AssignIds(table, Lines1.size(), [&](qsizetype i) { return QByteArrayView(texts1[std::size_t(i)]); }, Ids1, hashes);
    AssignIds(table, Lines2.size(), [&](qsizetype i) { return QByteArrayView(texts2[std::size_t(i)]); }, Ids2, hashes);
}
