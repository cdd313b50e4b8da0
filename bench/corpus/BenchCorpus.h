#pragma once
// Inputs for the benchmarks: generated text of a requested size, or, when the
// environment variable VANTORA_BENCH_CORPUS names a file or folder, the real
// files found there.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace benchcorpus {

// Deterministic PHP-and-HTML source of about `bytes` bytes (whole lines, LF breaks).
QByteArray generatePhp(std::size_t bytes, std::uint32_t seed = 1);

// Deterministic plain prose of about `bytes` bytes (whole lines, LF breaks).
QByteArray generateText(std::size_t bytes, std::uint32_t seed = 1);

// The files named by VANTORA_BENCH_CORPUS (a file, or every regular file below a
// folder whose name ends in one of `suffixes`; all files when `suffixes` is empty).
// Empty when the variable is unset.
QStringList corpusFiles(const QStringList &suffixes = {});

// The corpus files joined into one buffer when VANTORA_BENCH_CORPUS is set,
// otherwise `generated`.
QByteArray corpusOr(const QByteArray &generated, const QStringList &suffixes = {});

// Writes `data` to a file in a temporary folder that lives until the program ends.
QString writeTemp(const QByteArray &data, const QString &name);

// A folder tree of source files: the folder VANTORA_BENCH_CORPUS names, or
// else about 51 MB of generated PHP in 1,433 files of 84 nested folders (made
// once, removed when the program ends). `bytes` and `files` count its regular
// files, hidden ones too, links left out.
struct SourceTree {
    QString root;
    qint64 bytes = 0;
    int files = 0;
};
const SourceTree &sourceTree();

} // namespace benchcorpus
