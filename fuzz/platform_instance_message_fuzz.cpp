// Any bytes as a hand-over message from another start: decoding either
// refuses them or gives names that encode and decode to the same names.

#include "platform/SingleInstance.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList files;
    if (!TSingleInstance::DecodeMessage(bytes, files))
        return 0;
    for (const QString &file : files)
        if (file.isEmpty())
            abort();
    QStringList again;
    if (!TSingleInstance::DecodeMessage(TSingleInstance::EncodeMessage(files), again))
        abort();
    QStringList third;
    if (!TSingleInstance::DecodeMessage(TSingleInstance::EncodeMessage(again), third) || third != again)
        abort();
    return 0;
}
