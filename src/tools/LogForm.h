#pragma once
// TLogForm ("Server Logs"): the last part of the web server's error log or
// access log, whose file names are the settings "HttpServer" "ErrorLog" and
// "AccessLog". Closing the window empties and hides it.

#include "shell/DockableForm.h"

class QAction;
class QListWidget;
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

protected:
    void closeEvent(QCloseEvent *event) override;
};
