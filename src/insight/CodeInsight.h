#pragma once
// The code-insight providers: PHP functions and constants with the parameter
// hint of the call around the caret, HTML tags, attributes, values and
// entities, CSS properties and values. Each reads its code-library files once
// and answers the completion popup's requests from the text around the caret.
//
// Every backward scan over the text is bounded (kScanLineLimit lines), so a
// request never walks to the start of a long document.

#include "insight/CodeLibrary.h"
#include "settings/Configuration.h"

#include <QStringList>

#include <functional>
#include <memory>

class TVeEditCore;

enum TVeCompletionType { ctCode, ctHint, ctParams };

// The proposal component a provider fills: its editor, its lists, and the
// few switches a provider sets.
class TCompletionTarget
{
public:
    virtual ~TCompletionTarget() = default;
    virtual TVeEditCore *Editor() const = 0;
    virtual QStringList &ItemList() = 0;
    virtual QStringList &InsertList() = 0;
    virtual void SetCaseSensitive(bool value) = 0;
    virtual void SetCurrentIndex(int value) = 0;
};

inline constexpr int kScanLineLimit = 200;

// Execute may narrow CurrentInput to the part of the text the entries are
// matched against (an attribute value after its quote).
class TCodeInsight
{
public:
    virtual ~TCodeInsight() = default;
    virtual void Execute(TVeCompletionType kind, TCompletionTarget &sender, QString &currentInput, int &x, int &y,
                         bool &canExecute) = 0;
    // Why a library file could not be read (empty when it loaded or is missing).
    const QString &LoadError() const { return m_loadError; }

protected:
    QString m_loadError;
};

class TCodeInsightForPhp : public TCodeInsight
{
public:
    explicit TCodeInsightForPhp(const QString &fileName);
    void Execute(TVeCompletionType kind, TCompletionTarget &sender, QString &currentInput, int &x, int &y,
                 bool &canExecute) override;
    void ParameterHint(TVeCompletionType kind, TCompletionTarget &sender, QString &currentInput, int &x, int &y,
                       bool &canExecute);

    // The code-insight options in force; all on when not set.
    std::function<TCodeInsightOptions()> Options;

    const QStringList &DisplayStrings() const { return m_display; }
    const QStringList &InsertTexts() const { return m_insert; }
    const QStringList &Descriptions() const { return m_descriptions; }

private:
    QStringList m_display, m_insert, m_descriptions;
};

class TCodeInsightForHtml : public TCodeInsight
{
public:
    TCodeInsightForHtml(const QString &tagFileName, const QString &entityFileName);
    void Execute(TVeCompletionType kind, TCompletionTarget &sender, QString &currentInput, int &x, int &y,
                 bool &canExecute) override;
    // The tag element of html.xml for tagName, or null. Found through the
    // first-letter start positions, which are checked against the loaded list.
    const TLibraryNode *GetNodeFromObjectTree(const QString &tagName) const;

    const QStringList &TagDisplay() const { return m_tagDisplay; }
    const QStringList &EntityInsert() const { return m_entityInsert; }

private:
    QStringList m_tagDisplay, m_tagInsert, m_entityDisplay, m_entityInsert;
    std::unique_ptr<TLibraryNode> m_tags;
    bool m_letterTableHolds = false;
};

class TCodeInsightForCss : public TCodeInsight
{
public:
    explicit TCodeInsightForCss(const QString &fileName);
    void Execute(TVeCompletionType kind, TCompletionTarget &sender, QString &currentInput, int &x, int &y,
                 bool &canExecute) override;

    const QStringList &PropertyDisplay() const { return m_display; }

private:
    QStringList m_display, m_insert;
    std::vector<const TLibraryNode *> m_properties; // index-aligned with m_insert
    std::unique_ptr<TLibraryNode> m_library;
};

// The 1-based start position of the first tag of each letter in html.xml;
// 0 for letters without tags.
int HtmlTagStartPosition(QChar letter);

// The open tag the caret stands in: true when the nearest "<" before it is
// followed by none of blank, "!", "%", "/", "?" and no ">" has ended that tag
// before the caret. The tag is read forward as markup: a ">" or "<" inside a
// quoted value ends or begins nothing, and "<?...?>" runs of embedded code
// are passed over. The name ends at a blank, ">", "/", a quote, "=" or the
// caret. line is 0-based, column 1-based (the "<"); inValue, when given,
// tells whether the caret stands inside a quoted value (or embedded code) of
// the tag.
bool ExtractTagName(const TVeEditCore &editor, int &line, int &column, QString &tagName, bool *inValue = nullptr);
// Whether the caret stands where a CSS property is written: inside "{...}" or
// inside a quoted attribute value.
bool ExtractSelectorName(const TVeEditCore &editor, int &line, int &column);
