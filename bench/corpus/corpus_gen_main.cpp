// Writes generated benchmark inputs to a folder, for runs by hand and for
// comparing with other programs on the same files.
//   corpus-gen <folder> [megabytes]

#include "BenchCorpus.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: corpus-gen <folder> [megabytes]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "corpus-gen: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::size_t bytes = megabytes * 1024 * 1024;
    const struct {
        const char *name;
        QByteArray data;
    } files[] = {{"generated.php", benchcorpus::generatePhp(bytes)},
                 {"generated.txt", benchcorpus::generateText(bytes)}};
    for (const auto &file : files) {
        QFile out(QDir(folder).filePath(QString::fromLatin1(file.name)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.data) != file.data.size()) {
            std::fprintf(stderr, "corpus-gen: cannot write %s\n", file.name);
            return 1;
        }
    }
    return 0;
}
