#pragma once
// A highlighter for editor tests: each line is one token, its range after the
// line is what RangeAfter makes of the range before it and the text, and only
// blanks break words.

#include "text/VeEditHighlighter.h"

#include <QString>

class TWholeLineHighlighter : public TVeEditHighlighter
{
public:
    void ResetRange() override { m_range = 0; }
    void SetRange(TVeRange range) override { m_range = range; }
    TVeRange GetRange() const override { return m_range; }
    void SetLine(const QString &text, int) override
    {
        m_range = RangeAfter(m_range, text);
        m_size = text.size();
    }
    bool GetEol() const override { return m_size == 0; }
    void Next() override { m_size = 0; }
    void NextToEol() override { m_size = 0; }
    int GetTokenPos() const override { return 0; }
    int GetTokenLen() const override { return int(m_size); }
    QString GetToken() const override { return QString(); }
    int GetTokenKind() const override { return 0; }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return nullptr; }
    bool IsIdentChar(QChar ch) const override { return !ch.isSpace(); }
    bool IsWhiteChar(QChar ch) const override { return ch.isSpace(); }
    bool IsWordBreakChar(QChar ch) const override { return ch == u' '; }

protected:
    virtual TVeRange RangeAfter(TVeRange before, const QString &) const { return before; }

private:
    TVeRange m_range = 0;
    qsizetype m_size = 0;
};
