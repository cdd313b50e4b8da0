// The line path of the compare: byte 0 holds the ignore-case and ignore-blanks
// options, the rest is two texts separated by the first NUL byte, split into
// lines at line feeds. Lines get exact ids (equal exactly when their normalised
// texts are), equal normalised lines hash equally, and the run list over the
// ids must be a valid shortest script.

#include "CompareFuzzCheck.h"
#include "compare/LineHash.h"
#include "compare/LineIds.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

using namespace comparefuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool ignoreCase = data[0] & 1;
    const bool ignoreBlanks = data[0] & 2;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype nul = text.indexOf('\0');
    const QList<QByteArray> lines1 = (nul < 0 ? text : text.left(nul)).split('\n');
    const QList<QByteArray> lines2 = nul < 0 ? QList<QByteArray>() : text.mid(nul + 1).split('\n');

    QList<qint32> ids1, ids2;
    MakeLineIds(lines1, lines2, ignoreCase, ignoreBlanks, ids1, ids2);
    Require(ids1.size() == lines1.size() && ids2.size() == lines2.size());
    const QList<QByteArray> all = lines1 + lines2;
    const QList<qint32> ids = ids1 + ids2;
    const qsizetype checked = std::min<qsizetype>(all.size(), 64);
    for (qsizetype i = 0; i < checked; ++i) {
        bool ansiI = false;
        const QByteArray ni = NormaliseLine(all[i], ignoreCase, ignoreBlanks, &ansiI);
        Require(NormaliseLine(ni, ignoreCase, ignoreBlanks) == ni || ansiI); // normalising twice changes nothing
        for (qsizetype j = 0; j < checked; ++j) {
            bool ansiJ = false;
            const QByteArray nj = NormaliseLine(all[j], ignoreCase, ignoreBlanks, &ansiJ);
            Require((ids[i] == ids[j]) == (ni == nj && ansiI == ansiJ));
            if (ids[i] == ids[j])
                Require(HashLine(all[i], ignoreCase, ignoreBlanks) == HashLine(all[j], ignoreCase, ignoreBlanks));
        }
    }

    const std::vector<qint32> a(ids1.begin(), ids1.end());
    const std::vector<qint32> b(ids2.begin(), ids2.end());
    TDiff diff;
    Require(Execute(diff, a, b));
    const long long kept = CheckRuns(diff, a, b);
    if (a.size() * b.size() <= 250000)
        Require(kept == Lcs(a, b));
    return 0;
}
