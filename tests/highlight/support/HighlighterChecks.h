#pragma once
// Property checks that every highlighter must pass, shared by the property tests
// and the fuzz targets (header-only: the fuzz targets link only the library).
//
//  - the tokens of a line tile it exactly, each at least one code unit, GetToken
//    is the line's text at the token's position, and the end of the line comes;
//  - with an expanded line the expanded tokens tile it too;
//  - SetRange(GetRange()) between two lines continues exactly as an unbroken scan;
//  - any range value given to SetRange is safe, and its GetRange round-trips;
//  - a line skimmed (SkimLine) ends in the range its scan ends in.
// Each check returns an empty string, or a description of the first violation.

#include "highlight/VeCustomHighlighter.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace hlcheck {

struct TToken
{
    int Pos = 0;
    QString Text;
    int Kind = 0;
    const TVeHighlighterAttributes *Attr = nullptr;
    bool operator==(const TToken &) const = default;
};

inline std::string Describe(const QString &s)
{
    std::ostringstream out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 32 && u < 127)
            out << char(u);
        else
            out << "\\u" << std::hex << int(u) << std::dec;
    }
    return out.str();
}

// Reads the line's tokens; `error` receives a violation of the tiling rules.
inline std::vector<TToken> ReadTokens(TVeCustomHighlighter &hl, const QString &line, std::string &error)
{
    std::vector<TToken> tokens;
    int expected = 0;
    const int limit = int(line.size()) + 2;
    for (int step = 0; !hl.GetEol(); ++step) {
        if (step > limit) {
            error = "no end of line after " + std::to_string(step) + " tokens";
            return tokens;
        }
        TToken t{hl.GetTokenPos(), hl.GetToken(), hl.GetTokenKind(), hl.GetTokenAttribute()};
        if (t.Pos != expected) {
            error = "token at " + std::to_string(t.Pos) + ", expected " + std::to_string(expected);
            return tokens;
        }
        if (t.Text.isEmpty()) {
            error = "empty token at " + std::to_string(t.Pos);
            return tokens;
        }
        if (t.Text != line.mid(t.Pos, t.Text.size())) {
            error = "token text differs from the line at " + std::to_string(t.Pos);
            return tokens;
        }
        expected += int(t.Text.size());
        tokens.push_back(t);
        hl.Next();
    }
    if (expected != line.size())
        error = "tokens cover " + std::to_string(expected) + " of " + std::to_string(line.size()) + " units";
    return tokens;
}

inline std::vector<TToken> ScanLine(TVeCustomHighlighter &hl, const QString &line, std::string &error,
                                    int lineNumber = 0)
{
    hl.SetLine(line, lineNumber);
    return ReadTokens(hl, line, error);
}

// The expanded form the painter builds: a filler before each wide character.
inline QString ExpandWide(const QString &line)
{
    QString out;
    out.reserve(line.size() * 2);
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if ((u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
            (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60))
            out += QChar(VE_EXPANDED_FILLER);
        out += c;
    }
    return out;
}

// Scans the line with its expanded form: the expanded tokens must tile the expanded line.
inline std::string CheckExpanded(TVeCustomHighlighter &hl, const QString &line)
{
    const QString expanded = ExpandWide(line);
    hl.SetLineExpandedAtWideGlyphs(line, expanded, 0);
    QString joined;
    int expected = 0;
    const int limit = int(line.size()) + 2;
    for (int step = 0; !hl.GetEol(); ++step) {
        if (step > limit)
            return "expanded: no end of line";
        if (hl.GetExpandedTokenPos() != expected)
            return "expanded token at " + std::to_string(hl.GetExpandedTokenPos()) + ", expected " +
                   std::to_string(expected);
        const QString t = hl.GetExpandedToken();
        expected += int(t.size());
        joined += t;
        hl.Next();
    }
    if (joined != expanded)
        return "expanded tokens do not rebuild the expanded line \"" + Describe(expanded) + "\"";
    return {};
}

struct TLineScan
{
    std::vector<TToken> Tokens;
    TVeRange Range = 0;
};

// Scans the lines from the reset state without SetRange between them.
inline std::vector<TLineScan> ScanUnbroken(TVeCustomHighlighter &hl, const QStringList &lines, std::string &error)
{
    std::vector<TLineScan> result;
    hl.ResetRange();
    for (int i = 0; i < lines.size(); ++i) {
        TLineScan scan;
        scan.Tokens = ScanLine(hl, lines[i], error, i);
        if (!error.empty()) {
            error = "line " + std::to_string(i) + " \"" + Describe(lines[i]) + "\": " + error;
            return result;
        }
        scan.Range = hl.GetRange();
        result.push_back(std::move(scan));
    }
    return result;
}

// The whole set of properties over a run of lines.
inline std::string CheckLines(TVeCustomHighlighter &hl, const QStringList &lines)
{
    std::string error;
    const std::vector<TLineScan> unbroken = ScanUnbroken(hl, lines, error);
    if (!error.empty())
        return error;
    // Each line scanned alone from the range stored for the line before.
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            hl.ResetRange();
        else
            hl.SetRange(unbroken[std::size_t(i - 1)].Range);
        const std::vector<TToken> tokens = ScanLine(hl, lines[i], error, i);
        if (!error.empty())
            return "line " + std::to_string(i) + " after SetRange: " + error;
        if (tokens != unbroken[std::size_t(i)].Tokens)
            return "line " + std::to_string(i) + " \"" + Describe(lines[i]) +
                   "\" scans differently after SetRange(GetRange())";
        if (hl.GetRange() != unbroken[std::size_t(i)].Range)
            return "line " + std::to_string(i) + " ends in another range after SetRange(GetRange())";
    }
    // Each line skimmed from the same range: where the highlighter can skim it,
    // the range ends where the scan ended; where it cannot, nothing moves.
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            hl.ResetRange();
        else
            hl.SetRange(unbroken[std::size_t(i - 1)].Range);
        const TVeRange start = hl.GetRange();
        const bool skimmed = hl.SkimLine(lines[i]);
        if (hl.GetRange() != (skimmed ? unbroken[std::size_t(i)].Range : start))
            return "line " + std::to_string(i) + " \"" + Describe(lines[i]) + "\" skims to another range than " +
                   (skimmed ? "the scan's" : "its start");
    }
    // Expanded lines, from the same states.
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            hl.ResetRange();
        else
            hl.SetRange(unbroken[std::size_t(i - 1)].Range);
        const std::string e = CheckExpanded(hl, lines[i]);
        if (!e.empty())
            return "line " + std::to_string(i) + " \"" + Describe(lines[i]) + "\": " + e;
    }
    return {};
}

// Any value given to SetRange: the line still tiles, and the range read back
// after SetRange continues the same way as the value itself did.
inline std::string CheckAnyRange(TVeCustomHighlighter &hl, TVeRange value, const QString &line)
{
    std::string error;
    hl.SetRange(value);
    const TVeRange normalised = hl.GetRange();
    const std::vector<TToken> first = ScanLine(hl, line, error);
    if (!error.empty())
        return "after SetRange(" + std::to_string(value) + "): " + error;
    const TVeRange after = hl.GetRange();
    hl.SetRange(value);
    if (hl.SkimLine(line) && hl.GetRange() != after)
        return "after SetRange(" + std::to_string(value) + "): \"" + Describe(line) + "\" skims to another range";
    hl.SetRange(normalised);
    const std::vector<TToken> second = ScanLine(hl, line, error);
    if (!error.empty())
        return "after SetRange(GetRange()): " + error;
    if (first != second || hl.GetRange() != after)
        return "SetRange(" + std::to_string(value) + ") and SetRange(GetRange()) scan \"" + Describe(line) +
               "\" differently";
    return {};
}

// Random UTF-16 text rich in what the highlighters treat specially: NUL, U+E000,
// surrogates (paired and not), CR, LF, tabs, wide and non-ASCII letters, and
// fragments of PHP and HTML.
class TRandomText
{
public:
    explicit TRandomText(std::uint32_t seed) : m_rng(seed) {}

    QString Line(int maxUnits)
    {
        static const char *const fragments[] = {
            "<?php", "?>", "<?", "<?xml", "<script>", "</script>", "<style type=\"x\">", "</style>", "style=\"",
            "\"", "'", "\\", "$a", "{$o->p}", "${x}", "$a['k']", "$a[0]", "/*", "*/", "//", "#", "<<<EOT",
            "EOT;", "eot", ";", "<!--", "-->", "&amp;", "&#169;", "&#x", "&copy;", "<a href=", ">", "=", "<",
            "echo", "IF", "function", "0x1f", "1..5", "  ", "\t", "<BR/>", "</p>", "{", "}", "[", "]", "->", "++",
        };
        QString s;
        const int units = int(m_rng() % std::uint32_t(maxUnits + 1));
        while (s.size() < units) {
            switch (m_rng() % 12) {
            case 0:
                s += QChar(char16_t(0));
                break;
            case 1:
                s += QChar(char16_t(0xE000));
                break;
            case 2:
                s += QChar(char16_t(0xD800 + m_rng() % 0x800)); // a lone or mismatched surrogate
                break;
            case 3:
                s += QChar(char16_t(0xD83D));
                s += QChar(char16_t(0xDE00));
                break;
            case 4:
                s += QChar(char16_t((m_rng() % 3 == 0) ? 13 : (m_rng() % 2 ? 10 : 9)));
                break;
            case 5: {
                static const char16_t others[] = {0x3042, 0x4E2D, 0xE9, 0x130, 0x212A, 0xFF21, 0xA7, 0xFFFF};
                s += QChar(others[m_rng() % std::size(others)]);
                break;
            }
            case 6:
            case 7:
            case 8:
                s += QLatin1String(fragments[m_rng() % std::size(fragments)]);
                break;
            default:
                s += QChar(char16_t(32 + m_rng() % 95));
                break;
            }
        }
        return s;
    }

    QStringList Lines(int count, int maxUnits)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << Line(maxUnits);
        return lines;
    }

    TVeRange Range()
    {
        switch (m_rng() % 4) {
        case 0:
            return m_rng() % 32;
        case 1:
            return (TVeRange(m_rng()) << 32) | m_rng();
        case 2:
            return m_rng();
        default:
            return TVeRange(m_rng() % 16) << 28 | (m_rng() & 0x0FFFFFFF);
        }
    }

private:
    std::mt19937 m_rng;
};

// Turns fuzzer bytes into a few lines (split at U+FFFF) and a range value.
inline QStringList LinesFromBytes(const std::uint8_t *data, std::size_t size, TVeRange &range)
{
    range = 0;
    std::size_t i = 0;
    for (; i < size && i < 8; ++i)
        range |= TVeRange(data[i]) << (8 * i);
    QString all;
    for (; i + 1 < size; i += 2)
        all += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return all.split(QChar(char16_t(0xFFFF)));
}

// Everything the fuzz targets check for one input.
inline std::string CheckFuzzInput(TVeCustomHighlighter &hl, const std::uint8_t *data, std::size_t size)
{
    TVeRange range = 0;
    const QStringList lines = LinesFromBytes(data, size, range);
    std::string error = CheckLines(hl, lines);
    if (!error.empty())
        return error;
    for (const QString &line : lines) {
        error = CheckAnyRange(hl, range, line);
        if (!error.empty())
            return error;
    }
    return {};
}

} // namespace hlcheck
