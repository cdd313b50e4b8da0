/*
 * Copies a document's lines into UTF-8 parts over several event-loop turns. Start runs the first
 * slice at once, and a zero-interval timer runs each later slice until every line is copied. Each
 * slice checks that the source still gives the same lines; when the stamp has changed, it starts
 * over from line zero. Callbacks are taken out and Stop is called before they run, so they may
 * start a new copy.
 */
#include "text/VeSlicedTextCopy.h"

#include "text/VeEditStringList.h"
#include "text/VeTextPieces.h"

#include <QAnyStringView>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// 262,144 units are copied between looks at the clock; parts are 4 MiB unless one piece needs
// more.
constexpr qsizetype kUnitsPerClockLook = qsizetype(256) << 10;
constexpr qsizetype kPartBytes = qsizetype(4) << 20;

// The most bytes a piece can take in UTF-8.
qsizetype MostUtf8Bytes(QAnyStringView piece)
{
    // A bound, not a count: Latin-1 takes at most 2 bytes a character and UTF-16 at most 3 a unit
    // (a pair takes 4 bytes for 2 units).
    return piece.visit([](auto view) -> qsizetype {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            return view.size();
        else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
            return view.size() * 2;
        else
            return view.size() * 3;
    });
}

} // namespace

QByteArray JoinParts(TVeTextParts parts)
{
    // A single part is handed back without copying.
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
    // Interval 0: the next slice runs as soon as the event loop has served what is waiting.
    fTimer.setInterval(0);
    QObject::connect(&fTimer, &QTimer::timeout, [this] { Slice(); });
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
    // Other lines, or none, mean the document changed hands: the copy is dropped, not restarted.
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
    const TVePieceSink put = [this](QAnyStringView piece) {
        // A piece that would outgrow its part's memory starts a new part: a
        // part that grew would be copied whole into new memory.
        const qsizetype most = MostUtf8Bytes(piece);
        if (fText.empty() || fText.back().size() + most > fText.back().capacity()) {
            fText.emplace_back();
            fText.back().reserve(std::max(kPartBytes, most));
        }
        AppendPieceUtf8(fText.back(), piece);
    };
    while (fNext < count) {
        // The clock is looked at after about as much text, however long
        // the lines are.
        fNext = fLines->ForEachTextPieceWithin(fNext, count, kUnitsPerClockLook, put);
        // The clock is read only between batches, so a slice can run past 5 ms by one batch.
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
