/*
 * Provides benchmark input. With VANTORA_BENCH_CORPUS unset, it generates seeded text:
 * PHP-with-HTML lines or word prose. When it names a file or folder, it reads those real files
 * instead. writeTemp puts files into one temporary folder that lasts as long as the process.
 * sourceTree measures a folder of files once, either the corpus folder or generated PHP pages, and
 * caches its root, its file count and its byte total.
 */
#include "BenchCorpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <random>

namespace benchcorpus {

namespace {

// Walked in order by generatePhp, so the class, function, heredoc and HTML blocks open and close
// in sequence.
const char *const kPhpLines[] = {
    "<?php",
    "namespace App\\Controller;",
    "use App\\Model\\User;",
    "/**",
    " * Handles the account pages.",
    " */",
    "class AccountController extends BaseController implements Countable",
    "{",
    "    private $users = array();",
    "    protected static $instance = null;",
    "    public function show($id, $format = 'html')",
    "    {",
    "        $user = $this->users[$id] ?? null; // may be missing",
    "        if ($user === null) { throw new \\RuntimeException(\"No user $id\"); }",
    "        echo '<div class=\"user\">' . htmlspecialchars($user->name) . '</div>';",
    "        return sprintf(\"%s (%d)\", $user->name, count($this->users));",
    "    }",
    "    # legacy comment",
    "    $sql = \"SELECT id, name FROM users WHERE id = {$id} ORDER BY name\";",
    "    $text = <<<EOT",
    "Dear {$user->name}, your order #$id has shipped.",
    "EOT;",
    "    for ($i = 0; $i < 10; $i++) { $total += $i * 3.5e2 + 0x1F; }",
    "}",
    "?>",
    "<html><head><title>Account</title>",
    "<style type=\"text/css\">body { color: #333; margin: 0 auto; }</style>",
    "<script type=\"text/javascript\">var n = 42; function go(a) { return a + \"x\"; }</script>",
    "</head><body>",
    "<p class=\"intro\">Hello &amp; welcome, <b><?= $name ?></b>!</p>",
    "<!-- a comment -->",
    "</body></html>",
};

const char *const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                              "editor", "buffer", "line", "search", "value", "with", "and", "of"};

} // namespace

// The same seed and size always give the same bytes. The output stops after the first line that
// reaches `bytes`, so it overshoots by at most one line. Zero gives an empty result.
QByteArray generatePhp(std::size_t bytes, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const std::size_t count = sizeof(kPhpLines) / sizeof(kPhpLines[0]);
    QByteArray out;
    out.reserve(qsizetype(bytes + 256));
    std::size_t i = 0;
    while (std::size_t(out.size()) < bytes) {
        // Mostly in order so that constructs stay balanced, now and then a random line.
        const char *line = (rng() % 8 == 0) ? kPhpLines[rng() % count] : kPhpLines[i++ % count];
        out.append(line);
        out.append('\n');
    }
    return out;
}

QByteArray generateText(std::size_t bytes, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const std::size_t count = sizeof(kWords) / sizeof(kWords[0]);
    QByteArray out;
    out.reserve(qsizetype(bytes + 256));
    while (std::size_t(out.size()) < bytes) {
        // Each line has 3 to 14 words.
        const int words = 3 + int(rng() % 12);
        for (int w = 0; w < words; ++w) {
            if (w)
                out.append(' ');
            out.append(kWords[rng() % count]);
        }
        out.append('\n');
    }
    return out;
}

// Returns an empty list when the variable is empty. A path to a single file is returned as it
// stands, without any suffix check. A folder is searched recursively, symlinked files are skipped
// and suffixes match case-insensitively. The list is sorted, so the order of concatenation is the
// same on every run.
QStringList corpusFiles(const QStringList &suffixes)
{
    const QString root = qEnvironmentVariable("VANTORA_BENCH_CORPUS");
    QStringList files;
    if (root.isEmpty())
        return files;
    const QFileInfo info(root);
    if (info.isFile())
        return {info.absoluteFilePath()};
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (suffixes.isEmpty()) {
            files << path;
            continue;
        }
        for (const QString &suffix : suffixes) {
            if (path.endsWith(suffix, Qt::CaseInsensitive)) {
                files << path;
                break;
            }
        }
    }
    files.sort();
    return files;
}

// Files that cannot be opened are skipped silently. `generated` is returned only when there are no
// files at all.
QByteArray corpusOr(const QByteArray &generated, const QStringList &suffixes)
{
    const QStringList files = corpusFiles(suffixes);
    if (files.isEmpty())
        return generated;
    QByteArray all;
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            all.append(f.readAll());
    }
    return all;
}

// Writing a name again overwrites the earlier file. The path is returned even if the write fails.
QString writeTemp(const QByteArray &data, const QString &name)
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
    return path;
}

// Built once. It uses the corpus only when the corpus is a folder. Otherwise it writes 1,433
// generated pages of about 51 MiB in total, spread over 12 × 7 nested folders.
const SourceTree &sourceTree()
{
    // Static, so the generated tree stays on disk until the program exits.
    static std::unique_ptr<QTemporaryDir> dir;
    static const SourceTree tree = [] {
        SourceTree t;
        const QString corpus = qEnvironmentVariable("VANTORA_BENCH_CORPUS");
        if (!corpus.isEmpty() && QFileInfo(corpus).isDir()) {
            t.root = QFileInfo(corpus).absoluteFilePath();
        } else {
            dir = std::make_unique<QTemporaryDir>();
            t.root = dir->path();
            const int fileCount = 1433;
            // Mean size: (51 << 20) / 1433 = 37,318 bytes.
            const std::size_t mean = (51u << 20) / fileCount;
            for (int i = 0; i < fileCount; ++i) {
                // Sizes from about a fifth to twice the mean.
                const std::size_t size = mean / 5 + (std::size_t(i) * 7919u) % (mean * 9 / 5);
                const QString folder = QStringLiteral("%1/site%2/lib%3").arg(t.root).arg(i % 12).arg(i % 7);
                QDir().mkpath(folder);
                QFile f(QStringLiteral("%1/page%2.php").arg(folder).arg(i));
                if (f.open(QIODevice::WriteOnly))
                    f.write(generatePhp(size, std::uint32_t(i + 1)));
            }
        }
        // Counts regular files, including hidden and system ones, but not symlinks. The same count
        // applies to the corpus folder and to the generated tree.
        QDirIterator it(t.root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isSymLink())
                continue;
            t.bytes += it.fileInfo().size();
            ++t.files;
        }
        return t;
    }();
    return tree;
}

} // namespace benchcorpus
