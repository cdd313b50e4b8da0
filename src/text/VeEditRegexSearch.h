#pragma once
// TVeEditRegexSearch: the regular-expression search engine (PCRE2 through
// QRegularExpression). Each line is matched whole, so anchors, \b and
// look-around see the line as it is; a replacement is built from the captures
// of the match found in the line.
//
// Replacement templates: $0..$99 and ${n} insert a capture (a group that does
// not exist or took no part gives nothing; two digits after $ are read as one
// number), $$ a dollar sign, \n a line feed, \t a tab and \\ a backslash. Any
// other $ or \ stands for itself.

#include "text/VeEditSearch.h"
#include "text/VeEditSearchCustom.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class TVeEditRegexSearch : public TVeEditSearchCustom
{
    Q_OBJECT

public:
    explicit TVeEditRegexSearch(QObject *owner = nullptr);
    ~TVeEditRegexSearch() override;

    QString GetPattern() const override { return fRegex.pattern(); }
    void SetPattern(const QString &value) override;
    int GetLength(int index) const override;
    int GetResult(int index) const override;
    int GetResultCount() const override { return int(fPositions.size()); }
    // Case-insensitive unless soMatchCase; whole-word matching is not applied.
    void SetOptions(TVeSearchOptions value) override;
    // Raises EVeSearchError for a malformed expression or a match that exceeds
    // the engine's limits.
    int FindAll(QStringView lineText) override;
    // The template expanded with the captures of the resultIndex-th match of
    // the last FindAll. Without a valid index, every match of the expression
    // in occurrence is replaced by the template expanded with its captures.
    QString Replace(const QString &occurrence, const QString &replacement, int resultIndex = -1) override;

    // The literal that every match begins with, when the expression has one
    // that can be checked cheaply (lines without it are not handed to the
    // expression engine); empty otherwise.
    QString RequiredPrefix() const { return fPrefix; }

private:
    void Prepare();
    void CheckPattern() const;
    [[noreturn]] void RaiseMatchError() const;
    // Hands every match of the text to take, from left to right; false when
    // there is none. Raises on an engine error, also after earlier matches.
    bool ForEachMatch(QStringView text, const std::function<void(const QRegularExpressionMatch &)> &take);

    QRegularExpression fRegex;
    bool fCaseSensitive = false;
    bool fPrepared = false;
    QString fPrefix;
    TVeEditSearch fPrefilter;
    std::vector<int> fPositions; // 1-based
    std::vector<int> fLengths;
    int fGroups = 0;               // capture groups per match, group 0 included
    std::vector<qsizetype> fCaps;  // start and length of every group of every match
    QString fLine;                 // the line the captures point into
};

// The text with every unpaired surrogate replaced by U+FFFD, so that the
// expression engine accepts it; the same length. Returns the text itself when
// it has none, else a view of storage.
QStringView VeMatchableText(QStringView text, QString &storage);

// Expands a replacement template; capture(n) gives group n's text (empty for a
// group that does not exist or took no part).
QString VeExpandReplaceTemplate(QStringView tmpl, const std::function<QStringView(int group)> &capture);

// The literal that every match of the expression begins with, as far as it can
// be read off the pattern safely; for a case-insensitive expression only units
// whose case partners are all found by per-unit lower-casing are kept.
QString VeRegexLiteralPrefix(const QString &pattern, bool caseSensitive);
