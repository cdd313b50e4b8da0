/*
 * Implements the scanning base that every language highlighter shares. It keeps the attribute list
 * sorted by name, a token-kind-to-attribute table and a chain that is fired when an attribute
 * changes. Each line passes through DoSetLine, which folds the line to lower case when the
 * highlighter is not case-sensitive. Next then calls the language's ScanToken until Run moves.
 * After every token, StepExpanded moves a second cursor over the expanded line, starting from the
 * last pair (m_oldRun, m_expandedRun), so SetLine and its variants must reset that pair before the
 * first Next.
 */
#include "highlight/VeCustomHighlighter.h"

#include "text/VeEditMiscProcs.h"
#include "text/VeUnicode.h"
#include "highlight/VeHashEntryList.h"
#include "highlight/VeHighlighterStrConst.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace {

// The pointer is only valid while the QString lives and is not modified, which is why m_lineText,
// m_lowerLine and m_expandedLine are held as members.
inline const char16_t *Units(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }

// Per-unit lower case (WCharLower, with ASCII done here), so the folded line keeps
// the length and positions of the typed one.
inline char16_t LowerUnit(char16_t c)
{
    // ASCII case is folded here, for example 'G' (0x47) + 32 gives 'g' (0x67). Every other unit is
    // folded on its own, surrogates included, so the folded line is always exactly as long as the
    // typed one.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return WCharLower(QChar(c)).unicode();
}

// This comparison sets both the sort order of m_attributes and what counts as a duplicate, so
// "Comment" and "comment" are the same name.
int CompareNames(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

} // namespace

TVeCustomHighlighter::TVeCustomHighlighter(QObject *owner) : QObject(owner), m_attrChangeHooks(this) {}

TVeCustomHighlighter::~TVeCustomHighlighter()
{
    // Attributes go before the chain they report to.
    BeginDestroy();
    // BeginDestroy runs first so that DefHighlightChange returns without firing the chain if an
    // attribute reports a change from here on.
    FreeHighlighterAttributes();
}

int TVeCustomHighlighter::GetAttribCount() const { return int(m_attributes.size()); }

TVeHighlighterAttributes *TVeCustomHighlighter::GetAttribute(int index) const
{
    if (index < 0 || index >= int(m_attributes.size()))
        return nullptr;
    return m_attributes[std::size_t(index)].get();
}

QString TVeCustomHighlighter::GetFriendlyLanguageName() const { return m_names.FriendlyName; }

QString TVeCustomHighlighter::GetLanguageName() const { return m_names.Name; }

bool TVeCustomHighlighter::IsFilterStored() const
{
    // A language with no filter always reports true. Otherwise the result is true only when the
    // current default filter differs from the language's own.
    return m_names.Filter.isEmpty() || GetDefaultFilter() != m_names.Filter;
}

void TVeCustomHighlighter::SetLanguageNames(const TVeLanguageNames &names)
{
    m_names = names;
    // The language's filter becomes the starting DefaultFilter, so IsFilterStored is false until
    // someone changes it.
    SetDefaultFilter(names.Filter);
}

QString TVeCustomHighlighter::GetKeyWords(int) const { return QString(); }

bool TVeCustomHighlighter::IsKeyword(const QString &) const { return false; }

bool TVeCustomHighlighter::UseUserSettings(int) { return false; }

void TVeCustomHighlighter::EnumUserSettings(QStringList &list) { list.clear(); }

TVeHighlighterAttributes *TVeCustomHighlighter::AddAttribute(std::unique_ptr<TVeHighlighterAttributes> attri)
{
    // lower_bound finds the insertion point under the case-insensitive order, so inserting at pos
    // keeps the list sorted for GetAttribute's index order.
    auto pos = std::lower_bound(m_attributes.begin(), m_attributes.end(), attri->Name(),
                                [](const std::unique_ptr<TVeHighlighterAttributes> &a, const QString &name) {
                                    return CompareNames(a->Name(), name) < 0;
                                });
    if (pos != m_attributes.end() && CompareNames((*pos)->Name(), attri->Name()) == 0)
        throw std::invalid_argument("String list does not allow duplicates");
    // The raw pointer is taken before the move empties attri.
    TVeHighlighterAttributes *result = attri.get();
    m_attributes.insert(pos, std::move(attri));
    return result;
}

TVeHighlighterAttributes *TVeCustomHighlighter::AddAttribute(const QString &name, const QString &friendlyName)
{
    return AddAttribute(std::make_unique<TVeHighlighterAttributes>(name, friendlyName));
}

TVeHighlighterAttributes *TVeCustomHighlighter::AddAttribute(const QString &name, const QString &friendlyName,
                                                            std::initializer_list<int> kinds)
{
    TVeHighlighterAttributes *attri = AddAttribute(name, friendlyName);
    MapTokens(attri, kinds);
    return attri;
}

TVeHighlighterAttributes *TVeCustomHighlighter::AddAttribute(const QString &name, const QString &friendlyName,
                                                             std::initializer_list<int> kinds, TFontStyles style,
                                                             TColor foreground, TColor background)
{
    TVeHighlighterAttributes *attri = AddAttribute(name, friendlyName, kinds);
    attri->SetStyle(style);
    attri->SetForeground(foreground);
    attri->SetBackground(background);
    return attri;
}

void TVeCustomHighlighter::MapTokens(TVeHighlighterAttributes *attri, std::initializer_list<int> kinds)
{
    for (int kind : kinds) {
        // Kinds index a 32-entry table. Kinds processed before a failing one stay mapped when the
        // exception is thrown.
        if (kind < 0 || std::size_t(kind) >= m_tokenAttributes.size())
            throw std::out_of_range("Token kind outside the attribute table");
        m_tokenAttributes[std::size_t(kind)] = attri;
    }
}

void TVeCustomHighlighter::SetDefaultAttributes(std::initializer_list<TVeHighlighterAttributes *> attris)
{
    if (attris.size() > m_defaultAttributes.size())
        throw std::out_of_range("More default attributes than indexes");
    // Giving fewer than six leaves the remaining slots as they were, nullptr unless set earlier.
    std::copy(attris.begin(), attris.end(), m_defaultAttributes.begin());
}

TVeHighlighterAttributes *TVeCustomHighlighter::GetDefaultAttribute(int index) const
{
    return index >= 0 && std::size_t(index) < m_defaultAttributes.size() ? m_defaultAttributes[std::size_t(index)]
                                                                          : nullptr;
}

TVeHighlighterAttributes *TVeCustomHighlighter::GetTokenAttribute() const
{
    // A token kind outside the table, or one never mapped, has no attribute.
    return fTokenId >= 0 && std::size_t(fTokenId) < m_tokenAttributes.size()
               ? m_tokenAttributes[std::size_t(fTokenId)]
               : nullptr;
}

void TVeCustomHighlighter::SetAttributesOnChange(const TNotifyEvent &event)
{
    for (auto i = m_attributes.size(); i-- > 0;) {
        m_attributes[i]->OnChange = event;
        // The values each attribute has now are recorded as its defaults.
        m_attributes[i]->InternalSaveDefaultValues();
    }
}

void TVeCustomHighlighter::SetAttributesOnChange()
{
    SetAttributesOnChange(TNotifyEvent(this, &TVeCustomHighlighter::DefHighlightChange));
}

void TVeCustomHighlighter::FreeHighlighterAttributes()
{
    while (!m_attributes.empty())
        m_attributes.pop_back();
}

void TVeCustomHighlighter::DefHighlightChange(TVePersistent *sender)
{
    // Once BeginDestroy has run, no listener is told of any change.
    if (m_destroying)
        return;
    m_attrChangeHooks.SetSender(sender);
    m_attrChangeHooks.Fire();
}

void TVeCustomHighlighter::HookAttrChangeEvent(const TNotifyEvent &event) { m_attrChangeHooks.Add(event); }

void TVeCustomHighlighter::UnhookAttrChangeEvent(const TNotifyEvent &event) { m_attrChangeHooks.Remove(event); }

// Loaded and SetEnabled both fire the chain with a null sender, meaning "everything may have
// changed".
void TVeCustomHighlighter::Loaded() { DefHighlightChange(nullptr); }

void TVeCustomHighlighter::SetEnabled(bool value)
{
    if (m_enabled != value) {
        m_enabled = value;
        DefHighlightChange(nullptr);
    }
}

QString TVeCustomHighlighter::GetExportName() const
{
    // The name is computed lazily and cached in a mutable member. An empty result is recomputed on
    // each call.
    if (m_exportName.isEmpty())
        m_exportName = DeleteTypePrefixAndSynSuffix(QString::fromLatin1(ClassName()));
    return m_exportName;
}

void TVeCustomHighlighter::Assign(const TVeCustomHighlighter &source)
{
    if (&source == this)
        return;
    for (const auto &own : m_attributes) {
        // Names are matched exactly (case-sensitive) by a linear search, and only the first match
        // is taken. An attribute with no counterpart in source keeps its values.
        for (int i = 0; i < source.GetAttribCount(); ++i) {
            TVeHighlighterAttributes *theirs = source.GetAttribute(i);
            if (theirs && theirs->Name() == own->Name()) {
                own->Assign(*theirs);
                break;
            }
        }
    }
    // The sample source is copied only when both objects have the same dynamic type.
    if (typeid(source) == typeid(*this))
        SetSampleSource(source.GetSampleSource());
    SetDefaultFilter(source.GetDefaultFilter());
    SetEnabled(source.Enabled());
}

int TVeCustomHighlighter::FindBlockEnd(const QString &, int from, TVeRange, const std::function<int(int)> &nextEnd)
{
    // The base accepts the first end text at or after from, whatever the state.
    return nextEnd(from);
}

// ---- token protocol

void TVeCustomHighlighter::DoSetLine(const QString &text, int lineNumber)
{
    // The same text again (held here since, so its units cannot have changed) keeps its folded copy.
    const bool sameText = m_lowerValid && text.constData() == m_lineText.constData() && text.size() == fLineLen;
    // Holding a shared copy keeps the caller's buffer alive, so m_textUnits and the sameText test
    // stay valid.
    m_lineText = text;
    m_textUnits = Units(m_lineText);
    fLineLen = int(text.size());
    if (fCaseSensitive) {
        // fLine points straight at the typed units. m_lowerValid is cleared so a later folded line
        // is never taken from a stale copy.
        fLine = m_textUnits;
        m_lowerValid = false;
    } else {
        if (!sameText) {
            // Same length as the typed line, so every position in fLine is also a position in
            // m_lineText, which GetToken cuts from.
            m_lowerLine.resize(fLineLen);
            char16_t *out = reinterpret_cast<char16_t *>(m_lowerLine.data());
            const char16_t *in = m_textUnits;
            for (int i = 0; i < fLineLen; ++i)
                out[i] = LowerUnit(in[i]);
            m_lowerValid = true;
        }
        // fLine must be set again even when sameText holds, because the previous line may have
        // been case-sensitive.
        fLine = Units(m_lowerLine);
    }
    Run = 0;
    fTokenPos = 0;
    m_expandedRun = 0;
    m_expandedTokenPos = 0;
    m_oldRun = 0;
    fLineNumber = lineNumber;
}

void TVeCustomHighlighter::SetLine(const QString &text, int lineNumber)
{
    // Without an expanded line, expanded positions are plain line positions.
    m_expandedLine.clear();
    m_expandedUnits = u"";
    m_hasExpandedLine = false;
    m_expandedIsText = false;
    DoSetLine(text, lineNumber);
    Next();
}

void TVeCustomHighlighter::SetLineFrom(const QString &text, int from, int lineNumber)
{
    m_expandedLine.clear();
    m_expandedUnits = u"";
    m_hasExpandedLine = false;
    m_expandedIsText = false;
    DoSetLine(text, lineNumber);
    // from is clamped to 0..fLineLen. m_oldRun starts there too, so the first StepExpanded
    // measures only the first token.
    Run = m_oldRun = std::clamp(from, 0, fLineLen);
    fTokenPos = Run;
    Next();
}

void TVeCustomHighlighter::SetLineExpandedAtWideGlyphs(const QString &text, const QString &expandedText,
                                                       int lineNumber)
{
    m_expandedLine = expandedText;
    m_expandedUnits = Units(m_expandedLine);
    m_hasExpandedLine = true;
    // Without fillers (or with the text itself as its expanded form) every code unit takes one cell.
    m_expandedIsText = expandedText.size() == text.size() &&
                       (expandedText.constData() == text.constData() ||
                        !QStringView(expandedText).contains(QChar(VE_EXPANDED_FILLER)));
    DoSetLine(text, lineNumber);
    Next();
}

void TVeCustomHighlighter::Next()
{
    // Run exceeds fLineLen only after the end-of-line token (StepOverLineEnd sets fLineLen + 1).
    // Further calls keep returning the null token.
    if (Run > fLineLen) {
        // Past the end-of-line token: stay there.
        fTokenId = m_nullKind;
        fTokenPos = Run;
    } else {
        // Up to four scans are tried. A scan that only switches state and takes nothing is retried
        // in the new state.
        for (int attempt = 0; attempt < 4; ++attempt) {
            fTokenPos = Run;
            ScanToken();
            if (Run != fTokenPos)
                break;
        }
        if (Run == fTokenPos) {
            // Never reached by a language's states; keeps every token at least one unit all the same.
            fTokenId = m_fallbackKind;
            // The one-unit fallback guarantees that Next always advances.
            ++Run;
        }
    }
    StepExpanded();
}

void TVeCustomHighlighter::StepExpandedLine()
{
    // The clamp covers an expanded line that is shorter than Run.
    if (m_expandedIsText)
        m_expandedRun = std::min(Run, int(m_expandedLine.size()));
    else
        m_expandedRun = ExpandedPosFrom(m_oldRun, m_expandedRun, Run);
    // The next step walks on from this line position instead of from the line start.
    m_oldRun = Run;
}

int TVeCustomHighlighter::PosToExpandedPos(int pos) const
{
    // Positions below 1 always map to expanded index 0.
    if (pos < 1)
        return 0;
    if (!m_hasExpandedLine)
        return pos;
    // The walk starts from the origin pair (0, 0).
    return ExpandedPosFrom(0, 0, pos);
}

int TVeCustomHighlighter::ExpandedPosFrom(int fromPos, int fromExpanded, int toPos) const
{
    if (!m_hasExpandedLine)
        return toPos;
    if (m_expandedIsText)
        return std::clamp(toPos, 0, int(m_expandedLine.size()));
    const char16_t *text = m_textUnits;
    const int textLen = int(m_lineText.size());
    const char16_t *exp = m_expandedUnits;
    const int expLen = int(m_expandedLine.size());
    // Step over the units from fromPos. Fillers are skipped before each character,
    // except before a U+E000 of the text itself, which is a character of its own;
    // every index stays inside the expanded line.
    int e = std::clamp(fromExpanded, 0, expLen);
    // Example: the text "a", W, "b" (W a wide character) expanded to "a", FILLER, W, "b". Walking
    // from (0, 0) to 3 gives k=0 -> e=1, k=1 skips the filler then e=3, k=2 -> e=4, so the result
    // is 4.
    for (int k = std::max(fromPos, 0); k < toPos; ++k) {
        // The k >= textLen test keeps the text index in range when toPos lies past the line.
        if (k >= textLen || text[k] != VE_EXPANDED_FILLER) {
            while (e < expLen && exp[e] == VE_EXPANDED_FILLER)
                ++e;
        }
        if (e < expLen)
            ++e;
    }
    return e;
}

void TVeCustomHighlighter::NextToEol()
{
    // The loop stops once Run equals fLineLen + 1, that is after the null token has been read.
    while (!GetEol())
        Next();
}

int TVeCustomHighlighter::GetTokenLen() const
{
    // After the null token Run is fLineLen + 1, and the min gives that token length 0.
    const int end = std::min(Run, int(m_lineText.size()));
    return std::max(0, end - fTokenPos);
}

// The token is cut from the typed text, so it keeps its original case even when scanning used the
// folded copy.
QString TVeCustomHighlighter::GetToken() const { return m_lineText.mid(fTokenPos, GetTokenLen()); }

QString TVeCustomHighlighter::GetExpandedToken() const
{
    if (!m_hasExpandedLine)
        return GetToken();
    // The start is clamped so that mid never starts past the expanded line.
    const int start = std::min(m_expandedTokenPos, int(m_expandedLine.size()));
    return m_expandedLine.mid(start, std::max(0, m_expandedRun - start));
}

int TVeCustomHighlighter::GetExpandedTokenPos() const
{
    return m_hasExpandedLine ? m_expandedTokenPos : fTokenPos;
}

// ---- character classes

bool TVeCustomHighlighter::IsIdentChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    // ASCII only: letters, digits and "_". Non-ASCII letters are not identifier characters unless
    // a language overrides this.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool TVeCustomHighlighter::IsWhiteChar(QChar ch) const
{
    // With the base classes, a non-ASCII letter such as U+00E9 is neither an identifier nor a
    // word-break character, so it counts as white.
    if (ch.unicode() <= 32)
        return true;
    return !IsIdentChar(ch) && !IsWordBreakChar(ch);
}

bool TVeCustomHighlighter::IsWordBreakChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    // The ranges cover controls, space and the printable punctuation below "0", ":" to "@", "[" to
    // "^", "`", "{" to "~", plus U+00A7, U+00B0 and U+00B4. Underscore (95) is excluded.
    return c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126) ||
           c == 0x00A7 || c == 0x00B0 || c == 0x00B4;
}

bool TVeCustomHighlighter::IsCurrentToken(QStringView token) const
{
    // The comparison is against fLine, the folded copy when not case-sensitive, so the token must
    // be given in lower case.
    if (token.size() != fStringLen || fToIdent < 0 || fToIdent + fStringLen > fLineLen)
        return false;
    for (int i = 0; i < fStringLen; ++i) {
        if (fLine[fToIdent + i] != token[i].unicode())
            return false;
    }
    return true;
}

int TVeCustomHighlighter::FindWordKind(const TVeHashEntryList &words, int key, int start, int length)
{
    fToIdent = start;
    fStringLen = length;
    // The break stops at the first entry longer than the word, so a chain ordered by keyword
    // length is expected.
    for (const TVeHashEntry *entry = words.Get(key); entry; entry = entry->Next()) {
        if (entry->KeyLen() > length)
            break;
        if (entry->KeyLen() == length && IsCurrentToken(entry->Keyword()))
            return entry->Kind();
    }
    // When nothing matches, fToIdent and fStringLen still hold the word's extent for the caller.
    return -1;
}

bool TVeCustomHighlighter::IsLineEnd(int index) const
{
    // Same test as the inline AtLineEnd, but overridable by a language.
    return index >= fLineLen || fLine[index] == 10 || fLine[index] == 13;
}
