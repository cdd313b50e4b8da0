// Searches any bytes, written to a real file, with any options, pattern and read
// size, and checks every reported match against the file's content: the line
// really holds the pattern there (in UTF-8, or in the 8-bit code page), line
// numbers only grow, and a search that ends early says why.

#include "search/Searcher.h"
#include "text/VeAnsiCodec.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    if (size < 3)
        return 0;
    // Byte 0: options; byte 1: read size; byte 2: pattern length; then the pattern, then the file.
    TSearcherOptions options;
    if (data[0] & 1)
        options |= seoCaseSensitive;
    if (data[0] & 2)
        options |= seoWholeWord;
    const int bufSize = 1 + data[1];
    const std::size_t patternLength = std::min<std::size_t>(data[2] % 8, size - 3);
    const QByteArray pattern(reinterpret_cast<const char *>(data + 3), qsizetype(patternLength));
    const QByteArray content(reinterpret_cast<const char *>(data + 3 + patternLength),
                             qsizetype(size - 3 - patternLength));
    const QString path = dir->filePath((data[0] & 4) ? "input.dfm" : "input.php");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(content);
    }

    TSearcher searcher;
    searcher.Options = options;
    searcher.SetBufSize(bufSize);
    searcher.SetPattern(pattern);
    const auto fold = [options](QByteArray bytes) {
        if (!(options & seoCaseSensitive))
            for (char &c : bytes)
                c = char(ASCIILoCase(uchar(c)));
        return bytes;
    };
    // A file that is not UTF-8 may hold the pattern in the 8-bit code page.
    const QByteArray folded = fold(pattern);
    const QByteArray foldedAnsi = fold(AnsiCodec()->Encode(QString::fromUtf8(pattern)));
    qint64 lastLine = 0;
    searcher.OnFound = [&](TSearcher *, qint64 lineNo, QByteArrayView line, qint64 spos, qint64 epos) {
        if (lineNo < lastLine || lineNo < 1 || spos < 1 || epos < spos || epos > line.size())
            std::abort();
        // The line is reported as stored; the match is the pattern folded.
        const QByteArray match = fold(line.sliced(spos - 1, epos - spos + 1).toByteArray());
        if (match != folded && match != foldedAnsi)
            std::abort();
        for (const char c : line)
            if (c == '\n' || c == '\r' || c == '\0')
                std::abort();
        lastLine = lineNo;
    };
    searcher.SetFileName(path);
    if (!searcher.Execute() && searcher.ErrorText().isEmpty())
        std::abort();
    return 0;
}
