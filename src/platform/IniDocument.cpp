/*
 * Parses INI text into a preamble of loose lines plus a list of sections. Each section holds its
 * lines, and each line keeps its raw text beside the parsed key, case-folded key and decoded
 * value. Lookups go through FindSection and FindLine, which compare case-folded names and take the
 * first match. Edits rewrite only the lines they touch, building their raw text from key and
 * encoded value, so Serialize rebuilds the file by joining every raw line. A line counts as an
 * entry exactly when its Key is non-empty.
 */
#include "platform/IniDocument.h"

#include "platform/StoredText.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView Trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString Fold(QStringView text)
{
    return text.toString().toCaseFolded();
}

bool HasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Only ASCII digits qualify, so "01" counts as numbered while "1a" and the empty key do not.
bool IsNumberedKey(QStringView key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString TIniDocument::EncodeValue(const QString &value)
{
    // The quoted-form test keeps a value that itself starts and ends with a quote from losing
    // them: the value "x" with its quotes is stored as ""x"", and decoding strips only the outer
    // pair.
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    const bool padded = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (!quoted && !padded && !HasLineBreak(value))
        return value;
    QString stored;
    stored.reserve(value.size() + 8);
    stored += u'"';
    for (const QChar c : value) {
        if (c == u'\\')
            stored += u"\\\\";
        else if (c == u'\r')
            stored += u"\\r";
        else if (c == u'\n')
            stored += u"\\n";
        else
            stored += c;
    }
    stored += u'"';
    return stored;
}

QString TIniDocument::DecodeValue(QStringView stored)
{
    stored = Trimmed(stored);
    // Text not wrapped in quotes, or a lone quote character, is returned trimmed and otherwise
    // unchanged.
    if (stored.size() < 2 || stored.front() != u'"' || stored.back() != u'"')
        return stored.toString();
    const QStringView body = stored.sliced(1, stored.size() - 2);
    QString value;
    value.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A backslash at the end of the body, or before any other character, falls through and is
        // kept, so "\t" decodes to a backslash followed by t.
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar next = body[i + 1];
            if (next == u'\\' || next == u'r' || next == u'n') {
                value += next == u'\\' ? QChar(u'\\') : next == u'r' ? QChar(u'\r') : QChar(u'\n');
                ++i;
                continue;
            }
        }
        value += c;
    }
    return value;
}

bool TIniDocument::IsValidSectionName(QStringView name)
{
    // Comparing the trimmed length with the full length rejects a leading or trailing space or
    // tab, which reading would strip.
    return !name.isEmpty() && Trimmed(name).size() == name.size() && !HasLineBreak(name) && !name.contains(u']');
}

bool TIniDocument::IsValidKeyName(QStringView name)
{
    return !name.isEmpty() && Trimmed(name).size() == name.size() && !HasLineBreak(name) && !name.contains(u'=') &&
           name.front() != u'[' && name.front() != u';';
}

TIniDocument TIniDocument::Parse(QByteArrayView bytes)
{
    TIniDocument doc;
    const QString text = DecodeStoredText(bytes);
    TSection *current = nullptr;
    qsizetype pos = 0;
    // Splits on CR LF, a lone LF or a lone CR; a last line without an ending is still read, and a
    // trailing ending yields no extra empty line.
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView raw = QStringView(text).sliced(pos, end - pos);
        pos = end;
        if (pos < text.size()) {
            if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
                ++pos;
            ++pos;
        }

        const QStringView line = Trimmed(raw);
        if (line.startsWith(u'[')) {
            qsizetype close = line.indexOf(u']');
            // Without a closing bracket the name runs to the end of the line, so "[abc" opens
            // "abc"; text after "]" is ignored.
            const QStringView name = Trimmed(close < 0 ? line.sliced(1) : line.sliced(1, close - 1));
            // A repeated header rejoins the earlier section and is not stored itself, so on output
            // its lines follow the first header and the repeated header line is gone.
            current = doc.FindSection(name);
            if (!current) {
                doc.m_sections.append(TSection{name.toString(), Fold(name), raw.toString(), {}});
                current = &doc.m_sections.back();
            }
            continue;
        }
        TLine entry{raw.toString(), {}, {}, {}};
        const qsizetype equals = line.indexOf(u'=');
        // Because equals > 0 on the trimmed line, "=x" is no entry and every stored Key is
        // non-empty; key=value lines before any section stay plain preamble lines.
        if (current && equals > 0 && !line.startsWith(u';')) {
            const QStringView key = Trimmed(line.first(equals));
            entry.Key = key.toString();
            entry.FoldedKey = Fold(key);
            entry.Value = DecodeValue(line.sliced(equals + 1));
        }
        (current ? current->Lines : doc.m_preamble).append(std::move(entry));
    }
    return doc;
}

QByteArray TIniDocument::Serialize() const
{
    QString text;
    for (const TLine &line : m_preamble)
        text += line.Raw + u'\n';
    for (const TSection &section : m_sections) {
        // Every line ends in LF on output, whatever ending it had when read, and the last line
        // gains one if it had none.
        text += section.Header + u'\n';
        for (const TLine &line : section.Lines)
            text += line.Raw + u'\n';
    }
    // Reading drops one leading byte-order mark: a text that starts with that
    // character keeps it only behind a second one.
    if (text.startsWith(QChar(0xFEFF)))
        text.prepend(QChar(0xFEFF));
    return text.toUtf8();
}

TIniDocument::TSection *TIniDocument::FindSection(QStringView section)
{
    // Non-const access, so that a copy sharing the lists is left as it is.
    const QString folded = Fold(section);
    for (TSection &s : m_sections)
        if (s.FoldedName == folded)
            return &s;
    return nullptr;
}

const TIniDocument::TSection *TIniDocument::FindSection(QStringView section) const
{
    const QString folded = Fold(section);
    for (const TSection &s : m_sections)
        if (s.FoldedName == folded)
            return &s;
    return nullptr;
}

const TIniDocument::TLine *TIniDocument::FindLine(const TSection &section, QStringView key)
{
    const QString folded = Fold(key);
    for (const TLine &line : section.Lines)
        if (!line.Key.isEmpty() && line.FoldedKey == folded)
            return &line;
    return nullptr;
}

std::optional<QString> TIniDocument::Value(QStringView section, QStringView key) const
{
    const TSection *s = FindSection(section);
    const TLine *line = s ? FindLine(*s, key) : nullptr;
    if (!line)
        return std::nullopt;
    return line->Value;
}

bool TIniDocument::SetValue(QStringView section, QStringView key, const QString &value)
{
    TSection *s = FindSection(section);
    if (!s) {
        // Before a new section one blank line goes at the end of the document, unless the document
        // is empty or already ends in a blank line.
        QList<TLine> &last = m_sections.isEmpty() ? m_preamble : m_sections.back().Lines;
        const bool empty = m_sections.isEmpty() && m_preamble.isEmpty();
        if (!empty && (last.isEmpty() || !Trimmed(last.back().Raw).isEmpty()))
            last.append(TLine{});
        const QString name = section.toString();
        m_sections.append(TSection{name, Fold(name), u'[' + name + u']', {}});
        s = &m_sections.back();
    }
    const QString foldedKey = Fold(key);
    TLine *found = nullptr;
    for (TLine &line : s->Lines)
        if (!line.Key.isEmpty() && line.FoldedKey == foldedKey) {
            found = &line;
            break;
        }
    if (auto *line = found) {
        if (line->Value == value)
            return false;
        line->Value = value;
        // The raw text is rebuilt as plain key=value, so spacing around "=" in the old line is not
        // kept.
        line->Raw = line->Key + u'=' + EncodeValue(value);
        return true;
    }
    // A new key goes after the last entry of the section, before any blank
    // lines and comments that separate it from the next section.
    qsizetype at = s->Lines.size();
    while (at > 0 && s->Lines[at - 1].Key.isEmpty())
        --at;
    // Example: lines a=1, blank, ;note give at = 1, so the key lands right after a=1; a section
    // with no entries at all gets the key at its end.
    if (at == 0)
        at = s->Lines.size();
    const QString name = key.toString();
    s->Lines.insert(at, TLine{name + u'=' + EncodeValue(value), name, Fold(name), value});
    return true;
}

bool TIniDocument::DeleteKey(QStringView section, QStringView key)
{
    TSection *s = FindSection(section);
    if (!s)
        return false;
    const QString folded = Fold(key);
    // Removes every line with that key, not only the first one that lookups use.
    return s->Lines.removeIf([&](const TLine &line) { return !line.Key.isEmpty() && line.FoldedKey == folded; }) > 0;
}

bool TIniDocument::EraseSection(QStringView section)
{
    const QString folded = Fold(section);
    return m_sections.removeIf([&](const TSection &s) { return s.FoldedName == folded; }) > 0;
}

bool TIniDocument::RemoveNumberedKeys(QStringView section)
{
    TSection *s = FindSection(section);
    if (!s)
        return false;
    // Non-entry lines have an empty Key, which IsNumberedKey rejects, so comments and blank lines
    // stay.
    return s->Lines.removeIf([](const TLine &line) { return IsNumberedKey(line.Key); }) > 0;
}

bool TIniDocument::HasSection(QStringView section) const
{
    return FindSection(section) != nullptr;
}

QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const TSection &s : m_sections)
        names.append(s.Name);
    return names;
}

QStringList TIniDocument::KeyNames(QStringView section) const
{
    QStringList names;
    const TSection *s = FindSection(section);
    if (!s)
        return names;
    // Folded keys already seen, so a key repeated in another case is listed once, under its first
    // spelling.
    QStringList folded;
    for (const TLine &line : s->Lines) {
        if (line.Key.isEmpty() || folded.contains(line.FoldedKey))
            continue;
        folded.append(line.FoldedKey);
        names.append(line.Key);
    }
    return names;
}

TIniDocument::TContent TIniDocument::Content() const
{
    TContent content;
    for (const TSection &s : m_sections) {
        QList<std::pair<QString, QString>> entries;
        for (const QString &key : KeyNames(s.Name))
            entries.append({key, FindLine(s, key)->Value});
        content.append({s.Name, entries});
    }
    return content;
}
