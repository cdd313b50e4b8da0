#include "text/VeTextSnapshot.h"

#include "text/VeLineBreaks.h"

#include <QStringDecoder>

#include <cstring>

using namespace velinebreaks;

namespace {

// The line that starts at `pos`: its length; pos moves past its break.
template <typename Unit> qsizetype CutLine(const Unit *u, qsizetype &pos, qsizetype end)
{
    qsizetype p = pos;
    while ((p = NextBreakCandidate(u, p, end)) < end) {
        qsizetype next = 0;
        if (BreakAt(u, p, end, next) != 0) {
            const qsizetype length = p - pos;
            pos = next;
            return length;
        }
        ++p; // a lead byte E2 of another character
    }
    const qsizetype length = end - pos;
    pos = end;
    return length;
}

} // namespace

bool TVeTextSnapshot::TReader::Next(QString &text)
{
    if (fLine >= fPiece.LineCount)
        return false;
    ++fLine;
    if (!fPiece.Data || fPos >= fPiece.Units) {
        text.resize(0);
        return true;
    }
    const qsizetype start = fPos;
    if (fPiece.Utf8) {
        const auto *bytes = static_cast<const unsigned char *>(fPiece.Data);
        const qsizetype length = CutLine(bytes, fPos, fPiece.Units);
        text.resize(length);
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QChar *end =
            decoder.appendToBuffer(text.data(), QByteArrayView(reinterpret_cast<const char *>(bytes) + start, length));
        text.resize(end - text.constData());
    } else {
        const auto *units = static_cast<const char16_t *>(fPiece.Data);
        const qsizetype length = CutLine(units, fPos, fPiece.Units);
        text.resize(length);
        std::memcpy(static_cast<void *>(text.data()), units + start, std::size_t(length) * 2);
    }
    return true;
}
