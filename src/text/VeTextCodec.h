#pragma once
// Conversion between the bytes of a text file and UTF-16 text, piece by piece so
// that a large file never exists twice in memory: decoding reads the device in
// chunks into a sink that the receiving list provides; encoding takes the text
// as a sequence of pieces and writes through a buffer.

#include "text/VeAnsiCodec.h"
#include "text/VeEncoding.h"

#include <QIODevice>
#include <QAnyStringView>
#include <QStringView>

#include <functional>
#include <memory>

// Receives a decoded text, either as UTF-16 (Reserve gives room for at least
// `units` more units, Commit says how many were written) or as well-formed UTF-8
// bytes (AppendUtf8). One load uses one of the two forms.
class TUnicodeTextSink
{
public:
    virtual ~TUnicodeTextSink() = default;
    virtual char16_t *Reserve(qsizetype units) = 0;
    virtual void Commit(qsizetype units) = 0;
    virtual void AppendUtf8(QByteArrayView bytes) = 0;
    // How many bytes are about to come, when known.
    virtual void SizeHint(qint64 bytes) { Q_UNUSED(bytes); }
};

// What decoding does with a UTF-16 remainder of odd length: drop the byte,
// raise EVeError, or refuse the text (DecodeDevice returns false, so that the
// caller can read the bytes another way and lose none).
enum class TVeOddLength { Drop, Fail, Refuse };

inline constexpr const char *kOddLengthMessage = "Number of chars must be a multiple of 2";

// Decodes the device from its position to its end into the sink. Returns false,
// with the sink holding an incomplete text, when the encoding is UTF-8 and the
// bytes are not well-formed UTF-8, or when a UTF-16 text has an odd length and
// `odd` is TVeOddLength::Refuse. Raises EReadError on a read failure and, with
// TVeOddLength::Fail, EVeError for an odd UTF-16 remainder.
bool DecodeDevice(QIODevice &in, TVeEncoding encoding, TUnicodeTextSink &sink,
                  TVeOddLength odd = TVeOddLength::Drop, const TVeAnsiCodec *ansi = nullptr);

// A piece of text: UTF-16, or well-formed UTF-8, or Latin-1 (line breaks).
// A surrogate pair never spans two pieces.
using TVePieceSink = std::function<void(QAnyStringView)>;
// A text given as pieces: the function calls put for each piece in order.
using TVeTextPieces = std::function<void(const TVePieceSink &put)>;

// True when the encoding carries every unit of the text: UTF-16 always; UTF-8
// unless a surrogate is unpaired; ANSI when the code page maps every unit.
bool CanEncodeText(const TVeTextPieces &text, TVeEncoding encoding, const TVeAnsiCodec *ansi = nullptr);

// Writes the byte-order mark of the encoding (none for ANSI).
void WriteBOM(QIODevice &out, TVeEncoding encoding);

// What the writer does at a unit that the encoding cannot carry: replace it
// (U+FFFD in UTF-8, '?' in ANSI), or stop there.
enum class TVeAtLoss { Replace, Stop };

// Encodes the text onto the device, checking it as it goes: no walk of the
// text before. Returns false when it stopped at a unit the encoding cannot
// carry (TVeAtLoss::Stop): the bytes before it are written, none after.
// Raises EWriteError when the device refuses the bytes.
bool EncodeToDevice(QIODevice &out, const TVeTextPieces &text, TVeEncoding encoding,
                    const TVeAnsiCodec *ansi = nullptr, TVeAtLoss atLoss = TVeAtLoss::Replace);

// Well-formed UTF-8 as UTF-16, a leading U+FEFF included.
QString Utf8ToString(QByteArrayView bytes);

// The whole text as bytes in the encoding, without a mark.
QByteArray EncodeText(QStringView text, TVeEncoding encoding, bool *lossy = nullptr);

// A device that can be read again from an earlier position: the device itself
// when it is random-access, else a memory copy of what remains of it.
class TVeRandomAccess
{
public:
    explicit TVeRandomAccess(QIODevice &device);
    QIODevice &Device() { return *fDevice; }

private:
    QByteArray fBytes;
    std::unique_ptr<QIODevice> fMemory;
    QIODevice *fDevice;
};
