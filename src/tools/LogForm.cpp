#include "tools/LogForm.h"

#include "platform/IniFile.h"
#include "settings/Configuration.h"
#include "http/ServerLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>

namespace {

QString LogSetting(const QString &key)
{
    return SettingsIni ? SettingsIni->ReadString(QStringLiteral("HttpServer"), key, QString()) : QString();
}

} // namespace

TLogForm::TLogForm(QWidget *parent) : TDockableForm(QStringLiteral("LogForm"), QStringLiteral("Server Logs"), parent)
{
    auto *client = new QWidget(this);
    auto *layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(client);
    ToolBar->setObjectName(QStringLiteral("LogToolBar"));
    ToolBar->setOrientation(Qt::Vertical);
    ToolBar->setIconSize(QSize(16, 16));
    ErrorLogButton = ToolBar->addAction(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                        QStringLiteral("Error Log"), this, [this] { DoShowErrorLog(); });
    ErrorLogButton->setObjectName(QStringLiteral("ErrorLogButton"));
    AccessLogButton = ToolBar->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                         QStringLiteral("Access Log"), this, [this] { DoShowAccessLog(); });
    AccessLogButton->setObjectName(QStringLiteral("AccessLogButton"));

    LogListBox = new QListWidget(client);
    LogListBox->setObjectName(QStringLiteral("LogListBox"));
    LogListBox->setUniformItemSizes(true);
    LogListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    LogListBox->setFont(fixed);

    layout->addWidget(ToolBar);
    layout->addWidget(LogListBox, 1);
    setWidget(client);
}

void TLogForm::DoShowErrorLog()
{
    LoadLogFile(LogSetting(QStringLiteral("ErrorLog")), QStringLiteral("Error Log"));
}

void TLogForm::DoShowAccessLog()
{
    LoadLogFile(LogSetting(QStringLiteral("AccessLog")), QStringLiteral("Access Log"));
}

void TLogForm::LoadLogFile(const QString &fileName, const QString &title)
{
    LogListBox->setUpdatesEnabled(false);
    LogListBox->clear();
    LogListBox->addItems(ReadLogTail(fileName, title));
    LogListBox->setUpdatesEnabled(true);
    LogListBox->scrollToBottom();
}

void TLogForm::closeEvent(QCloseEvent *event)
{
    LogListBox->clear();
    TDockableForm::closeEvent(event);
}
