/*
 * Shows the tail of one server log in a list beside a vertical two-button toolbar; each button
 * finds its file through LogFileName and hands it to LoadLogFile. LoadLogFile records the file's
 * size and modification time and starts a one-second timer. On each tick, while the window is
 * visible, RefreshLog compares the file with that record and reloads it when they differ.
 * closeEvent stops the timer and forgets the file, so nothing reloads until a button is pressed
 * again.
 */
#include "tools/LogForm.h"

#include "platform/IniFile.h"
#include "settings/Configuration.h"
#include "http/ServerLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace {

// Reads a key of the [HttpServer] section. With no settings file loaded, every key reads empty,
// which LogFileName turns into the built-in path.
QString LogSetting(const QString &key)
{
    return SettingsIni ? SettingsIni->ReadString(QStringLiteral("HttpServer"), key, QString()) : QString();
}

// How often the log shown is looked at while the window shows.
constexpr int kWatchInterval = 1000;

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

    // The timer runs only after a log is loaded. Ticks while the window is hidden are ignored;
    // they do not stop the timer.
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchInterval);
    connect(m_watch, &QTimer::timeout, this, [this] {
        if (isVisible())
            RefreshLog();
    });
}

QString TLogForm::LogFileName(bool errorLog)
{
    const QString stored = LogSetting(errorLog ? QStringLiteral("ErrorLog") : QStringLiteral("AccessLog"));
    // A setting of only spaces counts as unset. Any other setting is returned as stored,
    // untrimmed.
    return stored.trimmed().isEmpty() ? BuiltInServerLogPath(errorLog) : stored;
}

void TLogForm::DoShowErrorLog()
{
    LoadLogFile(LogFileName(true), QStringLiteral("Error Log"));
}

void TLogForm::DoShowAccessLog()
{
    LoadLogFile(LogFileName(false), QStringLiteral("Access Log"));
}

void TLogForm::RefreshLog()
{
    if (m_fileName.isEmpty())
        return;
    const QFileInfo info(m_fileName);
    // A missing file is recorded as size -1. A file that was there and has vanished reloads once;
    // a file that is still missing never reloads. Example: read at 1200 bytes and now 1350, it
    // reloads.
    if (info.exists() ? info.size() != m_size || info.lastModified() != m_modified : m_size >= 0)
        LoadLogFile(m_fileName, m_title);
}

void TLogForm::LoadLogFile(const QString &fileName, const QString &title)
{
    m_fileName = fileName;
    m_title = title;
    const QFileInfo info(fileName);
    m_size = info.exists() ? info.size() : -1;
    m_modified = info.exists() ? info.lastModified() : QDateTime();
    m_watch->start();
    // Updates are off while the list is emptied and refilled, so it repaints once. Scrolling to
    // the bottom then shows the newest lines.
    LogListBox->setUpdatesEnabled(false);
    LogListBox->clear();
    LogListBox->addItems(ReadLogTail(fileName, title));
    LogListBox->setUpdatesEnabled(true);
    LogListBox->scrollToBottom();
}

void TLogForm::closeEvent(QCloseEvent *event)
{
    m_watch->stop();
    m_fileName.clear();
    LogListBox->clear();
    TDockableForm::closeEvent(event);
}
