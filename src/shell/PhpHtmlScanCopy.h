#pragma once
// A second PHP-and-HTML multi-language highlighter set up like the editor data
// module's, for a thread that scans ranges: it is built the same way, takes
// the Enabled states of the original and its languages, and owns all of its
// parts. Colours do not matter to a range scan and are not copied.

#include "highlight/MultiSynRangeHandler.h"
#include "highlight/VeMultiSyn.h"
#include "text/VeEditHighlighter.h"

#include <memory>

struct TPhpHtmlHighlighters;

class TPhpHtmlScanCopy final : public TVeEditHighlighter
{
public:
    // `multi` and `parts` are the originals.
    TPhpHtmlScanCopy(const TVeMultiSyn &multi, const TPhpHtmlHighlighters &parts);
    ~TPhpHtmlScanCopy() override;

    void ResetRange() override { fMulti.ResetRange(); }
    void SetRange(TVeRange range) override { fMulti.SetRange(range); }
    TVeRange GetRange() const override { return fMulti.GetRange(); }
    void SetLine(const QString &text, int lineIndex) override { fMulti.SetLine(text, lineIndex); }
    bool GetEol() const override { return fMulti.GetEol(); }
    void Next() override { fMulti.Next(); }
    void NextToEol() override { fMulti.NextToEol(); }
    int GetTokenPos() const override { return fMulti.GetTokenPos(); }
    int GetTokenLen() const override { return fMulti.GetTokenLen(); }
    QString GetToken() const override { return fMulti.GetToken(); }
    int GetTokenKind() const override { return fMulti.GetTokenKind(); }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return fMulti.GetTokenAttribute(); }
    bool IsIdentChar(QChar ch) const override { return fMulti.IsIdentChar(ch); }
    bool IsWhiteChar(QChar ch) const override { return fMulti.IsWhiteChar(ch); }
    bool IsWordBreakChar(QChar ch) const override { return fMulti.IsWordBreakChar(ch); }

private:
    TVeMultiSyn fMulti; // owns the languages
    TMultiSynRangeHandler fRanges;
};
