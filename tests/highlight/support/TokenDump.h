#pragma once
// Compact token dumps for tables of expected scans: "kind(text) kind(text) ...",
// with control characters written as \n, \r, \t, \0.

#include "highlight/VeCustomHighlighter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

namespace hlcheck {

// A QString of a u"..." literal, embedded NULs included (write u"a\u0000b"sv).
inline QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

inline QString Visible(const QString &s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case 0:
            out += QStringLiteral("\\0");
            break;
        case 9:
            out += QStringLiteral("\\t");
            break;
        case 10:
            out += QStringLiteral("\\n");
            break;
        case 13:
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

using TKindName = std::function<QString(const TVeCustomHighlighter &)>;

// The tokens of one line as the highlighter's current state scans it.
inline QString DumpLine(TVeCustomHighlighter &hl, const QString &line, const TKindName &kindName)
{
    QStringList parts;
    hl.SetLine(line, 0);
    for (int guard = 0; !hl.GetEol() && guard <= line.size() + 2; ++guard) {
        parts << kindName(hl) + QLatin1Char('(') + Visible(hl.GetToken()) + QLatin1Char(')');
        hl.Next();
    }
    return parts.join(QLatin1Char(' '));
}

// Kind names from a table indexed by the token kind.
inline TKindName KindTable(QStringList names)
{
    return [names](const TVeCustomHighlighter &hl) {
        const int k = hl.GetTokenKind();
        return k >= 0 && k < names.size() ? names[k] : QStringLiteral("?%1").arg(k);
    };
}

} // namespace hlcheck
