/*
 * A document host for benchmarks whose overrides ignore every notification, hand back null widgets
 * and empty strings, and report failure for every transfer, so a document window can be driven
 * with no shell around it.
 */
#pragma once
// A document window's host that answers every question with "nothing": the
// document benchmarks measure the window alone.

#include "shell/DocumentHost.h"

#include <QString>
#include <QUuid>

class TNullDocumentHost : public TDocumentHost
{
public:
    void UpdateUserInterface(TDocumentChange) override {}
    void UpdateStatusPanel(int, const QString &) override {}
    bool WordWrapChecked() const override { return WordWrap; }
    QMenu *TextEditorPopup() const override { return nullptr; }
    QMdiArea *MdiArea() const override { return nullptr; }
    TMdiTabControl *FileTabs() const override { return nullptr; }
    QString PromptSaveFileName(const QString &, const QString &) override { return QString(); }
    QString ProjectExplorerLocalPath() const override { return QString(); }
    // The host name is a fixed non-empty string whatever account id is asked for.
    QString AccountHostName(const QUuid &) const override { return QStringLiteral("ftp"); }
    // Transfers fail at once and leave the byte array and stamp as the caller passed them.
    bool DownloadFile(const QUuid &, const QString &, QByteArray &, TRemoteStamp &) override { return false; }
    bool UploadFile(const QUuid &, const QString &, const QByteArray &, TRemoteStamp &, const TUploadCall &) override
    {
        return false;
    }
    void DocumentLoadFailed(QWidget *, const QString &) override {}

    // The only state; WordWrapChecked reports it, so a benchmark sets it to choose wrapping.
    bool WordWrap = false;
};
