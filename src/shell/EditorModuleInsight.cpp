// The editor data module's code insight: the completion and parameter popups,
// which provider answers a request by the language at the caret, closing tags
// on ">", and the caret's place after a completion.
#include "shell/EditorModule.h"

#include "editor/CustomVeEdit.h"
#include "insight/CodeInsight.h"
#include "insight/CodeLibrary.h"
#include "insightui/CompletionProposalForm.h"
#include "insightui/QtFormatCanvas.h"
#include "insightui/VeCompletionProposal.h"
#include "platform/Functions.h"
#include "settings/Configuration.h"

#include <QColorDialog>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

namespace {

constexpr int kDefaultDelay = 500;

TCodeInsightOptions CurrentOptions()
{
    return Configuration ? Configuration->CodeInsightOptions : TCodeInsightOptions::All();
}

// Key releases and mouse releases of the served editor reach the module.
class TEditorEvents : public QObject
{
public:
    TEditorEvents(TEditorModule *module, QObject *parent) : QObject(parent), m_module(module) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                m_module->DoEditorKeyUp(key->key());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_module->DoEditorMouseUp();
        }
        return false;
    }

private:
    // Not owned; the filter is parented to the served editor and deleted by HookEditor when that
    // editor is unhooked.
    TEditorModule *m_module;
};

} // namespace

// The three providers built together, possibly on a worker thread by std::async. TakeCodeLibraries
// moves each pointer out, leaving the struct empty.
struct TEditorModule::TCodeLibraries {
    std::unique_ptr<TCodeInsightForPhp> Php;
    std::unique_ptr<TCodeInsightForHtml> Html;
    std::unique_ptr<TCodeInsightForCss> Css;
};

// Builds all three providers from files directly under dataPath, so dataPath must end with a
// separator. A file that cannot be read does not stop the others; each provider keeps its own
// LoadError, which TakeCodeLibraries reports.
std::shared_ptr<TEditorModule::TCodeLibraries> TEditorModule::ReadCodeLibraries(const QString &dataPath)
{
    auto libraries = std::make_shared<TEditorModule::TCodeLibraries>();
    libraries->Php = std::make_unique<TCodeInsightForPhp>(dataPath + QStringLiteral("php.xml"));
    libraries->Html = std::make_unique<TCodeInsightForHtml>(dataPath + QStringLiteral("html.xml"),
                                                            dataPath + QStringLiteral("htmlentity.dat"));
    libraries->Css = std::make_unique<TCodeInsightForCss>(dataPath + QStringLiteral("css.xml"));
    return libraries;
}

namespace {

// The libraries are not read while the program starts: this long after the
// start, they are read in the background when an editor is served by then
// (and taken over a moment later, so that a library that cannot be read is
// reported without waiting for the first completion), else only checked,
// without being kept.
constexpr int kSettleAfter = 1000;
// Gives the background read a moment before CodeLibrariesRead tries to take it. If the read is not
// done by then, CodeLibrariesRead keeps polling until it is.
constexpr int kTakeLibrariesAfter = 1000;
// How often a read of the libraries still running is looked at.
constexpr int kLookAtLibrariesMs = 20;

// What reading the libraries would report, without keeping them.
QStringList CheckCodeLibraries(const QString &dataPath)
{
    QStringList errors;
    // The entity file is looked at only when html.xml itself passed. An entity file that does not
    // exist is not reported; only one that exists but cannot be opened is.
    for (const char *name : {"php.xml", "html.xml", "css.xml"}) {
        const QString error = CheckCodeLibrary(dataPath + QLatin1String(name));
        if (!error.isEmpty())
            errors << error;
        if (error.isEmpty() && qstrcmp(name, "html.xml") == 0) {
            QFile entities(dataPath + QStringLiteral("htmlentity.dat"));
            if (entities.exists() && !entities.open(QIODevice::ReadOnly))
                errors << QStringLiteral("%1: %2").arg(entities.fileName(), entities.errorString());
        }
    }
    return errors;
}

} // namespace

void TEditorModule::CreateCodeInsight(const QString &dataPath)
{
    // Assigning an empty future blocks until a running std::async read ends, and its result is
    // thrown away. Setting m_librariesAsked stops AskForCodeLibraries from starting another read.
    m_readingLibraries = {}; // a read still running is waited for and dropped
    m_libraryPath = dataPath;
    m_librariesAsked = true;
    // Reads synchronously on the calling thread, unlike StartCodeInsight.
    TakeCodeLibraries(ReadCodeLibraries(dataPath));
    SetUpProposals();
}

// The popups exist at once, but the library read waits kSettleAfter. If an editor is served or a
// request was made by then, the libraries are read and kept. Otherwise the files are only checked
// and errors reported. m_librariesChecked then keeps TakeCodeLibraries from reporting the same
// errors again.
void TEditorModule::StartCodeInsight(const QString &dataPath)
{
    m_libraryPath = dataPath;
    SetUpProposals();
    QTimer::singleShot(kSettleAfter, this, [this] {
        m_startSettled = true;
        // m_librariesAsked may already be true here, because a completion request during the start
        // calls CodeLibrariesRead, which starts the read early.
        if (m_editor || m_librariesAsked) {
            AskForCodeLibraries();
            QTimer::singleShot(kTakeLibrariesAfter, this, [this] { CodeLibrariesRead(); });
            return;
        }
        if (m_librariesChecked)
            return;
        for (const QString &error : CheckCodeLibraries(m_libraryPath))
            ReportLibraryError(error);
        m_librariesChecked = true;
    });
}

void TEditorModule::AskForCodeLibraries()
{
    // Starts at most one read. Nothing happens before a path was given by StartCodeInsight or
    // CreateCodeInsight.
    if (m_librariesAsked || m_libraryPath.isNull())
        return;
    m_librariesAsked = true;
    m_readingLibraries = std::async(std::launch::async, ReadCodeLibraries, m_libraryPath);
}

// True when nothing is pending: the libraries were already taken (get() leaves the future invalid)
// or no path is known yet. False while the read runs. In that case one 20 ms poll is kept going
// until the read is ready, and then the refused request is served.
bool TEditorModule::CodeLibrariesRead()
{
    AskForCodeLibraries();
    if (!m_readingLibraries.valid())
        return true;
    if (m_readingLibraries.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // Guards against stacking polls when several requests are refused during one read.
        if (!m_watchingLibraries) {
            m_watchingLibraries = true;
            QTimer::singleShot(kLookAtLibrariesMs, this, [this] {
                m_watchingLibraries = false;
                if (CodeLibrariesRead())
                    ServeRefusedRequest();
            });
        }
        return false;
    }
    TakeCodeLibraries(m_readingLibraries.get());
    return true;
}

// Only the latest refusal is kept; an earlier one is overwritten and never served.
void TEditorModule::RefuseUntilRead(TVeCompletionProposal *proposal)
{
    m_refused = proposal;
    m_refusedEditor = m_editor;
    m_refusedAt = m_editor ? m_editor->CaretXY() : TBufferCoord{};
}

void TEditorModule::ServeRefusedRequest()
{
    const QPointer<TVeCompletionProposal> proposal = m_refused;
    // Cleared before activating, so one refusal is served at most once.
    m_refused = nullptr;
    // Only while the user is still where the request was made.
    if (proposal && m_editor && m_refusedEditor == m_editor && m_editor->CaretXY() == m_refusedAt)
        proposal->ActivateCompletion();
}

// Goes to OnWarning when it is set, else to the Qt warning log.
void TEditorModule::ReportLibraryError(const QString &error)
{
    const QString message = QStringLiteral("Code library not loaded: %1").arg(error);
    if (OnWarning)
        OnWarning(message);
    else
        qWarning("%s", qPrintable(message));
}

void TEditorModule::TakeCodeLibraries(const std::shared_ptr<TCodeLibraries> &libraries)
{
    PhpInsight = std::move(libraries->Php);
    // The function itself is stored, not its result, so the PHP provider sees option changes made
    // later.
    PhpInsight->Options = CurrentOptions;
    HtmlInsight = std::move(libraries->Html);
    // The HTML-only copy used for closing tags before the read finished is dropped once the full
    // HTML library is present.
    m_earlyTags.reset();
    CssInsight = std::move(libraries->Css);
    if (m_librariesChecked)
        return; // reported by the check at the start
    for (const TCodeInsight *provider :
         {static_cast<TCodeInsight *>(PhpInsight.get()), static_cast<TCodeInsight *>(HtmlInsight.get()),
          static_cast<TCodeInsight *>(CssInsight.get())}) {
        if (!provider->LoadError().isEmpty())
            ReportLibraryError(provider->LoadError());
    }
}

// Safe to call again. The popups are created only on the first call, both together, so later code
// checks just one of them. Each call re-reads the delay, turns CloseTag back on and attaches the
// popups to the current editor.
void TEditorModule::SetUpProposals()
{
    const int delay = Configuration
                          ? Configuration->Read(QStringLiteral("CodeInsight"), QStringLiteral("Delay"), kDefaultDelay)
                          : kDefaultDelay;
    if (!ParameterProposal) {
        ParameterProposal = new TVeCompletionProposal(this);
        ParameterProposal->setObjectName(QStringLiteral("ParameterProposal"));
        ParameterProposal->DefaultType = ctParams;
        ParameterProposal->SetOptions(
            CompletionOptions({scoCaseSensitive, scoLimitToMatchedText, scoUseBuiltInTimer, scoEndCharCompletion,
                               scoCompleteWithTab, scoCompleteWithEnter}));
        ParameterProposal->TriggerChars = QStringLiteral("(");
        ParameterProposal->EndOfTokenChr = QStringLiteral("()[].");
        ParameterProposal->ShortCutKey = VK_SPACE;
        ParameterProposal->ShortCutShift = ssCtrl | ssShift;
        ParameterProposal->Width = 300;
        ParameterProposal->NbLinesInWindow = 1;
        ParameterProposal->Form()->Font.setFamily(QStringLiteral("Verdana"));
        // While the libraries are being read, the request is refused and replayed later by
        // ServeRefusedRequest. Parameter hints come only from the PHP provider.
        ParameterProposal->OnExecute = [this](TVeCompletionType kind, TVeCompletionProposal *sender, QString &input,
                                              int &x, int &y, bool &can) {
            if (!CodeLibrariesRead()) {
                RefuseUntilRead(sender);
                can = false;
                return;
            }
            if (PhpInsight)
                PhpInsight->ParameterHint(kind, *sender, input, x, y, can);
            else
                can = false;
        };
        // Every hint line is made 20 pixels wider than measured.
        ParameterProposal->OnMeasureItem = [](TVeCompletionProposal *, int, int &width) { width += 20; };

        CompletionProposal = new TVeCompletionProposal(this);
        CompletionProposal->setObjectName(QStringLiteral("CompletionProposal"));
        CompletionProposal->DefaultType = ctCode;
        // Word-break characters of the editor are not considered: only the end-of-token set.
        CompletionProposal->SetOptions(
            CompletionOptions({scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoUseBuiltInTimer,
                               scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter}));
        // The list opens by itself after "<" or "&".
        CompletionProposal->TriggerChars = QStringLiteral("<&");
        CompletionProposal->EndOfTokenChr = QStringLiteral(" (>%/=;");
        CompletionProposal->ShortCutKey = VK_SPACE;
        CompletionProposal->ShortCutShift = ssCtrl;
        CompletionProposal->Width = 300;
        CompletionProposal->NbLinesInWindow = 8;
        CompletionProposal->Form()->Font.setFamily(QStringLiteral("Verdana"));
        CompletionProposal->Form()->Columns = {TProposalColumn{QStringLiteral("superglobal "), {}}};
        CompletionProposal->Form()->Images = CompletionImages();
        CompletionProposal->Form()->ItemHeight = 18;
        CompletionProposal->OnExecute = [this](TVeCompletionType kind, TVeCompletionProposal *sender, QString &input,
                                               int &x, int &y, bool &can) {
            CompletionProposalExecute(kind, sender, input, x, y, can);
        };
        // Runs before the value is inserted and may rewrite it. The after-completion handler runs
        // once it is in the editor.
        CompletionProposal->OnCodeCompletion = [this](TVeCompletionProposal *, QString &value, TShiftState, int,
                                                      QChar) { CompletionProposalCodeCompletion(value); };
        CompletionProposal->OnAfterCodeCompletion = [this](TVeCompletionProposal *, QString &value, TShiftState, int,
                                                           QChar) { CompletionProposalAfterCodeCompletion(value); };
    }
    ParameterProposal->SetTimerInterval(delay);
    CompletionProposal->SetTimerInterval(delay);
    CloseTag = true;
    m_completionAccepted = false;
    if (m_editor) {
        CompletionProposal->SetEditor(m_editor);
        ParameterProposal->SetEditor(m_editor);
    }
}

// Moves the popups, the key-press hook and the event filter from oldEditor to newEditor. The old
// editor gets its own key handler back before the new one is wrapped.
void TEditorModule::HookEditor(TCustomVeEdit *oldEditor, TCustomVeEdit *newEditor)
{
    if (oldEditor) {
        oldEditor->OnKeyPress = m_savedKeyPress;
        m_savedKeyPress = nullptr;
        delete m_editorEvents;
        m_editorEvents = nullptr;
    }
    if (CompletionProposal)
        CompletionProposal->SetEditor(newEditor);
    if (ParameterProposal)
        ParameterProposal->SetEditor(newEditor);
    if (!newEditor)
        return;
    // The first editor served after the start is when the libraries are
    // first needed; during the start they wait (see StartCodeInsight).
    if (m_startSettled)
        AskForCodeLibraries();
    m_savedKeyPress = newEditor->OnKeyPress;
    // The editor's own handler runs first, then DoEditorKeyPress. That function may set key to
    // zero, and then the typed character is not inserted.
    newEditor->OnKeyPress = [this](TVeEditCore *sender, QChar &key) {
        if (m_savedKeyPress)
            m_savedKeyPress(sender, key);
        DoEditorKeyPress(key);
    };
    m_editorEvents = new TEditorEvents(this, newEditor);
    newEditor->installEventFilter(m_editorEvents);
    // Installed on the viewport too, so mouse releases delivered there also reach DoEditorMouseUp.
    newEditor->viewport()->installEventFilter(m_editorEvents);
}

// Chooses the provider by the language at the caret, and only if its option is on. For example,
// with the caret in a style block and cioCssCompletion off, no list opens. Any other language
// never gets a list.
void TEditorModule::CompletionProposalExecute(int kind, TVeCompletionProposal *sender, QString &currentInput, int &x,
                                              int &y, bool &canExecute)
{
    if (!CodeLibrariesRead()) {
        RefuseUntilRead(sender);
        canExecute = false;
        return;
    }
    const TCodeInsightOptions options = CurrentOptions();
    TCodeInsight *provider = nullptr;
    switch (GetSyntaxSchemeAtCaretXY()) {
    case lkCss:
        if (options.Contains(cioCssCompletion))
            provider = CssInsight.get();
        break;
    case lkHtml:
        if (options.Contains(cioHtmlCompletion))
            provider = HtmlInsight.get();
        break;
    case lkPhp:
        if (options.Contains(cioCodeInsightEnabled))
            provider = PhpInsight.get();
        break;
    default:
        break;
    }
    if (provider)
        provider->Execute(TVeCompletionType(kind), *sender, currentInput, x, y, canExecute);
    else
        canExecute = false;
    // Remembers whether the list opened. DoEditorKeyUp uses this so the key that accepted an entry
    // does not reopen the list.
    m_completionAccepted = canExecute;
}

void TEditorModule::CompletionProposalCodeCompletion(QString &value)
{
    if (!value.contains(QStringLiteral("[color]")))
        return;
    TColor color = 0;
    bool picked = false;
    if (OnPickColor) {
        picked = OnPickColor(color);
    } else {
        const QColor chosen = QColorDialog::getColor(Qt::white, m_editor);
        picked = chosen.isValid();
        // Packs red into the low byte and blue into the third. For example, red 0x12, green 0x34,
        // blue 0x56 gives 0x563412. If the dialog is cancelled, the placeholder text stays in
        // value.
        color = TColor(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    }
    // Only the placeholder is replaced: the ";" after it stays.
    if (picked)
        value.replace(QStringLiteral("[color]"), ColorToHTMLColor(color));
}

// Places the caret after an entry was inserted; the first matching case wins. For example, "foo()"
// has length 5 and "()" at index 3, so x is 4 and the caret moves back 5-4=1, between the
// brackets. For an HTML value like href="", the caret lands between the quotes and the list
// reopens for attribute values. In CSS, a value containing ":" reopens the list.
void TEditorModule::CompletionProposalAfterCodeCompletion(const QString &value)
{
    if (!m_editor)
        return;
    const TLanguageKind language = GetSyntaxSchemeAtCaretXY();
    const auto moveBack = [&](qsizetype x) {
        // x is the 1-based place of the pair; the caret ends after its first character.
        const TBufferCoord caret = m_editor->CaretXY();
        m_editor->SetCaretXY(TBufferCoord{caret.Char - int(value.size() - x), caret.Line});
    };
    if (const qsizetype p = value.indexOf(QStringLiteral("\"\"")); p >= 0 && language == lkHtml) {
        moveBack(p + 1);
        CompletionProposal->ActivateTimer();
    } else if (value.contains(u':') && language == lkCss) {
        CompletionProposal->ActivateTimer();
    } else if (const qsizetype q = value.indexOf(QStringLiteral("()")); q >= 0) {
        moveBack(q + 1);
    } else if (const qsizetype b = value.indexOf(QStringLiteral("[]")); b >= 0) {
        moveBack(b + 1);
    } else if (const qsizetype c = value.indexOf(QStringLiteral("{}")); c >= 0) {
        moveBack(c + 1);
    }
}

// Before the background read is done, a tag list is read synchronously from html.xml alone,
// without entities, and kept in m_earlyTags. Without a path it returns null, and HTML tags are
// then not closed.
const TCodeInsightForHtml *TEditorModule::TagsForClosing()
{
    if (CodeLibrariesRead() && HtmlInsight)
        return HtmlInsight.get();
    if (!m_earlyTags && !m_libraryPath.isNull())
        m_earlyTags = std::make_unique<TCodeInsightForHtml>(m_libraryPath + QStringLiteral("html.xml"), QString());
    return m_earlyTags.get();
}

// On ">" inside an HTML or XML tag, inserts the end tag itself and suppresses the typed character.
// Nothing is done after "!", "%", "/" or "?", in an attribute value, or when the caret is in
// column 1.
void TEditorModule::DoEditorKeyPress(QChar &key)
{
    if (key != u'>' || !m_editor)
        return;
    // A tag name the list was offering is put in first: the ">" closes the
    // tag the list completed.
    if (CompletionProposal)
        CompletionProposal->CompleteBeforeTyping(key);
    const TLanguageKind language = GetSyntaxSchemeAtCaretXY();
    if (language != lkHtml && language != lkXml)
        return;
    const TBufferCoord caret = m_editor->CaretXY();
    const QString line = m_editor->LineText();
    if (caret.Char <= 1)
        return;
    // Past the line's end stand blanks the editor has not stored (trimmed).
    const QChar before = caret.Char - 2 < line.size() ? line[caret.Char - 2] : QChar(u' ');
    if (before == u'!' || before == u'%' || before == u'/' || before == u'?')
        return;
    int tagLine = 0, tagColumn = 0;
    QString tagName;
    bool inValue = false;
    if (!ExtractTagName(*m_editor, tagLine, tagColumn, tagName, &inValue) || inValue)
        return;
    // Elements without end tag are an HTML matter; in XML every tag is closed.
    const TCodeInsightForHtml *tags = language == lkHtml ? TagsForClosing() : nullptr;
    if (language == lkHtml && !tags)
        return;
    const TLibraryNode *node = tags ? tags->GetNodeFromObjectTree(tagName) : nullptr;
    // An XML tag, or an HTML tag unknown to the library or marked endtag="yes", gets a full pair.
    // For "div", "></div>" (7 characters) is inserted and the caret steps back 3+3=6, ending just
    // after ">".
    if (!node || node->Attribute(QStringLiteral("endtag")) == u"yes") {
        key = QChar(0);
        m_editor->SetSelTextExternal(QStringLiteral("></") + tagName + u'>');
        const TBufferCoord after = m_editor->CaretXY();
        m_editor->SetCaretXY(TBufferCoord{after.Char - int(tagName.size()) - 3, after.Line});
    } else if (CloseTag) {
        key = QChar(0);
        m_editor->SetSelTextExternal(QStringLiteral(" />"));
    }
}

// Arrow keys in PHP restart the parameter-hint timer, so the hint follows the caret. Tab, Enter
// and Space reopen the list inside an HTML tag or a CSS selector, unless a list had just opened
// and been used. The flag is reset on each of these keys.
void TEditorModule::DoEditorKeyUp(int qtKey)
{
    if (!m_editor || !CompletionProposal)
        return;
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (GetSyntaxSchemeAtCaretXY() == lkPhp)
            ParameterProposal->ActivateTimer();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        if (!m_completionAccepted && !CompletionProposal->Visible()) {
            int line = 0, column = 0;
            QString tag;
            const TLanguageKind language = GetSyntaxSchemeAtCaretXY();
            if ((language == lkHtml && ExtractTagName(*m_editor, line, column, tag)) ||
                (language == lkCss && ExtractSelectorName(*m_editor, line, column)))
                CompletionProposal->ActivateTimer();
        }
        m_completionAccepted = false;
        break;
    }
    default:
        break;
    }
}

// A click in PHP restarts the parameter-hint timer for the new caret place.
void TEditorModule::DoEditorMouseUp()
{
    if (m_editor && ParameterProposal && GetSyntaxSchemeAtCaretXY() == lkPhp)
        ParameterProposal->ActivateTimer();
}
