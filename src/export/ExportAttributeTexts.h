#pragma once
// The text an exporter writes for each highlighter attribute (an HTML span
// tag, a TeX command), filled once per export. Tokens change attribute nearly
// every time, so a small table keyed by the attribute's address sits in front
// of the hash and answers most look-ups with one comparison.

#include <QByteArray>
#include <QHash>

#include <array>
#include <cstdint>

class TVeHighlighterAttributes;

class TExportAttributeTexts
{
public:
    bool IsEmpty() const { return m_texts.isEmpty(); }
    void Clear()
    {
        m_texts.clear();
        m_slots.fill({});
    }
    // Only while filling: a look-up keeps pointers into the hash.
    void Insert(const TVeHighlighterAttributes *attri, const QByteArray &text)
    {
        m_texts.insert(attri, text);
        m_slots.fill({});
    }
    // The text of the attribute; null when it has none.
    const QByteArray *Find(const TVeHighlighterAttributes *attri)
    {
        TSlot &slot = m_slots[(reinterpret_cast<std::uintptr_t>(attri) >> 4) % m_slots.size()];
        if (slot.Key != attri || !slot.Filled) {
            const auto it = m_texts.constFind(attri);
            slot = {attri, it == m_texts.cend() ? nullptr : &*it, true};
        }
        return slot.Text;
    }

private:
    struct TSlot {
        const TVeHighlighterAttributes *Key = nullptr;
        const QByteArray *Text = nullptr;
        bool Filled = false;
    };
    QHash<const TVeHighlighterAttributes *, QByteArray> m_texts;
    std::array<TSlot, 64> m_slots{};
};
