/*
 * Splits each line into slices for different highlighters: a host (default) highlighter, plus for
 * each scheme an embedded highlighter whose text lies between matches of the scheme's start and
 * end expressions. DoSetLine finds all of the line's markers up front through FindMarkers. Next
 * then walks through them, giving each marker a token painted with its scheme's marker attribute,
 * and takes the tokens between markers from the highlighter in charge. That highlighter sees only
 * its slice's text, so its positions are shifted by m_sliceOffset. Each TScheme notifies its
 * TSchemes collection, which forwards changes to the owner. The line-end state is packed into one
 * TVeRange by the procedure that ChooseRangeProc selects.
 */
#include "highlight/VeMultiSyn.h"

#include "highlight/VeHighlighterList.h"

#include "highlight/VeHighlighterStrConst.h"

#include <algorithm>

namespace {


// Whether the text holds a surrogate (paired or not): one pass the compiler can widen.
bool HasSurrogate(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    bool any = false;
    for (qsizetype i = 0; i < n; ++i)
        any |= (p[i] & 0xF800) == 0xD800;
    return any;
}

// The subject the expressions see: unpaired surrogates become U+FFFD (same length),
// so the engine never meets invalid UTF-16.
QString MatchableText(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate followed by a low one is a valid pair, and both are skipped. A lone
            // low surrogate, or a high one at the end, stops the first pass.
            const bool pairedHigh = c <= 0xDBFF && i + 1 < n && p[i + 1].isLowSurrogate();
            if (pairedHigh) {
                ++i;
                continue;
            }
            break;
        }
    }
    // With no unpaired surrogate the text is returned as it is and nothing is copied.
    if (i >= n)
        return text;
    QString copy = text;
    QChar *q = copy.data();
    // The second pass starts again at 0 and repairs each unpaired unit. Example: "a", U+D800, "b"
    // becomes "a", U+FFFD, "b".
    for (i = 0; i < n; ++i) {
        if (q[i].isHighSurrogate() && i + 1 < n && q[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (q[i].isSurrogate())
            q[i] = QChar(QChar::ReplacementCharacter);
    }
    return copy;
}

struct TFound
{
    int Pos = -1; // -1: none
    int Len = 0;
};

// The leftmost non-empty match of `re` at or after `from`. The subject is valid
// UTF-16 (see MatchableText), so the engine need not check it on every call.
// The engine is asked only where the expression's literal prefix stands.
TFound FindMatch(const QRegularExpression &re, const TVeMultiSynPrefix &prefix, const QString &subject, int from)
{
    const int n = int(subject.size());
    const char16_t *units = reinterpret_cast<const char16_t *>(subject.utf16());
    while (from <= n) {
        // Jumps to the next place the literal prefix stands at or after from, so the engine is not
        // run across text where no match can begin.
        from = int(prefix.FindIn(units, n, from));
        if (from < 0)
            return {};
        const QRegularExpressionMatch m = re.match(subject, from, QRegularExpression::NormalMatch,
                                                   QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            return {};
        const int pos = int(m.capturedStart(0));
        const int len = int(m.capturedLength(0));
        if (len > 0)
            return {pos, len};
        // SetExpr rejects only expressions that match the empty text, but an expression such as \b
        // still matches with length zero between a letter and a space.
        from = pos + 1; // an empty match consumes nothing: look further on
    }
    return {};
}

} // namespace

// ============================================================ TScheme

TScheme::TScheme(TSchemes *collection) : m_collection(collection)
{
    m_markerAttri = std::make_unique<TVeHighlighterAttributes>(QStringLiteral("Marker"), SVeAttrMarker);
    m_markerAttri->SetBackground(clYellow);
    m_markerAttri->SetStyle({fsBold});
    m_markerAttri->InternalSaveDefaultValues();
    // Any change to the marker attribute reaches the collection through Changed.
    m_markerAttri->OnChange = TNotifyEvent(this, &TScheme::MarkerAttriChanged);
}

TScheme::~TScheme()
{
    // The scheme unhooks its highlighter only while the collection and its owner still exist, so
    // the owner stops hearing from that highlighter.
    if (m_highlighter && m_collection && m_collection->GetOwner())
        m_collection->GetOwner()->UnhookHighlighter(m_highlighter);
}

// Gives -1 for a scheme that has no collection.
int TScheme::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

QString TScheme::GetDisplayName() const
{
    if (!m_schemeName.isEmpty())
        return m_schemeName;
    return QStringLiteral("TScheme");
}

void TScheme::Changed()
{
    if (m_collection)
        m_collection->Update(this);
}

void TScheme::MarkerAttriChanged(TVePersistent *) { Changed(); }

void TScheme::SetCaseSensitive(bool value)
{
    if (m_caseSensitive != value) {
        m_caseSensitive = value;
        // Both expressions are recompiled because the case option is part of each compiled
        // expression.
        Recompile();
        Changed();
    }
}

QRegularExpression TScheme::Compile(const QString &expr) const
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (!m_caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(expr, options);
    // optimize compiles the pattern now rather than on its first match.
    re.optimize();
    return re;
}

void TScheme::Recompile()
{
    // An empty expression is kept as a default QRegularExpression, and UpdateReady then marks the
    // scheme as not ready.
    m_startRegex = m_startExpr.isEmpty() ? QRegularExpression() : Compile(m_startExpr);
    m_endRegex = m_endExpr.isEmpty() ? QRegularExpression() : Compile(m_endExpr);
    m_startPrefix = TVeMultiSynPrefix::FromPattern(m_startExpr, m_caseSensitive);
    m_endPrefix = TVeMultiSynPrefix::FromPattern(m_endExpr, m_caseSensitive);
    UpdateReady();
}

void TScheme::UpdateReady()
{
    // The scheme takes part in scanning only when both expressions are set and both compile.
    m_expressionsReady = !m_startExpr.isEmpty() && !m_endExpr.isEmpty() && m_startRegex.isValid() &&
                         m_endRegex.isValid();
}

void TScheme::SetExpr(QString &field, QRegularExpression &regex, TVeMultiSynPrefix &prefix, const QString &value)
{
    if (field == value)
        return;
    QRegularExpression compiled;
    if (!value.isEmpty()) {
        compiled = Compile(value);
        // Both throws happen before any field is assigned, so a rejected expression leaves the
        // scheme's old expression, regex and prefix in place.
        if (!compiled.isValid()) {
            throw EVeMultiSyn(QStringLiteral("\"%1\" is not a valid Regular Expression.\rError (pos %2): %3")
                                  .arg(value)
                                  .arg(compiled.patternErrorOffset())
                                  .arg(compiled.errorString()));
        }
        // An expression that matches the empty text would never move the scan on.
        if (compiled.match(QString()).hasMatch()) {
            throw EVeMultiSyn(QStringLiteral("\"%1\" is not a valid Regular Expression.\rError (pos %2): %3")
                                  .arg(value)
                                  .arg(0)
                                  .arg(QStringLiteral("the expression matches the empty text")));
        }
    }
    // In case-insensitive mode, a change of case only is stored but sends no notification.
    // Example: "<script" changed to "<SCRIPT" updates the fields, but Changed is not called.
    const bool counts = m_caseSensitive ? field != value : field.toUpper() != value.toUpper();
    field = value;
    regex = compiled;
    prefix = TVeMultiSynPrefix::FromPattern(value, m_caseSensitive);
    UpdateReady();
    if (counts)
        Changed();
}

void TScheme::SetStartExpr(const QString &value) { SetExpr(m_startExpr, m_startRegex, m_startPrefix, value); }

void TScheme::SetEndExpr(const QString &value) { SetExpr(m_endExpr, m_endRegex, m_endPrefix, value); }

void TScheme::SetHighlighter(TVeCustomHighlighter *value)
{
    if (value == m_highlighter)
        return;
    TVeMultiSyn *owner = m_collection ? m_collection->GetOwner() : nullptr;
    if (m_highlighter && owner)
        owner->UnhookHighlighter(m_highlighter);
    m_highlighter = value;
    // The owner is never hooked to itself, so a scheme that points back at the owner has no hook.
    if (m_highlighter && owner && m_highlighter != owner)
        owner->HookHighlighter(m_highlighter);
    // ChooseRangeProc returns true only after it has sent its own DefHighlightChange, so Changed
    // is skipped to avoid a second notification.
    if (!owner || !owner->ChooseRangeProc())
        Changed();
}

// Copies the values into the existing attribute, so the pointer returned by MarkerAttri stays the
// same.
void TScheme::SetMarkerAttri(const TVeHighlighterAttributes &value) { m_markerAttri->Assign(value); }

// ============================================================ TSchemes

TSchemes::TSchemes(TVeMultiSyn *owner) : m_owner(owner) {}

TSchemes::~TSchemes() = default;

TScheme *TSchemes::Add()
{
    // The collection owns each scheme. Update(nullptr) reports a change to the whole owner rather
    // than to one scheme.
    m_items.push_back(std::make_unique<TScheme>(this));
    TScheme *item = m_items.back().get();
    Update(nullptr);
    return item;
}

void TSchemes::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Erasing destroys the TScheme, and its destructor unhooks its highlighter. Later indexes
    // shift down by one, so the current scheme index is checked again and becomes -1 if no usable
    // scheme stands there now.
    m_items.erase(m_items.begin() + index);
    if (m_owner) {
        m_owner->SetCurrentScheme(m_owner->CurrentScheme());
        // The removed scheme may have held the only nested multi-highlighter, so the range
        // procedure is chosen again.
        m_owner->ChooseRangeProc();
    }
    Update(nullptr);
}

void TSchemes::Clear()
{
    m_items.clear();
    if (m_owner) {
        // With no schemes left, the host language is back in charge.
        m_owner->SetCurrentScheme(-1);
        m_owner->ChooseRangeProc();
    }
    Update(nullptr);
}

int TSchemes::IndexOf(const TScheme *item) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[std::size_t(i)].get() == item)
            return i;
    }
    return -1;
}

void TSchemes::Update(TScheme *item)
{
    if (!m_owner)
        return;
    if (item)
        m_owner->DefHighlightChange(item);
    else
        m_owner->DefHighlightChange(m_owner);
}

// ============================================================ TVeMultiSyn

TVeMultiSyn::TVeMultiSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    fCaseSensitive = true; // the line is not folded here; each slice's highlighter folds its own
    m_schemes = std::make_unique<TSchemes>(this);
}

TVeMultiSyn::~TVeMultiSyn()
{
    // Markers go first, then the schemes, whose destructors unhook their highlighters while the
    // owner is still reachable. Then the default highlighter is unhooked, and any connections
    // still left are dropped.
    BeginDestroy();
    m_markers.clear();
    m_schemes.reset();
    SetDefaultHighlighter(nullptr);
    for (auto &hook : m_hooks)
        QObject::disconnect(hook.second);
    m_hooks.clear();
}

void TVeMultiSyn::HookHighlighter(TVeCustomHighlighter *highlighter)
{
    if (!highlighter || highlighter == this)
        return;
    // When a hooked highlighter is destroyed, Notification clears every reference to it. The
    // attribute-change hook makes its attribute edits repaint through this highlighter.
    QMetaObject::Connection c =
        QObject::connect(highlighter, &QObject::destroyed, this, [this](QObject *obj) { Notification(obj); });
    // The same highlighter can be hooked more than once, for example as the default and as a
    // scheme's highlighter, so m_hooks keeps one entry for each hook.
    m_hooks.emplace_back(highlighter, c);
    highlighter->HookAttrChangeEvent(
        TNotifyEvent(static_cast<TVeCustomHighlighter *>(this), &TVeCustomHighlighter::DefHighlightChange));
}

void TVeMultiSyn::UnhookHighlighter(TVeCustomHighlighter *highlighter)
{
    if (!highlighter || highlighter == this)
        return;
    if (m_sliceHighlighter == highlighter)
        m_sliceHighlighter = nullptr;
    for (auto it = m_hooks.begin(); it != m_hooks.end(); ++it) {
        if (it->first == highlighter) {
            QObject::disconnect(it->second);
            m_hooks.erase(it);
            // Only one entry is removed. Example: one highlighter shared by two schemes has two
            // entries, and unhooking it for one scheme leaves the other entry, which the loop
            // below turns back into one event.
            break;
        }
    }
    // The chain removes every equal entry; re-add one for each remaining hook of the same highlighter.
    const TNotifyEvent event(static_cast<TVeCustomHighlighter *>(this), &TVeCustomHighlighter::DefHighlightChange);
    highlighter->UnhookAttrChangeEvent(event);
    for (const auto &hook : m_hooks) {
        if (hook.first == highlighter)
            highlighter->HookAttrChangeEvent(event);
    }
}

void TVeMultiSyn::Notification(QObject *removed)
{
    // The highlighter is being destroyed: forget it without calling into it.
    if (m_sliceHighlighter == removed)
        m_sliceHighlighter = nullptr;
    m_hooks.erase(std::remove_if(m_hooks.begin(), m_hooks.end(),
                                 [removed](const auto &hook) { return hook.first == removed; }),
                  m_hooks.end());
    if (m_defaultHighlighter == removed)
        m_defaultHighlighter = nullptr;
    for (int i = 0; i < m_schemes->Count(); ++i) {
        TScheme *scheme = m_schemes->Items(i);
        if (scheme->m_highlighter == removed)
            scheme->m_highlighter = nullptr;
    }
    // The current scheme's highlighter may have just been cleared, and this makes the index -1.
    SetCurrentScheme(m_currentScheme);
    ChooseRangeProc();
}

void TVeMultiSyn::SetDefaultHighlighter(TVeCustomHighlighter *value)
{
    if (value == m_defaultHighlighter)
        return;
    if (value == this)
        throw EVeMultiSyn(QStringLiteral("A VeMultiSyn cannot be its own DefaultHighlighter."));
    if (m_defaultHighlighter)
        UnhookHighlighter(m_defaultHighlighter);
    m_defaultHighlighter = value;
    if (m_defaultHighlighter)
        HookHighlighter(m_defaultHighlighter);
    DefHighlightChange(this);
}

void TVeMultiSyn::SetOnCustomRange(TCustomRangeEvent value)
{
    m_onCustomRange = std::move(value);
    ChooseRangeProc();
}

bool TVeMultiSyn::ChooseRangeProc()
{
    // User when a custom range callback is set. Otherwise Nested when any scheme's highlighter is
    // itself a TVeMultiSyn, and Standard when none is.
    TRangeProc proc = TRangeProc::Standard;
    if (m_onCustomRange) {
        proc = TRangeProc::User;
    } else {
        for (int i = 0; i < m_schemes->Count(); ++i) {
            if (dynamic_cast<TVeMultiSyn *>(m_schemes->Items(i)->Highlighter())) {
                proc = TRangeProc::Nested;
                break;
            }
        }
    }
    // Returns true only when the procedure changed, after notifying. Callers use this to skip
    // their own notification.
    if (proc == m_rangeProc)
        return false;
    m_rangeProc = proc;
    DefHighlightChange(this);
    return true;
}

bool TVeMultiSyn::IsSchemeUsable(int index) const
{
    const TScheme *scheme = m_schemes->Items(index);
    if (!scheme || !scheme->ExpressionsReady())
        return false;
    const TVeCustomHighlighter *hl = scheme->Highlighter();
    // A scheme is usable when its expressions are ready and it has an enabled highlighter other
    // than this one.
    return hl && hl != this && hl->Enabled();
}

void TVeMultiSyn::SetCurrentScheme(int index) { m_currentScheme = IsSchemeUsable(index) ? index : -1; }

int TVeMultiSyn::SchemeAfterToken() const
{
    // On an end-marker token the host takes over after the token, so the result is -1.
    if (m_currentMarker >= 0 && !m_markers[std::size_t(m_currentMarker)].IsOpenMarker)
        return -1;
    return m_currentScheme;
}

TVeCustomHighlighter *TVeMultiSyn::HighlighterInCharge() const
{
    if (m_currentScheme >= 0) {
        if (const TScheme *scheme = m_schemes->Items(m_currentScheme))
            if (scheme->Highlighter())
                return scheme->Highlighter();
    }
    // May be null when there is no default highlighter and no scheme highlighter applies.
    return m_defaultHighlighter;
}

void TVeMultiSyn::Loaded()
{
    TVeCustomHighlighter::Loaded();
}

// ---- attributes

int TVeMultiSyn::GetAttribCount() const
{
    // One marker attribute for each scheme, then the default highlighter's attributes, then each
    // scheme highlighter's attributes. A highlighter shared by two schemes is counted twice.
    int count = m_schemes->Count();
    if (m_defaultHighlighter)
        count += m_defaultHighlighter->GetAttribCount();
    for (int i = 0; i < m_schemes->Count(); ++i) {
        if (const TVeCustomHighlighter *hl = m_schemes->Items(i)->Highlighter())
            count += hl->GetAttribCount();
    }
    return count;
}

TVeHighlighterAttributes *TVeMultiSyn::GetAttribute(int index) const
{
    if (index < 0)
        return nullptr;
    if (index < m_schemes->Count())
        return m_schemes->Items(index)->MarkerAttri();
    // Example: with 2 schemes and a default highlighter of 10 attributes, indexes 0-1 are markers,
    // 2-11 belong to the default, and 12 is the first attribute of scheme 0's highlighter.
    index -= m_schemes->Count();
    if (m_defaultHighlighter) {
        if (index < m_defaultHighlighter->GetAttribCount())
            return m_defaultHighlighter->GetAttribute(index);
        index -= m_defaultHighlighter->GetAttribCount();
    }
    for (int i = 0; i < m_schemes->Count(); ++i) {
        if (const TVeCustomHighlighter *hl = m_schemes->Items(i)->Highlighter()) {
            if (index < hl->GetAttribCount())
                return hl->GetAttribute(index);
            index -= hl->GetAttribCount();
        }
    }
    return nullptr;
}

TVeHighlighterAttributes *TVeMultiSyn::GetDefaultAttribute(int index) const
{
    const TVeCustomHighlighter *hl = HighlighterInCharge();
    return hl ? hl->GetDefaultAttribute(index) : nullptr;
}

QString TVeMultiSyn::GetFriendlyLanguageName() const { return SVeLangGeneralMulti; }

QString TVeMultiSyn::GetLanguageName() const { return QStringLiteral("General_Multi-Highlighter"); }

bool TVeMultiSyn::IsIdentChar(QChar ch) const
{
    if (const TVeCustomHighlighter *hl = HighlighterInCharge())
        return hl->IsIdentChar(ch);
    return TVeCustomHighlighter::IsIdentChar(ch);
}

// ---- line scan

void TVeMultiSyn::DoSetLine(const QString &text, int lineNumber)
{
    TVeCustomHighlighter::DoSetLine(text, lineNumber);
    // Most lines hold no surrogate: the expressions see the line itself.
    m_hasMatchLine = HasSurrogate(text);
    // m_matchLine is built only for a line with a surrogate. MatchSubject is then expected to pick
    // between it and the line text.
    if (m_hasMatchLine)
        m_matchLine = MatchableText(text);
    m_sliceHighlighter = nullptr;
    // The scheme index carried in from the previous line's range is checked again against the
    // schemes as they are now.
    SetCurrentScheme(m_currentScheme);
    // Markers are found before the cursor fields are reset, and FindMarkers depends on
    // m_currentScheme to know which scheme is open at the line start.
    FindMarkers();
    m_currentMarker = -1;
    m_nextMarker = 0;
    m_lastMarker = -1;
    // Makes the first Next set up a slice before it asks any highlighter for a token.
    m_needSlice = true;
    m_sliceOffset = 0;
    m_sliceEnd = 0;
    m_forcedEol = false;
    m_ownToken = false;
}

bool TVeMultiSyn::SkimLine(const QString &text)
{
    // Skimming is passed down only while a usable scheme is open over a host language.
    if (!m_defaultHighlighter || m_currentScheme < 0 || !IsSchemeUsable(m_currentScheme))
        return false;
    // Without the end text's literal start in the line, no end marker can stand there
    // (a line with a surrogate is matched in a repaired copy: scanned).
    const TScheme *scheme = m_schemes->Items(m_currentScheme);
    // While a scheme is open, FindMarkers looks only for its end. So if the end prefix is absent,
    // the whole line belongs to the embedded highlighter and that highlighter may skim it.
    if (scheme->EndPrefix().FindIn(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), 0) >= 0 ||
        HasSurrogate(text))
        return false;
    return scheme->Highlighter()->SkimLine(text);
}

void TVeMultiSyn::RecordMarker(int scheme, int pos, int len, bool isOpen, int &eaten, int matchEnd)
{
    TScheme *s = m_schemes->Items(scheme);
    // The check callback receives a 1-based start and may change the start, the length or the
    // text.
    int startPos = pos + 1;
    int markerLen = len;
    QString markerText = LineText().mid(pos, len);
    const TOnCheckMarker &check = isOpen ? s->OnCheckStartMarker : s->OnCheckEndMarker;
    if (check)
        check(s, startPos, markerLen, markerText, fLineNumber);
    // A marker the check emptied, or moved outside the unscanned rest of the line, is not recorded.
    const bool valid = !markerText.isEmpty() && markerLen >= 1 && startPos - 1 >= eaten &&
                       startPos - 1 + markerLen <= fLineLen;
    if (valid) {
        m_markers.push_back(TMarker{scheme, startPos, markerLen, markerText, isOpen});
        // Example: a match at 10 of length 8 gives startPos 11. If the check moves it to 12 with
        // length 7, eaten becomes max(18, 18) = 18.
        eaten = std::max(matchEnd, startPos - 1 + markerLen);
    } else {
        // A rejected marker still moves the scan past its match, so the same match is not found
        // again.
        eaten = matchEnd;
    }
}

void TVeMultiSyn::FindMarkers()
{
    m_markers.clear();
    // With no host language no markers are sought, and Next treats the whole line as one token.
    if (!m_defaultHighlighter)
        return;
    const int count = m_schemes->Count();
    // Each scheme's next start match, kept while it lies ahead, so a line costs linear time.
    m_startCache.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_startCache[std::size_t(i)] = TStartCache{IsSchemeUsable(i), -1, -1, 0};
    int eaten = 0;
    int open = m_currentScheme;
    // The state the open scheme's highlighter starts the rest of the line in.
    TVeRange openRange = open >= 0 ? m_schemes->Items(open)->Highlighter()->GetRange() : 0;
    while (eaten < fLineLen) {
        if (open >= 0) {
            TScheme *scheme = m_schemes->Items(open);
            // The embedded language may say that an end text inside its strings or comments ends nothing.
            TFound end;
            // The embedded highlighter runs the callback, which searches for the end expression
            // from any position it asks for, and returns the position of the end it accepts, or a
            // negative value.
            const int endPos = scheme->Highlighter()->FindBlockEnd(LineText(), eaten, openRange, [&](int from) {
                end = FindMatch(scheme->EndRegex(), scheme->EndPrefix(), MatchSubject(), from);
                return end.Pos;
            });
            // No end on this line: the rest of the line stays in the open scheme.
            if (endPos < 0)
                break;
            // The last search the callback ran may have started somewhere other than the accepted
            // end, so the search is repeated to get that end's length.
            if (end.Pos != endPos)
                end = FindMatch(scheme->EndRegex(), scheme->EndPrefix(), MatchSubject(), endPos);
            const std::size_t before = m_markers.size();
            RecordMarker(open, end.Pos, end.Len, false, eaten, end.Pos + end.Len);
            // The scheme closes only when the end marker was recorded. If the check rejected it,
            // eaten has moved on, and the search continues inside the same scheme.
            if (m_markers.size() > before)
                open = -1;
        } else {
            int best = -1;
            TFound bestFound;
            for (int i = 0; i < count; ++i) {
                TStartCache &c = m_startCache[std::size_t(i)];
                if (!c.Usable)
                    continue;
                // A cached match is searched again only if the scheme was never searched or its
                // match now lies behind eaten. A scheme that found nothing is never searched again
                // on this line, since a later start cannot find more.
                const bool stale = c.From < 0 || (c.Pos >= 0 && c.Pos < eaten);
                if (stale) {
                    const TScheme *candidate = m_schemes->Items(i);
                    const TFound found =
                        FindMatch(candidate->StartRegex(), candidate->StartPrefix(), MatchSubject(), eaten);
                    c.From = eaten;
                    c.Pos = found.Pos;
                    c.Len = found.Len;
                }
                // The leftmost start wins. On a tie the strict comparison keeps the scheme with
                // the lower index.
                if (c.Pos >= 0 && (best < 0 || c.Pos < bestFound.Pos)) {
                    best = i;
                    bestFound = TFound{c.Pos, c.Len};
                }
            }
            if (best < 0)
                break;
            // A language processed before the host text (PHP) opens even inside another
            // scheme's start text (a script tag with a PHP attribute value).
            for (int i = 0; i < count; ++i) {
                const TStartCache &c = m_startCache[std::size_t(i)];
                // Example: if the best match covers 5-30 and another scheme whose highlighter
                // opens inside other blocks matches at 20, that other scheme is chosen instead.
                if (c.Usable && c.Pos > bestFound.Pos && c.Pos < bestFound.Pos + bestFound.Len &&
                    m_schemes->Items(i)->Highlighter()->OpensInsideOtherBlocks()) {
                    best = i;
                    bestFound = TFound{c.Pos, c.Len};
                    break;
                }
            }
            const std::size_t before = m_markers.size();
            RecordMarker(best, bestFound.Pos, bestFound.Len, true, eaten, bestFound.Pos + bestFound.Len);
            if (m_markers.size() > before) {
                open = best;
                openRange = 0; // every embedded block starts in its language's reset state
            }
        }
    }
}

void TVeMultiSyn::StartSlice()
{
    // After an end marker the host language resumes in the state it was left in.
    if (m_lastMarker >= 0 && !m_markers[std::size_t(m_lastMarker)].IsOpenMarker) {
        m_currentScheme = -1;
        if (m_defaultHighlighter)
            m_defaultHighlighter->SetRange(m_savedHostRange);
    }
    m_sliceOffset = Run;
    // StartPos is 1-based, so the slice ends just before the next marker, or at the line end when
    // no marker is left.
    m_sliceEnd = m_nextMarker < int(m_markers.size()) ? m_markers[std::size_t(m_nextMarker)].StartPos - 1
                                                      : fLineLen;
    m_sliceEnd = std::clamp(m_sliceEnd, m_sliceOffset, fLineLen);
    // The multi-language highlighter keeps the expanded positions itself (from the
    // whole line), so the slice's highlighter needs only the slice's text.
    m_sliceHighlighter = HighlighterInCharge();
    // A slice that covers the whole line is given the line text itself, without a mid copy.
    if (m_sliceOffset == 0 && m_sliceEnd == fLineLen)
        m_sliceHighlighter->SetLine(LineText(), fLineNumber);
    else
        m_sliceHighlighter->SetLine(LineText().mid(m_sliceOffset, m_sliceEnd - m_sliceOffset), fLineNumber);
    m_needSlice = false;
}

void TVeMultiSyn::Next()
{
    fTokenPos = Run;
    m_currentMarker = -1;
    m_ownToken = false;
    if (!m_defaultHighlighter) {
        // No host language: the whole line is one token without attribute.
        Run = (Run == 0 && fLineLen > 0) ? fLineLen : fLineLen + 1;
        m_ownToken = true;
        StepExpanded();
        return;
    }
    if (Run > fLineLen) {
        StepExpanded();
        return;
    }
    for (;;) {
        // A marker that starts at or before Run is emitted as its own token before any more slice
        // text.
        if (m_nextMarker < int(m_markers.size()) && m_markers[std::size_t(m_nextMarker)].StartPos - 1 <= Run) {
            const TMarker &marker = m_markers[std::size_t(m_nextMarker)];
            if (marker.IsOpenMarker) {
                // Right after an end marker (no host text between) the scheme is still the
                // current one and the host state saved at its start still holds.
                if (m_currentScheme < 0)
                    m_savedHostRange = m_defaultHighlighter->GetRange();
                m_currentScheme = marker.Scheme;
                // The embedded language always starts its block in its reset state.
                if (TVeCustomHighlighter *hl = HighlighterInCharge())
                    hl->ResetRange();
            }
            m_currentMarker = m_nextMarker;
            m_lastMarker = m_nextMarker;
            ++m_nextMarker;
            // The marker token is capped at the line end. The scheme after an end marker changes
            // only in StartSlice, which reads m_lastMarker.
            Run = std::min(Run + marker.MarkerLen, fLineLen);
            m_needSlice = true;
            break;
        }
        // After a new slice the first token is read straight away, without calling Next on the
        // slice highlighter.
        if (m_needSlice)
            StartSlice();
        else
            m_sliceHighlighter->Next();
        TVeCustomHighlighter *hl = m_sliceHighlighter;
        if (hl->GetEol()) {
            if (Run < m_sliceEnd) {
                // The highlighter in charge ended its slice early: the rest is one token of ours.
                Run = m_sliceEnd;
                m_ownToken = true;
            } else if (m_sliceEnd >= fLineLen) {
                Run = fLineLen + 1;
            } else {
                // The slice ended exactly at the next marker, so the loop goes round to emit that
                // marker.
                continue; // the next marker follows
            }
            break;
        }
        // Slice positions are shifted to line positions. Example: with sliceOffset 12, a token at
        // 3 of length 4 ends at 19, cut back to m_sliceEnd if that is less.
        int end = std::min(m_sliceOffset + hl->GetTokenPos() + hl->GetTokenLen(), m_sliceEnd);
        if (end > Run) {
            Run = end;
            break;
        }
        // A token that consumes nothing is forced forward by one unit.
        if (Run < m_sliceEnd) {
            Run = Run + 1;
            break;
        }
        // A stuck token at the slice end with markers still ahead: the loop goes round to the
        // marker.
        if (m_nextMarker < int(m_markers.size()))
            continue;
        // No marker is left, so the line is ended.
        m_forcedEol = true;
        Run = fLineLen + 1;
        break;
    }
    StepExpanded();
}

bool TVeMultiSyn::GetEol() const
{
    // Every path that reaches the line's end puts Run one past it, also when the
    // highlighter in charge scanned its end-of-line token.
    return m_currentMarker < 0 && Run > fLineLen;
}

QString TVeMultiSyn::GetToken() const { return TVeCustomHighlighter::GetToken(); }

QString TVeMultiSyn::GetExpandedToken() const { return TVeCustomHighlighter::GetExpandedToken(); }

TVeHighlighterAttributes *TVeMultiSyn::GetTokenAttribute() const
{
    if (m_currentMarker >= 0) {
        const TScheme *scheme = m_schemes->Items(m_markers[std::size_t(m_currentMarker)].Scheme);
        return scheme ? scheme->MarkerAttri() : nullptr;
    }
    if (m_ownToken || !m_defaultHighlighter)
        return nullptr;
    return m_sliceHighlighter ? m_sliceHighlighter->GetTokenAttribute() : HighlighterInCharge()->GetTokenAttribute();
}

int TVeMultiSyn::GetTokenKind() const
{
    // Marker tokens and the tokens this highlighter makes itself report kind 0.
    if (m_currentMarker >= 0 || m_ownToken || !m_defaultHighlighter)
        return 0;
    return m_sliceHighlighter ? m_sliceHighlighter->GetTokenKind() : HighlighterInCharge()->GetTokenKind();
}

// ---- range

void TVeMultiSyn::ResetRange()
{
    m_currentScheme = -1;
    if (m_defaultHighlighter) {
        m_defaultHighlighter->ResetRange();
        // The saved host range is kept in step with the host's reset state, so the next open
        // marker starts from a consistent state.
        m_savedHostRange = m_defaultHighlighter->GetRange();
    } else {
        m_savedHostRange = 0;
    }
}

TVeRange TVeMultiSyn::GetRange() const
{
    TVeRange range = 0;
    switch (m_rangeProc) {
    case TRangeProc::User:
        UserRangeProc(roGet, range);
        break;
    case TRangeProc::Nested:
        NestedRangeProc(roGet, range);
        break;
    case TRangeProc::Standard:
        StandardRangeProc(roGet, range);
        break;
    }
    return range;
}

void TVeMultiSyn::SetRange(TVeRange value)
{
    switch (m_rangeProc) {
    case TRangeProc::User:
        UserRangeProc(roSet, value);
        break;
    case TRangeProc::Nested:
        NestedRangeProc(roSet, value);
        break;
    case TRangeProc::Standard:
        StandardRangeProc(roSet, value);
        break;
    }
}

void TVeMultiSyn::UserRangeProc(TRangeOperation operation, TVeRange &range) const
{
    // Range operations run through const methods, so roSet needs a mutable self.
    auto *self = const_cast<TVeMultiSyn *>(this);
    m_onCustomRange(self, operation, range);
    if (operation == roSet) {
        // The callback may have written m_currentScheme, so it is checked again, and the saved
        // host range is read back from the host.
        self->SetCurrentScheme(m_currentScheme);
        self->m_savedHostRange = m_defaultHighlighter ? m_defaultHighlighter->GetRange() : 0;
    }
}

// Standard packing: bits 0-2 current scheme + 1; with a scheme open, the next 4
// bits its highlighter's range; above them the host (default) highlighter's range.
// A state that does not fit degrades to the reset state of the part concerned.
void TVeMultiSyn::StandardRangeProc(TRangeOperation operation, TVeRange &range) const
{
    auto *self = const_cast<TVeMultiSyn *>(this);
    if (operation == roGet) {
        int scheme = m_currentScheme;
        // Three bits hold scheme + 1, which is 0 to 7, so only schemes 0 to 6 are packed. A higher
        // scheme is stored as the host state.
        if (scheme > 6)
            scheme = -1;
        // With a scheme open, the host state is the one saved before its open marker, not the
        // host's current range.
        TVeRange host = scheme >= 0 ? m_savedHostRange : (m_defaultHighlighter ? m_defaultHighlighter->GetRange() : 0);
        TVeRange value = host;
        if (scheme >= 0) {
            // The host is shifted left by 7 bits, so it must fit in 57 bits. The inner range must
            // fit in 4 bits.
            if (host >> 57)
                host = 0;
            TVeRange inner = HighlighterInCharge()->GetRange();
            if (inner > 15)
                inner = 0;
            value = (host << 4) | inner;
        } else if (value >> 61) {
            value = 0;
        }
        // Example: scheme 1, host 5, inner 2 gives (82 << 3) | 2 = 658. Unpacking 658 gives 2 - 1
        // = scheme 1, 82 & 15 = 2 for the inner range, and 82 >> 4 = 5 for the host.
        range = (value << 3) | TVeRange(scheme + 1);
        return;
    }
    TVeRange value = range;
    self->SetCurrentScheme(int(value & 7) - 1);
    value >>= 3;
    if (m_currentScheme >= 0) {
        HighlighterInCharge()->SetRange(value & 15);
        value >>= 4;
    }
    if (m_defaultHighlighter) {
        m_defaultHighlighter->SetRange(value);
        // The saved host range is read back after SetRange, so a value the host adjusts is stored
        // as adjusted.
        self->m_savedHostRange = m_defaultHighlighter->GetRange();
    }
}

// Nested packing: bits 0-3 current scheme + 2, above them the range of the
// highlighter in charge (a nested multi-language highlighter's included).
void TVeMultiSyn::NestedRangeProc(TRangeOperation operation, TVeRange &range) const
{
    auto *self = const_cast<TVeMultiSyn *>(this);
    if (operation == roGet) {
        // Four bits hold scheme + 2, so schemes 0 to 13 are packed. The packed value is never 0,
        // because no scheme gives 1.
        int scheme = m_currentScheme > 13 ? -1 : m_currentScheme;
        const TVeCustomHighlighter *hl = scheme >= 0 ? HighlighterInCharge() : m_defaultHighlighter;
        TVeRange inner = hl ? hl->GetRange() : 0;
        // The range is shifted left by 4 bits, so it must fit in 60 bits. Example: scheme 0 with
        // inner range 9 gives 2 | (9 << 4) = 146.
        if (inner >> 60)
            inner = 0;
        range = TVeRange(scheme + 2) | (inner << 4);
        return;
    }
    // 0 is never produced by the get path, so it is taken as the reset state.
    if (range == 0) {
        self->ResetRange();
        return;
    }
    self->SetCurrentScheme(int(range & 15) - 2);
    if (TVeCustomHighlighter *hl = HighlighterInCharge())
        hl->SetRange(range >> 4);
    // This packing holds only the range of the highlighter in charge, so the host range is saved
    // only when no scheme is open.
    if (m_currentScheme < 0 && m_defaultHighlighter)
        self->m_savedHostRange = m_defaultHighlighter->GetRange();
}

namespace {
// A namespace-scope object, so the highlighter is registered during static initialisation.
const TVeHighlighterRegistration<TVeMultiSyn> kMultiRegistration;
} // namespace
