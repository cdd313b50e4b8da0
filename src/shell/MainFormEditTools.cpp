// The handlers of the editing tools: find and replace, go to, bookmarks, cut
// and copy that append, tag case, syntax scheme, templates (New and Save As
// Template), Save A Copy, Open File At Cursor and the Insert menu.

#include "shell/CustomMainForm.h"

#include "editor/CustomVeEdit.h"
#include "platform/Functions.h"
#include "platform/Paths.h"
#include "platform/UserFolder.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "tools/CharmapForm.h"
#include "shell/ConfirmationForm.h"
#include "shell/EditorForm.h"
#include "shell/LongWork.h"
#include "findui/GotoForm.h"
#include "tools/GraphicExpertForm.h"
#include "shell/MdiTabControl.h"
#include "findui/SearchForm.h"
#include "tools/SelectSyntaxForm.h"
#include "tools/TableExpertForm.h"
#include "tools/TagCaseForm.h"
#include "tools/TemplateForm.h"
#include "text/VeEditRegexSearch.h"
#include "text/VeEditSearch.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>

namespace {

// The caption shared by the name prompt, the warnings and the overwrite question of Save As
// Template.
const QString kSaveAsTemplateCaption = QStringLiteral("Save As Template");

// The main window's two shared search engines, made on first use.
TVeEditSearchCustom *SearchEngine(QObject *owner, bool regularExpression)
{
    // The object name tells the two engines apart: the window keeps at most one of each kind as a
    // direct child, so later searches reuse the engine made on first use, and the owner, as
    // QObject parent, owns it.
    const QString name = regularExpression ? QStringLiteral("RegExpSearch") : QStringLiteral("BasicSearch");
    if (auto *engine = owner->findChild<TVeEditSearchCustom *>(name, Qt::FindDirectChildrenOnly))
        return engine;
    // The cast gives both branches of the conditional one pointer type.
    TVeEditSearchCustom *engine = regularExpression ? static_cast<TVeEditSearchCustom *>(new TVeEditRegexSearch(owner))
                                                    : new TVeEditSearch(owner);
    engine->setObjectName(name);
    return engine;
}

bool IsFileNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' ||
           u == u'/' || u == u':' || u == u'\\' || u == u'_';
}

// Runs a save or load that may raise; its failure is shown.
template <typename F> void Reported(F &&body)
{
    // Only std::exception and its kinds are caught and shown; anything else passes on to the
    // caller.
    try {
        body();
    } catch (const std::exception &error) {
        Error(QString::fromUtf8(error.what()));
    }
}

// The search text does not occur (any more): the user hears and reads it,
// and the selection collapses to its start (backwards) or end.
void ReportNotFound(TCustomVeEdit *editor, const QString &search, bool backwards)
{
    QApplication::beep();
    Information(QStringLiteral("\"%1\" not found").arg(search));
    // A backwards search collapses to the selection's start, a forward one to its end, so the
    // caret stays where the search began.
    const TBufferCoord at = backwards ? editor->BlockBegin() : editor->BlockEnd();
    editor->SetCaretAndSelection(at, at, at);
}

} // namespace

// ---------------------------------------------------------------- new, templates, copies

QStringList TCustomMainForm::TemplateFolders()
{
    // The program's template folder comes first, then the user's own.
    return {Paths.TemplatePath, UserTemplatePath()};
}

TEditorForm *TCustomMainForm::NewDocument()
{
    TEditorForm *form = NewEditorForm();
    // The counter is raised after use, so each new page gets the next number: with m_untitledCount
    // at 3, the name is sUntitled followed by 3.php and the counter becomes 4.
    form->SetNewDocument(QString::fromUtf16(sUntitled) + QString::number(m_untitledCount++) + QStringLiteral(".php"));
    m_fileTabs->AddTab(form);
    return form;
}

TEditorForm *TCustomMainForm::RemoteDocument(const QString &remoteFile, const QUuid &session,
                                             const TRemoteStamp &stamp)
{
    // The form gets its session, remote path and stamp, and a local name made from the remote path
    // by RemoteName, before its tab is added.
    TEditorForm *form = NewEditorForm();
    form->SetSession(session);
    form->SetRemoteFile(remoteFile);
    form->SetRemoteStamp(stamp);
    form->SetLocalFile(RemoteName(remoteFile));
    m_fileTabs->AddTab(form);
    return form;
}

TEditorForm *TCustomMainForm::OpenTemplate(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A missing or unreadable template gives a warning and nullptr rather than reaching LoadFile.
    if (!info.isFile() || !info.isReadable()) {
        Warning(QStringLiteral("The template %1 cannot be opened.").arg(fileName));
        return nullptr;
    }
    return LoadFile(fileName, true, 0);
}

void TCustomMainForm::ExecNewFile()
{
    const QStringList folders = TemplateFolders();
    // Without any template, New still gives an empty page.
    if (TTemplateForm::TemplateFiles(folders).isEmpty()) {
        NewDocument();
        return;
    }
    TTemplateForm dialog(folders, this);
    // The dialog calls back for each template the user opens; a template that cannot be read only
    // warns.
    dialog.OnOpenTemplate = [this](const QString &fileName) { OpenTemplate(fileName); };
    dialog.exec();
}

void TCustomMainForm::ExecSaveCopy()
{
    if (TEditorForm *form = GetActiveFrame())
        Reported([form] { form->SaveACopy(); });
}

void TCustomMainForm::ExecSaveAsTemplate()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    QString name;
    // The prompt comes back while the name is empty; Cancel leaves ok false and ends without
    // saving.
    while (name.isEmpty()) {
        bool ok = false;
        name =
            QInputDialog::getText(this, kSaveAsTemplateCaption, QStringLiteral("Enter a Name for this new Template:"),
                                  QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return;
    }
    // Any one of these characters rejects the whole name: "a/b" is refused and nothing is saved.
    for (QChar c : QStringLiteral("\\/:*?\"<>|")) {
        if (name.contains(c)) {
            Warning(QStringLiteral("%1 is not a valid filename").arg(name), kSaveAsTemplateCaption);
            return;
        }
    }
    // A name without a type gets .php: "header" becomes header.php, while "header.inc" is kept as
    // it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".php");
    // The user's own folder: the program's may not be writable.
    const QString folder = UserTemplatePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        Warning(QStringLiteral("The template folder %1 cannot be created.").arg(folder), kSaveAsTemplateCaption);
        return;
    }
    const QString fileName = folder + name;
    // An existing template is overwritten only on an explicit Yes; the question defaults to No.
    if (QFileInfo::exists(fileName) &&
        QuestionDefaultNo(QStringLiteral("A template with this name already exists.\r\nDo you wish to overwrite it?"),
                          kSaveAsTemplateCaption) != mrYes)
        return;
    // fileName is captured by reference, which holds because Reported runs the body at once.
    Reported([form, &fileName] { form->SaveToFile(fileName); });
}

QStringList TCustomMainForm::FileNamesAtCursor() const
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return {};
    TCustomVeEdit *editor = form->Editor;
    QString name;
    // A selection is taken whole, trimmed of surrounding blanks; otherwise the name is the run of
    // name characters around the caret.
    if (editor->SelAvail()) {
        name = editor->SelText().trimmed();
    } else {
        const QString line = editor->LineText();
        // CaretX counts from 1, so 1 is subtracted to index the line; a caret past the line's end
        // or on a non-name character gives no name.
        const qsizetype caret = editor->CaretX() - 1;
        if (caret < 0 || caret >= line.size() || !IsFileNameChar(line[caret]))
            return {};
        qsizetype begin = caret, end = caret + 1;
        // The run grows right from the caret, then left: on 'a' in include 'inc/a.php'; it stops
        // at both quotes, giving inc/a.php.
        while (end < line.size() && IsFileNameChar(line[end]))
            ++end;
        while (begin > 0 && IsFileNameChar(line[begin - 1]))
            --begin;
        name = line.mid(begin, end - begin);
    }
    if (name.isEmpty())
        return {};
    // Backslashes become slashes so that Windows-style paths resolve through QDir.
    name.replace(u'\\', u'/');
    const QDir folder = QFileInfo(form->LocalFile()).absoluteDir();
    // The first candidate is the name relative to the document's folder; a name starting with / is
    // already absolute and is kept as it stands.
    QStringList names{QDir::cleanPath(folder.absoluteFilePath(name))};
    // For /inc/a.php in /site/pub/x.php the candidates are /inc/a.php, /site/pub/inc/a.php and the
    // project root plus /inc/a.php; cleanPath folds the doubled slash, and duplicates are dropped.
    if (name.startsWith(u'/')) {
        // "__DIR__ . '/inc/a.php'" names a file below the document's folder,
        // and a site's "/inc/a.php" one below the project's root.
        names.append(QDir::cleanPath(folder.path() + name));
        const QString root = ProjectExplorerLocalPath();
        if (!root.isEmpty())
            names.append(QDir::cleanPath(root + u'/' + name));
        names.removeDuplicates();
    }
    return names;
}

QString TCustomMainForm::FileNameAtCursor() const
{
    // The first candidate that exists wins; if none does, the first candidate is returned, and
    // with no candidates value(0) gives an empty string.
    const QStringList names = FileNamesAtCursor();
    for (const QString &name : names)
        if (QFileInfo(name).isFile())
            return name;
    return names.value(0);
}

void TCustomMainForm::ExecOpenFileAtCursor()
{
    if (!GetActiveFrame())
        return;
    const QStringList names = FileNamesAtCursor();
    // Only a file that exists is opened, and only the first one found in candidate order.
    for (const QString &name : names)
        if (QFileInfo(name).isFile()) {
            LoadFile(name, false, 0);
            return;
        }
    // The two warnings tell "no name at the cursor" apart from "name found but no file", which
    // lists every place tried.
    if (names.isEmpty())
        Warning(QStringLiteral("There is no file name at the cursor."));
    else
        Warning(QStringLiteral("No file of that name was found. Looked for:\r\n%1")
                    .arg(QDir::toNativeSeparators(names.join(QStringLiteral("\r\n")))));
}

// ---------------------------------------------------------------- clipboard, tag case, syntax

void TCustomMainForm::ExecCutAppend()
{
    if (TEditorForm *form = GetActiveFrame())
        form->CutAndAppend();
}

void TCustomMainForm::ExecCopyAppend()
{
    if (TEditorForm *form = GetActiveFrame())
        form->CopyAndAppend();
}

void TCustomMainForm::ExecConvertTagCase()
{
    TEditorForm *form = GetActiveFrame();
    // Tag case changes the text, so a document that cannot be edited gets no dialog.
    if (!form || !form->CanEditText())
        return;
    TTagCaseForm dialog(form, this);
    dialog.exec();
}

void TCustomMainForm::ExecChangeSyntax()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    TSelectSyntaxForm dialog(form, this);
    dialog.exec();
}

// ---------------------------------------------------------------- find and replace

void TCustomMainForm::ShowHelpTopics()
{
    // The action may not exist; triggering it runs whatever help the action is connected to.
    if (acHelpTopics)
        acHelpTopics->trigger();
}

bool TCustomMainForm::FindReplaceText(const QString &replace, TVeSearchOptions options)
{
    // Returns true only when something was found and the search neither failed nor was cancelled.
    TCustomVeEdit *editor = GetActiveEditor();
    if (!editor || !Configuration)
        return false;
    const QString search = Configuration->SearchText();
    int found = 0;
    bool failed = false;
    {
        // A search or replace that shows its progress or asks is long work:
        // what arrives meanwhile (a request to end the program among them)
        // waits until it is done. Cancelled so (the terminal gone), a replace
        // is undone whole: nothing part-replaced is kept.
        const TLongWork work;
        // The text stamp taken before the search shows afterwards whether the text changed, so a
        // cancelled search that replaced nothing undoes nothing, and an earlier edit of the user's
        // is not undone instead.
        const std::uint64_t before = editor->Lines()->TextStamp();
        try {
            found = editor->SearchReplace(search, replace, options);
        } catch (const std::exception &error) {
            // A malformed expression: said as it is, not as "not found".
            failed = true;
            Error(QString::fromUtf8(error.what()));
        }
        TConfirmationForm::Release();
        if (TLongWork::Cancelled() && editor->Lines()->TextStamp() != before)
            editor->Undo();
    }
    // A failed or cancelled search returns without the not-found report, so the user is not told a
    // cancelled search found nothing.
    if (failed || editor->SearchCancelled())
        return false;
    if (found > 0)
        return true;
    ReportNotFound(editor, search, options.Contains(soBackwards));
    return false;
}

void TCustomMainForm::ExecFind()
{
    TCustomVeEdit *editor = GetActiveEditor();
    if (!editor || !Configuration)
        return;
    TSearchForm dialog(editor, this);
    dialog.OnHelp = [this] { ShowHelpTopics(); };
    // Only an accepted dialog searches; the search text, options and expression setting are read
    // from Configuration afterwards.
    if (dialog.exec() != QDialog::Accepted)
        return;
    editor->SetSearchEngine(SearchEngine(this, Configuration->RegularExpression));
    const TVeSearchOptions options = TVeSearchOptions::FromBits(Configuration->SearchOptions);
    // The scope of "Selected text only", kept for Find Next.
    m_searchScopeEditor = editor;
    m_searchScopeBegin = editor->BlockBegin();
    m_searchScopeEnd = editor->BlockEnd();
    // An empty search text runs no search.
    if (!Configuration->SearchText().isEmpty())
        FindReplaceText(Configuration->ReplaceText(), options);
}

void TCustomMainForm::ExecReplace()
{
    TEditorForm *form = GetActiveFrame();
    if (!form || !Configuration || !form->CanEditText())
        return;
    TCustomVeEdit *editor = form->Editor;
    TReplaceForm dialog(editor, this);
    dialog.OnHelp = [this] { ShowHelpTopics(); };
    if (dialog.exec() != QDialog::Accepted)
        return;
    TVeSearchOptions options = TVeSearchOptions::FromBits(Configuration->SearchOptions);
    // Replace always replaces every match and asks at each one, whatever options were stored.
    options.Include(soReplace).Include(soReplaceAll).Include(soPrompt);
    editor->SetSearchEngine(SearchEngine(this, Configuration->RegularExpression));
    // Clearing the scope makes a following Find Next with Selected only start a new scope from the
    // selection it finds.
    m_searchScopeEditor = nullptr;
    if (!Configuration->SearchText().isEmpty())
        FindReplaceText(dialog.ReplaceWith(), options);
}

namespace {

// Both ends count as inside: with a scope from (3,5) to (7,1), (7,1) is within and (7,2) is not.
bool Within(const TBufferCoord &begin, const TBufferCoord &end, const TBufferCoord &at)
{
    auto before = [](const TBufferCoord &a, const TBufferCoord &b) {
        return a.Line < b.Line || (a.Line == b.Line && a.Char <= b.Char);
    };
    return before(begin, at) && before(at, end);
}

} // namespace

void TCustomMainForm::ExecFindNext()
{
    FindAgain(false);
}

void TCustomMainForm::ExecFindPrevious()
{
    FindAgain(true);
}

void TCustomMainForm::FindAgain(bool backwards)
{
    TCustomVeEdit *editor = GetActiveEditor();
    if (!editor || !editor->SearchEngine() || !Configuration)
        return;
    // Only match case, whole word and selected only carry over, so Find Next never replaces or
    // asks; the direction comes from the argument.
    const TVeSearchOptions stored = TVeSearchOptions::FromBits(Configuration->SearchOptions);
    TVeSearchOptions options;
    for (TVeSearchOption kept : {soMatchCase, soWholeWord, soSelectedOnly})
        if (stored.Contains(kept))
            options.Include(kept);
    if (backwards)
        options.Include(soBackwards);
    if (options.Contains(soSelectedOnly) && editor->SelAvail()) {
        // The last match is the selection now: the search goes on in the rest
        // of the scope that the first search had, past that match.
        const TBufferCoord begin = editor->BlockBegin(), end = editor->BlockEnd();
        // A new scope is taken when the selection is in another editor, leaves the kept scope, or
        // is the whole scope again; the search then runs in that selection as it stands.
        if (m_searchScopeEditor != editor || !Within(m_searchScopeBegin, m_searchScopeEnd, begin) ||
            !Within(m_searchScopeBegin, m_searchScopeEnd, end) ||
            (begin == m_searchScopeBegin && end == m_searchScopeEnd)) {
            m_searchScopeEditor = editor;
            m_searchScopeBegin = begin;
            m_searchScopeEnd = end;
        } else if (options.Contains(soBackwards)) {
            // With a scope from (1,1) to (10,1) and a match at (4,3)–(4,8), a backward search gets
            // (1,1)–(4,3) to search and a forward one (4,8)–(10,1).
            editor->SetCaretAndSelection(begin, m_searchScopeBegin, begin);
        } else {
            editor->SetCaretAndSelection(m_searchScopeEnd, end, m_searchScopeEnd);
        }
        // Nothing of the scope is left past the match: nothing to find.
        if (!editor->SelAvail()) {
            ReportNotFound(editor, Configuration->SearchText(), backwards);
            return;
        }
    } else if (editor->SelAvail()) {
        // The selection is the last match: the search goes on past it, not
        // from inside it, in either direction.
        editor->SetCaretXY(backwards ? editor->BlockBegin() : editor->BlockEnd());
    }
    // No replacement and no replace option: this is a plain search.
    FindReplaceText(QString(), options);
}

// ---------------------------------------------------------------- go to, bookmarks

void TCustomMainForm::ExecGoto()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    TGotoForm dialog(form, this);
    dialog.OnHelp = [this] { ShowHelpTopics(); };
    dialog.exec();
}

void TCustomMainForm::ExecToggleBookmark()
{
    if (TEditorForm *form = GetActiveFrame())
        form->ToggleBookmark();
}

void TCustomMainForm::ExecPreviousBookmark()
{
    if (TEditorForm *form = GetActiveFrame())
        form->PreviousBookmark();
}

void TCustomMainForm::ExecNextBookmark()
{
    if (TEditorForm *form = GetActiveFrame())
        form->NextBookmark();
}

void TCustomMainForm::ExecRemoveBookmarks()
{
    if (TEditorForm *form = GetActiveFrame())
        form->RemoveBookmarks();
}

// ---------------------------------------------------------------- Insert menu

void TCustomMainForm::ExecInsertColor()
{
    TEditorForm *form = GetActiveFrame();
    if (!form || !form->CanEditText())
        return;
    // The last colour chosen is offered again.
    static QColor last = QColor(0, 255, 0);
    static bool customColorsSet = false;
    // QColorDialog has sixteen custom colour slots; they are filled with these presets once, on
    // first use.
    if (!customColorsSet) {
        const QColor presets[] = {Qt::black,    Qt::white,       Qt::red,      Qt::green,
                                  Qt::blue,     Qt::yellow,      Qt::cyan,     Qt::magenta,
                                  Qt::darkRed,  Qt::darkGreen,   Qt::darkBlue, Qt::darkYellow,
                                  Qt::darkCyan, Qt::darkMagenta, Qt::gray,     Qt::lightGray};
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, presets[i]);
        customColorsSet = true;
    }
    QColorDialog dialog(last, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    last = dialog.selectedColor();
    // The colour is turned into HTML colour text that replaces the selection.
    form->Editor->SetSelTextExternal(ColorToHTMLColor(RGBColor(last.red(), last.green(), last.blue())));
}

void TCustomMainForm::ExecInsertEntity()
{
    // The character map is not modal: each reference goes to whichever document is active at the
    // moment of insertion, which is checked again for being editable.
    auto *map = new TCharmapForm(Paths.DataPath + QString::fromUtf16(kEntityFileName), this);
    map->OnInsert = [this](const QString &reference) {
        TEditorForm *form = GetActiveFrame();
        if (form && form->CanEditText())
            form->Editor->SetSelTextExternal(reference);
    };
    map->show();
}

void TCustomMainForm::ExecInsertDate()
{
    if (TEditorForm *form = GetActiveFrame())
        form->InsertDateTime();
}

void TCustomMainForm::ExecInsertTable()
{
    TEditorForm *form = GetActiveFrame();
    // Like the colour and tag case tools, the table expert opens only for a document whose text
    // can be edited.
    if (!form || !form->CanEditText())
        return;
    TTableExpertForm dialog(form, this);
    dialog.exec();
}

void TCustomMainForm::ExecInsertGraphics()
{
    TEditorForm *form = GetActiveFrame();
    // The graphic expert likewise needs an editable document, since it writes into the text.
    if (!form || !form->CanEditText())
        return;
    TGraphicExpertForm dialog(form, this);
    dialog.exec();
}
