/*
 * Holds parsed PHP items. TPhpList owns its entries through unique_ptr and hands out raw pointers
 * to them, and Get checks bounds by throwing std::out_of_range. A function's parameter text is
 * split into names and defaults, with NUL characters marking where string literals begin and end,
 * and GetString renders the parameters back as "name = default" joined by commas. TPhpInclude
 * reduces the text of an include to its bare file name.
 */
#include "insight/PhpModel.h"

#include <stdexcept>
#include <string>

TPhp *TPhpList::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw std::out_of_range("List index out of range (" + std::to_string(Index) + ")");
    return m_items[std::size_t(Index)].get();
}

TPhp *TPhpList::Add(std::unique_ptr<TPhp> Item)
{
    m_items.push_back(std::move(Item));
    // Returns the stored pointer; the list keeps ownership.
    return m_items.back().get();
}

// Matches by Name, not identity: it returns this list's own item that has the same name as Item,
// even when Item belongs elsewhere.
TPhp *TPhpList::IndexOf(const TPhp *Item) const
{
    if (!Item)
        return nullptr;
    for (const auto &own : m_items) {
        if (own->Name == Item->Name)
            return own.get();
    }
    return nullptr;
}

QString TPhpParameterList::GetString() const
{
    QString out;
    for (int i = 0; i < GetCount(); ++i) {
        const TPhpParameter *p = Get(i);
        // Parameters $a and $b, with default 1 on $b, give "$a, $b = 1".
        if (i)
            out += QLatin1String(", ");
        out += p->Name;
        if (!p->Default.isEmpty())
            out += QLatin1String(" = ") + p->Default;
    }
    return out;
}

namespace {

// The text of [from, to) without the NULs that mark string literals, trimmed.
QString ParameterPart(QStringView text, qsizetype from, qsizetype to)
{
    const QStringView part = text.sliced(from, to - from);
    // Parts that hold no literal skip the copy.
    if (!part.contains(QChar(0)))
        return part.trimmed().toString();
    QString s = part.toString();
    s.remove(QChar(0));
    return std::move(s).trimmed();
}

} // namespace

TPhpFunction::TPhpFunction(QString name, const QString &ParameterText) : TPhpCaret(std::move(name))
{
    // Commas split parameters and the first "=" splits a parameter into name and
    // default, except inside string literals (between NULs) and inside brackets,
    // so that defaults such as array('a' => 1, 'b' => 2) or [1, 2] stay whole.
    const QStringView text(ParameterText);
    // equals is an index into text, or -1; without it the whole part is the name and the default
    // is empty.
    auto add = [&](qsizetype from, qsizetype to, qsizetype equals) {
        const qsizetype nameEnd = equals < 0 ? to : equals;
        Parameters.Add(std::make_unique<TPhpParameter>(
            ParameterPart(text, from, nameEnd), equals < 0 ? QString() : ParameterPart(text, equals + 1, to)));
    };
    qsizetype start = 0;
    qsizetype equals = -1;
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Each NUL flips the in-string state, so commas, '=' and brackets between a pair of NULs
        // are ignored.
        if (c == 0) {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == u',' && depth == 0) {
            add(start, i, equals);
            start = i + 1;
            equals = -1;
        } else if (c == u'=' && equals < 0) {
            equals = i;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        }
    }
    // A last parameter counts when its name, blanks included, is not empty.
    const QStringView lastName = text.sliced(start, (equals < 0 ? text.size() : equals) - start);
    // "$a," ends with an empty last part and yields one parameter, and an empty ParameterText
    // yields none.
    if (lastName.count(QChar(0)) < lastName.size())
        add(start, text.size(), equals);
}

namespace {

bool enclosedBy(const QString &s, QChar first, QChar last)
{
    return s.size() >= 2 && s.front() == first && s.back() == last;
}

} // namespace

TPhpInclude::TPhpInclude(const QString &Text)
{
    // Parentheses come off first, then double quotes, then single quotes, each only when they
    // enclose the whole text: "('a.php')" gives a.php.
    QString s = Text.trimmed();
    if (enclosedBy(s, u'(', u')'))
        s = s.mid(1, s.size() - 2);
    if (enclosedBy(s, u'"', u'"'))
        s = s.mid(1, s.size() - 2);
    if (enclosedBy(s, u'\'', u'\''))
        s = s.mid(1, s.size() - 2);
    Name = s;
}
