#include "search/FindInFiles.h"

#include "platform/StoredText.h"
#include "text/VeAnsiCodec.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList SplitMasks(const QString &Masks)
{
    QStringList result;
    for (const QString &part : Masks.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString mask = part.trimmed();
        if (!mask.isEmpty())
            result.append(mask);
    }
    return result;
}

TMaskMatcher::TMaskMatcher(const QStringList &Masks)
{
    for (const QString &mask : Masks) {
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
            m_all = true;
            continue;
        }
        m_patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    }
}

bool TMaskMatcher::Matches(const QString &FileName) const
{
    if (m_all)
        return true;
    for (const QRegularExpression &re : m_patterns)
        if (re.match(FileName).hasMatch())
            return true;
    return false;
}

bool MatchesMasks(const QString &FileName, const QStringList &Masks)
{
    return TMaskMatcher(Masks).Matches(FileName);
}

int CharColumnOfByte(const QByteArray &Line, int SPos)
{
    const QByteArray head = Line.left(std::max(0, SPos - 1));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(Line);
    if (!utf8.hasError())
        return int(QString::fromUtf8(head).size());
    return int(head.size());
}

TFindInFilesJob::TFindInFilesJob(TFindInFilesRequest Request) : m_request(std::move(Request))
{
    m_searcher.Options = m_request.Options;
    // Most source files come in one read; larger ones in few.
    m_searcher.SetBufSize(256 * 1024);
    m_searcher.SetPattern(m_request.Pattern);
    // An abort ends the file at hand too: a big file's search takes seconds.
    m_searcher.SetStop(&m_abort);
    m_searcher.OnFound = [this](TSearcher *, qint64 LineNo, QByteArrayView Line, qint64 SPos, qint64 EPos) {
        if (m_pending.isEmpty() || m_pending.last().FileName != m_searcher.FileName() || m_pending.last().Skipped) {
            TSearchResults group;
            group.FileName = m_searcher.FileName();
            m_pending.append(group);
        }
        // The matches of one line share its text: a long line with many matches is copied once.
        QList<TSearchResult> &items = m_pending.last().Items;
        QByteArray text = !items.isEmpty() && items.last().LineNo == LineNo ? items.last().Line : Line.toByteArray();
        items.append(TSearchResult{std::move(text), qint32(LineNo), qint32(SPos), qint32(EPos)});
    };
}

void TFindInFilesJob::Run()
{
    m_lastFlush = QDateTime::currentMSecsSinceEpoch();
    for (const QString &file : m_request.Files) {
        if (m_abort)
            break;
        SearchFile(file);
    }
    for (const auto &[name, text] : m_request.Documents) {
        if (m_abort)
            break;
        SearchFile(name, -1, QByteArray(), &text);
    }
    if (!m_request.Directory.isEmpty() && !m_abort)
        Walk(m_request.Directory, TMaskMatcher(SplitMasks(m_request.Masks)));
    Flush(true);
}

void TFindInFilesJob::Walk(const QString &Dir, const TMaskMatcher &Masks)
{
    const QString dir = Dir.endsWith(u'/') ? Dir : Dir + u'/';
    const QByteArray encodedDir = QFile::encodeName(dir);
    // One listing of the folder gives both its subfolders and its files; the
    // entry's type comes with it, so only links and unknown types cost a stat.
    // Links to folders are left alone; every other entry that is no folder
    // (a FIFO, a broken link) is listed as a file, which the matcher then skips.
    struct TEntry {
        QString Path;
        QByteArray Name; // as stored, to open it within the folder
    };
    QStringList folders;
    std::vector<TEntry> files;
    DIR *listing = ::opendir(encodedDir.constData());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool folder = entry->d_type == DT_DIR;
        bool file = !folder;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                folder = S_ISDIR(info.st_mode);
                file = !folder;
                if (S_ISLNK(info.st_mode) && ::fstatat(dirfd(listing), name, &info, 0) == 0 && S_ISDIR(info.st_mode))
                    file = false;
            }
        }
        if (folder) {
            if (m_request.Recurse)
                folders.append(dir + QFile::decodeName(name));
        } else if (file) {
            const QString fileName = QFile::decodeName(name);
            if (Masks.Matches(fileName))
                files.push_back(TEntry{dir + fileName, QByteArray(name)});
        }
    }
    ::closedir(listing);
    // Subfolders first, then the files, each in name order.
    folders.sort();
    for (const QString &folder : folders) {
        if (m_abort)
            return;
        Walk(folder, Masks);
    }
    if (files.empty())
        return;
    std::sort(files.begin(), files.end(), [](const TEntry &a, const TEntry &b) { return a.Path < b.Path; });
    // The files are opened within the folder, held open for them (not across
    // the subfolders, so a deep tree does not hold a descriptor per level).
    int folderFd;
    do {
        folderFd = ::open(encodedDir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folderFd < 0 && errno == EINTR);
    for (const TEntry &file : files) {
        if (m_abort)
            break;
        if (folderFd >= 0)
            SearchFile(file.Path, folderFd, file.Name);
        else
            SearchFile(file.Path);
    }
    if (folderFd >= 0)
        ::close(folderFd);
}

namespace {

// The matches of a file read in the 8-bit code page, from `from` on, as UTF-8:
// the lines, and the positions in them.
void MatchesToUtf8(QList<TSearchResult> &items, qsizetype from, const TVeAnsiCodec *codec)
{
    const auto decode = [codec](QByteArrayView bytes) {
        return codec ? codec->Decode(bytes) : DecodeWindows1252(bytes);
    };
    QByteArray raw, text; // the last line converted (the matches of a line share it)
    for (qsizetype i = from; i < items.size(); ++i) {
        TSearchResult &item = items[i];
        if (item.Line.isSharedWith(raw) || (!raw.isNull() && item.Line == raw)) {
            item.Line = text;
        } else {
            raw = item.Line;
            text = decode(raw).toUtf8();
            item.Line = text;
        }
        item.SPos = qint32(decode(QByteArrayView(raw).first(item.SPos - 1)).toUtf8().size() + 1);
        item.EPos = qint32(decode(QByteArrayView(raw).first(item.EPos)).toUtf8().size());
    }
}

} // namespace

void TFindInFilesJob::SearchFile(const QString &FileName, int FolderFd, const QByteArray &Name,
                                 const TVeTextParts *Text)
{
    ++m_filesSearched;
    const qsizetype before = m_pending.size();
    const qsizetype itemsBefore =
        !m_pending.isEmpty() && m_pending.last().FileName == FileName ? m_pending.last().Items.size() : 0;
    m_searcher.SetFileName(FileName);
    bool ok;
    std::optional<TFileId> file;
    if (!Text && !m_request.EditedTexts.isEmpty())
        file = FolderFd >= 0 ? FileIdAt(FolderFd, Name) : FileIdOf(FileName);
    const auto edited = file ? m_request.EditedTexts.constFind(*file) : m_request.EditedTexts.constEnd();
    if (Text)
        ok = m_searcher.ExecuteText(JoinParts(*Text));
    else if (edited != m_request.EditedTexts.constEnd())
        ok = m_searcher.ExecuteText(JoinParts(*edited));
    else if (FolderFd >= 0)
        ok = m_searcher.ExecuteAt(FolderFd, Name);
    else
        ok = m_searcher.Execute();
    if (m_searcher.FileIsAnsi() && !m_pending.isEmpty() && m_pending.last().FileName == FileName)
        MatchesToUtf8(m_pending.last().Items, m_pending.size() > before ? 0 : itemsBefore, m_searcher.AnsiCodec());
    // A search cut short (at a NUL byte, say) keeps what it found before: the
    // file then stands with its matches, and is marked skipped only without any.
    if (!ok && m_pending.size() == before && !m_abort) {
        TSearchResults skipped;
        skipped.FileName = FileName;
        skipped.Skipped = true;
        skipped.Error = m_searcher.ErrorText();
        m_pending.append(skipped);
    }
    Flush(false);
}

void TFindInFilesJob::Flush(bool force)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && (m_pending.isEmpty() || now - m_lastFlush < BatchInterval))
        return;
    m_lastFlush = now;
    if (m_pending.isEmpty() && !force)
        return;
    QList<TSearchResults> batch;
    batch.swap(m_pending);
    if (OnBatch)
        OnBatch(std::move(batch));
}

TFindInFilesRunner::TFindInFilesRunner(QObject *Parent) : QObject(Parent) {}

TFindInFilesRunner::~TFindInFilesRunner()
{
    Abort();
    Wait();
    delete m_thread;
}

bool TFindInFilesRunner::Start(TFindInFilesRequest Request)
{
    if (m_thread)
        return false;
    auto job = std::make_shared<TFindInFilesJob>(std::move(Request));
    m_job = job;
    QPointer<TFindInFilesRunner> self(this);
    job->OnBatch = [self, this](QList<TSearchResults> batch) {
        QMetaObject::invokeMethod(
            this,
            [self, batch = std::move(batch)] {
                if (self && self->OnBatch && !batch.isEmpty())
                    self->OnBatch(batch);
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([job] { job->Run(); });
    connect(m_thread, &QThread::finished, this, &TFindInFilesRunner::Finished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void TFindInFilesRunner::Abort()
{
    if (m_job)
        m_job->Abort();
}

void TFindInFilesRunner::Wait()
{
    if (m_thread)
        m_thread->wait();
}

void TFindInFilesRunner::Finished()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const bool aborted = m_job && m_job->Aborted();
    m_job.reset();
    if (OnFinished)
        OnFinished(aborted);
}
