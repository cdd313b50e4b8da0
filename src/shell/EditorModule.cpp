/*
 * Builds the editor components that the document windows share, and restores or loads their looks
 * and file masks. The constructor creates the components in a fixed order and wires the
 * multi-language highlighter from the PHP, HTML, XML, JavaScript and CSS ones. It then snapshots
 * the scheme markers' looks and every highlighter's masks, and installs a copier for
 * range-scanning threads. DataModuleCreate must follow to load the settings, the filter text and
 * code insight. LoadHighlighters resets to the snapshots by index before each load, so
 * m_markerDefaults, m_defaultFilters, the schemes and m_highlighters must stay aligned.
 * GetSyntaxSchemeAtCaretXY works out the language at the active editor's caret.
 */
#include "shell/EditorModule.h"

#include "editor/CustomVeEdit.h"
#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeCssSyn.h"
#include "highlight/VeDefaultColors.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeJScriptSyn.h"
#include "highlight/VeJavaSyn.h"
#include "highlight/VeMultiSyn.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VePerlSyn.h"
#include "highlight/VePythonSyn.h"
#include "highlight/VeRubySyn.h"
#include "highlight/VeSQLSyn.h"
#include "highlight/VeXMLSyn.h"
#include "settings/Configuration.h"
#include "platform/Functions.h"
#include "platform/Paths.h"
#include "editcore/VeAutoCorrect.h"
#include "insight/CodeInsight.h"
#include "shell/PhpHtmlScanCopy.h"
#include "insightui/VeCompletionProposal.h"

#include <algorithm>
#include <QFileInfo>

// The destructor clears this only when it points at the module being destroyed.
TEditorModule *EditorModule = nullptr;

namespace {

constexpr const char16_t *kAutoCorrectionSection = u"AutoCorrection";
constexpr const char16_t *kAutoCorrectFile = u"autocorrect.dat";

// The owner is the QObject parent, so Qt deletes the component with it. The objectName set here is
// what ComponentName returns and what names the component's settings section.
template <typename T> T *Component(QObject *owner, const char *name)
{
    auto *component = new T(owner);
    component->setObjectName(QString::fromLatin1(name));
    return component;
}

// Eight hexadecimal digits as a colour; false when any is no digit.
bool HexColor(QStringView digits, TColor &color)
{
    // Builds the value most significant digit first, and toUpper makes lower-case digits valid.
    // For example, "000000FF" gives 0xFF. The colour is written only on success.
    std::uint32_t value = 0;
    for (QChar c : digits) {
        const int digit = QStringView(u"0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return false;
        value = value << 4 | std::uint32_t(digit);
    }
    color = ColorFromBits(value);
    return true;
}

} // namespace

TEditorModule::TEditorModule(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("EditorModule"));
    AutoCorrection = Component<TVeAutoCorrect>(this, "AutoCorrection");
    PHP_HTML_XML_CSS_JS = Component<TVeMultiSyn>(this, "PHP_HTML_XML_CSS_JS");
    PHP = Component<TVePHPSyn>(this, "PHP");
    HTML = Component<TVeHTMLSyn>(this, "HTML");
    XML = Component<TVeXMLSyn>(this, "XML");
    SQL = Component<TVeSQLSyn>(this, "SQL");
    // This is only a start value: LoadHighlighters replaces it with the stored dialect.
    SQL->SetSQLDialect(sqlMySQL);
    JavaScript = Component<TVeJScriptSyn>(this, "JavaScript");
    CSS = Component<TVeCssSyn>(this, "CSS");
    Perl = Component<TVePerlSyn>(this, "Perl");
    Python = Component<TVePythonSyn>(this, "Python");
    Ruby = Component<TVeRubySyn>(this, "Ruby");
    Java = Component<TVeJavaSyn>(this, "Java");
    // DetermineHighlighter returns the first highlighter whose masks match, so this order is also
    // their priority.
    m_highlighters = {PHP_HTML_XML_CSS_JS, PHP, HTML, XML, SQL, JavaScript, CSS, Perl, Python, Ruby, Java};
    // The file masks of the program's instances (the settings may replace them).
    PHP->SetDefaultFilter(QStringLiteral("*.php;*.php3;*.phtml;*.inc;*.tpl"));
    HTML->SetDefaultFilter(QStringLiteral("*.htm;*.html;*.shtml"));
    XML->SetDefaultFilter(QStringLiteral("*.xml;*.xsd;*.xsl;*.xslt"));
    SQL->SetDefaultFilter(QStringLiteral("*.sql"));
    JavaScript->SetDefaultFilter(QStringLiteral("*.js"));
    CSS->SetDefaultFilter(QStringLiteral("*.css"));
    Perl->SetDefaultFilter(QStringLiteral("*.pl;*.pm"));
    Python->SetDefaultFilter(QStringLiteral("*.py"));
    Ruby->SetDefaultFilter(QStringLiteral("*.rb;*.rbw"));
    Java->SetDefaultFilter(QStringLiteral("*.java"));

    TPhpHtmlHighlighters parts;
    parts.Html = HTML;
    parts.Xml = XML;
    parts.Php = PHP;
    parts.JavaScript = JavaScript;
    parts.Css = CSS;
    ConfigurePhpHtmlMultiSyn(*PHP_HTML_XML_CSS_JS, parts);
    // The PHP highlighter colours here-documents, and the range handler is installed on the
    // multi-language highlighter.
    m_ranges.SetHereDocHL(PHP);
    m_ranges.Install(PHP_HTML_XML_CSS_JS);
    // The scheme markers keep the look they were configured with as their defaults.
    TSchemes *schemes = PHP_HTML_XML_CSS_JS->Schemes();
    // Taken after ConfigurePhpHtmlMultiSyn and before any setting applies. ApplyDefaultColors
    // restores the markers by this same index.
    for (int i = 0; i < schemes->Count(); ++i) {
        const TVeHighlighterAttributes *marker = schemes->Items(i)->MarkerAttri();
        m_markerDefaults.push_back({marker->Background(), marker->Foreground(), marker->Style()});
    }
    // Recorded after the SetDefaultFilter calls, so LoadHighlighters can fall back to these masks
    // when a section has no "Filter" key.
    for (const TVeCustomHighlighter *highlighter : m_highlighters)
        m_defaultFilters.push_back(highlighter->GetDefaultFilter());
    ApplyDefaultColors();
    // Threads that scan a long PHP file's ranges get a highlighter like it.
    TVeEditCore::SetHighlighterCopier(
        [this, parts](const TVeEditHighlighter &source) -> std::unique_ptr<TVeEditHighlighter> {
            if (&source != static_cast<const TVeEditHighlighter *>(PHP_HTML_XML_CSS_JS))
                return nullptr;
            return std::make_unique<TPhpHtmlScanCopy>(*PHP_HTML_XML_CSS_JS, parts);
        });
}

TEditorModule::~TEditorModule()
{
    // Cleared first because the copier captures this; SetEditor(nullptr) then unhooks the served
    // editor before the components go.
    TVeEditCore::SetHighlighterCopier(nullptr);
    SetEditor(nullptr);
    delete CompletionProposal;
    delete ParameterProposal;
    m_ranges.Uninstall();
    if (EditorModule == this)
        EditorModule = nullptr;
}

// UpdateFilters reads the masks that LoadHighlighters has just loaded, so it must come after it.
void TEditorModule::DataModuleCreate()
{
    LoadAutoCorrection();
    LoadHighlighters();
    UpdateFilters();
    SetHereDocHL();
    StartCodeInsight(Paths.DataPath);
}

QString TEditorModule::ComponentName(const TVeCustomHighlighter *highlighter)
{
    // A null highlighter gives an empty name.
    return highlighter ? highlighter->objectName() : QString();
}

void TEditorModule::ApplyDefaultColors()
{
    // The multi-language highlighter is skipped here: its look is restored below from the marker
    // snapshot.
    for (TVeCustomHighlighter *highlighter : m_highlighters)
        if (highlighter != PHP_HTML_XML_CSS_JS)
            ApplyVeDefaultColors(*highlighter, ComponentName(highlighter));
    TSchemes *schemes = PHP_HTML_XML_CSS_JS->Schemes();
    // The size check keeps a scheme added after construction from reading past the snapshot.
    for (int i = 0; i < schemes->Count() && std::size_t(i) < m_markerDefaults.size(); ++i) {
        TVeHighlighterAttributes *marker = schemes->Items(i)->MarkerAttri();
        marker->SetBackground(m_markerDefaults[std::size_t(i)].Background);
        marker->SetForeground(m_markerDefaults[std::size_t(i)].Foreground);
        marker->SetStyle(m_markerDefaults[std::size_t(i)].Style);
    }
}

void TEditorModule::LoadHighlighters()
{
    // A key the settings do not hold (any more) shows the program's own look.
    ApplyDefaultColors();
    // Without Configuration only the program's own looks remain.
    if (!Configuration)
        return;
    SQL->SetSQLDialect(TVeSQLSyn::SQLDialectFromSetting(
        Configuration->Read(QStringLiteral("General"), QStringLiteral("SQLDialect"), int(sqlMySQL))));
    for (std::size_t index = 0; index < m_highlighters.size(); ++index) {
        TVeCustomHighlighter *highlighter = m_highlighters[index];
        const QString section = ComponentName(highlighter);
        // Falls back to the mask captured at construction, which m_defaultFilters holds at the
        // same index.
        highlighter->SetDefaultFilter(Configuration->Read(section, QStringLiteral("Filter"), m_defaultFilters[index]));
        if (highlighter == PHP_HTML_XML_CSS_JS) {
            TSchemes *schemes = PHP_HTML_XML_CSS_JS->Schemes();
            for (int i = 0; i < schemes->Count(); ++i) {
                // The scheme name has its trailing blanks trimmed before it is used as the key.
                TScheme *scheme = schemes->Items(i);
                // A key does not end in a blank (one scheme's name does).
                ParseAttribute(Configuration->Read(section, scheme->SchemeName().trimmed(), QString()),
                               *scheme->MarkerAttri());
            }
            // The multi-language highlighter's own attributes are not read; only its scheme
            // markers are.
            continue;
        }
        for (int i = 0; i < highlighter->GetAttribCount(); ++i) {
            TVeHighlighterAttributes *attribute = highlighter->GetAttribute(i);
            // A missing key reads as an empty string, which ParseAttribute ignores, so the default
            // look stays.
            ParseAttribute(Configuration->Read(section, attribute->Name(), QString()), *attribute);
        }
    }
}

void TEditorModule::ParseAttribute(const QString &value, TVeHighlighterAttributes &attribute)
{
    // Any other length leaves the attribute untouched.
    if (value.size() != 20)
        return;
    TColor background = clWindow;
    // An invalid colour falls back to the window colour, but the other colour and the style are
    // still applied.
    if (!HexColor(QStringView(value).mid(0, 8), background))
        background = clWindow;
    TColor foreground = clWindowText;
    if (!HexColor(QStringView(value).mid(8, 8), foreground))
        foreground = clWindowText;
    TFontStyles style;
    const TFontStyle order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    // Characters 16 to 19 are read in this order. For example, a value ending in "1001" gives bold
    // and strike-out.
    for (int i = 0; i < 4; ++i)
        if (value.at(16 + i) == u'1')
            style.Include(order[i]);
    attribute.SetBackground(background);
    attribute.SetForeground(foreground);
    attribute.SetStyle(style);
}

TVeCustomHighlighter *TEditorModule::DetermineHighlighter(const QString &fileName) const
{
    // Returns null when no highlighter's masks match.
    for (TVeCustomHighlighter *highlighter : m_highlighters)
        if (MatchesFilter(fileName, highlighter->GetDefaultFilter()))
            return highlighter;
    return nullptr;
}

void TEditorModule::UpdateFilters()
{
    // Each highlighter adds "Name Formats|masks|", for example "CSS Formats|*.css|". allTypes
    // collects every mask list followed by ";". The multi-language highlighter is left out.
    QString allTypes;
    QString entries;
    for (TVeCustomHighlighter *highlighter : m_highlighters) {
        if (highlighter == PHP_HTML_XML_CSS_JS)
            continue;
        const QString filter = highlighter->GetDefaultFilter();
        allTypes += filter + u';';
        entries += QStringLiteral("%1 Formats|%2|").arg(ComponentName(highlighter), filter);
    }
    m_filters = QStringLiteral("All Supported Formats|%1|%2All Formats|*.*").arg(allTypes, entries);
    // The callback is optional.
    if (OnFiltersChanged)
        OnFiltersChanged(m_filters);
}

TCustomVeEdit *TEditorModule::Editor() const
{
    return m_editor;
}

void TEditorModule::SetEditor(TCustomVeEdit *editor)
{
    // Returns early for the same non-null editor, or when both are null and the auto-correction
    // has no editor. m_editor is a QPointer, so after the editor is destroyed, SetEditor(nullptr)
    // still detaches the auto-correction.
    if (editor == m_editor && (editor != nullptr || AutoCorrection->Editor() == nullptr))
        return;
    // HookEditor receives the old editor before m_editor changes.
    HookEditor(m_editor, editor);
    m_editor = editor;
    // The editor's own target lets go of the component when the editor goes.
    AutoCorrection->SetEditor(editor ? editor->AutoCorrectTarget() : nullptr);
}

TLanguageKind TEditorModule::Classify(const TVeCustomHighlighter *highlighter)
{
    // The first cast that succeeds decides the kind; a null highlighter gives lkOther.
    if (dynamic_cast<const TVePHPSyn *>(highlighter))
        return lkPhp;
    if (dynamic_cast<const TVePerlSyn *>(highlighter))
        return lkPerl;
    if (dynamic_cast<const TVeHTMLSyn *>(highlighter))
        return lkHtml;
    if (dynamic_cast<const TVeCssSyn *>(highlighter))
        return lkCss;
    if (dynamic_cast<const TVeXMLSyn *>(highlighter))
        return lkXml;
    return lkOther;
}

// A page coloured by the HTML highlighter alone holds style sheets and scripts
// too: the caret is in one when the last "<style ...>" (or "<script ...>")
// before it is not yet closed.
bool TEditorModule::InsideElement(QStringView name) const
{
    // m_editor must be non-null; GetSyntaxSchemeAtCaretXY checks it before calling this.
    const TBufferCoord caret = m_editor->CaretXY();
    const TVeEditStringList &lines = *m_editor->Lines();
    constexpr int kLinesBack = 5000; // an element longer than this is not looked for
    const QString open = u'<' + name.toString();
    const QString close = QStringLiteral("</") + name.toString();
    // "<name" followed by a blank, ">", "/" or the line's end: not "<styles".
    const auto find = [](const QString &text, const QString &what) {
        for (qsizetype from = text.size(); from > 0;) {
            const qsizetype at = text.lastIndexOf(what, from - 1, Qt::CaseInsensitive);
            if (at < 0)
                return at;
            const qsizetype after = at + what.size();
            if (after >= text.size() || text[after].unicode() <= 32 || text[after] == u'>' || text[after] == u'/')
                return at;
            from = at;
        }
        return qsizetype(-1);
    };
    // The search starts at the caret's line, clamped to the line count, and looks back at most
    // kLinesBack lines.
    const int last = std::min(caret.Line, lines.GetCount());
    for (int line = last; line >= 1 && line > last - kLinesBack; --line) {
        QString text = lines.Get(line - 1);
        // Keeps only the text before the caret: column 5 keeps 4 characters.
        if (line == caret.Line)
            text.truncate(std::max(0, caret.Char - 1));
        const qsizetype closeAt = find(text, close);
        const qsizetype openAt = find(text, open);
        if (closeAt < 0 && openAt < 0)
            continue;
        // An end tag after the last start tag, or with no start tag on the line, means the caret
        // is outside the element.
        if (closeAt > openAt)
            return false;
        // The start tag must be complete before the caret.
        return text.indexOf(u'>', openAt) >= 0 || line < caret.Line;
    }
    return false;
}

TLanguageKind TEditorModule::GetSyntaxSchemeAtCaretXY() const
{
    // Without an editor or highlighter the answer is lkOther.
    if (!m_editor || !m_editor->Highlighter())
        return lkOther;
    auto *multi = dynamic_cast<TVeMultiSyn *>(m_editor->Highlighter());
    if (!multi) {
        const TLanguageKind kind = Classify(m_editor->Highlighter());
        // Other single highlighters answer directly. An HTML page checks for a style element first
        // (CSS), then for a script element (lkOther).
        if (kind != lkHtml)
            return kind;
        if (InsideElement(u"style"))
            return lkCss;
        if (InsideElement(u"script"))
            return lkOther;
        return kind;
    }
    // The language is the one that text typed at the caret joins: the one in
    // charge after the code unit before the caret (after the line above at a
    // line's start), never the one of the token that follows. A tag typed
    // right before "<?php" or "<script>" is the page's, and so is one typed
    // right after "?>"; right after "<?php" the text is PHP.
    const TBufferCoord caret = m_editor->CaretXY();
    const TVeEditStringList *lines = m_editor->Lines();
    // A caret on a line that does not exist takes the default highlighter.
    if (caret.Line < 1 || caret.Line > lines->GetCount())
        return Classify(multi->DefaultHighlighter());
    // For example, caret column 6 tests column 5, and a caret past a 10-character line tests
    // column 10. At a line's start the test uses the last character of the line above, or column 1
    // if that line is empty.
    TBufferCoord before = caret;
    const int length = int(lines->Get(caret.Line - 1).size());
    if (caret.Char > 1 && length > 0) {
        before.Char = std::min(caret.Char - 1, length);
    } else if (caret.Line > 1) {
        before.Line = caret.Line - 1;
        before.Char = std::max(1, int(lines->Get(before.Line - 1).size()));
    } else {
        return Classify(multi->DefaultHighlighter());
    }
    QString token;
    TVeHighlighterAttributes *attribute = nullptr;
    int kind = 0;
    int start = 0;
    // No token stands on an empty line: the language at its start stays in
    // charge over it.
    const bool found = m_editor->GetHighlighterAttriAtRowColEx(before, token, kind, start, attribute);
    // The caret counts as inside the token when the token lies on the caret's line and the caret
    // comes before its end. For example, a token starting at 3 with length 5 ends before 8, so a
    // caret at 6 is inside and one at 8 follows it.
    const bool inside = found && before.Line == caret.Line && caret.Char < start + int(token.size());
    const int index = !found || inside ? multi->CurrentScheme() : multi->SchemeAfterToken();
    // A negative scheme index falls back to the default highlighter.
    const TScheme *scheme = index >= 0 ? multi->Schemes()->Items(index) : nullptr;
    return Classify(scheme ? scheme->Highlighter() : multi->DefaultHighlighter());
}

void TEditorModule::LoadAutoCorrection()
{
    // Without Configuration the component keeps its own settings. Otherwise "Enabled",
    // "IgnoreCase" and "MaintainCase" default to true and "MouseDown" to false.
    if (Configuration) {
        const QString section = QString::fromUtf16(kAutoCorrectionSection);
        AutoCorrection->SetEnabled(Configuration->Read(section, QStringLiteral("Enabled"), true));
        TAsVeAutoCorrectOptions options;
        if (Configuration->Read(section, QStringLiteral("IgnoreCase"), true))
            options.Include(ascoIgnoreCase);
        if (Configuration->Read(section, QStringLiteral("MaintainCase"), true))
            options.Include(ascoMaintainCase);
        if (Configuration->Read(section, QStringLiteral("MouseDown"), false))
            options.Include(ascoCorrectOnMouseDown);
        AutoCorrection->SetOptions(options);
    }
    const QString list = Paths.UserPath + QString::fromUtf16(kAutoCorrectFile);
    // The list is loaded only when a user path is set and the file exists there.
    if (!Paths.UserPath.isEmpty() && QFileInfo::exists(list))
        AutoCorrection->LoadFromList(list);
}

void TEditorModule::SetHereDocHL()
{
    m_ranges.SetHereDocHL(PHP);
}

int TEditorModule::IndexOfHeredocHL(const TVeCustomHighlighter *highlighter) const
{
    return m_ranges.IndexOfHeredocHL(highlighter);
}

int TEditorModule::GetSchemeIndex(const TVeCustomHighlighter *highlighter) const
{
    return TMultiSynRangeHandler::GetSchemeIndex(PHP_HTML_XML_CSS_JS, highlighter);
}
