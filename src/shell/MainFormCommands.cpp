// The handlers of the file, edit, line-ending and encoding actions.

#include "shell/CustomMainForm.h"

#include "controls/SaveFileDialog.h"
#include "editor/CustomVeEdit.h"
#include "platform/Paths.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/LongWork.h"
#include "tools/ExportForm.h"
#include "shell/MdiTabControl.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

namespace {

QMdiSubWindow *WindowOf(TEditorForm *form)
{
    return qobject_cast<QMdiSubWindow *>(form->parentWidget());
}

// Closes the window with its close query; false when it stays open.
bool CloseForm(TEditorForm *form)
{
    QMdiSubWindow *window = WindowOf(form);
    return window ? window->close() : form->close();
}

// The dialogs' filters: either "Text (*.a)|*.a|..." pairs or Qt's ";;" form.
QStringList DialogFilters(const QString &filters)
{
    if (filters.isEmpty())
        return {};
    if (!filters.contains(QLatin1Char('|')))
        return filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QStringList parts = filters.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString text = parts[i];
        const qsizetype open = text.indexOf(QLatin1Char('('));
        if (open >= 0)
            text = text.left(open).trimmed();
        result.append(QStringLiteral("%1 (%2)").arg(text, masks));
    }
    return result;
}

// The filter that shows a file of the name: the first whose first mask
// matches it (the file's own type), else the first with any mask that does;
// empty when none does.
QString FilterOfName(const QStringList &filters, const QString &name)
{
    QString any;
    for (const QString &filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QStringList masks = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < masks.size(); ++i) {
            const QRegularExpression mask(QRegularExpression::wildcardToRegularExpression(masks[i]),
                                          QRegularExpression::CaseInsensitiveOption);
            if (!mask.match(name).hasMatch())
                continue;
            if (i == 0 && masks[i] != QStringLiteral("*") && masks[i] != QStringLiteral("*.*"))
                return filter;
            if (any.isEmpty())
                any = filter;
        }
    }
    return any;
}

} // namespace

QString TCustomMainForm::PromptSaveFileName(const QString &proposedName, const QString &startFolder)
{
    if (OnSaveFileDialog)
        return OnSaveFileDialog(proposedName, startFolder);
    QFileDialog dialog(this);
    // A name typed without a type gets the proposed file's type (a proposal
    // without one, such as README, gets none).
    dialog.setDefaultSuffix(QFileInfo(proposedName).suffix());
    dialog.setDirectory(QFileInfo(startFolder).isDir() ? startFolder : QDir::currentPath());
    // The filters come first: choosing one in a save dialog gives the name in
    // the name field the filter's type, which must not happen to the proposal.
    const QStringList filters = DialogFilters(m_filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const QString filter = FilterOfName(filters, proposedName);
        if (!filter.isEmpty())
            dialog.selectNameFilter(filter);
    }
    dialog.selectFile(proposedName);
    return ExecSaveFileDialog(dialog);
}

void TCustomMainForm::ExecOpenFile()
{
    if (!QFileInfo(m_openFolder).isDir())
        m_openFolder = ProjectExplorerLocalPath();
    // With no folder to start in, the dialog opens where the program was started.
    if (!QFileInfo(m_openFolder).isDir())
        m_openFolder = QDir::currentPath();
    QStringList files;
    if (OnOpenFileDialog) {
        files = OnOpenFileDialog(m_openFolder);
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setDirectory(m_openFolder);
        const QStringList filters = DialogFilters(m_filters);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (dialog.exec() == QDialog::Accepted)
            files = dialog.selectedFiles();
        m_openFolder = dialog.directory().absolutePath();
    }
    for (const QString &file : files)
        LoadFile(file, false, 0);
}

void TCustomMainForm::ExecReloadFile()
{
    if (TEditorForm *form = GetActiveFrame())
        form->DoReloadFile();
}

void TCustomMainForm::ExecSaveFile()
{
    if (TEditorForm *form = GetActiveFrame())
        form->DoSaveFile(false);
}

void TCustomMainForm::ExecSaveFileAs()
{
    if (TEditorForm *form = GetActiveFrame())
        form->DoSaveFileAs();
}

// Save All, Close All and Close Other are each one long work: what arrives
// meanwhile waits until the last window is done, and a window that goes
// meanwhile is passed over.
void TCustomMainForm::ExecSaveAll()
{
    const TLongWork work;
    for (const QPointer<TEditorForm> &form : GuardedDocumentWindows())
        if (form && form->Editor->Modified())
            form->DoSaveFile(false);
}

void TCustomMainForm::ExecCloseFile()
{
    if (TEditorForm *form = GetActiveFrame())
        CloseForm(form);
}

void TCustomMainForm::ExecCloseAll()
{
    const TLongWork work;
    const QList<QPointer<TEditorForm>> forms = GuardedDocumentWindows();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        if (forms[i])
            CloseForm(forms[i]);
}

void TCustomMainForm::ExecCloseOther()
{
    TEditorForm *active = GetActiveFrame();
    if (!active)
        return;
    const TLongWork work;
    const QList<QPointer<TEditorForm>> forms = GuardedDocumentWindows();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        if (forms[i] && forms[i] != active)
            CloseForm(forms[i]);
}

void TCustomMainForm::ExecExit()
{
    close();
}

// A step that may change many lines at once (an undo, a redo, a block indent
// or unindent), however it is asked for, is one long work: while it makes its
// lines the window serves its paints and timers, not the user's input, as
// during a save.
void TCustomMainForm::OpenLongStepDoor(bool open)
{
    if (!open) {
        TVeEditCore::SetLongStepDoor(nullptr);
        return;
    }
    TVeEditCore::SetLongStepDoor([](const std::function<void()> &step) {
        const TLongWorkPulse work;
        step();
    });
}

void TCustomMainForm::ExecUndo()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->Undo();
}

void TCustomMainForm::ExecRedo()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->Redo();
}

void TCustomMainForm::ExecCut()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->CutToClipboard();
}

void TCustomMainForm::ExecCopy()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->CopyToClipboard();
}

void TCustomMainForm::ExecPaste()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->PasteFromClipboard();
}

void TCustomMainForm::ExecSelectAll()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->SelectAll();
}

void TCustomMainForm::ExecIndent()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->CommandProcessor(ecBlockIndent, QChar());
}

void TCustomMainForm::ExecOutdent()
{
    if (TCustomVeEdit *editor = GetActiveEditor())
        editor->CommandProcessor(ecBlockUnindent, QChar());
}

void TCustomMainForm::ExecExport()
{
    TEditorForm *form = GetActiveFrame();
    TCustomVeEdit *editor = GetActiveEditor();
    if (!form || !editor)
        return;
    TExportSource source;
    source.LocalFile = form->LocalFile();
    source.Lines = editor->Lines();
    source.Highlighter = editor->Highlighter();
    const QFont &font = editor->Font();
    source.Font.Name = font.family();
    source.Font.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0);
    source.Font.Color = editor->FontColor();
    source.TabWidth = editor->TabWidth();
    if (EditorModule)
        for (TVeCustomHighlighter *highlighter : EditorModule->Highlighters())
            source.Schemes.emplace_back(TEditorModule::ComponentName(highlighter), highlighter);
    TExportForm dialog(source, this);
    dialog.exec();
}

void TCustomMainForm::ChangeFileFormat()
{
    TEditorForm *form = GetActiveFrame();
    if (form && ActionSender())
        form->SetLineEndings(TVeEditFileFormat(ActionSender()->data().toInt()));
    UpdateFileFormatMenus();
}

void TCustomMainForm::ChangeEncoding()
{
    TEditorForm *form = GetActiveFrame();
    if (form && ActionSender())
        form->SetEncoding(TVeEncoding(ActionSender()->data().toInt()));
    UpdateEncodingMenus();
}

void TCustomMainForm::EncodeWithBOM()
{
    // The action's check mark has already toggled.
    if (TEditorForm *form = GetActiveFrame())
        form->SetWithBOM(acEncodeWithBOM->isChecked());
}

void TCustomMainForm::UpdateEncodingMenus()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    for (QAction *action : {acEncodeUtf8, acEncodeUtf16le, acEncodeUtf16be, acEncodeAnsi})
        action->setChecked(action->data().toInt() == int(form->Encoding()));
    // Only UTF-8 has a choice: UTF-16 is always written with its mark.
    acEncodeWithBOM->setEnabled(form->Encoding() == seUTF8);
    acEncodeWithBOM->setChecked(form->StoredForm().WritesBOM());
}

void TCustomMainForm::UpdateFileFormatMenus()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    for (QAction *action : {acFormatWin, acFormatUnix, acFormatMac})
        action->setChecked(action->data().toInt() == int(form->GetLineEndings()));
}
