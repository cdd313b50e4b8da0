// Find in Files over real folders: masks, subfolders, files that cannot be
// searched, open documents as edited, UTF-16 text, aborting, and the hits of
// plain and case-insensitive searches against grep on the same tree.

#include "search/FindInFiles.h"

#include "common/Patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace find_in_files_test {

namespace {

// Parent folders are made first, so nested names such as "sub/deeper/e.php" can be written in one
// call. ASSERT_TRUE stops only this helper, not the calling test.
void WriteFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the job to completion and appends every batch passed to OnBatch, in arrival order. The
// tests can then check both which files were reported and in what order. When files is non-null it
// receives the job's FilesSearched count.
QList<TSearchResults> RunJob(TFindInFilesRequest request, int *files = nullptr)
{
    QList<TSearchResults> all;
    TFindInFilesJob job(std::move(request));
    job.BatchInterval = 0;
    job.OnBatch = [&](QList<TSearchResults> batch) { all += batch; };
    job.Run();
    if (files)
        *files = job.FilesSearched();
    return all;
}

// Leaves Options at its default. The grep test relies on that default being a search that is not
// case-sensitive, since it sets seoCaseSensitive only for the case-sensitive pass.
TFindInFilesRequest DirRequest(const QString &dir, const QByteArray &pattern, const QString &masks, bool recurse)
{
    TFindInFilesRequest request;
    request.Pattern = pattern;
    request.Directory = dir;
    request.Masks = masks;
    request.Recurse = recurse;
    return request;
}

// Keeps the job's order and returns names relative to dir. Only groups whose Skipped equals the
// flag are included, so one call gives the searched files and another gives the skipped ones.
QStringList RelativeNames(const QList<TSearchResults> &groups, const QString &dir, bool skipped = false)
{
    QStringList names;
    for (const TSearchResults &group : groups)
        if (group.Skipped == skipped)
            names.append(QDir(dir).relativeFilePath(group.FileName));
    return names;
}

// "file:line" of every hit.
QSet<QString> Hits(const QList<TSearchResults> &groups)
{
    // A set merges several hits on one line into a single "file:line". That matches grep -n, which
    // prints each matching line once.
    QSet<QString> hits;
    for (const TSearchResults &group : groups)
        for (const TSearchResult &item : group.Items)
            hits.insert(group.FileName + u':' + QString::number(item.LineNo));
    return hits;
}

// grep -rnF does a recursive, fixed-string search with line numbers. It also descends into hidden
// folders such as ".git", so the job must search those too for the sets to agree.
QSet<QString> GrepHits(const QString &dir, const QByteArray &pattern, bool ignoreCase)
{
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the C locale, -i folds only ASCII letters and bytes compare as stored. That is the
    // folding the search uses.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-rnF")};
    if (ignoreCase)
        args << QStringLiteral("-i");
    args << QStringLiteral("-e") << QString::fromUtf8(pattern) << dir;
    grep.start(QStringLiteral("grep"), args);
    grep.waitForFinished(60000);
    QSet<QString> hits;
    for (const QByteArray &line : grep.readAllStandardOutput().split('\n')) {
        const int first = line.indexOf(':');
        // Output lines look like "path:12:text". Cutting at the second colon keeps "path:12", the
        // same shape Hits builds.
        const int second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second > 0)
            hits.insert(QString::fromUtf8(line.left(second)));
    }
    return hits;
}

// Masks compare without regard to case, and "*.*" also takes a name with no dot. Blanks, ';' and
// ',' all separate masks, and empty entries are dropped.
TEST(FindInFilesTest, MasksIgnoreCaseAndStarDotStarTakesEveryFile)
{
    EXPECT_TRUE(MatchesMasks(QStringLiteral("index.PHP"), SplitMasks(QStringLiteral("*.php"))));
    EXPECT_TRUE(MatchesMasks(QStringLiteral("Makefile"), SplitMasks(QStringLiteral("*.*"))));
    EXPECT_TRUE(MatchesMasks(QStringLiteral("a.inc"), SplitMasks(QStringLiteral(" *.php ; *.INC,*.txt"))));
    EXPECT_FALSE(MatchesMasks(QStringLiteral("a.phpx"), SplitMasks(QStringLiteral("*.php"))));
    EXPECT_EQ(SplitMasks(QStringLiteral(";, *.a ;;")), QStringList{QStringLiteral("*.a")});
}

// Every folder's subfolders are walked before its own files. So "sub/deeper" comes before "sub",
// and "sub" comes before the root's files. Hidden files are searched, and "c.txt" is left out by
// the mask.
TEST(FindInFilesTest, WalksSubfoldersFirstSkipsAndMarksWhatCannotBeRead)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    WriteFile(root + "/a.php", "needle\n");
    WriteFile(root + "/b.PHP", "x needle\n");
    WriteFile(root + "/c.txt", "needle\n");
    WriteFile(root + "/sub/d.php", "needle\n");
    WriteFile(root + "/sub/.hidden.php", "needle\n");
    WriteFile(root + "/sub/deeper/e.php", "one\nneedle\n");
    // The file holds "no match\n" followed by a NUL, and has no hit before it. It is reported only
    // as skipped.
    WriteFile(root + "/bin.php", QByteArray("no match\n\0\0\0", 12));
    // A match before the first NUL byte lists the file with it, not as skipped.
    WriteFile(root + "/half.php", QByteArray("one needle\0needle\n", 18));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe.php").constData(), 0600), 0);
    // A link back up must not make the walk loop.
    ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));

    // With no recursion only root files appear. bin.php and the FIFO are skipped groups, so they
    // are missing from this list of searched names.
    const QList<TSearchResults> flat = RunJob(DirRequest(root, "needle", QStringLiteral("*.php"), false));
    EXPECT_EQ(RelativeNames(flat, root), (QStringList{"a.php", "b.PHP", "half.php"}));

    // No entry under "sub/loop" appears, which shows the link back to the root was not walked.
    const QList<TSearchResults> deep = RunJob(DirRequest(root, "needle", QStringLiteral("*.php"), true));
    EXPECT_EQ(RelativeNames(deep, root),
              (QStringList{"sub/deeper/e.php", "sub/.hidden.php", "sub/d.php", "a.php", "b.PHP", "half.php"}));
    const QStringList skipped = RelativeNames(deep, root, true);
    EXPECT_EQ(skipped, (QStringList{"bin.php", "pipe.php"}));
    // Every skipped group carries an Error text, and every searched group has none.
    for (const TSearchResults &group : deep)
        EXPECT_EQ(group.Skipped, !group.Error.isEmpty()) << group.FileName.toStdString();
    // deep[0] is sub/deeper/e.php, whose needle is on its second line.
    EXPECT_EQ(deep[0].Items.size(), 1);
    EXPECT_EQ(deep[0].Items[0].LineNo, 2);
    const auto half = std::find_if(deep.begin(), deep.end(),
                                   [](const TSearchResults &group) { return group.FileName.endsWith("half.php"); });
    ASSERT_NE(half, deep.end());
    ASSERT_EQ(half->Items.size(), 1);
    // SPos is 1-based: in "one needle" the match starts at byte 5. Only one item is listed because
    // the second needle lies after the NUL.
    EXPECT_EQ(half->Items[0].SPos, 5);
}

TEST(FindInFilesTest, EditedDocumentsAndUtf16FilesAreSearchedAsText)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    WriteFile(root + "/open.php", "stored needle\n");
    // FF FE marks little-endian UTF-16. Each character is then written low byte first, then high
    // byte.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("first line\r\nsecond n\u00e9edle needle\r\n");
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    WriteFile(root + "/wide.php", utf16);

    TFindInFilesRequest request = DirRequest(root, "needle", QStringLiteral("*.php"), false);
    // In parts, one cut inside the match.
    request.EditedTexts.insert(*FileIdOf(root + "/open.php"), {"edited\nline two\nnee", "dle", " here\n"});
    const QList<TSearchResults> groups = RunJob(request);
    // Both files hold a hit, so there is one group for open.php and one for wide.php, in that
    // order.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].Items.size(), 1);
    EXPECT_EQ(groups[0].Items[0].LineNo, 3); // as edited, not as stored
    ASSERT_EQ(groups[1].Items.size(), 1);
    EXPECT_EQ(groups[1].Items[0].LineNo, 2);
    // The column counts characters: "second néedle " is 14 of them.
    EXPECT_EQ(CharColumnOfByte(groups[1].Items[0].Line, groups[1].Items[0].SPos), 14);
}

// An open document's edited text stands for its file by whichever name the
// search meets the file: its own, a hard link's, a link's. A file the text
// does not belong to is searched as stored.
TEST(FindInFilesTest, AnEditedTextIsSearchedByEveryNameOfItsFile)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    WriteFile(root + "/open.php", "stored needle\n");
    WriteFile(root + "/other.php", "stored needle\n");
    ASSERT_EQ(
        ::link(QFile::encodeName(root + "/open.php").constData(), QFile::encodeName(root + "/hard.php").constData()),
        0);
    ASSERT_TRUE(QFile::link(root + "/open.php", root + "/link.php"));
    TFindInFilesRequest request = DirRequest(root, "needle", QStringLiteral("*.php"), false);
    // The edited text is keyed by FileIdOf, not by path. That lets the hard link and the symbolic
    // link reach the same text.
    request.EditedTexts.insert(*FileIdOf(root + "/open.php"), {"edited\nneedle here\n"});
    // link.php is also named in Files. The checks below only require each expected row to appear,
    // so they hold however often the link is reached.
    request.Files = {root + "/link.php"};
    const QList<TSearchResults> groups = RunJob(request);
    QStringList found;
    for (const TSearchResults &group : groups) {
        ASSERT_EQ(group.Items.size(), 1) << group.FileName.toStdString();
        found.append(QStringLiteral("%1:%2 %3")
                         .arg(QDir(root).relativeFilePath(group.FileName))
                         .arg(group.Items[0].LineNo)
                         .arg(QString::fromUtf8(group.Items[0].Line)));
    }
    found.sort();
    const QStringList expected{"hard.php:2 needle here", "link.php:2 needle here", "open.php:2 needle here",
                               "other.php:1 stored needle"};
    for (const QString &line : expected)
        EXPECT_TRUE(found.contains(line)) << line.toStdString() << " in " << found.join(u'|').toStdString();
    // No row from open.php's stored text may appear under any of its names.
    for (const QString &line : found)
        EXPECT_FALSE(line.contains(QStringLiteral("stored")) && !line.startsWith(QStringLiteral("other.php")))
            << line.toStdString();
}

TEST(FindInFilesTest, CodePageFilesAreSearchedAndShownAsTheEditorReadsThem)
{
    // A windows-1252 file holds "Ärger" whether or not it is open with edits,
    // and its rows show its text as stored (not folded), in UTF-8 for the list.
    QTemporaryDir dir;
    const QString root = dir.path();
    // The latin file's bytes are not valid UTF-8, which makes it a code-page file. The utf8 file
    // holds the same word as UTF-8.
    WriteFile(root + "/latin.php", "<?php\n$A = '\xC4rger'; // \xE9t\xE9\n");
    WriteFile(root + "/utf8.php", "<?php\n$B = '\xC3\x84rger';\n");
    // The pattern is UTF-8, so it must match the code-page bytes only after the file is read in
    // its code page.
    const QByteArray pattern = QStringLiteral("\u00c4rger").toUtf8();
    const QString edited = QStringLiteral("<?php\n$A = '\u00c4rger'; // \u00e9t\u00e9\n");
    // The first pass searches the file as stored; the second passes the same text, already as
    // UTF-8, as an edited document. Both must give the same row.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        TFindInFilesRequest request = DirRequest(root, pattern, QStringLiteral("*.php"), false);
        if (open)
            request.EditedTexts.insert(*FileIdOf(root + "/latin.php"), {edited.toUtf8()});
        const QList<TSearchResults> groups = RunJob(request);
        ASSERT_EQ(RelativeNames(groups, root), (QStringList{"latin.php", "utf8.php"}));
        ASSERT_EQ(groups[0].Items.size(), 1);
        const TSearchResult &latin = groups[0].Items[0];
        EXPECT_EQ(latin.LineNo, 2);
        EXPECT_EQ(QString::fromUtf8(latin.Line), QStringLiteral("$A = '\u00c4rger'; // \u00e9t\u00e9"));
        // SPos and EPos are a 1-based, inclusive byte range in the UTF-8 row. The slice is the
        // matched word: "$A = '" is 6 bytes, so it starts at byte 7.
        EXPECT_EQ(QString::fromUtf8(latin.Line.mid(latin.SPos - 1, latin.EPos - latin.SPos + 1)),
                  QStringLiteral("\u00c4rger"));
        EXPECT_EQ(CharColumnOfByte(latin.Line, latin.SPos), 6);
        ASSERT_EQ(groups[1].Items.size(), 1);
        EXPECT_EQ(QString::fromUtf8(groups[1].Items[0].Line), QStringLiteral("$B = '\u00c4rger';"));
    }
    // An ASCII pattern, not case-sensitive: the row is the line as it stands.
    const QList<TSearchResults> groups = RunJob(DirRequest(root, "RGER", QStringLiteral("latin.php"), false));
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].Items.size(), 1);
    EXPECT_EQ(QString::fromUtf8(groups[0].Items[0].Line), QStringLiteral("$A = '\u00c4rger'; // \u00e9t\u00e9"));
    // In the UTF-8 row Ä takes two bytes, so "rger" starts at byte 9. Seven characters, "$A = 'Ä",
    // come before it.
    EXPECT_EQ(CharColumnOfByte(groups[0].Items[0].Line, groups[0].Items[0].SPos), 7);
}

TEST(FindInFilesTest, HitsEqualGrepOnTheSameTree)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The fixed seed makes the tree the same on every run.
    QRandomGenerator random(22);
    // The words include case variants, near misses and halves of the word. "nee" followed by "dle"
    // with no blank between also makes a hit across two words.
    const char *words[] = {"needle",     "Needle", "NEEDLE", "neEdle",  "needl", "eedle", "haystack",
                           "x_needle_y", "<?php",  "echo",   "$needle", "nee",   "dle",   "\t"};
    for (int f = 0; f < 60; ++f) {
        QByteArray bytes;
        const int lines = int(random.bounded(200));
        for (int l = 0; l < lines; ++l) {
            const int n = int(random.bounded(12));
            for (int w = 0; w < n; ++w) {
                bytes += words[random.bounded(int(std::size(words)))];
                bytes += random.bounded(3) ? " " : "";
            }
            bytes += '\n';
        }
        const char *folders[] = {"", "/lib", "/lib/deep", "/.git", "/vendor/x"};
        const char *ext[] = {".php", ".inc", ".txt", ""};
        // Folders and extensions cycle separately, so files land in ".git", in nested folders and
        // without an extension. "*.*" with recursion takes all of them, as grep -r does.
        WriteFile(root + folders[f % 5] + "/file" + QString::number(f) + ext[f % 4], bytes);
    }
    for (bool ignoreCase : {false, true}) {
        TFindInFilesRequest request = DirRequest(root, "needle", QStringLiteral("*.*"), true);
        if (!ignoreCase)
            request.Options = seoCaseSensitive;
        const QSet<QString> ours = Hits(RunJob(request));
        const QSet<QString> grep = GrepHits(root, "needle", ignoreCase);
        // A non-empty grep result keeps the equality below from passing on two empty sets.
        EXPECT_FALSE(grep.isEmpty());
        EXPECT_EQ(ours, grep) << "ignore case " << ignoreCase;
    }
}

TEST(FindInFilesTest, AbortStopsTheRunAndBatchesArriveOnTheCallingThread)
{
    int argc = 1;
    char name[] = "find_in_files_test";
    char *argv[] = {name, nullptr};
    // The runner hands batches and the finish to this thread through its event loop, so a
    // QCoreApplication must exist and its events must be processed.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (int f = 0; f < 400; ++f)
        WriteFile(dir.path() + "/f" + QString::number(f) + ".php", QByteArray(2000, 'a') + "\nneedle\n");

    TFindInFilesRunner runner;
    int batches = 0, groups = 0;
    bool finished = false, aborted = false;
    runner.OnBatch = [&](const QList<TSearchResults> &batch) {
        EXPECT_EQ(QThread::currentThread(), app.thread());
        ++batches;
        groups += int(batch.size());
    };
    runner.OnFinished = [&](bool wasAborted) {
        finished = true;
        aborted = wasAborted;
    };
    ASSERT_TRUE(runner.Start(DirRequest(dir.path(), "needle", QStringLiteral("*.php"), false)));
    runner.Abort();
    // A second Start right after Abort must be refused.
    EXPECT_FALSE(runner.Start(DirRequest(dir.path(), "needle", QStringLiteral("*.php"), false)));
    QElapsedTimer clock;
    clock.start();
    // Events are pumped until OnFinished runs or kPatienceMs passes. A hang shows up as a failed
    // ASSERT rather than a stuck test.
    while (!finished && clock.elapsed() < kPatienceMs)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(aborted);
    // Fewer than 400 groups shows the abort cut the run before every file was reported.
    EXPECT_LT(groups, 400);
    EXPECT_FALSE(runner.Running());
}

} // namespace

} // namespace find_in_files_test
