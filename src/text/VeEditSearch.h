#pragma once
// TVeEditSearch: the plain-text search engine. A quick-search matcher (shift by
// the unit after the window) with a skip table over all 65,536 UTF-16 code
// units, and a vector scan that tests eight windows at once by their first and
// last units. Case-insensitive search compares units lower-cased one by one (the
// length never changes); whole-word search demands a word-break character or
// the line's end on both sides of a match.

#include "text/VeEditSearchCustom.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TVeEditSearch : public TVeEditSearchCustom
{
    Q_OBJECT

public:
    explicit TVeEditSearch(QObject *owner = nullptr);
    ~TVeEditSearch() override;

    QString GetPattern() const override { return fOrigPat; }
    // A pattern that differs from the working one is taken and the table
    // rebuilt before the next search; the match counter always restarts.
    void SetPattern(const QString &value) override;
    int GetLength(int index) const override;
    int GetResult(int index) const override;
    int GetResultCount() const override { return int(fResults.size()); }
    // soMatchCase and soWholeWord; the other options are the caller's.
    void SetOptions(TVeSearchOptions value) override;
    int FindAll(QStringView lineText) override;
    // The replacement, unchanged.
    QString Replace(const QString &occurrence, const QString &replacement, int resultIndex = -1) override;

    // Starts a scan of the text (which must stay alive until the scan is done)
    // and returns the 1-based column of the first match, 0 when there is none.
    // Raises EVeSearchError "Pattern is empty" for an empty pattern.
    int FindFirst(QStringView text);
    // The column of the next match after the last one, 0 when there is none.
    int Next();
    // Matches found since the pattern was set.
    int Count() const { return fCount; }
    bool Sensitive() const { return fSensitive; }
    bool Whole() const { return fWhole; }

    // Where the processor allows, the scan compares eight windows at a time by
    // their first and last units before it compares a window whole; the skip
    // table scan finds the same matches. On by default.
    void SetVectorScan(bool value);

    // The word-break characters of whole-word matching: the units below '0',
    // ':'..'@', '['..'^', '`', '{'..'~', U+00A7, U+00B0 and U+00B4.
    static bool IsWordBreakChar(char16_t c);

private:
    void DerivePattern();
    void InitShiftTable();

    QString fOrigPat;
    QString fPat; // lower-cased unless the search is case-sensitive
    int fPatLen = 0;
    std::unique_ptr<std::uint32_t[]> fShift; // indexed by the raw text unit
    bool fShiftInitialized = false;
    int fLookAt = 0;
    bool fVectorScan = true;
    bool fVectorReady = false;
    std::array<char16_t, 4> fFirsts{};
    std::array<char16_t, 4> fLasts{};
    bool fSensitive = false;
    bool fWhole = false;
    QStringView fText;
    qsizetype fRun = -1; // index of the last unit of the current window
    int fCount = 0;
    std::vector<int> fResults;
};
