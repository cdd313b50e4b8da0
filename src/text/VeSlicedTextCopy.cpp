#include "text/VeSlicedTextCopy.h"

#include "text/VeEditStringList.h"

#include <QAnyStringView>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

constexpr int kMaxLinesPerClockLook = 2048;
constexpr qsizetype kBytesPerClockLook = qsizetype(256) << 10;
constexpr qsizetype kPartBytes = qsizetype(4) << 20;

// Lines still held in UTF-8 are copied as they are, so that a slice costs
// little more than its bytes.
void AppendPieceUtf8(QByteArray &text, QAnyStringView piece)
{
    piece.visit([&text](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            text.append(view.data(), view.size());
        else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
            text.append(QString(view).toUtf8());
        else
            text.append(view.toUtf8());
    });
}

} // namespace

QByteArray JoinParts(TVeTextParts parts)
{
    if (parts.size() == 1)
        return std::exchange(parts.front(), {});
    qsizetype size = 0;
    for (const QByteArray &part : parts)
        size += part.size();
    QByteArray text;
    text.reserve(size);
    for (QByteArray &part : parts)
        text.append(std::exchange(part, {}));
    return text;
}

TVeSlicedTextCopy::TVeSlicedTextCopy()
{
    fTimer.setInterval(0);
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Slice(); });
}

int TVeSlicedTextCopy::LinesPerClockLook(qsizetype bytes, int lines)
{
    if (lines <= 0)
        return 1;
    if (bytes <= 0)
        return kMaxLinesPerClockLook;
    return int(std::clamp<qsizetype>(kBytesPerClockLook * lines / bytes, 1, kMaxLinesPerClockLook));
}

void TVeSlicedTextCopy::Start(TSource source, TDone done, TDropped dropped)
{
    Stop();
    fSource = std::move(source);
    fDone = std::move(done);
    fDropped = std::move(dropped);
    fLines = fSource();
    if (!fLines) {
        TDropped told = std::exchange(fDropped, {});
        Stop();
        if (told)
            told();
        return;
    }
    fStamp = fLines->TextStamp();
    Slice();
}

void TVeSlicedTextCopy::Stop()
{
    fTimer.stop();
    fSource = {};
    fDone = {};
    fDropped = {};
    fLines = nullptr;
    fText.clear();
    fNext = 0;
}

void TVeSlicedTextCopy::Slice()
{
    if (!fLines) {
        fTimer.stop();
        return;
    }
    if (fSource() != fLines) {
        TDropped told = std::exchange(fDropped, {});
        Stop();
        if (told)
            told();
        return;
    }
    if (fLines->TextStamp() != fStamp) {
        fText.clear();
        fNext = 0;
        fStamp = fLines->TextStamp();
    }
    QElapsedTimer clock;
    clock.start();
    const int count = fLines->GetCount();
    qsizetype copied = 0;
    for (const QByteArray &part : fText)
        copied += part.size();
    int step = LinesPerClockLook(copied, fNext);
    while (fNext < count) {
        const int end = std::min(count, fNext + step);
        qsizetype bytes = 0;
        fLines->ForEachTextPiece(fNext, end, [this, &bytes](QAnyStringView piece) {
            if (fText.empty() || fText.back().size() >= kPartBytes) {
                fText.emplace_back();
                fText.back().reserve(kPartBytes + 4096);
            }
            const qsizetype before = fText.back().size();
            AppendPieceUtf8(fText.back(), piece);
            bytes += fText.back().size() - before;
        });
        step = LinesPerClockLook(bytes, end - fNext);
        fNext = end;
        if (fNext < count && clock.elapsed() >= kSliceMs) {
            if (!fTimer.isActive())
                fTimer.start();
            return;
        }
    }
    TVeTextParts text = std::exchange(fText, {});
    const std::uint64_t stamp = fStamp;
    TDone done = std::exchange(fDone, {});
    Stop();
    if (done)
        done(std::move(text), stamp);
}
