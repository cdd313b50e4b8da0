#include "ftpui/FtpBrowserFrame.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpError.h"
#include "ftp/FtpKeepAlive.h"
#include "ftp/FtpTransfer.h"
#include "ftp/FtpWorker.h"
#include "ftpui/FtpListModel.h"
#include "ftpui/FtpPermissionForm.h"
#include "ftpui/TransferProgressForm.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/NewFile.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const QString kInvalidCharacters = QStringLiteral("\\/:*?\"<>|");
const QString kReconnectQuestion = QStringLiteral("Connection closed.\r\nDo you want to reconnect ?");

// The rows of the list that may hold the widest text of a column: the first
// ones in order and the listing's candidates for that column.
std::vector<int> WidestRows(const TFtpRows &rows, int column)
{
    constexpr int kFirst = 64;
    std::vector<int> chosen;
    for (int row = 0; row < rows.Count() && row < kFirst; ++row)
        chosen.push_back(row);
    if (rows.Count() <= kFirst)
        return chosen;
    for (const TFtpRow *candidate : rows.WidestCandidates[column]) {
        const int row = rows.RowOf(candidate);
        if (row >= kFirst)
            chosen.push_back(row);
    }
    return chosen;
}

// Each column as wide as its widest text (or its caption), measured by the
// view's own delegate on the candidate rows alone.
void SizeColumns(QTreeView &view, const TFtpRows &rows)
{
    QHeaderView &header = *view.header();
    const QAbstractItemModel &model = *view.model();
    for (int column = 0; column < model.columnCount(); ++column) {
        int width = header.isHidden() ? 0 : header.sectionSizeHint(column);
        for (const int row : WidestRows(rows, column))
            width = std::max(width, view.sizeHintForIndex(model.index(row, column)).width());
        header.resizeSection(column, width);
    }
}

// What the user-interface thread knows of a listing while it arrives.
struct TListingShown {
    bool Done = false;  // the listing has ended: pieces that come later are not shown
    bool Shown = false; // rows of this listing are in the view
    TFtpRows Before;    // the rows shown before it (they come back when it breaks off)
};

// Clears the client's entry hook at the end of a job, however it ends.
struct TListEntryHook {
    TFtpClient &Client;
    ~TListEntryHook() { Client.TakeListEntry = nullptr; }
};

QString JoinRemote(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString ErrorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const EVeError *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

TFtpBrowserFrame::TFtpBrowserFrame(QWidget *parent) : QWidget(parent), m_worker(std::make_unique<TFtpWorker>())
{
    setObjectName(QStringLiteral("FtpBrowserFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, this);
    RemoteView = new QTreeView(Splitter);
    RemoteView->setObjectName(QStringLiteral("RemoteView"));
    m_model = new TFtpListModel(this);
    m_model->OnRename = [this](const QString &from, const QString &to) { return Rename(from, to); };
    RemoteView->setModel(m_model);
    RemoteView->setRootIsDecorated(false);
    RemoteView->setItemsExpandable(false);
    RemoteView->setUniformRowHeights(true); // every row one line: the view lays out many rows without asking each
    RemoteView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteView->header()->setSectionsClickable(true);
    RemoteView->header()->setSortIndicatorShown(true);
    TransferLog = new QPlainTextEdit(Splitter);
    TransferLog->setObjectName(QStringLiteral("TransferLog"));
    TransferLog->setReadOnly(true);
    TransferLog->setMinimumHeight(50);
    TransferLog->setMaximumBlockCount(5000);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    layout->addWidget(Splitter);

    m_keepAlive = new TFtpKeepAlive(*m_worker, this);
    TFtpClient &client = m_worker->Client();
    // Called on the worker thread: the line reaches the log in order.
    client.OnLog = [this](const std::string &line) {
        const QString text = QString::fromUtf8(line);
        QMetaObject::invokeMethod(
            this, [this, text] { Log(text); }, Qt::QueuedConnection);
    };

    connect(RemoteView, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { ItemActivated(index); });
    connect(RemoteView->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    RemoteView->installEventFilter(this);

    OnAskDirectoryName = [this] {
        for (;;) {
            bool ok = false;
            const QString name = QInputDialog::getText(this, QStringLiteral("New Directory"),
                                                       QStringLiteral("Enter The Name For The New Directory"),
                                                       QLineEdit::Normal, QString(), &ok);
            if (!ok)
                return QString();
            if (!name.isEmpty())
                return name;
        }
    };
    OnAskMode = [this](int mode) {
        TFtpPermissionForm dialog(this);
        dialog.SetAccessMode(mode);
        return dialog.exec() == QDialog::Accepted ? dialog.GetAccessMode() : -1;
    };
    OnFileActivated = [this] { OpenSelected(); };
}

TFtpBrowserFrame::~TFtpBrowserFrame()
{
    m_keepAlive->Stop();
    // The worker goes first: it cancels what runs, closes the connection and
    // ends its thread, so that no job calls back into this frame any more.
    m_worker.reset();
}

// ---- log

void TFtpBrowserFrame::Log(const QString &line)
{
    TransferLog->appendPlainText(line);
    TransferLog->verticalScrollBar()->setValue(TransferLog->verticalScrollBar()->maximum());
}

void TFtpBrowserFrame::LogException(const std::exception &error)
{
    // Through the client: it takes out the passwords.
    Log(QString::fromUtf8(m_worker->Client().Scrub("EXCEPTION:> " + ErrorText(error).toStdString())));
}

QStringList TFtpBrowserFrame::LogLines() const
{
    return TransferLog->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- running jobs

void TFtpBrowserFrame::ConnectionMayHaveChanged()
{
    const bool connected = m_worker->Connected();
    if (!connected)
        m_keepAlive->Stop();
    if (connected != m_wasConnected) {
        m_wasConnected = connected;
        if (OnConnectionChange)
            OnConnectionChange();
    }
}

bool TFtpBrowserFrame::RunJob(const std::function<void(TFtpClient &)> &job)
{
    bool ok = false;
    try {
        m_worker->Run(job);
        ok = true;
    } catch (const std::exception &error) {
        // Lines the worker logged before the failure come first.
        QCoreApplication::sendPostedEvents(this);
        LogException(error);
    }
    ConnectionMayHaveChanged();
    return ok;
}

bool TFtpBrowserFrame::RunTransfer(const QString &text, std::int64_t size, const std::function<void(TFtpClient &)> &job)
{
    TTransferProgressForm progress(window());
    progress.SetText(text);
    progress.SetRange(size);
    progress.OnCancel = [this] { m_worker->Cancel(); };
    TFtpClient &client = m_worker->Client();
    client.OnWork = [&progress](std::int64_t count) { progress.Post(count); };
    progress.show();
    m_keepAlive->Stop();
    const bool ok = RunJob(job);
    client.OnWork = nullptr;
    progress.hide();
    if (m_worker->Connected() && m_keepAliveEnabled)
        m_keepAlive->Start(); // from the end of a transfer
    return ok;
}

TAllowDirectWrite TFtpBrowserFrame::AskDirectWrite()
{
    // Called on the worker thread, which waits for the answer.
    return [this](const std::string &name) {
        bool yes = false;
        QMetaObject::invokeMethod(
            this, [&] { yes = QuestionDefaultNo(DirectWriteQuestion(QString::fromStdString(name))) == mrYes; },
            Qt::BlockingQueuedConnection);
        return yes;
    };
}

void TFtpBrowserFrame::SetKeepAliveEnabled(bool enabled)
{
    m_keepAliveEnabled = enabled;
    if (!enabled)
        m_keepAlive->Stop();
}

// ---- session

bool TFtpBrowserFrame::LoadSession(const QUuid &account)
{
    m_account = account;
    if (!AccountsIni)
        return false;
    if (!::LoadSession(m_worker->Client(), account, *AccountsIni, SettingsIni)) {
        Log(QStringLiteral("EXCEPTION:> %1").arg(MissingAccountMessage(account)));
        return false;
    }
    const QString section = account.toString(QUuid::WithBraces).toUpper();
    for (const QString &key : {kAccountUser, kAccountPass}) {
        QString plain;
        if (!TryDecryptCredential(AccountsIni->ReadString(section, key, QString()), plain)) {
            Log(QStringLiteral("EXCEPTION:> The stored login or password of this account cannot be read with the "
                               "credential passphrase in use; enter it again in the account dialog."));
            return false;
        }
    }
    return true;
}

QString TFtpBrowserFrame::HostName() const
{
    return QString::fromStdString(m_worker->Client().Host);
}

bool TFtpBrowserFrame::Connected() const
{
    return m_worker->Connected();
}

bool TFtpBrowserFrame::Connect(const QString &startFolder)
{
    if (m_busy)
        return false;
    const std::string folder = startFolder.isEmpty() ? std::string("/") : startFolder.toStdString();
    // The listing follows the log-in in the same job, with no turn of this
    // thread between them; the window hears of the open connection at once.
    bool reached = false;
    const bool listed = List(Specifier, [this, folder, &reached](TFtpClient &client) {
        client.Connect();
        client.ChangeDir(folder);
        reached = true;
        m_worker->NoteConnection();
        QMetaObject::invokeMethod(
            this, [this] { ConnectionMayHaveChanged(); }, Qt::QueuedConnection);
    });
    if (!reached)
        return false;
    if (!listed)
        m_folder = startFolder;
    if (Connected() && m_keepAliveEnabled)
        m_keepAlive->Start();
    return listed;
}

void TFtpBrowserFrame::Disconnect()
{
    m_keepAlive->Stop();
    RunJob([](TFtpClient &client) { client.Quit(); });
    TFtpRows listed = m_model->Rows();
    m_model->Clear();
    LetGo(std::move(listed));
    TransferLog->clear();
    ConnectionMayHaveChanged();
}

bool TFtpBrowserFrame::CheckConnection()
{
    // Every command goes through its account as the store has it: none
    // through one deleted since the connection was made (a file opened or
    // saved through it would be a document whose saves are refused).
    if (!m_account.isNull() && (!AccountsIni || !AccountExists(*AccountsIni, m_account))) {
        Log(QStringLiteral("EXCEPTION:> %1").arg(MissingAccountMessage(m_account)));
        Error(MissingAccountMessage(m_account));
        return false;
    }
    // The server may have closed the connection since the last command.
    if (Connected() && !m_busy)
        RunJob([](TFtpClient &client) { client.CheckAlive(); });
    if (Connected())
        return true;
    if (Question(kReconnectQuestion) != mrYes) {
        ConnectionMayHaveChanged();
        return false;
    }
    // Connected anew with the account as it is now.
    if (!m_account.isNull() && !LoadSession(m_account))
        return false;
    return Connect(m_folder);
}

// ---- listing

int TFtpBrowserFrame::ItemCount() const
{
    return m_model->rowCount();
}

std::int64_t TFtpBrowserFrame::TotalSize() const
{
    return m_model->Rows().TotalSize;
}

bool TFtpBrowserFrame::GetDirectoryContent(const QString &specifier)
{
    return List(specifier, nullptr);
}

bool TFtpBrowserFrame::List(const QString &specifier, const std::function<void(TFtpClient &)> &before)
{
    if (m_busy)
        return false;
    m_busy = true;
    std::string folder;
    std::vector<std::string> refusedLines;
    const std::string spec = specifier.toStdString();
    QString refusal; // the server's answer to a specifier it cannot apply
    // The rows are made, sorted and merged on the worker while the server
    // still sends the listing; the view takes them over in pieces, each time
    // as many more have come as it shows, so that it lays out its rows only
    // a few times.
    const auto shown = std::make_shared<TListingShown>();
    const auto show = [this, shown](TFtpRows rows) {
        if (shown->Done)
            return;
        const bool first = !shown->Shown;
        if (first)
            shown->Before = m_model->Rows(); // what was listed before
        shown->Shown = true;
        m_model->SetRows(std::move(rows));
        if (first)
            FitColumns();
    };
    TFtpRows listed;
    const TFtpRowOrder order = m_model->Order();
    const bool ok = RunJob([&](TFtpClient &client) {
        if (before)
            before(client);
        folder = client.RetrieveCurrentDir();
        TFtpRowsBuilder builder(order);
        std::size_t handed = 0;
        const auto handOver = [&] {
            handed = builder.Sealed();
            QMetaObject::invokeMethod(
                this, [show, rows = builder.Rows()]() mutable { show(std::move(rows)); }, Qt::QueuedConnection);
        };
        const TListEntryHook hook{client};
        client.TakeListEntry = [&](TFtpListEntry &&entry) {
            if (!Listed(entry, spec, !refusal.isEmpty()))
                return;
            if (builder.PieceFull()) {
                builder.Seal();
                if (builder.Sealed() >= 2 * handed)
                    handOver();
            }
            builder.Add(std::move(entry));
        };
        try {
            client.ListEntries(spec);
        } catch (const EFtpError &error) {
            if (spec.empty() || !client.Connected() || error.ReplyCode() < 400)
                throw;
            refusal = error.Message();
            builder = TFtpRowsBuilder(order);
            handed = 0;
            client.ListEntries();
        }
        // The whole listing goes over once the job has ended (below), taken
        // from the builder rather than copied: a long listing's order is
        // hundreds of kilobytes, a copy of which held up the last paint.
        builder.Seal();
        listed = builder.TakeRows();
        refusedLines = std::move(client.TakeDirectoryListing().Refused);
    });
    m_busy = false;
    shown->Done = true;
    if (!ok) {
        // Rows of the listing that broke off are not left in view: the folder
        // listed before comes back.
        if (shown->Shown) {
            m_model->SetRows(std::move(shown->Before));
            FitColumns();
        }
        return false;
    }
    if (!refusal.isEmpty()) {
        Log(QStringLiteral("EXCEPTION:> ") + refusal);
        Log(QStringLiteral("STATUS:> The server cannot apply the filter %1; it is applied to the listing here.")
                .arg(specifier));
    }
    m_folder = QString::fromStdString(folder);
    for (const std::string &line : refusedLines)
        Log(QStringLiteral("STATUS:> Entry refused (unsafe name): %1").arg(QString::fromStdString(line)));
    // The pieces shown while the listing came are followed by the whole of it.
    m_model->SetRows(std::move(listed));
    FitColumns();
    LetGo(std::move(shown->Before));
    if (OnListed)
        OnListed();
    return true;
}

void TFtpBrowserFrame::LetGo(TFtpRows rows)
{
    // The last hold on rows no longer shown goes on the worker: a listing of
    // many thousand entries takes a while to free.
    if (!rows.Pieces.empty())
        m_worker->Post([rows = std::make_shared<TFtpRows>(std::move(rows))](TFtpClient &) {});
}

bool TFtpBrowserFrame::Listed(const TFtpListEntry &entry, const std::string &mask, bool applyMask)
{
    return entry.FileName != "." && entry.FileName != ".." && (!applyMask || FtpMaskMatches(mask, entry.FileName));
}

void TFtpBrowserFrame::FitColumns()
{
    const TFtpRowOrder &order = m_model->Order();
    RemoteView->header()->setSortIndicator(order.Column, order.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SizeColumns(*RemoteView, m_model->Rows());
    m_columnsFont = RemoteView->font();
    m_columnsMeasured = true;
    m_columnsMeasuredHidden = !RemoteView->isVisible();
}

bool TFtpBrowserFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A list filled while hidden (the FTP explorer's, say, before it shows as
    // the Open From FTP dialog, whose font differs from the tool window's)
    // is measured again once it shows; a list the user sees keeps the widths
    // the user may have given its columns unless its font changes.
    if (watched == RemoteView && (event->type() == QEvent::Show || event->type() == QEvent::FontChange) &&
        m_columnsMeasured && RemoteView->isVisible() &&
        (m_columnsMeasuredHidden || RemoteView->font() != m_columnsFont))
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

void TFtpBrowserFrame::SortBy(int column)
{
    TFtpRowOrder order = m_model->Order();
    order.Ascending = !order.Ascending;
    order.Column = column;
    m_model->Sort(order);
    RemoteView->header()->setSortIndicator(column, order.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<TFtpBrowserFrame::TSelected> TFtpBrowserFrame::Selection() const
{
    QModelIndexList rows = RemoteView->selectionModel()->selectedRows(flcName);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<TSelected> selected;
    selected.reserve(std::size_t(rows.size()));
    for (const QModelIndex &index : rows) {
        const TFtpRow &row = m_model->Row(index.row());
        selected.push_back({row.Name, row.Entry.ItemType});
    }
    return selected;
}

QModelIndex TFtpBrowserFrame::FindItem(const QString &name) const
{
    const int row = m_model->Find(name);
    return row < 0 ? QModelIndex() : m_model->index(row, flcName);
}

void TFtpBrowserFrame::SelectByName(const QStringList &names)
{
    RemoteView->clearSelection();
    for (const QString &name : names) {
        const QModelIndex index = FindItem(name);
        if (index.isValid())
            RemoteView->selectionModel()->setCurrentIndex(index,
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// ---- browsing

void TFtpBrowserFrame::ItemActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const TFtpRow &row = m_model->Row(index.row());
    if (row.Entry.ItemType == ditFile) {
        if (OnFileActivated)
            OnFileActivated();
        return;
    }
    ChangeDir(row.Name);
}

void TFtpBrowserFrame::ChangeDir(const QString &name)
{
    if (!CheckConnection() || m_busy)
        return;
    const std::string target = name.toStdString();
    if (RunJob([target](TFtpClient &client) { client.ChangeDir(target); }))
        GetDirectoryContent(Specifier);
}

void TFtpBrowserFrame::ChangeParentDir()
{
    if (!CheckConnection() || m_busy)
        return;
    if (RunJob([](TFtpClient &client) { client.ChangeDirUp(); }))
        GetDirectoryContent(Specifier);
}

void TFtpBrowserFrame::Refresh()
{
    if (!CheckConnection() || m_busy)
        return;
    const std::string target = m_folder.toStdString();
    if (RunJob([target](TFtpClient &client) { client.ChangeDir(target); })) {
        GetDirectoryContent(Specifier);
        return;
    }
    // The connection broke off under the command: asked as for a closed one.
    if (!Connected())
        CheckConnection();
}

void TFtpBrowserFrame::ConnectActions(QAction *makeDirectory, QAction *deleteSelected, QAction *renameSelected,
                                      QAction *changePermissions, QAction *viewAsList, QAction *viewAsReport)
{
    connect(makeDirectory, &QAction::triggered, this, [this] { MakeDirectory(); });
    connect(deleteSelected, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(renameSelected, &QAction::triggered, this, [this] { RenameSelected(); });
    connect(changePermissions, &QAction::triggered, this, [this] { ChangePermissions(); });
    connect(viewAsList, &QAction::triggered, this, [this] { ViewAsList(); });
    connect(viewAsReport, &QAction::triggered, this, [this] { ViewAsReport(); });
}

void TFtpBrowserFrame::ViewAsList()
{
    for (int column = 1; column < flcCount; ++column)
        RemoteView->setColumnHidden(column, true);
    RemoteView->setHeaderHidden(true);
}

void TFtpBrowserFrame::ViewAsReport()
{
    for (int column = 1; column < flcCount; ++column)
        RemoteView->setColumnHidden(column, false);
    RemoteView->setHeaderHidden(false);
}

bool TFtpBrowserFrame::IsValidRemoteName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (kInvalidCharacters.contains(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    return true;
}

QString TFtpBrowserFrame::MissingAccountMessage(const QUuid &account)
{
    return AccountsIni ? ::MissingAccountMessage(*AccountsIni, account)
                       : QStringLiteral("The FTP account %1 no longer exists.").arg(GUIDToString(account));
}

void TFtpBrowserFrame::RemoteFileChanged(const QUuid &account, const QString &remotePath)
{
    if (account != m_account || m_busy || !Connected() || RemoteFolder(remotePath) != JoinRemote(m_folder, QString()))
        return;
    const QString name = RemoteName(remotePath);
    if (m_model->Find(name) < 0) {
        GetDirectoryContent(Specifier); // a new file of the folder shown
        return;
    }
    // The one entry listed again: its size and date as the server gives them.
    m_busy = true;
    std::optional<TFtpListEntry> entry;
    const std::string wanted = name.toStdString();
    RunJob([&](TFtpClient &client) {
        client.List(wanted);
        if (const TFtpListEntry *listed = FindFtpEntry(client.DirectoryListing().Entries, wanted))
            entry = *listed;
    });
    m_busy = false;
    if (!entry || entry->ItemType != ditFile)
        return;
    const int row = m_model->Find(name);
    if (row < 0)
        return;
    m_model->UpdateRow(row, *entry);
    if (OnListed)
        OnListed();
}

// ---- transfers

void TFtpBrowserFrame::OpenSelected()
{
    if (!CheckConnection() || m_busy)
        return;
    std::vector<TSelected> files;
    for (const TSelected &entry : Selection())
        if (entry.Kind == ditFile)
            files.push_back(entry);
    m_busy = true;
    for (const TSelected &file : files) {
        const QString remotePath = JoinRemote(m_folder, file.Name);
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantora-ftp-XXXXXX"));
        if (!folder.isValid()) {
            Log(QStringLiteral("EXCEPTION:> No temporary folder for %1").arg(remotePath));
            continue;
        }
        const QString localCopy = folder.filePath(file.Name);
        // The copy is the user's alone, from its first byte on.
        QFile target;
        QString reason;
        if (!CreateNewFile(target, localCopy, TNewFileMode::Private(), &reason)) {
            Log(QStringLiteral("EXCEPTION:> %1: %2").arg(localCopy, reason));
            continue;
        }
        qint64 size = 0;
        if (const int row = m_model->Find(file.Name); row >= 0)
            size = m_model->Row(row).Entry.Size;
        const std::string name = file.Name.toStdString();
        TRemoteStamp stamp;
        const bool ok = RunTransfer(QStringLiteral("Downloading %1").arg(remotePath), size,
                                    [&](TFtpClient &client) { GetWholeFile(client, name, target, &stamp); });
        target.close();
        if (ok && OnOpenFile)
            OnOpenFile(localCopy, remotePath, stamp);
        // The folder and the copy (whole or partial) go with it here.
        if (!Connected())
            break;
    }
    m_busy = false;
}

QString TFtpBrowserFrame::SaveAs(const QString &name, const QByteArray &data, TRemoteStamp *stamp)
{
    if (!CheckConnection() || m_busy)
        return QString();
    const std::string target = name.toStdString();
    m_busy = true;
    std::int64_t existing = -1;
    bool ok = RunJob([&](TFtpClient &client) { existing = client.Size(target); });
    if (ok && existing >= 0 &&
        QuestionDefaultNo(
            QStringLiteral("A file named %1 already exists.\r\nDo you wish to overwrite it?").arg(name)) != mrYes)
        ok = false;
    const QString remotePath = JoinRemote(m_folder, name);
    TUploadResult result;
    if (ok) {
        TUploadOptions options;
        options.AllowDirect = AskDirectWrite();
        ok = RunTransfer(QStringLiteral("Uploading %1").arg(remotePath), data.size(),
                         [&](TFtpClient &client) { result = StoreRemoteFile(client, target, data, options); });
    }
    if (ok && stamp)
        *stamp = result.Stamp;
    m_busy = false;
    if (ok)
        GetDirectoryContent(Specifier);
    return ok ? remotePath : QString();
}

// ---- folder operations

void TFtpBrowserFrame::MakeDirectory()
{
    if (!CheckConnection() || m_busy)
        return;
    const QString name = OnAskDirectoryName ? OnAskDirectoryName() : QString();
    if (name.isEmpty())
        return;
    if (!IsValidRemoteName(name)) {
        Log(QStringLiteral("EXCEPTION:> %1 is not a valid directory name").arg(name));
        return;
    }
    const std::string folder = name.toStdString();
    if (RunJob([folder](TFtpClient &client) { client.MakeDir(folder); }))
        GetDirectoryContent(Specifier);
}

void TFtpBrowserFrame::DeleteSelected()
{
    const std::vector<TSelected> selected = Selection();
    if (selected.empty() || !CheckConnection() || m_busy)
        return;
    constexpr std::size_t kListed = 6;
    QString text =
        QStringLiteral("Do you really want to delete the selected %1 files/directories ?").arg(selected.size());
    for (std::size_t i = 0; i < selected.size() && i < kListed; ++i)
        text += QLatin1Char('\n') + selected[i].Name;
    if (selected.size() > kListed)
        text += QStringLiteral("\n...");
    if (QuestionDefaultNo(text) != mrYes)
        return;
    for (const TSelected &entry : selected) {
        if (entry.Kind == ditSymbolicLink)
            continue; // links are left alone
        const std::string name = entry.Name.toStdString();
        const bool folder = entry.Kind == ditDirectory;
        RunJob([name, folder](TFtpClient &client) {
            if (folder)
                client.RemoveDir(name);
            else
                client.Delete(name);
        });
        if (!Connected())
            break;
    }
    if (Connected())
        GetDirectoryContent(Specifier);
}

void TFtpBrowserFrame::RenameSelected()
{
    const QModelIndex current = RemoteView->currentIndex();
    if (!current.isValid() || !RemoteView->selectionModel()->isRowSelected(current.row(), QModelIndex()) ||
        !CheckConnection())
        return;
    RemoteView->edit(current.siblingAtColumn(flcName));
}

bool TFtpBrowserFrame::Rename(const QString &from, const QString &to)
{
    if (m_busy)
        return false;
    if (!IsValidRemoteName(to)) {
        Log(QStringLiteral("EXCEPTION:> %1 is not a valid filename").arg(to));
        return false;
    }
    const std::string oldName = from.toStdString();
    const std::string newName = to.toStdString();
    if (!RunJob([&](TFtpClient &client) { client.Rename(oldName, newName); }))
        return false;
    // Listed again once the editor has gone.
    QMetaObject::invokeMethod(
        this, [this] { GetDirectoryContent(Specifier); }, Qt::QueuedConnection);
    return true;
}

void TFtpBrowserFrame::ChangePermissions()
{
    const std::vector<TSelected> selected = Selection();
    if (selected.empty() || !CheckConnection() || m_busy)
        return;
    int mode = -1;
    if (selected.size() == 1)
        if (const int row = m_model->Find(selected.front().Name); row >= 0)
            mode = FtpEntryMode(m_model->Row(row).Entry);
    mode = OnAskMode ? OnAskMode(mode) : -1;
    if (mode < 0)
        return;
    for (const TSelected &entry : selected) {
        const std::string name = entry.Name.toStdString();
        if (!RunJob([mode, name](TFtpClient &client) { client.Chmod(mode, name); }))
            break;
    }
    if (Connected())
        GetDirectoryContent(Specifier);
}
