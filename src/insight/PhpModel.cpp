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
    return m_items.back().get();
}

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
        if (i)
            out += QLatin1String(", ");
        out += p->Name;
        if (!p->Default.isEmpty())
            out += QLatin1String(" = ") + p->Default;
    }
    return out;
}

TPhpFunction::TPhpFunction(QString name, const QString &ParameterText) : TPhpCaret(std::move(name))
{
    // Commas split parameters and the first "=" splits a parameter into name and
    // default, except inside string literals (between NULs) and inside brackets,
    // so that defaults such as array('a' => 1, 'b' => 2) or [1, 2] stay whole.
    QString paramName;
    QString paramDefault;
    bool quoted = false;
    bool inDefault = false;
    int depth = 0;
    for (const QChar ch : ParameterText) {
        const char16_t c = ch.unicode();
        if (c == 0) {
            quoted = !quoted;
            continue;
        }
        if (!quoted) {
            if (c == u',' && depth == 0) {
                Parameters.Add(std::make_unique<TPhpParameter>(paramName.trimmed(), paramDefault.trimmed()));
                paramName.clear();
                paramDefault.clear();
                inDefault = false;
                continue;
            }
            if (c == u'=' && !inDefault) {
                inDefault = true;
                continue;
            }
            if (c == u'(' || c == u'[')
                ++depth;
            else if ((c == u')' || c == u']') && depth > 0)
                --depth;
        }
        (inDefault ? paramDefault : paramName) += ch;
    }
    if (!paramName.isEmpty())
        Parameters.Add(std::make_unique<TPhpParameter>(paramName.trimmed(), paramDefault.trimmed()));
}

namespace {

bool enclosedBy(const QString &s, QChar first, QChar last)
{
    return s.size() >= 2 && s.front() == first && s.back() == last;
}

} // namespace

TPhpInclude::TPhpInclude(const QString &Text)
{
    QString s = Text.trimmed();
    if (enclosedBy(s, u'(', u')'))
        s = s.mid(1, s.size() - 2);
    if (enclosedBy(s, u'"', u'"'))
        s = s.mid(1, s.size() - 2);
    if (enclosedBy(s, u'\'', u'\''))
        s = s.mid(1, s.size() - 2);
    Name = s;
}
