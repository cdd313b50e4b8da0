#pragma once
// TLogForm ("Server Logs"): the last part of the web server's error log or
// access log, whose file names are the settings "HttpServer" "ErrorLog" and
// "AccessLog"; where they name none, the built-in server's own logs. While
// the window shows, the log shown is read again when it grows. Closing the
// window empties and hides it.

#include "shell/DockableForm.h"

#include <QDateTime>

class QAction;
class QListWidget;
class QTimer;
class QToolBar;

class TLogForm : public TDockableForm
{
public:
    explicit TLogForm(QWidget *parent = nullptr);

    QToolBar *ToolBar = nullptr;
    QAction *ErrorLogButton = nullptr;
    QAction *AccessLogButton = nullptr;
    QListWidget *LogListBox = nullptr;

    void DoShowErrorLog();
    void DoShowAccessLog();
    void LoadLogFile(const QString &fileName, const QString &title);
    // Reads the log shown again when it changed since it was read.
    void RefreshLog();
    // The file the error log (or the access log) button shows.
    static QString LogFileName(bool errorLog);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_fileName;
    QString m_title;
    qint64 m_size = -1;
    QDateTime m_modified;
    QTimer *m_watch = nullptr;
};
