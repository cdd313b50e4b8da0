/*
 * Turns the text around the caret into completion and hint lists for PHP, HTML and CSS, using
 * code-library trees that each provider loads once in its constructor. Each constructor flattens
 * its tree into index-aligned display and insert lists. Each request scans backwards from the
 * caret with TBackwardScan, at most kScanLineLimit lines, to pick a mode, then copies or builds
 * the lists on the TCompletionTarget. The tag scans read back to a "<" and then forward with
 * TForwardTagRead to decide whether that tag is still open at the caret. Caret coordinates are
 * 1-based, while the scanners work on 0-based lines and indexes.
 */
#include "insight/CodeInsight.h"

#include "editcore/VeEditCore.h"
#include "text/VeEditStringList.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Walks the text backwards from the character before the caret, over the
// caret line and then the lines above from their ends, at most kScanLineLimit
// lines.
class TBackwardScan
{
public:
    explicit TBackwardScan(const TVeEditCore &editor) : m_editor(editor)
    {
        const TBufferCoord caret = editor.CaretXY();
        // CaretXY is 1-based, so Line - 1 is the caret's 0-based line.
        m_line = caret.Line - 1;
        m_text = LineAt(m_line);
        // Char - 2 is the index of the character before the caret; Char 1 gives -1, so the first
        // Prev moves up a line at once. A caret past the line's end is clamped to the last
        // character.
        m_pos = std::min<qsizetype>(caret.Char - 2, m_text.size() - 1);
    }

    // The next character to the left; false at the top or at the scan limit.
    bool Prev(QChar &c)
    {
        // This is a loop so that empty lines are passed over. The caret line is not counted, so
        // with kScanLineLimit 200 the scan sees that line and at most 199 lines above it.
        while (m_pos < 0) {
            if (m_line <= 0 || ++m_linesSeen >= kScanLineLimit)
                return false;
            --m_line;
            m_text = LineAt(m_line);
            m_pos = m_text.size() - 1;
        }
        // The post-decrement leaves m_pos one left of the returned character, which is why Index
        // adds 1 back.
        c = m_text[m_pos--];
        return true;
    }

    // The line of the character Prev returned last (0-based) and its index.
    int Line() const { return m_line; }
    qsizetype Index() const { return m_pos + 1; }
    // Only the line Prev is on, so callers can look left or right of Index on it but never across
    // lines.
    const QString &Text() const { return m_text; }

private:
    QString LineAt(int line) const
    {
        const TVeEditStringList *lines = m_editor.Lines();
        // Out-of-range lines read as empty, which Prev passes over like any empty line.
        return line >= 0 && line < lines->Count() ? lines->Get(line) : QString();
    }

    const TVeEditCore &m_editor;
    int m_line = 0;
    int m_linesSeen = 0;
    qsizetype m_pos = -1;
    QString m_text;
};

// Every control character counts as blank, including the newline TForwardTagRead reports at a
// line's end.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

// Right after a "<", these mean the scans read no element name there: a blank, or the "!", "%",
// "/" and "?" forms.
bool IsTagBreak(QChar c)
{
    return IsBlank(c) || c == u'!' || c == u'%' || c == u'/' || c == u'?';
}

// Where a tag's name ends: a blank, the tag's end, the "/" of an empty
// element, a quote, an "=" or another "<".
bool EndsTagName(QChar c)
{
    return IsBlank(c) || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'=' || c == u'<';
}

// The name after the "<" at index i: the run up to the first character that
// ends a name, the line's end, or `limit` (the caret on its line: what stands
// after the caret is not part of the tag being typed).
qsizetype TagNameEnd(const QString &text, qsizetype i, qsizetype limit)
{
    limit = std::min(limit, text.size());
    qsizetype end = i + 1;
    // The name stops at limit even mid-word, so for "<di|v" with the caret before v only "di" is
    // returned.
    while (end < limit && !EndsTagName(text[end]))
        ++end;
    return end;
}

QString TagNameAt(const QString &text, qsizetype i, qsizetype limit)
{
    // The length end - i - 1 excludes the "<" itself; an empty name comes back when end is i + 1.
    return text.mid(i + 1, TagNameEnd(text, i, limit) - i - 1);
}

// The caret's index on the scanned line, or past its end on a line above.
qsizetype CaretLimit(const TVeEditCore &editor, int line)
{
    const TBufferCoord caret = editor.CaretXY();
    // Lines above the caret line get no limit, so their names run to the line's end.
    return line == caret.Line - 1 ? qsizetype(caret.Char - 1) : std::numeric_limits<qsizetype>::max();
}

// Reads a tag forward from a place after its "<" to the caret, over the
// lines between, the way the markup reads: quoted values are skipped whole,
// as are "<?...?>" runs of embedded code.
class TForwardTagRead
{
public:
    enum TResult {
        Open,      // the caret stands in the tag, outside quotes
        InValue,   // in a quoted value or embedded code
        Closed,    // a ">" ended the tag before the caret
        Malformed  // no tag: the "<" stands in something else's quotes
    };

    TForwardTagRead(const TVeEditCore &editor, int line, qsizetype index)
        : m_editor(editor), m_caret(editor.CaretXY()), m_line(line), m_index(index)
    {
        m_text = LineAt(m_line);
    }

    // The tag's remainder after its name.
    TResult ReadAttributes()
    {
        QChar c;
        if (!Peek(c))
            return Open;
        // A name running straight into a quote, "=" or "<" means this "<" opened no tag, as with
        // the "<b" inside title="a<b"; callers then look further back.
        if (c == u'"' || c == u'\'' || c == u'=' || c == u'<')
            return Malformed;
        // Blanks, newlines and attribute text pass through; only quotes, ">" and "<" change the
        // outcome.
        while (Next(c)) {
            if (c == u'>')
                return Closed;
            if (c == u'"' || c == u'\'') {
                // The marker is the opening quote itself, so a double-quoted value may hold single
                // quotes and the other way round.
                if (!SkipPast(QString(c)))
                    return InValue;
            } else if (c == u'<') {
                QChar d;
                // A "<" with nothing read after it before the caret also counts as Closed.
                if (!Peek(d) || d != u'?')
                    return Closed; // a new tag begins: this one was never ended
                if (!SkipPast(QStringLiteral("?>")))
                    return InValue;
            }
        }
        // Reaching the caret without meeting ">" leaves the tag open.
        return Open;
    }

    // Past the end marker; false when the caret comes first.
    bool SkipPast(const QString &marker)
    {
        qsizetype matched = 0;
        QChar c;
        while (Next(c)) {
            matched = c == marker[matched] ? matched + 1 : (c == marker[0] ? 1 : 0);
            if (matched == marker.size())
                return true;
        }
        return false;
    }

private:
    // Char - 1 is the caret's index on its line, so neither the character at the caret nor
    // anything after it is ever read.
    bool AtCaret() const { return m_line > m_caret.Line - 1 || (m_line == m_caret.Line - 1 && m_index >= m_caret.Char - 1); }

    // The next character before the caret (a line's end reads as a blank).
    bool Next(QChar &c)
    {
        if (!Peek(c))
            return false;
        // At m_index == size the newline has just been read, so the move to the next line comes
        // only after it.
        if (m_index < m_text.size()) {
            ++m_index;
        } else {
            ++m_line;
            m_index = 0;
            m_text = LineAt(m_line);
        }
        return true;
    }

    bool Peek(QChar &c) const
    {
        if (AtCaret())
            return false;
        // Reporting a line's end as a newline makes it a blank for IsBlank and EndsTagName, and
        // lets a quote or "?>" search carry on across lines.
        c = m_index < m_text.size() ? m_text[m_index] : QChar(u'\n');
        return true;
    }

    QString LineAt(int line) const
    {
        const TVeEditStringList *lines = m_editor.Lines();
        return line >= 0 && line < lines->Count() ? lines->Get(line) : QString();
    }

    const TVeEditCore &m_editor;
    const TBufferCoord m_caret;
    int m_line;
    qsizetype m_index;
    QString m_text;
};

// One entry of the table that HtmlTagStartPosition and the HTML constructor share: a letter and a
// 1-based position in the tag list.
struct TLetterStart
{
    char Letter;
    int Position;
};

// Kept in letter order; letters with no entry, such as G, give 0.
constexpr TLetterStart kLetterStarts[] = {
    {'A', 1},  {'B', 7},  {'C', 16}, {'D', 22}, {'E', 29}, {'F', 30}, {'H', 35}, {'I', 44}, {'K', 50}, {'L', 51},
    {'M', 55}, {'N', 58}, {'O', 60}, {'P', 64}, {'Q', 67}, {'S', 68}, {'T', 79}, {'U', 89}, {'V', 91},
};

// A missing file gives an empty string and leaves error untouched; only a failure to open sets
// error.
QString ReadTextFile(const QString &fileName, QString &error)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

int HtmlTagStartPosition(QChar letter)
{
    // Compared in upper case, so "b" and "B" find the same entry.
    const QChar upper = letter.toUpper();
    for (const TLetterStart &s : kLetterStarts)
        if (upper == QLatin1Char(s.Letter))
            return s.Position;
    return 0;
}

// ---------------------------------------------------------------- PHP

TCodeInsightForPhp::TCodeInsightForPhp(const QString &fileName)
{
    // A missing or unreadable file leaves all three lists empty, so Execute offers nothing and
    // ParameterHint finds no name.
    const std::unique_ptr<TLibraryNode> root = LoadCodeLibrary(fileName, m_loadError);
    if (!root)
        return;
    // Each group may hold a "constants" and a "functions" element. Within a group the constants
    // come first, and the three lists stay index-aligned: entry k of each describes the same name.
    for (const auto &group : root->Children) {
        if (const TLibraryNode *constants = group->Child(QStringLiteral("constants"))) {
            for (const auto &c : constants->Children) {
                m_display << QStringLiteral("\\image{1} %1\\column{}\\color{clRed}\\style{+B} %2\\style{-B}\\color{0}")
                                 .arg(c->Attribute(QStringLiteral("r")), c->Name);
                m_insert << c->Name;
                m_descriptions << c->Attribute(QStringLiteral("d"));
            }
        }
        if (const TLibraryNode *functions = group->Child(QStringLiteral("functions"))) {
            for (const auto &f : functions->Children) {
                // Functions show their "p" attribute after the name; ParameterHint later takes
                // this string apart at its "(" and ")".
                m_display << QStringLiteral("\\image{0} %1\\column{}\\color{clBlue}\\style{+B} %2\\style{-B}\\color{0} %3")
                                 .arg(f->Attribute(QStringLiteral("r")), f->Name, f->Attribute(QStringLiteral("p")));
                m_insert << f->Name;
                m_descriptions << f->Attribute(QStringLiteral("d"));
            }
        }
    }
}

void TCodeInsightForPhp::Execute(TVeCompletionType, TCompletionTarget &sender, QString &, int &, int &, bool &)
{
    // Hands over the full lists unfiltered, with matching set to case-sensitive.
    sender.SetCaseSensitive(true);
    sender.ItemList() = m_display;
    sender.InsertList() = m_insert;
}

void TCodeInsightForPhp::ParameterHint(TVeCompletionType, TCompletionTarget &sender, QString &, int &, int &,
                                       bool &canExecute)
{
    const TCodeInsightOptions options = Options ? Options() : TCodeInsightOptions::All();
    // canExecute is set before any scan, so every early return leaves the right flag.
    canExecute = options.Contains(cioParameterHints);
    if (!canExecute || !sender.Editor())
        return;
    const TVeEditCore &editor = *sender.Editor();
    TBackwardScan scan(editor);
    // open counts "(" minus ")" seen leftwards. It reaches 1 only at the "(" that encloses the
    // caret, because pairs closed before the caret cancel out.
    int open = 0;
    // counter starts at 2 and gains one per comma at the call's own level. For "foo(a, bar(x, y),
    // |" it ends at 4; the comma inside bar's parentheses is skipped because open is -1 there.
    int counter = 2;
    int found = -1;
    QChar c;
    while (found < 0 && scan.Prev(c)) {
        if (c == u')') {
            --open;
        } else if (c == u'(') {
            if (++open == 1) {
                const QString &text = scan.Text();
                // The name is read leftwards on the "(" line only. Blanks are skipped first, so
                // "foo (" still gives foo, and then identifier characters are taken.
                qsizetype i = scan.Index() - 1;
                while (i >= 0 && IsBlank(text[i]))
                    --i;
                const qsizetype end = i + 1;
                while (i >= 0 && editor.IsIdentChar(text[i]))
                    --i;
                const QString name = text.mid(i + 1, end - i - 1);
                // A "(" with no name before it ends the search with no hint instead of looking
                // further out.
                if (name.isEmpty())
                    break;
                for (int k = 0; k < m_insert.size(); ++k) {
                    // The first entry whose insert text matches, ignoring case, is taken.
                    if (m_insert[k].compare(name, Qt::CaseInsensitive) == 0) {
                        found = k;
                        break;
                    }
                }
                break;
            }
        } else if (c == u',' && open == 0) {
            ++counter;
        } else if (c == u';') {
            // A ";" ends the statement, so no call encloses the caret.
            break;
        }
    }
    canExecute = found >= 0;
    if (!canExecute)
        return;
    // The item list is replaced by the hint: the signature, then the description when there is
    // one.
    sender.ItemList().clear();
    sender.SetCurrentIndex(counter);
    // mid(10) drops the leading "\image{n} " command, which is exactly 10 characters in both
    // constant and function strings.
    QString signature = m_display[found].mid(10);
    const qsizetype open1 = signature.indexOf(u'(');
    if (open1 >= 0) {
        // With no ")" after the "(", the replacement runs to the end of the string.
        qsizetype close = signature.indexOf(u')', open1);
        if (close < 0)
            close = signature.size();
        // Only spaces inside the parameter list become no-break spaces; the text before the "("
        // keeps its spaces.
        for (qsizetype i = open1 + 1; i < close; ++i)
            if (signature[i] == u' ')
                signature[i] = QChar(0x00A0);
    }
    sender.ItemList() << signature;
    // The description line is added only when descriptions are switched on and this entry has one.
    if (options.Contains(cioDescriptions) && !m_descriptions[found].isEmpty()) {
        QString description = m_descriptions[found];
        description.replace(u' ', QChar(0x00A0));
        sender.ItemList() << description;
    }
}

// ---------------------------------------------------------------- HTML

TCodeInsightForHtml::TCodeInsightForHtml(const QString &tagFileName, const QString &entityFileName)
{
    // The tree is kept rather than only flattened, because GetNodeFromObjectTree later reads
    // attributes and values from its nodes.
    m_tags = LoadCodeLibrary(tagFileName, m_loadError);
    if (m_tags) {
        for (const auto &tag : m_tags->Children) {
            const QString name = tag->Attribute(QStringLiteral("name"));
            m_tagDisplay << QStringLiteral("\\image{2} \\color{clBlue} \\style{+B} %1").arg(name);
            m_tagInsert << u'<' + name;
        }
        // The start positions only hold for the list they were made for; an
        // edited or shorter file is searched from its first tag instead.
        m_letterTableHolds = true;
        const auto &tags = m_tags->Children;
        for (const TLetterStart &s : kLetterStarts) {
            const size_t at = size_t(s.Position - 1);
            const auto letterOf = [&](size_t i) {
                const QString n = tags[i]->Attribute(QStringLiteral("name"));
                return n.isEmpty() ? QChar() : n[0].toUpper();
            };
            // An entry holds only when its position lies inside the list, the tag there starts
            // with its letter and the tag before does not. So a position p for letter L needs tag
            // p to start with L and tag p - 1 not to.
            if (at >= tags.size() || letterOf(at) != QLatin1Char(s.Letter)
                || (at > 0 && letterOf(at - 1) == QLatin1Char(s.Letter))) {
                m_letterTableHolds = false;
                break;
            }
        }
    }
    QString entityError;
    const QString entities = ReadTextFile(entityFileName, entityError);
    // The tag file's error takes precedence; the entity error shows only when the tag file loaded
    // or is missing.
    if (m_loadError.isEmpty())
        m_loadError = entityError;
    // Each non-empty line becomes one entity entry, and the trailing "\r" is stripped so CRLF
    // files read the same.
    for (QString line : entities.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype lastTab = line.lastIndexOf(u'\t');
        // Text after the last tab is dropped; a line with no tab, or whose only tab is its first
        // character, is kept whole.
        const QString kept = lastTab > 0 ? line.left(lastTab) : line;
        QString reference;
        if (line.count(u'\t') >= 2) {
            // The reference starts at index 2, after the first character and its tab, and runs
            // through the first ";". For "x\t&ab;\tnote", kept is "x\t&ab;", the ";" is at 5, and
            // mid(2, 4) gives "&ab;". Lines with fewer than two tabs get an empty reference but
            // are still listed.
            const qsizetype semicolon = kept.indexOf(u';', 2);
            reference = semicolon < 0 ? kept.mid(2) : kept.mid(2, semicolon - 1);
        }
        m_entityDisplay << QStringLiteral("\\color{clBlue}\\style{+B}%1\\style{-B}\\color{0}\\column{}%2")
                               .arg(kept.left(1) == u"\\" ? QStringLiteral("\\\\") : kept.left(1), reference);
        m_entityInsert << reference;
    }
}

const TLibraryNode *TCodeInsightForHtml::GetNodeFromObjectTree(const QString &tagName) const
{
    if (tagName.isEmpty() || !m_tags)
        return nullptr;
    size_t start = 0;
    if (m_letterTableHolds) {
        const int position = HtmlTagStartPosition(tagName[0]);
        // While the table holds, a first letter missing from it means there is no such tag;
        // otherwise the search starts at 0.
        if (position == 0)
            return nullptr;
        start = size_t(position - 1);
    }
    const auto &tags = m_tags->Children;
    // From the start position the search runs to the list's end, not only through that letter's
    // block.
    for (size_t i = start; i < tags.size(); ++i)
        if (tags[i]->Attribute(QStringLiteral("name")).compare(tagName, Qt::CaseInsensitive) == 0)
            return tags[i].get();
    return nullptr;
}

void TCodeInsightForHtml::Execute(TVeCompletionType, TCompletionTarget &sender, QString &currentInput, int &, int &,
                                  bool &canExecute)
{
    // The mode decides which lists are filled: tags, entities, the current tag's attributes or the
    // values of one attribute.
    enum TMode { mNone, mTags, mEntities, mAttributes, mValues } mode = mNone;
    sender.SetCaseSensitive(false);
    QString tagName, attributeName;
    // What is typed comes before the scan: any "<" in it asks for tags, else any "&" asks for
    // entities.
    if (currentInput.contains(u'<')) {
        mode = mTags;
    } else if (currentInput.contains(u'&')) {
        mode = mEntities;
    } else if (sender.Editor()) {
        TBackwardScan scan(*sender.Editor());
        // Only the quote nearest the caret is examined; later quotes are passed over while the
        // scan goes on to the tag's "<" or a ">".
        bool quoteSeen = false;
        QChar c;
        while (scan.Prev(c)) {
            if (c == u'"' || c == u'\'') {
                if (quoteSeen)
                    continue;
                quoteSeen = true;
                const QString &text = scan.Text();
                qsizetype i = scan.Index() - 1;
                while (i >= 0 && IsBlank(text[i]))
                    --i;
                // A quote after "=" (blanks allowed between) opens an attribute value; any other
                // quote leaves the caret among the attributes.
                if (i >= 0 && text[i] == u'=') {
                    qsizetype start = i;
                    // The attribute name is the non-blank run ending at the "=", so in href=" it
                    // is href.
                    while (start > 0 && !IsBlank(text[start - 1]))
                        --start;
                    attributeName = text.mid(start, i - start);
                    mode = mValues;
                    // The value typed so far is what the list is matched against.
                    const TBufferCoord caret = sender.Editor()->CaretXY();
                    // Narrowed only when the quote is on the caret line. For <a href="ab| the
                    // quote is at 8 and Char is 12, so mid(9, 2) gives "ab".
                    if (scan.Line() == caret.Line - 1)
                        currentInput = text.mid(scan.Index() + 1, caret.Char - 2 - scan.Index());
                } else {
                    mode = mAttributes;
                }
            } else if (c == u'<') {
                const QString &text = scan.Text();
                const qsizetype i = scan.Index();
                // A "<" at the line's end or before a tag break, as in "</", means there is no tag
                // to complete, even when a quote set a mode.
                if (i + 1 >= text.size() || IsTagBreak(text[i + 1]))
                    mode = mNone;
                else
                    tagName = TagNameAt(text, i, CaretLimit(*sender.Editor(), scan.Line()));
                break;
            } else if (c == u'>') {
                // A ">" reached first means the caret stands between tags, so the tag list is
                // offered whatever a quote set.
                mode = mTags;
                break;
            }
        }
    }
    const TLibraryNode *tag = GetNodeFromObjectTree(tagName);
    // With no quote but inside a known tag, the caret is among that tag's attributes.
    if (tag && mode == mNone)
        mode = mAttributes;
    switch (mode) {
    // The tag and entity modes copy whole lists and leave canExecute as the caller passed it.
    case mTags:
        sender.ItemList() = m_tagDisplay;
        sender.InsertList() = m_tagInsert;
        break;
    case mEntities:
        sender.ItemList() = m_entityDisplay;
        sender.InsertList() = m_entityInsert;
        break;
    case mAttributes:
        sender.ItemList().clear();
        sender.InsertList().clear();
        // An unknown or missing tag name turns completion off instead of showing an empty list.
        if (!tag) {
            canExecute = false;
            break;
        }
        for (const auto &a : tag->Children) {
            const QString name = a->Attribute(QStringLiteral("name"));
            sender.ItemList() << QStringLiteral("\\image{5} %1").arg(name);
            // Each attribute is inserted with an empty quoted value after it.
            sender.InsertList() << name + QStringLiteral("=\"\"");
        }
        break;
    case mValues: {
        sender.ItemList().clear();
        sender.InsertList().clear();
        bool any = false;
        if (tag) {
            for (const auto &a : tag->Children) {
                // Attributes without value children are skipped; the first name that matches,
                // ignoring case, supplies the list and ends the search.
                if (a->Children.empty()
                    || a->Attribute(QStringLiteral("name")).compare(attributeName, Qt::CaseInsensitive) != 0)
                    continue;
                for (const auto &v : a->Children) {
                    const QString value = v->Attribute(QStringLiteral("name"));
                    sender.ItemList() << QStringLiteral("\\image{4} %1").arg(value);
                    sender.InsertList() << value;
                    any = true;
                }
                break;
            }
        }
        // No tag, no matching attribute or no values each leave canExecute false.
        canExecute = any;
        break;
    }
    case mNone:
        canExecute = false;
        break;
    }
}

// ---------------------------------------------------------------- CSS

TCodeInsightForCss::TCodeInsightForCss(const QString &fileName)
{
    m_library = LoadCodeLibrary(fileName, m_loadError);
    if (!m_library)
        return;
    // Properties from all groups are merged into one list. The nodes stay owned by m_library,
    // which lives as long as this object and so keeps m_properties valid.
    std::vector<const TLibraryNode *> properties;
    for (const auto &group : m_library->Children)
        for (const auto &p : group->Children)
            properties.push_back(p.get());
    // The sort ignores case; stable_sort keeps file order among names that differ only in case or
    // repeat.
    std::stable_sort(properties.begin(), properties.end(), [](const TLibraryNode *a, const TLibraryNode *b) {
        return a->Attribute(QStringLiteral("name")).compare(b->Attribute(QStringLiteral("name")), Qt::CaseInsensitive)
               < 0;
    });
    for (const TLibraryNode *p : properties) {
        const QString name = p->Attribute(QStringLiteral("name"));
        m_display << QStringLiteral("\\image{3} \\color{clBlue} \\style{+B} %1").arg(name);
        // The insert text "name: " also serves Execute as the key to find the property again.
        m_insert << name + QStringLiteral(": ");
        m_properties.push_back(p);
    }
}

void TCodeInsightForCss::Execute(TVeCompletionType, TCompletionTarget &sender, QString &, int &, int &,
                                 bool &canExecute)
{
    sender.SetCaseSensitive(true);
    enum { mNone, mProperties, mValues } mode = mNone;
    QString property;
    if (sender.Editor()) {
        const TVeEditCore &editor = *sender.Editor();
        TBackwardScan scan(editor);
        QChar c;
        while (scan.Prev(c)) {
            // A ";", "{" or quote reached before any ":" means a declaration starts at the caret,
            // so the property list is offered.
            if (c == u';' || c == u'{' || c == u'"' || c == u'\'') {
                mode = mProperties;
                break;
            }
            // A ":" reached first means the caret is in a value; the property name is read
            // leftwards on that line, after skipping blanks.
            if (c == u':') {
                const QString &text = scan.Text();
                qsizetype i = scan.Index() - 1;
                while (i >= 0 && IsBlank(text[i]))
                    --i;
                const qsizetype end = i + 1;
                // A property name holds hyphens as well as identifier characters.
                while (i >= 0 && (editor.IsIdentChar(text[i]) || text[i] == u'-'))
                    --i;
                property = text.mid(i + 1, end - i - 1);
                mode = mValues;
                break;
            }
            // A ">", or a scan that runs out, leaves mNone, and nothing is offered.
            if (c == u'>')
                break;
        }
    }
    if (mode == mProperties) {
        sender.ItemList() = m_display;
        sender.InsertList() = m_insert;
        return;
    }
    if (mode == mNone) {
        canExecute = false;
        return;
    }
    sender.ItemList().clear();
    sender.InsertList().clear();
    const QString wanted = property + QStringLiteral(": ");
    // The match is exact and case-sensitive against "name: "; its position in m_insert indexes
    // m_properties.
    const auto it = std::find(m_insert.cbegin(), m_insert.cend(), wanted);
    if (it == m_insert.cend()) {
        canExecute = false;
        return;
    }
    const TLibraryNode *node = m_properties[size_t(it - m_insert.cbegin())];
    for (const auto &v : node->Children) {
        const QString value = v->Attribute(QStringLiteral("name"));
        // Values holding "[" get image 7 and the rest image 8; each is inserted with a trailing
        // ";".
        sender.ItemList() << (value.contains(u'[') ? QStringLiteral("\\image{7} %1") : QStringLiteral("\\image{8} %1")).arg(value);
        sender.InsertList() << value + u';';
    }
}

// ---------------------------------------------------------------- tag and selector scans

bool ExtractTagName(const TVeEditCore &editor, int &line, int &column, QString &tagName, bool *inValue)
{
    TBackwardScan scan(editor);
    QChar c;
    while (scan.Prev(c)) {
        if (c != u'<')
            continue;
        const QString &text = scan.Text();
        const qsizetype i = scan.Index();
        // A "<?" opens embedded code. If its "?>" comes before the caret, the code is skipped and
        // the scan goes further back; otherwise the caret is inside the code and there is no tag.
        if (i + 1 < text.size() && text[i + 1] == u'?') {
            // Embedded code ended before the caret is no part of the markup
            // around it (a value written by PHP, a PHP block between tags).
            TForwardTagRead read(editor, scan.Line(), i + 2);
            if (read.SkipPast(QStringLiteral("?>")))
                continue;
            return false;
        }
        const qsizetype nameEnd = TagNameEnd(text, i, CaretLimit(editor, scan.Line()));
        // No name before the caret ("<" typed last), or none at all.
        if (nameEnd == i + 1 || IsTagBreak(text[i + 1]))
            return false;
        const TForwardTagRead::TResult result = TForwardTagRead(editor, scan.Line(), nameEnd).ReadAttributes();
        if (result == TForwardTagRead::Malformed)
            continue; // a "<" inside a quoted value: the tag is further back
        if (result == TForwardTagRead::Closed)
            return false;
        tagName = text.mid(i + 1, nameEnd - i - 1);
        line = scan.Line();
        // column is 1-based, so a "<" at index i gives i + 1.
        column = int(i + 1);
        if (inValue)
            *inValue = result == TForwardTagRead::InValue;
        return true;
    }
    return false;
}

bool ExtractSelectorName(const TVeEditCore &editor, int &line, int &column)
{
    TBackwardScan scan(editor);
    QChar c;
    while (scan.Prev(c)) {
        // A "{" reached first means the caret is in a rule body; line and column point at the
        // brace, with column 1-based.
        if (c == u'{') {
            line = scan.Line();
            column = int(scan.Index() + 1);
            return true;
        }
        // A ">" or "}" reached first means the caret is outside both a rule body and an attribute
        // value.
        if (c == u'>' || c == u'}')
            return false;
        if (c == u'=') {
            const QString &text = scan.Text();
            qsizetype i = scan.Index() + 1;
            // Looks right of the "=" on its line only, past blanks, for a quote that opens a
            // value; line and column are set to the "=" either way.
            while (i < text.size() && text[i].unicode() < 33)
                ++i;
            line = scan.Line();
            column = int(scan.Index() + 1);
            return i < text.size() && (text[i] == u'"' || text[i] == u'\'');
        }
    }
    return false;
}
