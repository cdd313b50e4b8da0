#pragma once
// The multi-language highlighter: a default highlighter for the host language
// and a list of schemes, each naming an embedded language by a start and an end
// regular expression and the highlighter that colours the text between them.
// The matched start and end texts (markers) are tokens of their own in the
// scheme's marker attribute.

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeMultiSynPrefix.h"

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TVeMultiSyn;
class TSchemes;
class TScheme;

enum TRangeOperation { roGet = 0, roSet = 1 };

// Packs (roGet) or unpacks (roSet) the multi-language highlighter's range.
using TCustomRangeEvent = std::function<void(TVeMultiSyn *sender, TRangeOperation operation, TVeRange &range)>;

// May move, resize or empty a found marker before it is recorded (startPos is 1-based).
using TOnCheckMarker =
    std::function<void(TScheme *sender, int &startPos, int &markerLen, QString &markerText, int line)>;

// Raised by the expression setters and the default-highlighter setter.
class EVeMultiSyn : public std::runtime_error
{
public:
    explicit EVeMultiSyn(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct TMarker
{
    int Scheme = 0;      // index into Schemes
    int StartPos = 0;    // 1-based position of the marker's first code unit
    int MarkerLen = 0;   // in code units
    QString MarkerText;
    bool IsOpenMarker = false;
};

class TScheme : public TVePersistent
{
public:
    explicit TScheme(TSchemes *collection);
    ~TScheme() override;

    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value);
    const QString &StartExpr() const { return m_startExpr; }
    // Refuses an expression the engine rejects, or one that matches the empty text.
    void SetStartExpr(const QString &value);
    const QString &EndExpr() const { return m_endExpr; }
    void SetEndExpr(const QString &value);
    TVeCustomHighlighter *Highlighter() const { return m_highlighter; }
    void SetHighlighter(TVeCustomHighlighter *value);
    TVeHighlighterAttributes *MarkerAttri() const { return m_markerAttri.get(); }
    void SetMarkerAttri(const TVeHighlighterAttributes &value);
    const QString &SchemeName() const { return m_schemeName; }
    void SetSchemeName(const QString &value) { m_schemeName = value; }
    QString GetDisplayName() const;
    int Index() const;
    TSchemes *Collection() const { return m_collection; }

    TOnCheckMarker OnCheckStartMarker;
    TOnCheckMarker OnCheckEndMarker;

    // Compiled forms used by the line scan (case as CaseSensitive says).
    const QRegularExpression &StartRegex() const { return m_startRegex; }
    const QRegularExpression &EndRegex() const { return m_endRegex; }
    // Both expressions are set and compiled (kept here: asking the engine locks it).
    bool ExpressionsReady() const { return m_expressionsReady; }
    // The literal text each match of the start and of the end expression begins with.
    const TVeMultiSynPrefix &StartPrefix() const { return m_startPrefix; }
    const TVeMultiSynPrefix &EndPrefix() const { return m_endPrefix; }

private:
    friend class TSchemes;
    friend class TVeMultiSyn;
    void Changed();
    void MarkerAttriChanged(TVePersistent *sender);
    QRegularExpression Compile(const QString &expr) const;
    void Recompile();
    void SetExpr(QString &field, QRegularExpression &regex, TVeMultiSynPrefix &prefix, const QString &value);
    void UpdateReady();

    TSchemes *m_collection;
    bool m_caseSensitive = true;
    QString m_startExpr;
    QString m_endExpr;
    QRegularExpression m_startRegex;
    QRegularExpression m_endRegex;
    TVeMultiSynPrefix m_startPrefix;
    TVeMultiSynPrefix m_endPrefix;
    bool m_expressionsReady = false;
    TVeCustomHighlighter *m_highlighter = nullptr;
    std::unique_ptr<TVeHighlighterAttributes> m_markerAttri;
    QString m_schemeName;
};

class TSchemes : public TVePersistent
{
public:
    explicit TSchemes(TVeMultiSyn *owner);
    ~TSchemes() override;

    TScheme *Add();
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    TScheme *Items(int index) const
    {
        return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].get() : nullptr;
    }
    int IndexOf(const TScheme *item) const;
    TVeMultiSyn *GetOwner() const { return m_owner; }
    // The collection's change notification.
    void Update(TScheme *item);

private:
    TVeMultiSyn *m_owner;
    std::vector<std::unique_ptr<TScheme>> m_items;
};

class TVeMultiSyn : public TVeCustomHighlighter
{
public:
    explicit TVeMultiSyn(QObject *owner = nullptr);
    ~TVeMultiSyn() override;

    static constexpr const char *StaticClassName = "TVeMultiSyn";
    const char *ClassName() const override { return StaticClassName; }

    TSchemes *Schemes() const { return m_schemes.get(); }
    TVeCustomHighlighter *DefaultHighlighter() const { return m_defaultHighlighter; }
    void SetDefaultHighlighter(TVeCustomHighlighter *value);
    const QString &DefaultLanguageName() const { return m_defaultLanguageName; }
    void SetDefaultLanguageName(const QString &value) { m_defaultLanguageName = value; }
    const TCustomRangeEvent &OnCustomRange() const { return m_onCustomRange; }
    void SetOnCustomRange(TCustomRangeEvent value);

    // Scan state the range packing reads and writes.
    int CurrentScheme() const { return m_currentScheme; }
    // Clamped: an index that names no usable scheme leaves the default highlighter in charge.
    void SetCurrentScheme(int index);
    // The scheme in charge of text put right after the current token: the
    // current one, but an end marker hands the text back to the host (-1).
    int SchemeAfterToken() const;
    TVeRange SavedHostRange() const { return m_savedHostRange; }
    void SetSavedHostRange(TVeRange value) { m_savedHostRange = value; }
    // The highlighter in charge: the current scheme's, or the default highlighter.
    TVeCustomHighlighter *HighlighterInCharge() const;
    // True when the scheme can take part in the scan (expressions, an enabled highlighter).
    bool IsSchemeUsable(int index) const;

    // Markers found in the current line, in order.
    const std::vector<TMarker> &Markers() const { return m_markers; }

    int GetAttribCount() const override;
    TVeHighlighterAttributes *GetAttribute(int index) const override;
    TVeHighlighterAttributes *GetDefaultAttribute(int index) const override;
    QString GetSampleSource() const override { return m_sampleSource; }
    void SetSampleSource(const QString &value) override { m_sampleSource = value; }
    QString GetFriendlyLanguageName() const override;
    QString GetLanguageName() const override;
    bool GetEol() const override;
    QString GetExpandedToken() const override;
    QString GetToken() const override;
    TVeHighlighterAttributes *GetTokenAttribute() const override;
    int GetTokenKind() const override;
    void Next() override;
    TVeRange GetRange() const override;
    void SetRange(TVeRange value) override;
    void ResetRange() override;
    bool IsIdentChar(QChar ch) const override;
    // Inside a scheme's block, on a line where its end text cannot stand: the
    // skim of the scheme's highlighter. Host text is always scanned.
    bool SkimLine(const QString &text) override;
    void Loaded() override;

    // Called when a hooked highlighter is destroyed: drops it as default and from every scheme.
    void Notification(QObject *removed);

    // Hooks and unhooks a sub-highlighter (change listener and removal notification).
    void HookHighlighter(TVeCustomHighlighter *highlighter);
    void UnhookHighlighter(TVeCustomHighlighter *highlighter);
    // Picks the range procedure anew after OnCustomRange or a scheme's highlighter changed.
    // Returns true when the procedure changed (listeners were then told).
    bool ChooseRangeProc();

protected:
    void DoSetLine(const QString &text, int lineNumber) override;

private:
    enum class TRangeProc { Standard, Nested, User };

    void StandardRangeProc(TRangeOperation operation, TVeRange &range) const;
    void NestedRangeProc(TRangeOperation operation, TVeRange &range) const;
    void UserRangeProc(TRangeOperation operation, TVeRange &range) const;
    void FindMarkers();
    void RecordMarker(int scheme, int pos, int len, bool isOpen, int &eaten, int matchEnd);
    void StartSlice();

    TRangeProc m_rangeProc = TRangeProc::Standard;
    QString m_defaultLanguageName;
    std::vector<TMarker> m_markers;
    int m_currentMarker = -1;   // index into m_markers of the marker that is the current token
    int m_nextMarker = 0;
    int m_lastMarker = -1;      // the marker passed last (its end begins the current slice)
    int m_currentScheme = -1;
    TVeRange m_savedHostRange = 0;
    TCustomRangeEvent m_onCustomRange;
    std::unique_ptr<TSchemes> m_schemes;
    TVeCustomHighlighter *m_defaultHighlighter = nullptr;
    QString m_sampleSource;
    // Line scan state.
    QString m_matchLine;        // the line with unpaired surrogates replaced, when it has surrogates
    bool m_hasMatchLine = false;
    // The line as given to the expressions.
    const QString &MatchSubject() const { return m_hasMatchLine ? m_matchLine : LineText(); }
    bool m_needSlice = true;    // the next token begins a new slice
    int m_sliceOffset = 0;      // line offset of the current slice
    int m_sliceEnd = 0;         // end of the current slice (exclusive)
    bool m_forcedEol = false;   // the highlighter in charge stopped making progress at the line end
    bool m_ownToken = false;    // a token the multi-language highlighter made itself (no attribute)
    // The highlighter that scans the current slice (the one in charge when it began).
    TVeCustomHighlighter *m_sliceHighlighter = nullptr;
    struct TStartCache
    {
        bool Usable = false;
        int From = -1;  // offset the last search started at; -1 = not searched in this line
        int Pos = -1;   // the match found there, -1 = none
        int Len = 0;
    };
    std::vector<TStartCache> m_startCache; // per scheme, for the current line
    std::vector<std::pair<TVeCustomHighlighter *, QMetaObject::Connection>> m_hooks;

    friend class TScheme;
};
