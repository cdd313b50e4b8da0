// Keeping an unsaved text aside (what the program does for every changed
// document when its terminal or display goes away) beside a plain write of
// the same number of bytes to the same disk, as `dd ... conv=fsync` writes
// them: the keeping should go at the disk's pace.
//
// The document is a generated PHP file of 100 MB (UTF-8, one non-ASCII line
// at the top) loaded as a window loads it, or the file named by
// VANTORA_BENCH_CORPUS. Its kept text is about twice that (UTF-16).
//
//   BM_KeepDocument   the text of the lines kept, synced (as the program keeps it)
//   BM_KeepText       the text already taken: the kept file alone
//   BM_PlainWrite     the same number of bytes in 4 MB writes, synced

#include "BenchCorpus.h"
#include "text/VeEditStringList.h"
#include "text/VeKeptText.h"
#include "text/VeTextFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kGeneratedBytes = 100u * 1024 * 1024;

QTemporaryDir &Folder()
{
    // Beside the system's temporary files, where `dd of=/tmp/x` writes.
    static QTemporaryDir dir;
    return dir;
}

QString KeptFolder()
{
    return Folder().filePath(QStringLiteral("kept"));
}

// The document, loaded once.
TVeEditStringList &Document()
{
    static TVeEditStringList *lines = [] {
        const QString path = Folder().filePath(QStringLiteral("page.php"));
        QByteArray text = benchcorpus::generatePhp(kGeneratedBytes);
        text.prepend("<?php // caf\xC3\xA9 \xE2\x82\xAC 1\n");
        text = benchcorpus::corpusOr(text);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        }
        auto *list = new TVeEditStringList;
        bool withBOM = false;
        LoadFromFile(*list, path, withBOM);
        QFile::remove(path);
        SetKeptTextFolders({KeptFolder()});
        return list;
    }();
    return *lines;
}

// Removes what the last round kept; its size.
qint64 DropKept()
{
    qint64 size = 0;
    QDir folder(KeptFolder());
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        size = entry.size();
        QFile::remove(entry.filePath());
    }
    return size;
}

void Report(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["kept_MB"] = double(bytes) / (1024 * 1024);
}

void BM_KeepDocument(benchmark::State &state)
{
    TVeEditStringList &lines = Document();
    qint64 bytes = 0;
    for (auto _ : state) {
        TVeKeptText kept;
        kept.FileName = QStringLiteral("/srv/www/page.php");
        kept.Caption = QStringLiteral("page.php");
        if (KeepLinesText(lines, kept).isEmpty()) {
            state.SkipWithError("nothing was kept");
            break;
        }
        state.PauseTiming();
        bytes = DropKept();
        state.ResumeTiming();
    }
    Report(state, bytes);
}

void BM_KeepText(benchmark::State &state)
{
    TVeKeptText kept;
    kept.FileName = QStringLiteral("/srv/www/page.php");
    kept.Caption = QStringLiteral("page.php");
    TakeKeptText(Document(), kept);
    qint64 bytes = 0;
    for (auto _ : state) {
        if (KeepText(kept).isEmpty()) {
            state.SkipWithError("nothing was kept");
            break;
        }
        state.PauseTiming();
        bytes = DropKept();
        state.ResumeTiming();
    }
    Report(state, bytes);
}

void BM_PlainWrite(benchmark::State &state)
{
    // As many bytes as the document's kept text.
    TVeKeptText kept;
    TakeKeptText(Document(), kept);
    const qint64 bytes = kept.Text.size() * 2;
    kept = TVeKeptText();
    const QByteArray block(4 << 20, '\0');
    const QByteArray path = QFile::encodeName(Folder().filePath(QStringLiteral("plain")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        for (qint64 done = 0; ok && done < bytes; done += block.size()) {
            const std::size_t part = std::size_t(std::min<qint64>(block.size(), bytes - done));
            ok = ::write(fd, block.constData(), part) == ssize_t(part);
        }
        ok = ok && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("the plain write failed");
            break;
        }
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
    }
    Report(state, bytes);
}

} // namespace

BENCHMARK(BM_KeepDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_KeepText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
