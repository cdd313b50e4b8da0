// Any bytes: detect the encoding, load into the line buffer, save in what was
// detected (given, and as the buffer keeps it), and load and save that again. Nothing may crash, the first save
// must give the input back byte for byte, and the second save must equal the
// first.

#include "text/UnicodeStringList.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray RoundTrip(const QByteArray &input, TVeEncoding &encoding)
{
    QByteArray in = input;
    QBuffer reader(&in);
    reader.open(QIODevice::ReadOnly);
    TVeEditStringList list;
    bool withBOM = false;
    encoding = LoadFromStream(list, reader, withBOM);
    QByteArray out;
    QBuffer writer(&out);
    writer.open(QIODevice::WriteOnly);
    SaveToStream(list, writer, encoding, withBOM); // raises when the text would not survive
    // The list keeps what loading found, and saving by it gives the same bytes.
    QByteArray stored;
    QBuffer storedWriter(&stored);
    storedWriter.open(QIODevice::WriteOnly);
    SaveToStream(list, storedWriter);
    if (list.Encoding() != encoding || list.WithBOM() != withBOM || stored != out)
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    TVeEncoding encoding = seAnsi;
    const QByteArray first = RoundTrip(input, encoding);
    if (first != input)
        std::abort();
    TVeEncoding again = seAnsi;
    if (RoundTrip(first, again) != first || again != encoding)
        std::abort();

    // The string list's own loading by byte-order mark.
    QByteArray copy = input;
    QBuffer reader(&copy);
    reader.open(QIODevice::ReadOnly);
    TUnicodeStringList strings;
    try {
        strings.LoadFromStream(reader);
    } catch (const EVeError &) {
        return 0; // an odd UTF-16 remainder is refused
    }
    QByteArray out;
    QBuffer writer(&out);
    writer.open(QIODevice::WriteOnly);
    strings.SaveToStream(writer, true);
    return 0;
}
