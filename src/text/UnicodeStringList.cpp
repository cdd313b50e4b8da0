/*
 * Keeps each string with its object slot in a vector of items, and keeps a capacity counter of its
 * own apart from the vector's. Each mutating method checks its indexes, then brackets its edit
 * with Changing and Changed. These fire OnChanging and OnChange only while no BeginUpdate bracket
 * is open. When Sorted is set, Add places each string by Find's binary search under
 * CompareUnicodeText and the Duplicates setting, and Put and Insert throw.
 */
#include "text/UnicodeStringList.h"

#include "text/VeError.h"

#include <algorithm>

int CompareUnicodeText(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

TUnicodeStringList::~TUnicodeStringList() = default;

// limit is the highest valid index: Count() - 1 for reading or replacing, and Count() for Insert,
// which may append.
void TUnicodeStringList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString TUnicodeStringList::Get(int index) const
{
    CheckIndex(index, Count() - 1);
    return fItems[std::size_t(index)].string;
}

int TUnicodeStringList::GetCapacity() const { return fCapacity; }

int TUnicodeStringList::GetCount() const { return int(fItems.size()); }

TStringsObject TUnicodeStringList::GetObject(int index) const
{
    CheckIndex(index, Count() - 1);
    return fItems[std::size_t(index)].object;
}

void TUnicodeStringList::Put(int index, const QString &s)
{
    if (fSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index, Count() - 1);
    Changing();
    fItems[std::size_t(index)].string = s;
    Changed();
}

void TUnicodeStringList::PutObject(int index, TStringsObject obj)
{
    CheckIndex(index, Count() - 1);
    Changing();
    fItems[std::size_t(index)].object = obj;
    Changed();
}

void TUnicodeStringList::SetCapacity(int n)
{
    // Shrinking below the count drops the trailing items, and no change events fire.
    n = std::max(0, n);
    if (n < Count())
        fItems.resize(std::size_t(n));
    fItems.reserve(std::size_t(n));
    fCapacity = n;
}

void TUnicodeStringList::Grow()
{
    // Steps of 4 up to 12, then 16 until the counter passes 64, then a quarter: 0, 4, 8, 12, 28,
    // 44, 60, 76, 95.
    const int delta = fCapacity > 64 ? fCapacity / 4 : fCapacity > 8 ? 16 : 4;
    SetCapacity(fCapacity + delta);
}

void TUnicodeStringList::SetUpdateState(bool updating)
{
    // BeginUpdate calls this before raising the count, and EndUpdate calls it after lowering the
    // count to zero. So an outermost bracket fires one OnChanging and one OnChange, and the edits
    // inside it fire none.
    if (updating)
        Changing();
    else
        Changed();
}

int TUnicodeStringList::Add(const QString &s)
{
    int index = Count();
    // On a sorted list Find runs whether or not s is present, and leaves in index the insertion
    // point that keeps the order; an unsorted list appends. dupIgnore returns the existing index
    // and changes nothing; dupAccept inserts before the first equal string.
    if (fSorted && Find(s, index)) {
        if (fDuplicates == dupIgnore)
            return index;
        if (fDuplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    InsertItem(index, s);
    return index;
}

void TUnicodeStringList::Clear()
{
    // An empty list returns without events; otherwise the storage and the capacity counter both
    // drop to zero.
    if (Count() == 0)
        return;
    Changing();
    fItems.clear();
    fItems.shrink_to_fit();
    fCapacity = 0;
    Changed();
}

void TUnicodeStringList::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    Changing();
    fItems.erase(fItems.begin() + index);
    Changed();
}

void TUnicodeStringList::Exchange(int i, int j)
{
    CheckIndex(i, Count() - 1);
    CheckIndex(j, Count() - 1);
    Changing();
    std::swap(fItems[std::size_t(i)], fItems[std::size_t(j)]);
    Changed();
}

int TUnicodeStringList::IndexOf(const QString &s) const
{
    if (!fSorted)
        return TUnicodeStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TUnicodeStringList::Insert(int index, const QString &s)
{
    if (fSorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index, Count());
    InsertItem(index, s);
}

void TUnicodeStringList::InsertItem(int index, const QString &s)
{
    Changing();
    // The reserve grows only when the count has reached the capacity counter. The new item starts
    // with an empty object slot.
    if (Count() == fCapacity)
        Grow();
    fItems.insert(fItems.begin() + index, TItem{s, nullptr});
    Changed();
}

void TUnicodeStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TUnicodeStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

bool TUnicodeStringList::Find(const QString &s, int &index) const
{
    bool found = false;
    int l = 0, h = Count() - 1;
    while (l <= h) {
        const int i = (l + h) >> 1;
        const int c = CompareUnicodeText(fItems[std::size_t(i)].string, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            // On a match the search stops at once unless dupAccept is set; then it goes on
            // leftwards, so index ends on the first equal string. Example with dupAccept over [a,
            // b, b, c] seeking B: i=1 matches and h=0, then "a" is less at i=0 and l=1, giving
            // index 1.
            if (c == 0) {
                found = true;
                if (fDuplicates != dupAccept)
                    l = i;
            }
        }
    }
    index = l;
    return found;
}

// Partitions around the item at p; when a swap moves that item, p follows it. The left part
// recurses and the right part loops.
void TUnicodeStringList::QuickSort(int l, int r)
{
    int i = 0;
    do {
        i = l;
        int j = r;
        int p = (l + r) >> 1;
        do {
            while (CompareUnicodeText(fItems[std::size_t(i)].string, fItems[std::size_t(p)].string) < 0)
                ++i;
            while (CompareUnicodeText(fItems[std::size_t(j)].string, fItems[std::size_t(p)].string) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(fItems[std::size_t(i)], fItems[std::size_t(j)]);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSort(l, j);
        l = i;
    } while (i < r);
}

void TUnicodeStringList::Sort()
{
    if (fSorted || Count() < 2)
        return;
    Changing();
    QuickSort(0, Count() - 1);
    Changed();
}

void TUnicodeStringList::SetSorted(bool value)
{
    if (value == fSorted)
        return;
    // Sort runs before the flag is set, because Sort returns at once on a list already flagged as
    // sorted. Clearing the flag leaves the order as it is.
    if (value)
        Sort();
    fSorted = value;
}
