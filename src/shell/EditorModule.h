#pragma once
// TEditorModule (global EditorModule): the editor services every document
// window shares. It owns the auto-correction component and the eleven
// highlighters in a fixed component order, loads their colours, styles and
// file masks from the settings, builds the file-type filter text of the open
// and save dialogs, picks a document's highlighter by its file name, packs the
// multi-language highlighter's line range and follows the active editor with
// the auto-correction.

#include "highlight/MultiSynRangeHandler.h"
#include "highlight/VeCustomHighlighter.h"
#include "platform/Color.h"
#include "platform/FontStyles.h"
#include "text/VeEditTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class TCodeInsightForCss;
class TCodeInsightForHtml;
class TCodeInsightForPhp;
class TCustomVeEdit;
class TVeAutoCorrect;
class TVeEditCore;
class TVeCompletionProposal;
class TVeCssSyn;
class TVeHTMLSyn;
class TVeHighlighterAttributes;
class TVeJScriptSyn;
class TVeJavaSyn;
class TVeMultiSyn;
class TVePHPSyn;
class TVePerlSyn;
class TVePythonSyn;
class TVeRubySyn;
class TVeSQLSyn;
class TVeXMLSyn;

// The language at an editor's caret.
enum TLanguageKind { lkOther = 0, lkCss = 1, lkHtml = 2, lkPhp = 3, lkPerl = 4, lkXml = 5 };

class TEditorModule : public QObject
{
public:
    // Creates the components in their order; DataModuleCreate then loads them.
    explicit TEditorModule(QObject *owner = nullptr);
    ~TEditorModule() override;

    // LoadAutoCorrection, LoadHighlighters, UpdateFilters, SetHereDocHL.
    void DataModuleCreate();

    // The components, in creation order (their objectName is the name below).
    TVeAutoCorrect *AutoCorrection = nullptr;
    TVeMultiSyn *PHP_HTML_XML_CSS_JS = nullptr;
    TVePHPSyn *PHP = nullptr;
    TVeHTMLSyn *HTML = nullptr;
    TVeXMLSyn *XML = nullptr;
    TVeSQLSyn *SQL = nullptr;
    TVeJScriptSyn *JavaScript = nullptr;
    TVeCssSyn *CSS = nullptr;
    TVePerlSyn *Perl = nullptr;
    TVePythonSyn *Python = nullptr;
    TVeRubySyn *Ruby = nullptr;
    TVeJavaSyn *Java = nullptr;

    // The highlighter components in component order.
    const std::vector<TVeCustomHighlighter *> &Highlighters() const { return m_highlighters; }
    // A component's name ("PHP_HTML_XML_CSS_JS", "PHP", ...).
    static QString ComponentName(const TVeCustomHighlighter *highlighter);

    // The program's own colours and styles of every highlighter attribute and
    // scheme marker, as they are before the user's settings apply.
    void ApplyDefaultColors();
    // The program's own colours, styles and masks, then those the settings
    // hold (the highlighters' sections; the multi-language highlighter's
    // masks too, as they pick the highlighter of PHP files). Called again after the
    // settings change, so that a key no longer stored shows the default again.
    void LoadHighlighters();
    // Applies one stored attribute value of exactly 20 characters: background
    // and foreground as 8 hexadecimal digits each, then bold, italic,
    // underline and strike-out as "1" or anything else.
    static void ParseAttribute(const QString &value, TVeHighlighterAttributes &attribute);
    // The first highlighter whose file masks match the name; null for none.
    TVeCustomHighlighter *DetermineHighlighter(const QString &fileName) const;
    // Rebuilds Filters() and hands it to OnFiltersChanged.
    void UpdateFilters();
    const QString &Filters() const { return m_filters; }
    // The open and save dialogs and the explorers' filter boxes take the text.
    std::function<void(const QString &filters)> OnFiltersChanged;

    // The editor the shared components serve (the active document's), or null.
    TCustomVeEdit *Editor() const;
    void SetEditor(TCustomVeEdit *editor);
    // The language of the text before the caret: a style element of an HTML
    // page is CSS, a script element JavaScript (lkOther); at a line's end,
    // the language the line ends in.
    TLanguageKind GetSyntaxSchemeAtCaretXY() const;

    // Section "AutoCorrection" and the per-user "autocorrect.dat".
    void LoadAutoCorrection();

    // ---- code insight (EditorModuleInsight.cpp)
    TVeCompletionProposal *ParameterProposal = nullptr;
    TVeCompletionProposal *CompletionProposal = nullptr;
    std::unique_ptr<TCodeInsightForPhp> PhpInsight;
    std::unique_ptr<TCodeInsightForHtml> HtmlInsight;
    std::unique_ptr<TCodeInsightForCss> CssInsight;
    // Reads the code-library files of dataPath; a file that cannot be read
    // leaves its provider empty and is reported through OnWarning.
    void CreateCodeInsight(const QString &dataPath);
    // The same, with the files read on a thread of their own once an editor
    // is served, but not during the start (a second after it, without an
    // editor, they are only checked): the providers are there when first
    // asked for, and read at once if that is sooner.
    void StartCodeInsight(const QString &dataPath);
    // Whether the start that StartCodeInsight waits out is over (and, without
    // an editor, the libraries checked).
    bool StartSettled() const { return m_startSettled; }
    std::function<void(const QString &message)> OnWarning;
    // Asks for a colour for a "[color]" placeholder; false when cancelled.
    std::function<bool(TColor &color)> OnPickColor;
    void CompletionProposalExecute(int kind, TVeCompletionProposal *sender, QString &currentInput, int &x, int &y,
                                   bool &canExecute);
    void CompletionProposalCodeCompletion(QString &value);
    void CompletionProposalAfterCodeCompletion(const QString &value);
    // ">" typed in an open tag of HTML or XML, outside its quoted values,
    // puts the tag's end tag after the caret (" />" ends an HTML element
    // without end tag instead); the name is what stands between "<" and the
    // caret.
    void DoEditorKeyPress(QChar &key);
    void DoEditorKeyUp(int virtualKey);
    void DoEditorMouseUp();
    bool CloseTag = true;

    void SetHereDocHL();
    int IndexOfHeredocHL(const TVeCustomHighlighter *highlighter) const;
    int GetSchemeIndex(const TVeCustomHighlighter *highlighter) const;
    const TMultiSynRangeHandler &RangeHandler() const { return m_ranges; }

private:
    static TLanguageKind Classify(const TVeCustomHighlighter *highlighter);

    struct TMarkerLook
    {
        TColor Background;
        TColor Foreground;
        TFontStyles Style;
    };

    std::vector<TVeCustomHighlighter *> m_highlighters;
    std::vector<TMarkerLook> m_markerDefaults;
    std::vector<QString> m_defaultFilters; // the program's own masks, in component order
    TMultiSynRangeHandler m_ranges;
    QString m_filters;
    QPointer<TCustomVeEdit> m_editor;
    // Code insight: the served editor's own character handler, and whether
    // the last completion request was answered.
    std::function<void(TVeEditCore *sender, QChar &key)> m_savedKeyPress;
    bool m_completionAccepted = false;
    QPointer<QObject> m_editorEvents;
    // The code libraries being read by StartCodeInsight.
    struct TCodeLibraries;
    std::future<std::shared_ptr<TCodeLibraries>> m_readingLibraries;
    // Reads the code-library files; safe on any thread.
    static std::shared_ptr<TCodeLibraries> ReadCodeLibraries(const QString &dataPath);
    void SetUpProposals();
    void TakeCodeLibraries(const std::shared_ptr<TCodeLibraries> &libraries);
    // Begins reading the libraries, once.
    void AskForCodeLibraries();
    // Takes the libraries once their read (begun here if need be) is done;
    // false while it still runs: nothing waits for it, it is looked at again
    // shortly, and a request refused meanwhile is served once they are in.
    bool CodeLibrariesRead();
    void RefuseUntilRead(TVeCompletionProposal *proposal);
    void ServeRefusedRequest();
    bool m_watchingLibraries = false;
    QPointer<TVeCompletionProposal> m_refused;
    QPointer<TCustomVeEdit> m_refusedEditor;
    TBufferCoord m_refusedAt;
    void ReportLibraryError(const QString &error);
    QString m_libraryPath; // null until code insight starts
    bool m_librariesAsked = false;
    bool m_startSettled = false; // a second after StartCodeInsight
    bool m_librariesChecked = false; // and what they would report reported
    // The HTML tags ">" looks up: the provider once the libraries are in,
    // before that the tag file read at once on its own (m_earlyTags).
    const TCodeInsightForHtml *TagsForClosing();
    std::unique_ptr<TCodeInsightForHtml> m_earlyTags;
    // Whether the caret stands inside the named element of a page coloured
    // by the HTML highlighter alone (its start tag complete, its end tag not
    // yet met).
    bool InsideElement(QStringView name) const;
    void HookEditor(TCustomVeEdit *oldEditor, TCustomVeEdit *newEditor);
};

// Created at start-up right after the main window; null before and after.
extern TEditorModule *EditorModule;
