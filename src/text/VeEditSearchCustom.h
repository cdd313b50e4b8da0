#pragma once
// The search engine interface of the editor: the option set, the answer to the
// replace prompt, and TVeEditSearchCustom, which finds every match of a pattern
// in one line and builds the text that replaces a match. The editor's search
// and replace walks its lines and asks an engine for the matches of each; the
// engine keeps the matches of the last line it searched.

#include "platform/VeError.h"
#include "text/VeEditTypes.h"
#include "text/VeSet.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <cstdint>

enum TVeSearchOption : std::uint8_t {
    soMatchCase,
    soWholeWord,
    soBackwards,
    soEntireScope,
    soSelectedOnly,
    soReplace,
    soReplaceAll,
    soPrompt
};
// One byte: soMatchCase 1, soWholeWord 2, soBackwards 4, ... soPrompt 128.
using TVeSearchOptions = TVeSet<TVeSearchOption, std::uint8_t>;

// The answer to the replace prompt, TVeReplaceAction (raCancel 0, raSkip 1,
// raReplace 2, raReplaceAll 3), is one of the editor's small enumerations.

// A search engine's failure: an empty pattern, a malformed expression, a match
// that exceeded the expression engine's limits.
class EVeSearchError : public EVeError
{
public:
    using EVeError::EVeError;
};

// Engines are shared components: editors observe them (QPointer) and forget
// one that is destroyed.
class TVeEditSearchCustom : public QObject
{
    Q_OBJECT

public:
    explicit TVeEditSearchCustom(QObject *owner = nullptr) : QObject(owner) {}

    virtual QString GetPattern() const = 0;
    virtual void SetPattern(const QString &value) = 0;
    // Length of the index-th match (0-based) of the last FindAll.
    virtual int GetLength(int index) const = 0;
    // 1-based start column of the index-th match (0-based); 0 outside the list.
    virtual int GetResult(int index) const = 0;
    virtual int GetResultCount() const = 0;
    virtual void SetOptions(TVeSearchOptions value) = 0;
    // Finds every match in the line, from left to right without overlaps;
    // returns their number. A failure of the engine (a malformed expression, a
    // match that exceeds the engine's limits) raises EVeSearchError and is
    // never reported as "no match".
    virtual int FindAll(QStringView lineText) = 0;
    // The text that replaces a match. resultIndex names the match of the last
    // FindAll whose text is occurrence, so that an engine can use what it
    // learnt about that match in its line (the captures of an expression);
    // -1 when the caller cannot name it.
    virtual QString Replace(const QString &occurrence, const QString &replacement, int resultIndex = -1) = 0;

    QString Pattern() const { return GetPattern(); }
    int Results(int index) const { return GetResult(index); }
    int Lengths(int index) const { return GetLength(index); }
    int ResultCount() const { return GetResultCount(); }
};
