#pragma once
// A main window stand-in for document window tests: a real child-window area
// and tab strip, recorded status panels and document counts, scripted save
// dialogs and an in-memory FTP server.

#include "shell/DocumentHost.h"
#include "shell/EditorForm.h"
#include "shell/MdiTabControl.h"

#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>

class ScriptedHost : public TDocumentHost
{
public:
    ScriptedHost() : tabs(&area) { area.resize(800, 600); }

    void UpdateUserInterface(TDocumentChange change) override
    {
        documents += change == dcOpened ? 1 : change == dcClosed ? -1 : 0;
    }
    void UpdateStatusPanel(int index, const QString &text) override
    {
        panels[index] = text;
        if (index == 6 && !text.isEmpty())
            progress.append(text);
    }
    void ShowStatusNow(const QString &text) override
    {
        if (whenShownNow)
            whenShownNow(text);
        UpdateStatusPanel(6, text);
    }
    bool WordWrapChecked() const override { return false; }
    QMenu *TextEditorPopup() const override { return nullptr; }
    QMdiArea *MdiArea() const override { return const_cast<QMdiArea *>(&area); }
    TMdiTabControl *FileTabs() const override { return const_cast<TMdiTabControl *>(&tabs); }

    QString PromptSaveFileName(const QString &proposedName, const QString &startFolder) override
    {
        prompts.append(proposedName + u'@' + startFolder);
        if (saveNames.empty())
            return QString();
        const QString name = saveNames.front();
        saveNames.pop_front();
        return name;
    }
    QString ProjectExplorerLocalPath() const override { return projectPath; }

    QString AccountHostName(const QUuid &) const override { return QStringLiteral("ftp.example.org"); }
    // The in-memory server's stamp of a file: its size, and its bytes for a time.
    TRemoteStamp StampOf(const QUuid &session, const QString &remoteFile) const
    {
        const auto it = server.find({session, remoteFile});
        if (it == server.end())
            return {};
        TRemoteStamp stamp;
        stamp.Size = it->second.size();
        stamp.Time = it->second.toHex().toStdString();
        return stamp;
    }
    bool DownloadFile(const QUuid &session, const QString &remoteFile, QByteArray &data, TRemoteStamp &stamp) override
    {
        const auto it = server.find({session, remoteFile});
        if (it == server.end())
            return false;
        data = it->second;
        stamp = StampOf(session, remoteFile);
        return true;
    }
    bool UploadFile(const QUuid &session, const QString &remoteFile, const QByteArray &data, TRemoteStamp &stamp,
                    const TUploadCall &call) override
    {
        if (failTransfers)
            return false;
        if (stamp.Known() && StampOf(session, remoteFile) != stamp && !call.AllowChanged())
            return false;
        server[{session, remoteFile}] = data;
        stamp = StampOf(session, remoteFile);
        return true;
    }

    void DocumentLoadFailed(QWidget *document, const QString &message) override
    {
        loadFailures.append(message);
        failedDocuments.append(document);
    }

    // A new document window in its own child window with a tab, as the main
    // window makes it.
    TEditorForm *NewForm(const QString &localFile)
    {
        auto *form = new TEditorForm(*this);
        form->SetLocalFile(localFile);
        QMdiSubWindow *window = area.addSubWindow(form);
        window->show();
        tabs.AddTab(form);
        return form;
    }

    QMdiArea area;
    TMdiTabControl tabs;
    std::map<int, QString> panels;
    int documents = 0;
    std::deque<QString> saveNames;
    QStringList prompts;
    QString projectPath;
    std::map<std::pair<QUuid, QString>, QByteArray> server;
    bool failTransfers = false;
    QStringList progress; // what panel 6 showed, in order
    std::function<void(const QString &)> whenShownNow; // told of each message shown at once
    QStringList loadFailures;
    QList<QWidget *> failedDocuments;
};
