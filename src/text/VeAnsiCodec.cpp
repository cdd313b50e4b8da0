/*
 * Builds code-page converters and keeps the current one for the whole process. ForName gives
 * single-byte code pages a byte-to-unit table and its 65536-entry inverse. The table is built in
 * for windows-1252 and probed from Qt's converters for other code pages. Code pages that fail the
 * probe keep using the Qt converters. Decode, Encode and CanEncode go through TDecoder and
 * TEncoder, which choose table or converter per codec. The current codec sits behind a mutex and
 * is handed out as a shared pointer, so replacing it does not free one still in use.
 */
#include "text/VeAnsiCodec.h"

#include "platform/Windows1252.h"

#include <cstring>
#include <mutex>

namespace {

// Names are matched after trimming and lowering case, so " CP1252" also selects the built-in
// table.
bool IsCp1252Name(const QString &name)
{
    const QString n = name.trimmed().toLower();
    return n == u"windows-1252" || n == u"cp1252" || n == u"1252" || n == u"x-cp1252";
}

using Flag = QStringConverter::Flag;

// AnsiCodec creates this on first use with the default code page.
std::mutex gCodecLock;
std::shared_ptr<const TVeAnsiCodec> gCodec;

} // namespace

std::shared_ptr<const TVeAnsiCodec> TVeAnsiCodec::ForName(const QString &name)
{
    std::shared_ptr<TVeAnsiCodec> codec(new TVeAnsiCodec);
    if (IsCp1252Name(name)) {
        codec->fName = QString::fromLatin1(kDefaultAnsiCodePage);
        for (int b = 0; b < 256; ++b)
            codec->fToUnicode[b] = Windows1252ToUnicode(static_cast<unsigned char>(b));
        codec->fTable = true;
    } else {
        // Any other name must be one the Qt converters know, and a blank name is refused. When
        // BuildTableFromConverter gives up, fTable stays false and the codec converts through Qt.
        QStringDecoder probe(name.toLatin1().constData());
        if (name.trimmed().isEmpty() || !probe.isValid())
            return nullptr;
        codec->fName = QString::fromLatin1(probe.name());
        codec->BuildTableFromConverter();
    }
    if (codec->fTable) {
        // Each byte's unit points back to that byte, and units that no byte gives stay -1 as
        // unmappable. Where two bytes give the same unit, the higher byte wins.
        codec->fFromUnicode.assign(65536, -1);
        for (int b = 0; b < 256; ++b)
            codec->fFromUnicode[codec->fToUnicode[b]] = std::int16_t(b);
        codec->fAsciiIdentity = true;
        // fAsciiIdentity holds when every byte below 0x80 decodes to the unit of the same number.
        // It turns on the fast paths in TDecoder and TEncoder.
        for (int b = 0; b < 0x80; ++b)
            codec->fAsciiIdentity = codec->fAsciiIdentity && codec->fToUnicode[b] == b;
    } else {
        QByteArray ascii;
        for (int b = 0; b < 0x80; ++b)
            ascii.append(char(b));
        // Without a table, the same property is checked by converting all 128 ASCII bytes both
        // ways.
        const QString text = codec->Decode(ascii);
        codec->fAsciiIdentity = text == QString::fromLatin1(ascii) && codec->Encode(text) == ascii;
    }
    return codec;
}

// A single-byte code page is converted through a table: each byte alone
// decodes to one unit that encodes back to that byte. A byte the code page
// leaves undefined maps to the unit of the same number (or, when another byte
// already gives that unit, to U+F700 + byte) so that it survives a round trip.
// A byte that starts a longer sequence makes the code page multi-byte.
bool TVeAnsiCodec::BuildTableFromConverter()
{
    const QByteArray name = fName.toLatin1();
    const auto decode = [&name](QByteArrayView bytes, bool &error) {
        // A fresh stateless decoder for each probe keeps one probe's bytes from affecting the
        // next.
        QStringDecoder decoder(name.constData(), Flag::Stateless | Flag::ConvertInitialBom);
        const QString text = decoder.decode(bytes);
        error = decoder.hasError();
        return text;
    };
    std::vector<bool> seen(65536, false);
    std::vector<int> undefined;
    for (int b = 0; b < 256; ++b) {
        bool error = false;
        // b is paired with two trail bytes, one below 0x80 and one above, and each pair must
        // decode to two units. Fewer means b starts a longer sequence, and the whole table is
        // given up.
        for (const char trail : {'\x41', '\xA1'}) {
            const char pair[2] = {char(b), trail};
            if (decode(QByteArrayView(pair, 2), error).size() != 2)
                return false; // a lead byte
        }
        const char byte = char(b);
        const QString unit = decode(QByteArrayView(&byte, 1), error);
        if (error || unit.size() != 1) {
            undefined.push_back(b);
            continue;
        }
        QStringEncoder encoder(name.constData(), Flag::Stateless);
        const QByteArray back = encoder.encode(unit);
        // A unit that does not encode back to the same single byte, or that another byte already
        // gives, breaks the round trip, so the table is abandoned.
        if (encoder.hasError() || back.size() != 1 || back[0] != byte || seen[unit[0].unicode()])
            return false;
        seen[unit[0].unicode()] = true;
        fToUnicode[b] = unit[0].unicode();
    }
    for (const int b : undefined) {
        // Example: an undefined byte 0x81 takes unit 0x0081, or 0xF781 when a defined byte already
        // gives 0x0081.
        const char16_t unit = seen[std::size_t(b)] ? char16_t(0xF700 + b) : char16_t(b);
        seen[unit] = true;
        fToUnicode[b] = unit;
    }
    fTable = true;
    return true;
}

bool TVeAnsiCodec::CanEncode(char16_t c) const
{
    if (fTable)
        return fFromUnicode[c] >= 0;
    // A converter-backed codec tests the single unit through a full encode.
    return CanEncode(QStringView(&c, 1));
}

bool TVeAnsiCodec::CanEncode(QStringView text) const
{
    if (fTable) {
        for (const QChar c : text)
            if (fFromUnicode[c.unicode()] < 0)
                return false;
        return true;
    }
    TEncoder encoder(*this);
    // The spare byte keeps the scratch buffer from being empty.
    std::vector<char> out(std::size_t(encoder.RequiredSpace(text.size())) + 1);
    encoder.Append(out.data(), text);
    return !encoder.Lossy();
}

QString TVeAnsiCodec::Decode(QByteArrayView bytes) const
{
    TDecoder decoder(*this);
    // Space is sized by RequiredSpace and trimmed to what Append actually wrote.
    QString out(decoder.RequiredSpace(bytes.size()), Qt::Uninitialized);
    auto *begin = reinterpret_cast<char16_t *>(out.data());
    out.truncate(decoder.Append(begin, bytes) - begin);
    return out;
}

QByteArray TVeAnsiCodec::Encode(QStringView text, bool *lossy) const
{
    TEncoder encoder(*this);
    QByteArray out(encoder.RequiredSpace(text.size()), Qt::Uninitialized);
    out.truncate(encoder.Append(out.data(), text) - out.data());
    if (lossy)
        *lossy = encoder.Lossy();
    return out;
}

TVeAnsiCodec::TDecoder::TDecoder(const TVeAnsiCodec &codec) : fCodec(codec)
{
    // This decoder is not stateless, so a multi-byte sequence split across Append calls is
    // completed on the next call; the encoder below is stateless.
    if (!codec.fTable)
        fConverter.emplace(codec.fName.toLatin1().constData(), Flag::ConvertInitialBom);
}

qsizetype TVeAnsiCodec::TDecoder::RequiredSpace(qsizetype bytes) const
{
    // The table path writes exactly one unit per byte.
    return fConverter ? fConverter->requiredSpace(bytes) : bytes;
}

char16_t *TVeAnsiCodec::TDecoder::Append(char16_t *out, QByteArrayView bytes)
{
    if (fConverter)
        return reinterpret_cast<char16_t *>(fConverter->appendToBuffer(reinterpret_cast<QChar *>(out), bytes));
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const char16_t *table = fCodec.fToUnicode.data();
    qsizetype i = 0;
    if (fCodec.fAsciiIdentity) {
        // Runs of ASCII widen without the table, 16 bytes at a time.
        while (i + 16 <= n) {
            std::uint64_t w[2];
            std::memcpy(w, in + i, 16);
            // Any byte with its high bit set sends the whole 16-byte block through the table;
            // otherwise each byte widens as it is. Example: 20 bytes are one block of 16, then 4
            // through the loop below.
            if ((w[0] | w[1]) & 0x8080808080808080ull) {
                for (int k = 0; k < 16; ++k)
                    out[i + k] = table[in[i + k]];
            } else {
                for (int k = 0; k < 16; ++k)
                    out[i + k] = in[i + k];
            }
            i += 16;
        }
    }
    for (; i < n; ++i)
        out[i] = table[in[i]];
    return out + n;
}

TVeAnsiCodec::TEncoder::TEncoder(const TVeAnsiCodec &codec) : fCodec(codec)
{
    if (!codec.fTable)
        fConverter.emplace(codec.fName.toLatin1().constData(), Flag::Stateless);
}

qsizetype TVeAnsiCodec::TEncoder::RequiredSpace(qsizetype units) const
{
    return fConverter ? fConverter->requiredSpace(units) : units;
}

char *TVeAnsiCodec::TEncoder::Append(char *out, QStringView text)
{
    if (fConverter) {
        char *end = fConverter->appendToBuffer(out, text);
        // Once set, lossy stays set across Append calls.
        fLossy = fLossy || fConverter->hasError();
        return end;
    }
    const std::int16_t *table = fCodec.fFromUnicode.data();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    bool lossy = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        // With fAsciiIdentity, units below 0x80 skip the table; other units that no byte gives
        // become '?'.
        if (c < 0x80 && fCodec.fAsciiIdentity) {
            out[i] = char(c);
            continue;
        }
        const std::int16_t b = table[c];
        if (b < 0) {
            lossy = true;
            out[i] = '?';
        } else {
            out[i] = char(b);
        }
    }
    fLossy = fLossy || lossy;
    return out + n;
}

bool TVeAnsiCodec::TEncoder::Lossy() const { return fLossy; }

bool SetAnsiCodePage(const QString &name)
{
    // The codec is built outside the lock, so only the swap holds it. An unknown name leaves the
    // current codec in place.
    auto codec = TVeAnsiCodec::ForName(name);
    if (!codec)
        return false;
    std::lock_guard<std::mutex> lock(gCodecLock);
    gCodec = std::move(codec);
    return true;
}

QString AnsiCodePage() { return AnsiCodec()->Name(); }

std::shared_ptr<const TVeAnsiCodec> AnsiCodec()
{
    std::lock_guard<std::mutex> lock(gCodecLock);
    // The default codec is created on first use. A returned pointer stays valid after a later
    // SetAnsiCodePage.
    if (!gCodec)
        gCodec = TVeAnsiCodec::ForName(QString::fromLatin1(kDefaultAnsiCodePage));
    return gCodec;
}
