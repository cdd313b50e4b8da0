/*
 * Decodes a device's bytes into a text sink and encodes text pieces onto a device. Decoding reads
 * in chunks and carries the cut-off end of one chunk (a partial UTF-8 sequence, an odd UTF-16 byte
 * or a held-back high surrogate) to the front of the next. UTF-8 input is only checked and kept as
 * its bytes, while ANSI input is turned into UTF-8. Encoding goes through TVeTextWriter, which
 * buffers output and can stop at the first unit the target cannot carry.
 */
#include "text/VeTextCodec.h"

#include "text/VeError.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <optional>
#include <vector>

namespace {

// 1 MiB per read; 16,384 units per encoding run.
constexpr qsizetype kReadChunk = 1 << 20;  // bytes read at a time
constexpr qsizetype kWriteChunk = 1 << 14; // units encoded at a time

using Flag = QStringConverter::Flag;

// Bytes read at a time: a chunk, or less for a short input.
qsizetype ChunkFor(QIODevice &in)
{
    if (in.isSequential())
        return kReadChunk;
    // Example: 100 bytes left gives 100, none gives 16 and 5 MiB gives 1 MiB; a sequential
    // device's size is unknown, so it always gets a full chunk.
    return std::clamp<qsizetype>(in.size() - in.pos(), 16, kReadChunk);
}

qsizetype ReadSome(QIODevice &in, char *to, qsizetype max)
{
    const qint64 n = in.read(to, max);
    // A negative count is a device error; the callers treat 0 as the end.
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    return qsizetype(n);
}

// The end of the bytes up to which no UTF-8 sequence is cut off.
qsizetype Utf8SafeEnd(const unsigned char *bytes, qsizetype size)
{
    // Looks back over at most the last three bytes, skipping continuation bytes until a lead or
    // ASCII byte is met.
    for (qsizetype k = 1; k <= 3 && k <= size; ++k) {
        const unsigned char b = bytes[size - k];
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0xC0)
            return size;
        // Example: a text ending E2 82 has its lead two bytes back (k = 2) and the lead needs 3
        // bytes, so the end is size - 2; for a text ending E2 82 AC the lead needs 3 = k, so the
        // whole text is kept.
        const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return need > k ? size - k : size;
    }
    return size;
}

// How many bytes at the start are ASCII, eight at a time.
qsizetype AsciiPrefix(const unsigned char *bytes, qsizetype size)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < size && bytes[i] < 0x80)
        ++i;
    return i;
}

inline char16_t Swap(char16_t u) { return char16_t((u << 8) | (u >> 8)); }

// No unpaired surrogate.
bool IsWellFormedUtf16(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        // A high surrogate counts only with a low one right after it; both are then skipped.
        if (u <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool DecodeUtf8(QIODevice &in, TUnicodeTextSink &sink)
{
    const qsizetype chunk = ChunkFor(in);
    // Room for a chunk plus up to three carried bytes; the check buffer holds as many units, since
    // UTF-8 never gives more units than bytes.
    std::vector<unsigned char> bytes(std::size_t(chunk + 4));
    std::vector<char16_t> check(std::size_t(chunk + 4));
    qsizetype carry = 0;
    QStringDecoder decoder(QStringConverter::Utf8, Flag::Stateless | Flag::ConvertInitialBom);
    for (;;) {
        const qsizetype n = ReadSome(in, reinterpret_cast<char *>(bytes.data()) + carry, chunk);
        const qsizetype total = carry + n;
        if (total == 0)
            return true;
        // At the end of input nothing is held back, so an unfinished sequence reaches the decoder
        // and fails the check.
        const qsizetype end = n == 0 ? total : Utf8SafeEnd(bytes.data(), total);
        const QByteArrayView valid(reinterpret_cast<const char *>(bytes.data()), end);
        // The text is kept as the bytes it came in; decoding here only checks
        // them, from the first byte that is not ASCII on (a character starts
        // there; the decoder keeps no state between pieces).
        const qsizetype ascii = AsciiPrefix(bytes.data(), end);
        if (ascii < end) {
            decoder.appendToBuffer(reinterpret_cast<QChar *>(check.data()), valid.sliced(ascii));
            if (decoder.hasError())
                return false;
        }
        sink.AppendUtf8(valid);
        carry = total - end;
        // The held-back bytes go to the front, and the next read lands after them.
        std::memmove(bytes.data(), bytes.data() + end, std::size_t(carry));
        if (n == 0)
            return true;
    }
}

bool DecodeUtf16(QIODevice &in, TUnicodeTextSink &sink, bool bigEndian, TVeOddLength odd)
{
    const qsizetype chunk = ChunkFor(in);
    std::vector<char> bytes(std::size_t(chunk + 2));
    qsizetype carry = 0;
    for (;;) {
        const qsizetype n = ReadSome(in, bytes.data() + carry, chunk);
        const qsizetype total = carry + n;
        if (n == 0) {
            if (total != 0 && odd == TVeOddLength::Fail)
                throw EVeError(QString::fromLatin1(kOddLengthMessage));
            // An odd last byte: Fail throws, Refuse returns false, and any other choice drops the
            // byte and succeeds.
            return total == 0 || odd != TVeOddLength::Refuse; // else an odd last byte is dropped
        }
        const qsizetype units = total / 2;
        if (units > 0) {
            // Units are copied straight from the bytes, then byte-swapped when the input is
            // big-endian.
            char16_t *out = sink.Reserve(units);
            std::memcpy(out, bytes.data(), std::size_t(units) * 2);
            if (bigEndian)
                for (qsizetype i = 0; i < units; ++i)
                    out[i] = Swap(out[i]);
            sink.Commit(units);
        }
        carry = total - units * 2;
        // At most one byte is left over; it moves to the front for the next read.
        if (carry)
            bytes[0] = bytes[std::size_t(units) * 2];
    }
}

bool IsAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
    std::uint64_t bits = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        bits |= w;
    }
    for (; i < n; ++i)
        bits |= static_cast<unsigned char>(p[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

// ANSI text is kept as UTF-8: ASCII as it is, everything else converted.
void DecodeAnsi(QIODevice &in, TUnicodeTextSink &sink, const TVeAnsiCodec &codec)
{
    const qsizetype chunk = ChunkFor(in);
    std::vector<char> bytes(static_cast<std::size_t>(chunk));
    TVeAnsiCodec::TDecoder decoder(codec);
    // Two units more than the decoder asks for, to hold a surrogate kept back from the chunk
    // before.
    std::vector<char16_t> units(std::size_t(decoder.RequiredSpace(chunk)) + 2);
    QStringEncoder utf8(QStringConverter::Utf8, Flag::Stateless);
    std::vector<char> out;
    // A stateful multi-byte converter must see every byte.
    const bool asciiIsAscii = codec.AsciiCompatible() && codec.IsTableDriven();
    qsizetype held = 0; // a high surrogate kept back for the next chunk
    for (;;) {
        const qsizetype n = ReadSome(in, bytes.data(), chunk);
        if (n == 0 && held == 0)
            return;
        // An all-ASCII chunk goes straight to the sink only when the code page's ASCII bytes
        // decode to themselves.
        if (asciiIsAscii && IsAscii(bytes.data(), n)) {
            sink.AppendUtf8(QByteArrayView(bytes.data(), n));
            continue;
        }
        char16_t *end = decoder.Append(units.data() + held, QByteArrayView(bytes.data(), n));
        qsizetype count = end - units.data();
        // A high surrogate at the end may pair with the first unit of the next chunk, so it is
        // held back and moved to units[0], and the next decode writes after it. At the end of
        // input (n == 0) nothing is held.
        held = n > 0 && count > 0 && QChar::isHighSurrogate(units[std::size_t(count - 1)]) ? 1 : 0;
        count -= held;
        out.resize(std::size_t(utf8.requiredSpace(count)) + 1);
        char *stop = utf8.appendToBuffer(out.data(), QStringView(units.data(), count));
        sink.AppendUtf8(QByteArrayView(out.data(), stop - out.data()));
        if (held)
            units[0] = units[std::size_t(count)];
        if (n == 0)
            return;
    }
}

void WriteWhole(QIODevice &out, const char *data, qsizetype size)
{
    if (size > 0 && out.write(data, size) != size)
        throw EWriteError(QStringLiteral("Stream write error"));
}

const TVeAnsiCodec &AnsiOr(const TVeAnsiCodec *ansi, std::shared_ptr<const TVeAnsiCodec> &holder)
{
    // holder keeps a shared default codec alive for as long as the caller keeps holder.
    if (ansi)
        return *ansi;
    holder = AnsiCodec();
    return *holder;
}

} // namespace

bool DecodeDevice(QIODevice &in, TVeEncoding encoding, TUnicodeTextSink &sink, TVeOddLength odd,
                  const TVeAnsiCodec *ansi)
{
    // Only a seekable device can tell how many bytes are left, and the sink may size itself by
    // that number.
    if (!in.isSequential())
        sink.SizeHint(in.size() - in.pos());
    switch (encoding) {
    case seUTF8:
        return DecodeUtf8(in, sink);
    case seUTF16LE:
    case seUTF16BE:
        // False for invalid UTF-8 or for an odd UTF-16 length under Refuse; ANSI decoding always
        // returns true. Read errors throw from any of them.
        return DecodeUtf16(in, sink, encoding == seUTF16BE, odd);
    case seAnsi:
        break;
    }
    std::shared_ptr<const TVeAnsiCodec> holder;
    DecodeAnsi(in, sink, AnsiOr(ansi, holder));
    return true;
}

bool CanEncodeText(const TVeTextPieces &text, TVeEncoding encoding, const TVeAnsiCodec *ansi)
{
    // UTF-16 targets are accepted without looking at the text.
    if (encoding == seUTF16LE || encoding == seUTF16BE)
        return true;
    std::shared_ptr<const TVeAnsiCodec> holder;
    // codec is null for UTF-8, whose only check is that UTF-16 pieces pair their surrogates;
    // Latin-1 and UTF-8 pieces always pass.
    const TVeAnsiCodec *codec = encoding == seAnsi ? &AnsiOr(ansi, holder) : nullptr;
    bool ok = true;
    QString scratch;
    text([&](QAnyStringView piece) {
        // After the first failure, the remaining pieces are passed over.
        if (!ok)
            return;
        piece.visit([&](auto view) {
            using View = decltype(view);
            if constexpr (std::is_same_v<View, QStringView>) {
                ok = codec ? codec->CanEncode(view) : IsWellFormedUtf16(view);
            } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
                ok = !codec || codec->CanEncode(QString(view));
            } else {
                if (!codec || (codec->AsciiCompatible() && IsAscii(view.data(), view.size())))
                    return; // well-formed UTF-8 always is UTF-8
                // Non-ASCII UTF-8 is decoded to UTF-16 for the code page's check; scratch is
                // reused across pieces.
                scratch = Utf8ToString(QByteArrayView(view.data(), view.size()));
                ok = codec->CanEncode(scratch);
            }
        });
    });
    return ok;
}

void WriteBOM(QIODevice &out, TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        WriteWhole(out, "\xEF\xBB\xBF", 3);
        break;
    case seUTF16LE:
        WriteWhole(out, "\xFF\xFE", 2);
        break;
    case seUTF16BE:
        WriteWhole(out, "\xFE\xFF", 2);
        break;
    case seAnsi:
        break;
    }
}

namespace {

// Encodes pieces into a buffer that is written out whenever it fills.
class TVeTextWriter
{
public:
    TVeTextWriter(QIODevice &out, TVeEncoding encoding, const TVeAnsiCodec &ansi, bool stopAtLoss)
        : fOut(out), fEncoding(encoding), fStopAtLoss(stopAtLoss), fAnsiEncoder(ansi),
          fUtf8(QStringConverter::Utf8, Flag::Stateless),
          fToUtf16(QStringConverter::Utf8, Flag::Stateless | Flag::ConvertInitialBom)
    {
        // The buffer starts at 64 KiB; Flush may replace it with a larger one.
        fBytes.reset(new char[std::size_t(fCapacity)]);
        fAsciiIsAscii = ansi.AsciiCompatible() && ansi.IsTableDriven();
    }

    void Put(QAnyStringView piece)
    {
        if (fStopped)
            return;
        piece.visit([this](auto view) {
            using View = decltype(view);
            if constexpr (std::is_same_v<View, QStringView>)
                PutUtf16(view);
            else if constexpr (std::is_same_v<View, QLatin1StringView>)
                PutUtf16(QString(view));
            else
                PutUtf8(QByteArrayView(view.data(), view.size()));
        });
    }

    // Ends the text; false when it stopped at a unit the encoding cannot
    // carry (what came before it is written).
    bool Finish()
    {
        Flush();
        return !fStopped;
    }

private:
    // The buffer starts small and grows up to a megabyte as a long text flows.
    static constexpr qsizetype kFirstBuffer = 1 << 16, kLastBuffer = 1 << 20;

    void PutUtf8(QByteArrayView bytes)
    {
        // A UTF-8 target takes the bytes as they are, and so does an ANSI target for pure ASCII
        // when its code page maps ASCII to itself.
        if (fEncoding == seUTF8 || (fEncoding == seAnsi && fAsciiIsAscii && IsAscii(bytes.data(), bytes.size()))) {
            PutBytes(bytes.data(), bytes.size());
            return;
        }
        // Converted through UTF-16 in runs that never end inside a sequence.
        while (!bytes.isEmpty() && !fStopped) {
            // Runs are at most 16,384 bytes, shortened so that none ends inside a sequence.
            const qsizetype take =
                bytes.size() <= kWriteChunk
                    ? bytes.size()
                    : Utf8SafeEnd(reinterpret_cast<const unsigned char *>(bytes.data()), kWriteChunk);
            fUnits.resize(std::size_t(take) + 1);
            const QChar *end = fToUtf16.appendToBuffer(reinterpret_cast<QChar *>(fUnits.data()), bytes.first(take));
            PutUtf16(QStringView(fUnits.data(), end - reinterpret_cast<QChar *>(fUnits.data())));
            bytes = bytes.sliced(take);
        }
    }

    void PutUtf16(QStringView text)
    {
        while (!text.isEmpty() && !fStopped) {
            qsizetype take = std::min(text.size(), kWriteChunk);
            // Example: with kWriteChunk at 16,384, a high surrogate at index 16,383 cuts the run
            // to 16,383 units, and the next run starts with the pair.
            if (take < text.size() && QChar::isHighSurrogate(text[take - 1].unicode()))
                --take; // keep a pair together
            const QStringView run = text.first(take);
            text = text.sliced(take);
            // UTF-8 carries every unit but an unpaired surrogate (a piece
            // never splits a pair); the code page's encoder tells its loss
            // after the run, which is then not kept.
            if (fStopAtLoss && fEncoding == seUTF8 && !IsWellFormedUtf16(run)) {
                fStopped = true;
                return;
            }
            // The most bytes the run can take: 3 per unit in UTF-8, 2 in UTF-16, and the encoder's
            // own bound for ANSI. Example: 16,384 units to UTF-8 need 49,152 bytes, which fits the
            // 64 KiB first buffer once it is flushed.
            const qsizetype need = fEncoding == seUTF8   ? take * 3
                                   : fEncoding == seAnsi ? fAnsiEncoder.RequiredSpace(take)
                                                         : take * 2;
            if (fCapacity - fUsed < need)
                Flush();
            char *to = fBytes.get() + fUsed;
            switch (fEncoding) {
            case seUTF8:
                fUsed = fUtf8.appendToBuffer(to, run) - fBytes.get();
                break;
            case seUTF16LE:
                std::memcpy(to, run.utf16(), std::size_t(take) * 2);
                fUsed += take * 2;
                break;
            case seUTF16BE:
                for (qsizetype i = 0; i < take; ++i) {
                    const char16_t u = run[i].unicode();
                    to[2 * i] = char(u >> 8);
                    to[2 * i + 1] = char(u & 0xFF);
                }
                fUsed += take * 2;
                break;
            case seAnsi: {
                char *end = fAnsiEncoder.Append(to, run);
                // On loss, the bytes already appended lie past fUsed, so the run is not written.
                if (fStopAtLoss && fAnsiEncoder.Lossy()) {
                    fStopped = true;
                    return;
                }
                fUsed = end - fBytes.get();
                break;
            }
            }
        }
    }

    void PutBytes(const char *data, qsizetype size)
    {
        while (size > 0) {
            if (fUsed == fCapacity)
                Flush();
            const qsizetype take = std::min(size, fCapacity - fUsed);
            std::memcpy(fBytes.get() + fUsed, data, std::size_t(take));
            fUsed += take;
            data += take;
            size -= take;
        }
    }

    void Flush()
    {
        WriteWhole(fOut, fBytes.get(), fUsed);
        // Grows only after the data is written, doubling whenever the last flush filled at least
        // half of it: 64 KiB, 128 KiB and so on, up to 1 MiB.
        if (fCapacity < kLastBuffer && fUsed * 2 >= fCapacity) {
            fCapacity *= 2;
            fBytes.reset(new char[std::size_t(fCapacity)]);
        }
        fUsed = 0;
    }

    QIODevice &fOut;
    TVeEncoding fEncoding;
    bool fStopAtLoss;
    bool fStopped = false;
    TVeAnsiCodec::TEncoder fAnsiEncoder;
    QStringEncoder fUtf8;
    QStringDecoder fToUtf16;
    bool fAsciiIsAscii = false;
    qsizetype fCapacity = kFirstBuffer;
    std::unique_ptr<char[]> fBytes;
    qsizetype fUsed = 0;
    std::vector<char16_t> fUnits;
};

} // namespace

bool EncodeToDevice(QIODevice &out, const TVeTextPieces &text, TVeEncoding encoding, const TVeAnsiCodec *ansi,
                    TVeAtLoss atLoss)
{
    std::shared_ptr<const TVeAnsiCodec> holder;
    // The writer stops at the first loss only when asked to; otherwise units the target cannot
    // carry are written as the encoders produce them.
    TVeTextWriter writer(out, encoding, AnsiOr(ansi, holder), atLoss == TVeAtLoss::Stop);
    text([&writer](QAnyStringView piece) { writer.Put(piece); });
    return writer.Finish();
}

QString Utf8ToString(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, Flag::Stateless | Flag::ConvertInitialBom);
    // UTF-8 never gives more UTF-16 units than it has bytes, so this size is enough; the unused
    // rest is cut off.
    QString out(bytes.size(), Qt::Uninitialized);
    const QChar *end = decoder.appendToBuffer(out.data(), bytes);
    out.truncate(end - out.constData());
    return out;
}

QByteArray EncodeText(QStringView text, TVeEncoding encoding, bool *lossy)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const TVeTextPieces pieces = [text](const TVePieceSink &put) { put(text); };
    if (lossy)
        *lossy = !CanEncodeText(pieces, encoding);
    EncodeToDevice(buffer, pieces, encoding);
    return bytes;
}

TVeRandomAccess::TVeRandomAccess(QIODevice &device) : fDevice(&device)
{
    // A seekable device is read in place; a sequential one is read whole into fBytes and served
    // from a buffer this object owns.
    if (!device.isSequential())
        return;
    fBytes = device.readAll();
    auto memory = std::make_unique<QBuffer>(&fBytes);
    memory->open(QIODevice::ReadOnly);
    fMemory = std::move(memory);
    // From here on fDevice points at fMemory, so it is valid only while this object lives.
    fDevice = fMemory.get();
}
