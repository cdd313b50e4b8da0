#include "text/VeTextCodec.h"

#include "text/VeError.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kReadChunk = 1 << 20;  // bytes read at a time
constexpr qsizetype kWriteChunk = 1 << 16; // units encoded at a time

using Flag = QStringConverter::Flag;

qsizetype ReadSome(QIODevice &in, char *to, qsizetype max)
{
    const qint64 n = in.read(to, max);
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    return qsizetype(n);
}

// The end of the bytes up to which no UTF-8 sequence is cut off.
qsizetype Utf8SafeEnd(const unsigned char *bytes, qsizetype size)
{
    for (qsizetype k = 1; k <= 3 && k <= size; ++k) {
        const unsigned char b = bytes[size - k];
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0xC0)
            return size;
        const qsizetype need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return need > k ? size - k : size;
    }
    return size;
}

inline char16_t Swap(char16_t u) { return char16_t((u << 8) | (u >> 8)); }

bool DecodeUtf8(QIODevice &in, TUnicodeTextSink &sink)
{
    std::vector<unsigned char> bytes(std::size_t(kReadChunk + 4));
    qsizetype carry = 0;
    QStringDecoder decoder(QStringConverter::Utf8, Flag::Stateless | Flag::ConvertInitialBom);
    for (;;) {
        const qsizetype n = ReadSome(in, reinterpret_cast<char *>(bytes.data()) + carry, kReadChunk);
        const qsizetype total = carry + n;
        if (total == 0)
            return true;
        const qsizetype end = n == 0 ? total : Utf8SafeEnd(bytes.data(), total);
        char16_t *out = sink.Reserve(end);
        const QChar *stop = decoder.appendToBuffer(reinterpret_cast<QChar *>(out),
                                                   QByteArrayView(reinterpret_cast<const char *>(bytes.data()), end));
        if (decoder.hasError())
            return false;
        sink.Commit(stop - reinterpret_cast<QChar *>(out));
        carry = total - end;
        std::memmove(bytes.data(), bytes.data() + end, std::size_t(carry));
        if (n == 0)
            return true;
    }
}

void DecodeUtf16(QIODevice &in, TUnicodeTextSink &sink, bool bigEndian, TVeOddLength odd)
{
    std::vector<char> bytes(std::size_t(kReadChunk + 2));
    qsizetype carry = 0;
    for (;;) {
        const qsizetype n = ReadSome(in, bytes.data() + carry, kReadChunk);
        const qsizetype total = carry + n;
        if (n == 0) {
            if (total != 0 && odd == TVeOddLength::Fail)
                throw EVeError(QString::fromLatin1(kOddLengthMessage));
            return; // an odd last byte is dropped
        }
        const qsizetype units = total / 2;
        char16_t *out = sink.Reserve(units);
        std::memcpy(out, bytes.data(), std::size_t(units) * 2);
        if (bigEndian)
            for (qsizetype i = 0; i < units; ++i)
                out[i] = Swap(out[i]);
        sink.Commit(units);
        carry = total - units * 2;
        if (carry)
            bytes[0] = bytes[std::size_t(units) * 2];
    }
}

void DecodeAnsi(QIODevice &in, TUnicodeTextSink &sink, const TVeAnsiCodec &codec)
{
    std::vector<char> bytes(static_cast<std::size_t>(kReadChunk));
    TVeAnsiCodec::TDecoder decoder(codec);
    for (;;) {
        const qsizetype n = ReadSome(in, bytes.data(), kReadChunk);
        if (n == 0)
            return;
        char16_t *out = sink.Reserve(decoder.RequiredSpace(n));
        sink.Commit(decoder.Append(out, QByteArrayView(bytes.data(), n)) - out);
    }
}

// Collects pieces into runs of at most kWriteChunk units, never ending a run
// between the two halves of a surrogate pair unless the text ends there.
class TRunBuffer
{
public:
    explicit TRunBuffer(std::function<void(QStringView)> flush) : fFlush(std::move(flush))
    {
        fUnits.reserve(std::size_t(kWriteChunk + 1));
    }

    void Add(QStringView piece)
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(piece.utf16());
        qsizetype n = piece.size();
        while (n > 0) {
            const qsizetype room = kWriteChunk - qsizetype(fUnits.size());
            const qsizetype take = std::min(room, n);
            fUnits.insert(fUnits.end(), p, p + take);
            p += take;
            n -= take;
            if (qsizetype(fUnits.size()) >= kWriteChunk)
                Emit(false);
        }
    }

    void Finish() { Emit(true); }

private:
    void Emit(bool last)
    {
        qsizetype end = qsizetype(fUnits.size());
        if (!last && end > 0 && QChar::isHighSurrogate(fUnits[std::size_t(end - 1)]))
            --end;
        if (end > 0)
            fFlush(QStringView(fUnits.data(), end));
        fUnits.erase(fUnits.begin(), fUnits.begin() + end);
    }

    std::function<void(QStringView)> fFlush;
    std::vector<char16_t> fUnits;
};

void WriteAll(QIODevice &out, const char *data, qsizetype size)
{
    if (size > 0 && out.write(data, size) != size)
        throw EWriteError(QStringLiteral("Stream write error"));
}

const TVeAnsiCodec &AnsiOr(const TVeAnsiCodec *ansi, std::shared_ptr<const TVeAnsiCodec> &holder)
{
    if (ansi)
        return *ansi;
    holder = AnsiCodec();
    return *holder;
}

} // namespace

bool DecodeDevice(QIODevice &in, TVeEncoding encoding, TUnicodeTextSink &sink, TVeOddLength odd,
                  const TVeAnsiCodec *ansi)
{
    switch (encoding) {
    case seUTF8:
        return DecodeUtf8(in, sink);
    case seUTF16LE:
    case seUTF16BE:
        DecodeUtf16(in, sink, encoding == seUTF16BE, odd);
        return true;
    case seAnsi:
        break;
    }
    std::shared_ptr<const TVeAnsiCodec> holder;
    DecodeAnsi(in, sink, AnsiOr(ansi, holder));
    return true;
}

bool CanEncodeText(const TVeTextPieces &text, TVeEncoding encoding, const TVeAnsiCodec *ansi)
{
    if (encoding == seUTF16LE || encoding == seUTF16BE)
        return true;
    bool ok = true;
    if (encoding == seUTF8) {
        // The pieces form one text: a pair may span two of them.
        bool pendingHigh = false;
        text([&](QStringView piece) {
            for (const QChar c : piece) {
                const char16_t u = c.unicode();
                if (pendingHigh) {
                    pendingHigh = false;
                    if (QChar::isLowSurrogate(u))
                        continue;
                    ok = false;
                }
                if (QChar::isHighSurrogate(u))
                    pendingHigh = true;
                else if (QChar::isLowSurrogate(u))
                    ok = false;
            }
        });
        ok = ok && !pendingHigh;
        return ok;
    }
    std::shared_ptr<const TVeAnsiCodec> holder;
    const TVeAnsiCodec &codec = AnsiOr(ansi, holder);
    text([&](QStringView piece) { ok = ok && codec.CanEncode(piece); });
    return ok;
}

void WriteBOM(QIODevice &out, TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        WriteAll(out, "\xEF\xBB\xBF", 3);
        break;
    case seUTF16LE:
        WriteAll(out, "\xFF\xFE", 2);
        break;
    case seUTF16BE:
        WriteAll(out, "\xFE\xFF", 2);
        break;
    case seAnsi:
        break;
    }
}

void EncodeToDevice(QIODevice &out, const TVeTextPieces &text, TVeEncoding encoding, const TVeAnsiCodec *ansi)
{
    std::vector<char> bytes;
    std::function<void(QStringView)> flush;
    std::optional<QStringEncoder> utf8;
    std::optional<TVeAnsiCodec::TEncoder> ansiEncoder;
    std::shared_ptr<const TVeAnsiCodec> holder;
    switch (encoding) {
    case seUTF8:
        utf8.emplace(QStringConverter::Utf8, Flag::Stateless);
        bytes.resize(std::size_t(utf8->requiredSpace(kWriteChunk)));
        flush = [&](QStringView run) {
            char *end = utf8->appendToBuffer(bytes.data(), run);
            WriteAll(out, bytes.data(), end - bytes.data());
        };
        break;
    case seUTF16LE:
        flush = [&](QStringView run) { WriteAll(out, reinterpret_cast<const char *>(run.utf16()), run.size() * 2); };
        break;
    case seUTF16BE:
        bytes.resize(std::size_t(kWriteChunk) * 2);
        flush = [&](QStringView run) {
            auto *units = reinterpret_cast<char16_t *>(bytes.data());
            for (qsizetype i = 0; i < run.size(); ++i)
                units[i] = Swap(run[i].unicode());
            WriteAll(out, bytes.data(), run.size() * 2);
        };
        break;
    case seAnsi:
        ansiEncoder.emplace(AnsiOr(ansi, holder));
        bytes.resize(std::size_t(ansiEncoder->RequiredSpace(kWriteChunk)));
        flush = [&](QStringView run) {
            char *end = ansiEncoder->Append(bytes.data(), run);
            WriteAll(out, bytes.data(), end - bytes.data());
        };
        break;
    }
    TRunBuffer runs(flush);
    text([&runs](QStringView piece) { runs.Add(piece); });
    runs.Finish();
}

QByteArray EncodeText(QStringView text, TVeEncoding encoding, bool *lossy)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const TVeTextPieces pieces = [text](const std::function<void(QStringView)> &put) { put(text); };
    if (lossy)
        *lossy = !CanEncodeText(pieces, encoding);
    EncodeToDevice(buffer, pieces, encoding);
    return bytes;
}

TVeRandomAccess::TVeRandomAccess(QIODevice &device) : fDevice(&device)
{
    if (!device.isSequential())
        return;
    fBytes = device.readAll();
    auto memory = std::make_unique<QBuffer>(&fBytes);
    memory->open(QIODevice::ReadOnly);
    fMemory = std::move(memory);
    fDevice = fMemory.get();
}
