#include "search/FindInFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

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

bool MatchesMasks(const QString &FileName, const QStringList &Masks)
{
    for (const QString &mask : Masks) {
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
            return true;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(FileName).hasMatch())
            return true;
    }
    return false;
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
    m_searcher.SetBufSize(30000);
    m_searcher.SetPattern(m_request.Pattern);
    m_searcher.OnFound = [this](TSearcher *, qint64 LineNo, QByteArrayView Line, qint64 SPos, qint64 EPos) {
        if (m_pending.isEmpty() || m_pending.last().FileName != m_searcher.FileName() || m_pending.last().Skipped) {
            TSearchResults group;
            group.FileName = m_searcher.FileName();
            m_pending.append(group);
        }
        m_pending.last().Items.append(TSearchResult{Line.toByteArray(), qint32(LineNo), qint32(SPos), qint32(EPos)});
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
    if (!m_request.Directory.isEmpty() && !m_abort)
        Walk(m_request.Directory, SplitMasks(m_request.Masks));
    Flush(true);
}

void TFindInFilesJob::Walk(const QString &Dir, const QStringList &Masks)
{
    const QString dir = Dir.endsWith(u'/') ? Dir : Dir + u'/';
    if (m_request.Recurse) {
        // Subfolders first, in listing order; links to folders are left alone.
        QStringList folders;
        QDirIterator sub(dir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        while (sub.hasNext())
            folders.append(sub.next());
        folders.sort();
        for (const QString &folder : folders) {
            if (m_abort)
                return;
            Walk(folder, Masks);
        }
    }
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (MatchesMasks(it.fileName(), Masks))
            files.append(it.filePath());
    }
    files.sort();
    for (const QString &file : files) {
        if (m_abort)
            return;
        SearchFile(file);
    }
}

void TFindInFilesJob::SearchFile(const QString &FileName)
{
    ++m_filesSearched;
    m_searcher.SetFileName(FileName);
    bool ok;
    const QString canonical = m_request.EditedTexts.isEmpty() ? QString() : QFileInfo(FileName).canonicalFilePath();
    const auto edited = m_request.EditedTexts.constFind(canonical);
    if (!canonical.isEmpty() && edited != m_request.EditedTexts.constEnd())
        ok = m_searcher.ExecuteText(*edited);
    else
        ok = m_searcher.Execute();
    if (!ok) {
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
