// The preview commands of the main window: the document run through the
// active project's server (or opened as a file) in the browser pane, which
// covers the whole window until it is closed, or in the system's browser;
// and the script parameters dialog that says what the previews send.
#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "shell/ActiveProject.h"
#include "preview/BrowserFrame.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "controls/FillParent.h"
#include "preview/ScriptParametersForm.h"
#include "platform/Paths.h"
#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "http/HttpModule.h"
#include "http/PreviewUrl.h"
#include "http/ServerStrings.h"

#include <QDesktopServices>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

namespace {

const QString kServerUrlKey = QStringLiteral("ServerUrl");

// The address a preview of the active document opens; the project's internal
// server is started first where it serves the preview. Invalid when there is
// nothing to preview.
QUrl StartPreview(TCustomMainForm &form)
{
    // A server runs only what lies in its document root: a file elsewhere
    // would meet "Access denied" without a word why.
    const TEditorForm *frame = form.GetActiveFrame();
    const QFileInfo saved(frame ? frame->LocalFile() : QString());
    if (frame && frame->IsLocalFile() && saved.isAbsolute() && saved.isFile() && ActiveProject.Mode != hsmNone) {
        const QString root = GetDocumentPath(ActiveProject, Paths.ProjectPath);
        const QString file = QFileInfo(frame->LocalFile()).absoluteFilePath();
        const QString canonical = QFileInfo(file).canonicalFilePath();
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        auto inside = [](const QString &path, QString folder) {
            if (!folder.endsWith(u'/'))
                folder += u'/';
            return !path.isEmpty() && path.startsWith(folder);
        };
        if (!inside(file, root) && !inside(canonical, canonicalRoot)) {
            Error(QStringLiteral("\"%1\" lies outside the document root of the active project (%2), so the "
                                 "project's server cannot run it.\n\nOpen the project that holds the file "
                                 "(File > Open Project), set the project's Root Directory to a folder above "
                                 "it (Project > Project Options), or move the file into %2.")
                      .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(root)));
            return QUrl();
        }
    }
    // A project stored with an address the built-in server cannot answer.
    if (frame && frame->IsLocalFile() && ActiveProject.Mode == hsmInternal) {
        const QString problem = BuiltInServerUrlProblem(ActiveProject.LocalURL);
        if (!problem.isEmpty()) {
            Error(problem + QStringLiteral("\n\nChange the Base URL in Project > Project Options."));
            return QUrl();
        }
    }
    if (ActiveProject.Mode == hsmInternal && HttpModule && !HttpModule->Active())
        HttpModule->ActivateServer(true);
    // The copy of an unsaved text that the preview runs may be refused (a
    // folder the user cannot write): that is said plainly, as a failure of
    // the preview, not of the program.
    try {
        return form.GetTestingURL();
    } catch (const EVeClassError &error) {
        Error(QStringLiteral("The preview cannot start. ") + error.Message());
        return QUrl();
    }
}

} // namespace

QString TCustomMainForm::CreatePreviewTemporaryFile()
{
    TEditorForm *frame = GetActiveFrame();
    if (!frame)
        return QString();
    const QString file = CreateTemporaryFile();
    if (file != frame->LocalFile()) {
        // One copy at a time: the one the open preview runs.
        if (!PreviewTemporaryFile.isEmpty() && PreviewTemporaryFile != file && Configuration)
            Configuration->RemoveTemporaryFile(PreviewTemporaryFile);
        PreviewTemporaryFile = file;
    }
    return file;
}

QUrl TCustomMainForm::GetTestingURL()
{
    TEditorForm *frame = GetActiveFrame();
    if (!frame)
        return QUrl();
    TPreviewSource source;
    source.Mode = ActiveProject.Mode;
    source.LocalURL = ActiveProject.LocalURL;
    source.RemoteURL = ActiveProject.RemoteURL;
    source.RemotePath = ActiveProject.RemotePath;
    if (!frame->IsLocalFile()) {
        // As stored on the server: nothing is uploaded first.
        source.Remote = true;
        source.RemoteFile = frame->RemoteFile();
        return ::GetTestingURL(source);
    }
    source.File = CreatePreviewTemporaryFile();
    source.DocumentRoot = GetDocumentPath(ActiveProject, Paths.ProjectPath);
    source.Port = HttpModule ? HttpModule->DefaultPort() : kDefaultServerPort;
    if (SettingsIni)
        source.ServerUrl =
            SettingsIni->ReadString(QString::fromLatin1(kHttpServerSection), kServerUrlKey, kDefaultServerUrl);
    return ::GetTestingURL(source);
}

void TCustomMainForm::ExecInternalPreview()
{
    TEditorForm *frame = GetActiveFrame();
    if (!frame)
        return;
    const QUrl address = StartPreview(*this);
    if (!address.isValid())
        return;
    const bool created = !BrowserFrame;
    if (created) {
        BrowserFrame = new TBrowserFrame(this);
        new TFillParent(BrowserFrame, this);
        connect(BrowserFrame->CloseButton(), &QToolButton::clicked, this, [this] { BrowserFrameCloseButtonClick(); });
        // A link to another site opens in the desktop's browser, which says when it fails.
        BrowserFrame->OnExternalLink = [this](const QUrl &url) {
            OpenDesktopUrl(url, QStringLiteral("The page %1").arg(url.toString()),
                           QStringLiteral("Open the address in a web browser yourself, or make a browser the "
                                          "desktop's default for web pages (xdg-settings set default-web-browser "
                                          "NAME.desktop)."));
        };
    }
    if (created || !TBrowserFrame::EngineLoaded()) {
        // The pane shows at once and says that the engine starts, which takes
        // seconds the first time.
        SetKioskMode(true);
        BrowserFrame->setEnabled(true);
        BrowserFrame->show();
        BrowserFrame->raise();
        if (!TBrowserFrame::EngineLoaded())
            BrowserFrame->ShowEngineStarting();
        // Where the engine cannot start, the preview says so and the program
        // goes on with its documents as they are.
        const QString problem = TBrowserFrame::PrepareEngine();
        if (!problem.isEmpty()) {
            delete BrowserFrame;
            BrowserFrame = nullptr;
            SetKioskMode(false);
            Error(problem);
            return;
        }
    }
    QString origin;
    if (ActiveProject.Mode == hsmInternal && frame->IsLocalFile() && HttpModule && HttpModule->Active())
        origin = address.scheme() + QStringLiteral("://") + address.host().toLower() + u':' +
                 QString::number(HttpModule->DefaultPort());
    BrowserFrame->SetServerOrigin(origin);

    SetKioskMode(true);
    BrowserFrame->setEnabled(true);
    BrowserFrame->show();
    BrowserFrame->raise();
    RestoreKioskWindowState();
    if (frame->RequestMethod == rmPost)
        BrowserFrame->Navigate(address, frame->GetPostData(), true);
    else
        BrowserFrame->Navigate(WithRequestParameters(address, frame->RequestParameters));
    if (QWidget *browser = BrowserFrame->Browser())
        browser->setFocus(Qt::OtherFocusReason);
    else
        BrowserFrame->setFocus(Qt::OtherFocusReason);
}

void TCustomMainForm::ExecExternalPreview()
{
    TEditorForm *frame = GetActiveFrame();
    if (!frame)
        return;
    QUrl address = StartPreview(*this);
    if (!address.isValid())
        return;
    // A browser cannot be told to POST: the parameters go only with GET.
    if (frame->RequestMethod == rmGet)
        address = WithRequestParameters(address, frame->RequestParameters);
    OpenDesktopUrl(address, QStringLiteral("The page %1").arg(address.toString()),
                   QStringLiteral("Open the address in a web browser yourself, or make a browser the desktop's "
                                  "default for web pages (xdg-settings set default-web-browser NAME.desktop)."));
}

void TCustomMainForm::BrowserFrameCloseButtonClick()
{
    if (!BrowserFrame || !BrowserFrame->isVisible())
        return;
    BrowserFrame->CloseButtonClick();
    BrowserFrame->hide();
    BrowserFrame->setEnabled(false);
    if (!PreviewTemporaryFile.isEmpty()) {
        if (Configuration)
            Configuration->RemoveTemporaryFile(PreviewTemporaryFile);
        PreviewTemporaryFile.clear();
    }
    SetKioskMode(false);
    if (TEditorForm *frame = GetActiveFrame())
        frame->Editor->setFocus(Qt::OtherFocusReason);
}

void TCustomMainForm::ExecScriptParameters()
{
    TEditorForm *frame = GetActiveFrame();
    if (!frame)
        return;
    TScriptParametersForm dialog(*frame, this);
    dialog.exec();
}
