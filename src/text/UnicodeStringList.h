#pragma once
// TUnicodeStringList: the concrete UTF-16 string list, optionally sorted with a
// case-insensitive comparison, with change events.

#include "text/UnicodeStrings.h"

#include <functional>
#include <vector>

// What adding a string that a sorted list already holds does.
enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TUnicodeStringList : public TUnicodeStrings
{
public:
    using TNotifyEvent = std::function<void(TUnicodeStringList *sender)>;

    TUnicodeStringList() = default;
    ~TUnicodeStringList() override;

    QString Get(int index) const override;
    int GetCapacity() const override;
    int GetCount() const override;
    TStringsObject GetObject(int index) const override;
    void Put(int index, const QString &s) override;
    void PutObject(int index, TStringsObject obj) override;
    void SetCapacity(int n) override;
    void SetUpdateState(bool updating) override;
    int Add(const QString &s) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int i, int j) override;
    int IndexOf(const QString &s) const override;
    void Insert(int index, const QString &s) override;

    virtual void Changed();
    virtual void Changing();
    // Binary search with the case-insensitive comparison: whether s is there,
    // and its position or the place to insert it.
    virtual bool Find(const QString &s, int &index) const;
    virtual void Sort();

    bool Sorted() const { return fSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates value) { fDuplicates = value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

private:
    struct TItem {
        QString string;
        TStringsObject object = nullptr;
    };

    void CheckIndex(int index, int limit) const;
    void InsertItem(int index, const QString &s);
    void Grow();
    void QuickSort(int l, int r);

    std::vector<TItem> fItems;
    int fCapacity = 0;
    bool fSorted = false;
    TDuplicates fDuplicates = dupIgnore;
};

// The comparison of sorted lists: case-insensitive, by code point after case folding.
int CompareUnicodeText(const QString &a, const QString &b);
