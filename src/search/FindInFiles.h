#pragma once
// The Find in Files run: builds the list of files from the chosen scope, runs
// the matcher on each of them off the user-interface thread and hands the
// matches back in batches. Folders are listed once each; masks are
// matched without regard to case ("*.*" means every file); links to folders are
// not followed, so a walk cannot loop. A file that cannot be read is skipped,
// marked, and the run goes on. Documents open in the editor are searched in
// their edited text, handed over as a copy before the run.

#include "platform/SameFile.h"
#include "search/Searcher.h"
#include "text/VeSlicedTextCopy.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The scopes of a search, in the dialog's order.
enum TSearchScope { scpCurrentFile, scpOpenFiles, scpActiveProject, scpDirectories };

// One match: the line as the file holds it, in UTF-8 (a file the editor reads
// in the 8-bit code page converted), its 1-based number, and the 1-based first
// and last byte of the match in Line.
struct TSearchResult {
    QByteArray Line;
    qint32 LineNo = 0;
    qint32 SPos = 0;
    qint32 EPos = 0;
};

// The matches of one file, in the order found. A skipped file (not readable,
// or binary with no match before its first NUL byte) has no matches and says
// why in Error.
struct TSearchResults {
    QString FileName;
    QList<TSearchResult> Items;
    bool Skipped = false;
    QString Error;
    bool Expanded = false;
};

struct TFindInFilesRequest {
    QByteArray Pattern; // the search text in UTF-8
    TSearcherOptions Options;
    QStringList Files; // searched as they stand (current file, open files)
    QString Directory; // walked when not empty
    QString Masks;     // separated by ',' or ';'
    bool Recurse = false;
    // Text as edited of open documents, by the file their names led to when
    // the search began (UTF-8, in parts joined on the search's thread): it is
    // searched in place of that file, by whichever name the search meets it.
    QHash<TFileId, TVeTextParts> EditedTexts;
    // Open documents without a file here (remote ones): each searched in its
    // open text, under the name the document goes by, after Files.
    QList<std::pair<QString, TVeTextParts>> Documents;
};

// The masks of a masks text: split at ',' and ';', trimmed, empty ones dropped.
QStringList SplitMasks(const QString &Masks);
// Whether a file name matches one of the masks, without regard to case.
bool MatchesMasks(const QString &FileName, const QStringList &Masks);

// The masks of a walk, turned into patterns once.
class TMaskMatcher
{
public:
    explicit TMaskMatcher(const QStringList &Masks);
    bool Matches(const QString &FileName) const;

private:
    bool m_all = false;
    std::vector<QRegularExpression> m_patterns;
};
// The character column (0-based) of byte SPos (1-based) in a reported line.
int CharColumnOfByte(const QByteArray &Line, int SPos);

// Runs one search synchronously on the calling thread. OnBatch gets the files
// done since the last call (those with matches, and the skipped ones); it is
// called at least every BatchInterval milliseconds while matches come, and at
// the end. Abort may be set from any thread: the run stops at the next read
// of the file at hand (which then counts as neither searched through nor skipped).
class TFindInFilesJob
{
public:
    explicit TFindInFilesJob(TFindInFilesRequest Request);

    void Run();
    void Abort() { m_abort = true; }
    bool Aborted() const { return m_abort; }
    int FilesSearched() const { return m_filesSearched; }

    std::function<void(QList<TSearchResults> Batch)> OnBatch;
    int BatchInterval = 100;

private:
    void Walk(const QString &Dir, const TMaskMatcher &Masks);
    // With FolderFd, the file is opened as Name within that folder; with
    // Text, that text is searched under FileName and no file is read.
    void SearchFile(const QString &FileName, int FolderFd = -1, const QByteArray &Name = QByteArray(),
                    const TVeTextParts *Text = nullptr);
    void Flush(bool force);

    TFindInFilesRequest m_request;
    TSearcher m_searcher;
    std::atomic<bool> m_abort{false};
    QList<TSearchResults> m_pending;
    qint64 m_lastFlush = 0;
    int m_filesSearched = 0;
};

// Runs a job on a thread of its own; the batches and the end arrive as queued
// calls on the thread that started it, through the receiver's event loop.
class TFindInFilesRunner : public QObject
{
public:
    explicit TFindInFilesRunner(QObject *Parent = nullptr);
    ~TFindInFilesRunner() override;

    // False when a run is still going.
    bool Start(TFindInFilesRequest Request);
    void Abort();
    bool Running() const { return m_thread != nullptr; }
    // Waits for the thread to end (the queued calls still arrive later).
    void Wait();

    std::function<void(const QList<TSearchResults> &Batch)> OnBatch;
    std::function<void(bool Aborted)> OnFinished;

private:
    void Finished();

    std::shared_ptr<TFindInFilesJob> m_job;
    QThread *m_thread = nullptr;
};
