// Converts any bytes as a binary form resource: it either gives text or refuses
// the data with EFormResourceError, and its output stays bounded.

#include "search/FormResource.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray input("TPF0");
    input.append(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QByteArray text = ObjectResourceToText(input);
        if (text.isEmpty() || !text.endsWith('\n'))
            std::abort();
    } catch (const EFormResourceError &) {
    }
    return 0;
}
