#pragma once
// The text of a buffer as it was loaded, for readers on other threads: the
// loaded blocks in order, each with the index of its first line and its number
// of lines. The blocks stay alive as long as a snapshot does, whatever the
// buffer does meanwhile; the snapshot never sees an edit (it shows the text as
// loaded, which the buffer's owner compares with what changed since).

#include "text/VeBigBuffer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// Blocks that the buffer let go while a snapshot still reads them.
struct TVeTextPin {
    std::mutex Mutex;
    std::vector<TVeBigBuffer> Kept;
};

class TVeTextSnapshot
{
public:
    struct TPiece {
        const void *Data = nullptr; // null: every line of the piece is empty
        qsizetype Units = 0;        // UTF-8 bytes or UTF-16 units
        bool Utf8 = false;
        int FirstLine = 0;
        int LineCount = 0;
    };

    TVeTextSnapshot(std::vector<TPiece> pieces, int lineCount, std::shared_ptr<TVeTextPin> pin)
        : fPieces(std::move(pieces)), fLineCount(lineCount), fPin(std::move(pin))
    {
    }

    int LineCount() const { return fLineCount; }
    const std::vector<TPiece> &Pieces() const { return fPieces; }

    // A line as the piece holds it: UTF-8 bytes or UTF-16 units.
    struct TLineView {
        const void *Data = nullptr;
        qsizetype Units = 0;
        bool Utf8 = false;
        qsizetype Bytes() const { return Utf8 ? Units : 2 * Units; }
        // The line's text into `text` (its memory reused).
        void Decode(QString &text) const;
    };

    // The lines of one piece, in order.
    class TReader
    {
    public:
        explicit TReader(const TPiece &piece) : fPiece(piece) {}
        // The next line as held, and as text (into `text`, its memory reused);
        // false after the piece's last line.
        bool NextView(TLineView &line);
        bool Next(QString &text)
        {
            TLineView line;
            if (!NextView(line))
                return false;
            line.Decode(text);
            return true;
        }

    private:
        const TPiece &fPiece;
        qsizetype fPos = 0;
        int fLine = 0;
    };

private:
    std::vector<TPiece> fPieces;
    int fLineCount = 0;
    std::shared_ptr<TVeTextPin> fPin;
};
