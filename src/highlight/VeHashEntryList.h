#pragma once
// Keyword lookup through hash buckets: each bucket holds a chain of entries
// ordered by keyword length. Used by the highlighters whose word lists are
// looked up by a hash of the scanned identifier.

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Raised when a keyword is added twice to one bucket.
class EVeHashEntry : public std::runtime_error
{
public:
    explicit EVeHashEntry(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TVeHashEntry
{
public:
    TVeHashEntry(const QString &keyword, int kind);
    virtual ~TVeHashEntry();
    TVeHashEntry(const TVeHashEntry &) = delete;
    TVeHashEntry &operator=(const TVeHashEntry &) = delete;

    // Adds newEntry to the chain headed by this entry and returns the new head:
    // a shorter keyword goes in front, others further down; a keyword equal to
    // one in the chain (ignoring case) raises EVeHashEntry. Takes ownership.
    virtual TVeHashEntry *AddEntry(TVeHashEntry *newEntry);

    TVeHashEntry *Next() const { return m_next; }
    int KeyLen() const { return m_keyLen; }
    const QString &Keyword() const { return m_keyword; }
    int Kind() const { return m_kind; }

private:
    TVeHashEntry *m_next = nullptr; // owned
    int m_keyLen;
    QString m_keyword;
    int m_kind;
};

class TVeHashEntryList
{
public:
    TVeHashEntryList() = default;
    ~TVeHashEntryList();
    TVeHashEntryList(const TVeHashEntryList &) = delete;
    TVeHashEntryList &operator=(const TVeHashEntryList &) = delete;

    // The chain of hashKey, nullptr outside the list.
    TVeHashEntry *Get(int hashKey) const;
    // Grows the list to hashKey + 1 slots when needed; takes ownership of entry.
    void Put(int hashKey, TVeHashEntry *entry);
    void Clear();
    int Count() const { return int(m_slots.size()); }

private:
    std::vector<TVeHashEntry *> m_slots;
};

using TVeKeywordProc = std::function<void(const QString &keyword, int kind)>;
using TVeIdentCharFunc = std::function<bool(QChar ch)>;

// Calls keywordProc for each run of identifier characters in keywordList, in order.
void EnumerateKeywords(int kind, const QString &keywordList, const TVeIdentCharFunc &isIdentifierChar,
                       const TVeKeywordProc &keywordProc);
