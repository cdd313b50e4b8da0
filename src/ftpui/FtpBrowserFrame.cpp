#include "ftpui/FtpBrowserFrame.h"

#include "platform/IniFile.h"
#include "platform/NewFile.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "ftpui/FtpPermissionForm.h"
#include "controls/ThemeIconCache.h"
#include "ftpui/TransferProgressForm.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpError.h"
#include "ftp/FtpKeepAlive.h"
#include "ftp/FtpTransfer.h"
#include "ftp/FtpWorker.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace {

enum TColumn { colName, colSize, colDate, colPermissions, colType };
constexpr int kKindRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2; // the name as listed (rename compares with it)
constexpr int kDateRole = Qt::UserRole + 3;

const QString kInvalidCharacters = QStringLiteral("\\/:*?\"<>|");
const QString kReconnectQuestion = QStringLiteral("Connection closed.\r\nDo you want to reconnect ?");

QString TypeName(const QString &name, TFtpItemType kind)
{
    if (kind == ditDirectory)
        return QStringLiteral("Folder");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isDefault() && !type.comment().isEmpty())
        return type.comment();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return QStringLiteral("Unknown File");
    QString extension = name.mid(dot + 1);
    for (QChar &c : extension)
        c = c.toUpper();
    return QStringLiteral("%1 File").arg(extension);
}

// The picture of a file by its name alone (no file access): the theme's
// picture of its type, else the generic one of that kind, else a plain file.
QIcon FileIcon(const QString &name, const QIcon &plainFile)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return plainFile;
    return CachedThemeIcon(type.iconName(), CachedThemeIcon(type.genericIconName(), plainFile));
}

// The pictures of files, by everything after the first dot of the name; the
// items of one listing share it.
struct TFileIcons {
    QIcon Folder; // also for links
    QIcon PlainFile;
    QHash<QString, QIcon> ByExtension;

    const QIcon &Of(const QString &name)
    {
        const QString extension = QFileInfo(name).completeSuffix().toLower();
        auto icon = ByExtension.find(extension);
        if (icon == ByExtension.end())
            icon = ByExtension.insert(extension, FileIcon(name, PlainFile));
        return *icon;
    }
};

// "yyyy-MM-dd HH:mm", without a trip through the locale's formatter.
QString DateText(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    const QDate d = date.date();
    const QTime t = date.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute());
}

// What the list shows of an entry, taken on the worker thread while the
// listing arrives.
struct TRemoteRow {
    std::string Name;
    TFtpItemType Kind = ditFile;
    std::int64_t Size = 0;
    QDateTime Date;
    std::string Permissions; // the nine letters
    std::string Link;        // a link's target

    explicit TRemoteRow(const TFtpListEntry &entry)
        : Name(entry.FileName), Kind(entry.ItemType), Size(entry.Size), Date(entry.ModifiedDate),
          Permissions(entry.OwnerPermissions + entry.GroupPermissions + entry.OtherPermissions),
          Link(entry.LinkedItemName)
    {
    }
};

// One listed entry. A listing may hold many thousands of them, and the view
// asks for the texts of the rows it shows only: so an item keeps the entry's
// fields and makes the texts of size, date, permissions and type when asked.
// The name alone is stored as the item's text, since renaming in place edits
// it. Folders and links come before files; then the sort column decides.
class TRemoteItem : public QTreeWidgetItem
{
public:
    TRemoteItem(TRemoteRow &&row, std::shared_ptr<TFileIcons> icons)
        : m_name(QString::fromStdString(row.Name)), m_upperName(m_name.toUpper()), m_kind(row.Kind), m_size(row.Size),
          m_date(row.Date), m_permissions(std::move(row.Permissions)), m_link(std::move(row.Link)),
          m_icons(std::move(icons))
    {
        setText(colName, m_name);
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int column, int role) const override
    {
        if (column == colName) {
            switch (role) {
            case kKindRole:
                return int(m_kind);
            case kSizeRole:
                return qlonglong(m_size);
            case kNameRole:
                return m_name;
            case kDateRole:
                return m_date;
            case Qt::DecorationRole:
                if (m_kind != ditFile)
                    return m_icons->Folder;
                return m_icons->Of(m_name);
            default:
                break;
            }
        } else if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return ColumnText(column);
        }
        return QTreeWidgetItem::data(column, role);
    }

    // Folders and links first, then by the column (colName and the columns
    // without a text of their own by the upper-case text).
    static bool Less(const TRemoteItem &left, const TRemoteItem &right, int column)
    {
        const bool leftFile = left.m_kind == ditFile;
        const bool rightFile = right.m_kind == ditFile;
        if (leftFile != rightFile)
            return !leftFile;
        switch (column) {
        case colName:
            return left.m_upperName < right.m_upperName;
        case colSize:
            return left.m_size < right.m_size;
        case colDate:
            return left.m_date < right.m_date;
        default:
            return left.text(column).toUpper() < right.text(column).toUpper();
        }
    }

    bool operator<(const QTreeWidgetItem &other) const override
    {
        return Less(*this, static_cast<const TRemoteItem &>(other), treeWidget() ? treeWidget()->sortColumn() : 0);
    }

    const QString &Name() const { return m_name; }
    // The entry as listed again (after an upload changed the file).
    void Update(const TFtpListEntry &entry)
    {
        m_size = entry.Size;
        m_date = entry.ModifiedDate;
        m_permissions = entry.OwnerPermissions + entry.GroupPermissions + entry.OtherPermissions;
        emitDataChanged();
    }
    TFtpItemType Kind() const { return m_kind; }
    qint64 Size() const { return m_size; }
    const std::string &Permissions() const { return m_permissions; }
    const std::string &Link() const { return m_link; }

private:
    QString ColumnText(int column) const
    {
        switch (column) {
        case colSize:
            return m_kind == ditFile ? QString::number(m_size) : QString();
        case colDate:
            return DateText(m_date);
        case colPermissions:
            return QString::fromStdString(m_permissions);
        case colType:
            if (m_kind == ditSymbolicLink)
                return QStringLiteral("-> %1").arg(QString::fromStdString(m_link));
            if (m_typeName.isNull())
                m_typeName = TypeName(m_name, m_kind);
            return m_typeName;
        default:
            return QString();
        }
    }

    QString m_name; // as listed (rename compares with it)
    QString m_upperName;
    TFtpItemType m_kind;
    qint64 m_size;
    QDateTime m_date;
    std::string m_permissions; // the nine letters
    std::string m_link;        // a link's target
    std::shared_ptr<TFileIcons> m_icons;
    mutable QString m_typeName;
};

std::shared_ptr<TFileIcons> NewFileIcons()
{
    auto icons = std::make_shared<TFileIcons>();
    icons->Folder = FileListIcons().icon(QFileIconProvider::Folder);
    icons->PlainFile = FileListIcons().icon(QFileIconProvider::File);
    return icons;
}

// The rows of the view (in its order) that may hold the widest text of a
// column: the first ones, the longest names, sizes and link targets, and a row
// of each permission string and of each extension.
std::vector<std::size_t> WidestCandidates(const std::vector<QTreeWidgetItem *> &rows, int column)
{
    constexpr std::size_t kFirst = 64;
    constexpr std::size_t kLongest = 16;
    constexpr std::size_t kDistinct = 64;
    const auto item = [&rows](std::size_t row) -> const TRemoteItem & {
        return static_cast<const TRemoteItem &>(*rows[row]);
    };
    std::vector<std::size_t> chosen;
    for (std::size_t row = 0; row < rows.size() && row < kFirst; ++row)
        chosen.push_back(row);
    if (rows.size() <= kFirst)
        return chosen;
    const auto longest = [&](auto key) {
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        const std::size_t count = std::min(kLongest, order.size());
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(count), order.end(),
                          [&key](std::size_t a, std::size_t b) { return key(a) > key(b); });
        chosen.insert(chosen.end(), order.begin(), order.begin() + std::ptrdiff_t(count));
    };
    switch (column) {
    case colName:
        longest([&](std::size_t row) { return item(row).Name().size(); });
        break;
    case colSize:
        longest([&](std::size_t row) { return item(row).Kind() == ditFile ? item(row).Size() : -1; });
        break;
    case colPermissions: {
        std::unordered_set<std::string_view> seen;
        for (std::size_t row = 0; row < rows.size() && seen.size() < kDistinct; ++row)
            if (seen.insert(item(row).Permissions()).second)
                chosen.push_back(row);
        break;
    }
    case colType: {
        longest([&](std::size_t row) { return item(row).Kind() == ditSymbolicLink ? item(row).Link().size() : 0; });
        const auto folder = std::find_if(rows.begin(), rows.end(), [&](const QTreeWidgetItem *row) {
            return static_cast<const TRemoteItem *>(row)->Kind() == ditDirectory;
        });
        if (folder != rows.end())
            chosen.push_back(std::size_t(folder - rows.begin()));
        std::unordered_set<std::u16string_view> seen;
        for (std::size_t row = 0; row < rows.size() && seen.size() < kDistinct; ++row) {
            if (item(row).Kind() != ditFile)
                continue;
            const QString &name = item(row).Name();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QStringView extension = dot < 0 ? QStringView() : QStringView(name).mid(dot);
            if (seen.insert(std::u16string_view(extension.utf16(), std::size_t(extension.size()))).second)
                chosen.push_back(row);
        }
        break;
    }
    default: // the dates all have one form
        break;
    }
    return chosen;
}

// Each column as wide as its widest text (or its caption), measured by the
// view's own delegate on the candidate rows alone.
void SizeColumns(QTreeWidget &view, const std::vector<QTreeWidgetItem *> &rows)
{
    QHeaderView &header = *view.header();
    for (int column = 0; column < view.columnCount(); ++column) {
        int width = header.isHidden() ? 0 : header.sectionSizeHint(column);
        for (const std::size_t row : WidestCandidates(rows, column))
            width = std::max(width, view.sizeHintForIndex(view.model()->index(int(row), column)).width());
        header.resizeSection(column, width);
    }
}

// The items of a listing made so far, and the LIST they come from (a filter
// the server refuses makes a second one).
struct TListedItems {
    int Attempt = 0;
    std::vector<std::unique_ptr<TRemoteItem>> Items; // made, not in the view yet
    int Shown = 0;     // rows of this listing in the view
    bool Done = false; // the listing has ended: later batches are not shown
};

// Clears the client's entry hook at the end of a job, however it ends.
struct TListEntryHook {
    TFtpClient &Client;
    ~TListEntryHook() { Client.OnListEntry = nullptr; }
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
    RemoteView = new QTreeWidget(Splitter);
    RemoteView->setObjectName(QStringLiteral("RemoteView"));
    RemoteView->setRootIsDecorated(false);
    RemoteView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RemoteView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified"),
                                 QStringLiteral("Permissions"), QStringLiteral("Type")});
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

    connect(RemoteView, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { ItemActivated(item); });
    connect(RemoteView, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) { ItemEdited(item, column); });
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
    if (!AccountsIni->SectionExists(account.toString(QUuid::WithBraces).toUpper())) {
        Log(QStringLiteral("EXCEPTION:> %1").arg(MissingAccountMessage(account)));
        return false;
    }
    ::LoadSession(m_worker->Client(), account, *AccountsIni, SettingsIni);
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
    m_busy = true;
    const std::string folder = startFolder.isEmpty() ? std::string("/") : startFolder.toStdString();
    const bool ok = RunJob([folder](TFtpClient &client) {
        client.Connect();
        client.ChangeDir(folder);
    });
    m_busy = false;
    if (!ok)
        return false;
    m_folder = startFolder;
    const bool listed = GetDirectoryContent(Specifier);
    if (Connected() && m_keepAliveEnabled)
        m_keepAlive->Start();
    return listed;
}

void TFtpBrowserFrame::Disconnect()
{
    m_keepAlive->Stop();
    RunJob([](TFtpClient &client) { client.Quit(); });
    RemoteView->clear();
    TransferLog->clear();
    m_entries.clear();
    m_totalSize = 0;
    ConnectionMayHaveChanged();
}

bool TFtpBrowserFrame::CheckConnection()
{
    // The server may have closed the connection since the last command.
    if (Connected() && !m_busy)
        RunJob([](TFtpClient &client) { client.CheckAlive(); });
    if (Connected())
        return true;
    if (Question(kReconnectQuestion) != mrYes) {
        ConnectionMayHaveChanged();
        return false;
    }
    return Connect(m_folder);
}

// ---- listing

bool TFtpBrowserFrame::GetDirectoryContent(const QString &specifier)
{
    if (m_busy)
        return false;
    m_busy = true;
    std::string folder;
    TFtpListing listing;
    const std::string spec = specifier.toStdString();
    QString refusal; // the server's answer to a specifier it cannot apply
    // The rows of the list are made here while the server still sends the
    // listing: the worker hands the parsed entries over in batches.
    const auto icons = NewFileIcons();
    const auto made = std::make_shared<TListedItems>();
    // The rows shown (taken out of the view) and the ones made since, in order.
    const auto merge = [this](TListedItems &rows) {
        QList<QTreeWidgetItem *> shown;
        if (rows.Shown > 0)
            shown = RemoteView->invisibleRootItem()->takeChildren();
        rows.Shown = 0;
        std::vector<QTreeWidgetItem *> merged;
        merged.reserve(std::size_t(shown.size()) + rows.Items.size());
        std::vector<QTreeWidgetItem *> arrived;
        arrived.reserve(rows.Items.size());
        for (std::unique_ptr<TRemoteItem> &item : rows.Items)
            arrived.push_back(item.release());
        rows.Items.clear();
        // Ties keep the order of arrival: the rows shown came first.
        std::merge(shown.begin(), shown.end(), arrived.begin(), arrived.end(), std::back_inserter(merged), RowOrder());
        return merged;
    };
    // The rows made so far go into the view merged into the ones it shows:
    // the first piece at once, then each time as many more have come as it
    // shows, so that every row moves into the view only a few times.
    const auto show = [this, merge](TListedItems &rows) {
        m_filling = true;
        const bool first = rows.Shown == 0;
        const std::vector<QTreeWidgetItem *> merged = merge(rows);
        if (first)
            RemoteView->clear(); // what was listed before
        RemoteView->header()->setSortIndicator(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        RemoteView->addTopLevelItems(QList<QTreeWidgetItem *>(merged.begin(), merged.end()));
        if (first)
            FitColumns(merged);
        rows.Shown = int(merged.size());
        m_filling = false;
    };
    int lastAttempt = 0;
    const bool ok = RunJob([&](TFtpClient &client) {
        folder = client.RetrieveCurrentDir();
        constexpr std::size_t kBatch = 2048;
        int attempt = 1;
        std::vector<TRemoteRow> batch;
        batch.reserve(kBatch);
        const auto handOver = [&] {
            if (batch.empty())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, made, icons, show, attempt, rows = std::move(batch)]() mutable {
                    if (made->Done)
                        return;
                    if (made->Attempt != attempt) {
                        made->Items.clear();
                        made->Shown = 0; // the rows of the refused listing go with the next ones shown
                        made->Attempt = attempt;
                    }
                    // Kept in the order of the view, a batch merged in at a
                    // time, so that little sorting is left for the end.
                    auto &items = made->Items;
                    const auto start = std::ptrdiff_t(items.size());
                    for (TRemoteRow &row : rows)
                        items.push_back(std::make_unique<TRemoteItem>(std::move(row), icons));
                    const auto before = RowOrder();
                    const auto less = [&before](const std::unique_ptr<TRemoteItem> &a,
                                                const std::unique_ptr<TRemoteItem> &b) {
                        return before(a.get(), b.get());
                    };
                    std::stable_sort(items.begin() + start, items.end(), less);
                    std::inplace_merge(items.begin(), items.begin() + start, items.end(), less);
                    if (made->Shown == 0 || items.size() >= std::size_t(made->Shown))
                        show(*made);
                },
                Qt::QueuedConnection);
            batch = std::vector<TRemoteRow>();
            batch.reserve(kBatch);
        };
        const TListEntryHook hook{client};
        client.OnListEntry = [&](const TFtpListEntry &entry) {
            if (!Listed(entry, spec, !refusal.isEmpty()))
                return;
            batch.emplace_back(entry);
            if (batch.size() >= kBatch)
                handOver();
        };
        try {
            client.ListEntries(spec);
        } catch (const EFtpError &error) {
            if (spec.empty() || !client.Connected() || error.ReplyCode() < 400)
                throw;
            refusal = error.Message();
            batch.clear();
            ++attempt;
            client.ListEntries();
        }
        handOver();
        lastAttempt = attempt;
        listing = client.TakeDirectoryListing();
    });
    m_busy = false;
    made->Done = true;
    if (!ok) {
        // Rows of the listing that broke off are not left in view: the folder
        // listed before comes back.
        if (made->Shown > 0) {
            std::vector<QTreeWidgetItem *> items;
            items.reserve(m_entries.size());
            for (const TFtpListEntry &entry : m_entries)
                items.push_back(new TRemoteItem(TRemoteRow(entry), icons));
            FillList(std::move(items));
        }
        return false;
    }
    if (!refusal.isEmpty()) {
        Log(QStringLiteral("EXCEPTION:> ") + refusal);
        Log(QStringLiteral("STATUS:> The server cannot apply the filter %1; it is applied to the listing here.")
                .arg(specifier));
    }
    m_folder = QString::fromStdString(folder);
    m_entries.clear();
    m_entries.reserve(listing.Entries.size());
    for (TFtpListEntry &entry : listing.Entries)
        if (Listed(entry, spec, !refusal.isEmpty()))
            m_entries.push_back(std::move(entry));
    for (const std::string &line : listing.Refused)
        Log(QStringLiteral("STATUS:> Entry refused (unsafe name): %1").arg(QString::fromStdString(line)));
    // Every batch came before the end of the job; should the rows not match
    // the entries all the same, they are made afresh.
    std::vector<QTreeWidgetItem *> items;
    items.reserve(m_entries.size());
    if (made->Attempt == lastAttempt && std::size_t(made->Shown) + made->Items.size() == m_entries.size()) {
        items = merge(*made);
    } else {
        for (const TFtpListEntry &entry : m_entries)
            items.push_back(new TRemoteItem(TRemoteRow(entry), icons));
    }
    made->Items.clear();
    FillList(std::move(items));
    if (OnListed)
        OnListed();
    return true;
}

std::function<bool(const QTreeWidgetItem *, const QTreeWidgetItem *)> TFtpBrowserFrame::RowOrder() const
{
    const int by = m_sortColumn;
    const bool ascending = m_ascending;
    return [by, ascending](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const auto &left = static_cast<const TRemoteItem &>(*a);
        const auto &right = static_cast<const TRemoteItem &>(*b);
        return ascending ? TRemoteItem::Less(left, right, by) : TRemoteItem::Less(right, left, by);
    };
}

bool TFtpBrowserFrame::Listed(const TFtpListEntry &entry, const std::string &mask, bool applyMask)
{
    return entry.FileName != "." && entry.FileName != ".." && (!applyMask || FtpMaskMatches(mask, entry.FileName));
}

void TFtpBrowserFrame::FillList(std::vector<QTreeWidgetItem *> items)
{
    m_filling = true;
    RemoteView->setUpdatesEnabled(false);
    RemoteView->clear();
    m_totalSize = 0;
    for (const TFtpListEntry &entry : m_entries)
        if (entry.ItemType == ditFile)
            m_totalSize += entry.Size;
    // Sorted apart from the view and handed over at once: an item added to
    // the view one by one reports every field it gets, and the view's own sort
    // moves every row of the model once more. Rows made while the listing
    // arrived come sorted already.
    const auto before = RowOrder();
    if (!std::is_sorted(items.begin(), items.end(), before))
        std::stable_sort(items.begin(), items.end(), before);
    RemoteView->header()->setSortIndicator(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    RemoteView->addTopLevelItems(QList<QTreeWidgetItem *>(items.begin(), items.end()));
    FitColumns(items);
    RemoteView->setUpdatesEnabled(true);
    m_filling = false;
}

void TFtpBrowserFrame::FitColumns(const std::vector<QTreeWidgetItem *> &rows)
{
    SizeColumns(*RemoteView, rows);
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
        (m_columnsMeasuredHidden || RemoteView->font() != m_columnsFont)) {
        std::vector<QTreeWidgetItem *> rows;
        rows.reserve(std::size_t(RemoteView->topLevelItemCount()));
        for (int i = 0; i < RemoteView->topLevelItemCount(); ++i)
            rows.push_back(RemoteView->topLevelItem(i));
        FitColumns(rows);
    }
    return QWidget::eventFilter(watched, event);
}

void TFtpBrowserFrame::SortBy(int column)
{
    m_ascending = !m_ascending;
    m_sortColumn = column;
    RemoteView->header()->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    RemoteView->sortItems(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<TFtpBrowserFrame::TSelected> TFtpBrowserFrame::Selection() const
{
    std::vector<TSelected> selected;
    for (int i = 0; i < RemoteView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = RemoteView->topLevelItem(i);
        if (item->isSelected())
            selected.push_back(
                {item->data(colName, kNameRole).toString(), TFtpItemType(item->data(colName, kKindRole).toInt())});
    }
    return selected;
}

QTreeWidgetItem *TFtpBrowserFrame::FindItem(const QString &name) const
{
    for (int i = 0; i < RemoteView->topLevelItemCount(); ++i)
        if (RemoteView->topLevelItem(i)->data(colName, kNameRole).toString() == name)
            return RemoteView->topLevelItem(i);
    return nullptr;
}

void TFtpBrowserFrame::SelectByName(const QStringList &names)
{
    RemoteView->clearSelection();
    for (const QString &name : names)
        if (QTreeWidgetItem *item = FindItem(name)) {
            item->setSelected(true);
            RemoteView->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
}

// ---- browsing

void TFtpBrowserFrame::ItemActivated(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item->data(colName, kKindRole).toInt() == ditFile) {
        if (OnFileActivated)
            OnFileActivated();
        return;
    }
    ChangeDir(item->data(colName, kNameRole).toString());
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
    for (int column = 1; column < RemoteView->columnCount(); ++column)
        RemoteView->setColumnHidden(column, true);
    RemoteView->setHeaderHidden(true);
}

void TFtpBrowserFrame::ViewAsReport()
{
    for (int column = 1; column < RemoteView->columnCount(); ++column)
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
    return QStringLiteral("The FTP account %1 no longer exists (it was deleted in Tools > FTP Accounts).")
        .arg(account.toString(QUuid::WithBraces).toUpper());
}

void TFtpBrowserFrame::RemoteFileChanged(const QUuid &account, const QString &remotePath)
{
    if (account != m_account || m_busy || !Connected() || RemoteFolder(remotePath) != JoinRemote(m_folder, QString()))
        return;
    const QString name = RemoteName(remotePath);
    auto *item = static_cast<TRemoteItem *>(FindItem(name));
    if (!item) {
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
    item = static_cast<TRemoteItem *>(FindItem(name));
    if (!item)
        return;
    for (TFtpListEntry &shown : m_entries)
        if (shown.FileName == wanted) {
            if (shown.ItemType == ditFile)
                m_totalSize += entry->Size - shown.Size;
            shown = *entry;
        }
    item->Update(*entry);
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
        if (const QTreeWidgetItem *item = FindItem(file.Name))
            size = item->data(colName, kSizeRole).toLongLong();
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
    QTreeWidgetItem *item = RemoteView->currentItem();
    if (!item || !item->isSelected() || !CheckConnection())
        return;
    RemoteView->editItem(item, colName);
}

void TFtpBrowserFrame::ItemEdited(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != colName || m_busy)
        return;
    const QString from = item->data(colName, kNameRole).toString();
    const QString to = item->text(colName);
    if (to == from)
        return;
    const auto restore = [&] {
        const QSignalBlocker block(RemoteView);
        item->setText(colName, from);
    };
    if (!IsValidRemoteName(to)) {
        restore();
        Log(QStringLiteral("EXCEPTION:> %1 is not a valid filename").arg(to));
        return;
    }
    const std::string oldName = from.toStdString();
    const std::string newName = to.toStdString();
    if (!RunJob([&](TFtpClient &client) { client.Rename(oldName, newName); })) {
        restore();
        return;
    }
    // Listed again once the editor has gone.
    QMetaObject::invokeMethod(
        this, [this] { GetDirectoryContent(Specifier); }, Qt::QueuedConnection);
}

void TFtpBrowserFrame::ChangePermissions()
{
    const std::vector<TSelected> selected = Selection();
    if (selected.empty() || !CheckConnection() || m_busy)
        return;
    int mode = -1;
    if (selected.size() == 1)
        if (const TFtpListEntry *entry = FindFtpEntry(m_entries, selected.front().Name.toStdString()))
            mode = FtpEntryMode(*entry);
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
