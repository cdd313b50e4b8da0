/*
 * Builds and owns keyword hash buckets. A TVeHashEntryList maps each non-negative hash key to a
 * singly linked chain of TVeHashEntry objects, and each entry owns the rest of the chain through
 * its next pointer. Put grows the slot vector on demand and passes the new entry to AddEntry,
 * which keeps each chain sorted by keyword length and rejects keywords that match ignoring case.
 * Get reads a chain back. EnumerateKeywords splits a keyword text into identifier runs and hands
 * each one to a callback, so a caller can feed Put from plain text.
 */
#include "highlight/VeHashEntryList.h"

TVeHashEntry::TVeHashEntry(const QString &keyword, int kind)
    : m_keyLen(int(keyword.size())), m_keyword(keyword), m_kind(kind)
{
}

TVeHashEntry::~TVeHashEntry()
{
    // Iteratively, so a long chain cannot exhaust the stack.
    TVeHashEntry *next = m_next;
    m_next = nullptr;
    while (next) {
        TVeHashEntry *after = next->m_next;
        // Cleared before the delete so the deleted entry's destructor finds an empty chain and
        // does not walk the rest a second time.
        next->m_next = nullptr;
        delete next;
        next = after;
    }
}

TVeHashEntry *TVeHashEntry::AddEntry(TVeHashEntry *newEntry)
{
    if (!newEntry)
        return this;
    // Walk the chain to the insertion point, checking every entry passed for the duplicate.
    TVeHashEntry *head = this;
    TVeHashEntry *prev = nullptr;
    TVeHashEntry *cur = this;
    while (cur) {
        if (QString::compare(newEntry->m_keyword, cur->m_keyword, Qt::CaseInsensitive) == 0) {
            const QString existing = cur->m_keyword;
            // The new entry is deleted before the throw because the caller already handed over
            // ownership; the chain itself is left untouched.
            delete newEntry;
            throw EVeHashEntry(QStringLiteral("Keyword \"%1\" already in list").arg(existing));
        }
        // The test is strictly less, so a new keyword goes after every entry of equal length. With
        // lengths 2, 4, 4, 6, a new length-4 entry lands between the second 4 and the 6.
        if (newEntry->m_keyLen < cur->m_keyLen)
            break;
        prev = cur;
        cur = cur->m_next;
    }
    newEntry->m_next = cur;
    // No predecessor means the new keyword is shorter than the old head, so it becomes the head,
    // and the caller must store the returned pointer.
    if (prev)
        prev->m_next = newEntry;
    else
        head = newEntry;
    return head;
}

TVeHashEntryList::~TVeHashEntryList() { Clear(); }

TVeHashEntry *TVeHashEntryList::Get(int hashKey) const
{
    // Keys outside the list give nullptr rather than failing, so any hash value can be looked up.
    if (hashKey < 0 || hashKey >= int(m_slots.size()))
        return nullptr;
    return m_slots[std::size_t(hashKey)];
}

void TVeHashEntryList::Put(int hashKey, TVeHashEntry *entry)
{
    // Put owns entry from the call on, so even a rejected entry is freed.
    if (hashKey < 0) {
        delete entry;
        throw std::out_of_range("TVeHashEntryList::Put: negative hash key");
    }
    // An empty list given key 5 grows to 6 slots, and slots 0 to 4 stay null.
    if (hashKey >= int(m_slots.size()))
        m_slots.resize(std::size_t(hashKey) + 1, nullptr);
    TVeHashEntry *&slot = m_slots[std::size_t(hashKey)];
    if (!slot)
        slot = entry;
    else
        slot = slot->AddEntry(entry);
}

void TVeHashEntryList::Clear()
{
    // Deleting each head frees its whole chain through the entry destructor; deleting a null slot
    // does nothing.
    for (TVeHashEntry *chain : m_slots)
        delete chain;
    m_slots.clear();
}

void EnumerateKeywords(int kind, const QString &keywordList, const TVeIdentCharFunc &isIdentifierChar,
                       const TVeKeywordProc &keywordProc)
{
    if (!keywordProc || keywordList.isEmpty())
        return;
    const qsizetype n = keywordList.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && !isIdentifierChar(keywordList[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && isIdentifierChar(keywordList[i]))
            ++i;
        // For "if, else" the runs are "if" and "else"; the first inner loop skips the comma and
        // the space between them.
        keywordProc(keywordList.mid(start, i - start), kind);
        ++i; // the one character after the keyword
    }
}
