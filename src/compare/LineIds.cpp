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

    qint32 IdOf(QByteArrayView key)
    {
        const std::uint32_t hash = std::uint32_t(qHash(key, 0));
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

} // namespace

void MakeLineIds(const QList<QByteArray> &Lines1, const QList<QByteArray> &Lines2, bool IgnoreCase, bool IgnoreBlanks,
                 QList<qint32> &Ids1, QList<qint32> &Ids2)
{
    TLineTable table(Lines1.size() + Lines2.size());
    Ids1.resize(Lines1.size());
    Ids2.resize(Lines2.size());

    if (!IgnoreCase && !IgnoreBlanks) {
        for (qsizetype i = 0; i < Lines1.size(); ++i)
            Ids1[i] = table.IdOf(Lines1[i]);
        for (qsizetype i = 0; i < Lines2.size(); ++i)
            Ids2[i] = table.IdOf(Lines2[i]);
        return;
    }

    // The normalised texts must outlive the table's views of them. A line that
    // was lower-cased as windows-1252 is marked with a leading 0xFF, a byte that
    // never occurs in UTF-8, so it cannot meet a UTF-8 line with the same bytes.
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(Lines1.size() + Lines2.size()));
    auto idOf = [&](const QByteArray &line) {
        bool asAnsi = false;
        QByteArray text = NormaliseLine(line, IgnoreCase, IgnoreBlanks, &asAnsi);
        if (asAnsi)
            text.prepend('\xFF');
        texts.push_back(std::move(text));
        return table.IdOf(texts.back());
    };
    for (qsizetype i = 0; i < Lines1.size(); ++i)
        Ids1[i] = idOf(Lines1[i]);
    for (qsizetype i = 0; i < Lines2.size(); ++i)
        Ids2[i] = idOf(Lines2[i]);
}
