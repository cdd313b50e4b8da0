// Any text typed into "Go To": the position is always inside the text.

#include "editcore/VeGotoPosition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int lines : {0, 1, 50}) {
        const TBufferCoord at = ParseGotoPosition(text, BufferCoord(7, lines > 0 ? lines : 1), lines);
        if (at.Line < 1 || at.Line > std::max(1, lines) || at.Char < 1)
            abort();
    }
    return 0;
}
