// The interpreter's syntax-check output through the output window's reading:
// its lines, the picture of each and the place each names.

#include "http/SyntaxCheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = OutputMessageLines(output);
    for (const QString &line : lines) {
        Check(!line.isEmpty() && !line.contains(u'\n'));
        const int image = GuessImageIndex(line);
        Check(image >= miSuccess && image <= miInformation);
        // Every other candidate "exists", so that both ways of choosing run.
        int asked = 0;
        const auto place = LocateMessage(line, [&asked](const QString &) { return ++asked % 2 == 0; });
        if (place) {
            // One of the three forms of a place: "in FILE on line N", an
            // uncaught exception's "in FILE:N" and a stack frame's "FILE(N): ".
            Check(place->Line >= 0 && !place->File.isEmpty());
            Check(line.contains(QStringLiteral("in ") + place->File + QStringLiteral(" on line ")) ||
                  line.contains(QStringLiteral("in ") + place->File + u':') ||
                  line.contains(place->File + u'('));
        }
    }
    return 0;
}
