/*
 * Splits a snapshot piece into its lines one at a time and turns a held line into a QString. A
 * reader keeps a byte or unit offset and a line counter, so lines come out in order and never
 * twice.
 */
#include "text/VeTextSnapshot.h"

#include "text/VeLineBreaks.h"

#include <QStringDecoder>

#include <cstring>

using namespace velinebreaks;

namespace {

// The line that starts at `pos`: its length; pos moves past its break.
template <typename Unit> qsizetype CutLine(const Unit *u, qsizetype &pos, qsizetype end)
{
    std::uint8_t kind = 0;
    qsizetype next = 0;
    // LineEnd gives where the line's text ends and, in next, where the following line starts past
    // its break.
    const qsizetype length = LineEnd(u, pos, end, kind, next) - pos;
    pos = next;
    return length;
}

} // namespace

bool TVeTextSnapshot::TReader::NextView(TLineView &line)
{
    if (fLine >= fPiece.LineCount)
        return false;
    ++fLine;
    line = TLineView{nullptr, 0, fPiece.Utf8};
    // Lines past the held units, or of a piece without data, come out empty but still count toward
    // LineCount.
    if (!fPiece.Data || fPos >= fPiece.Units)
        return true;
    const qsizetype start = fPos;
    if (fPiece.Utf8) {
        const auto *bytes = static_cast<const unsigned char *>(fPiece.Data);
        line.Units = CutLine(bytes, fPos, fPiece.Units);
        line.Data = bytes + start;
    } else {
        const auto *units = static_cast<const char16_t *>(fPiece.Data);
        line.Units = CutLine(units, fPos, fPiece.Units);
        line.Data = units + start;
    }
    return true;
}

void TVeTextSnapshot::TLineView::Decode(QString &text) const
{
    if (Units == 0) {
        text.resize(0);
        return;
    }
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so Units is room enough; the
    // decoder's end then trims the string.
    text.resize(Units);
    if (Utf8) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QChar *end = decoder.appendToBuffer(text.data(), QByteArrayView(static_cast<const char *>(Data), Units));
        text.resize(end - text.constData());
    } else {
        std::memcpy(static_cast<void *>(text.data()), Data, std::size_t(Units) * 2);
    }
}
