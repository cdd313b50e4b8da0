#pragma once
// A document's text copied for a reader on another thread, a slice at a
// time from the event loop: copied at once, a large text would keep the
// window from answering for as long as the copy takes. The copy is UTF-8,
// each line's break as GetTextStr gives it, in parts that are never moved as
// they grow; whoever reads it joins them (JoinParts) off the window's thread.
// An edit while the copy goes on starts it again from the text as it is
// then, so that what is handed over is always one state of the text.

#include <QByteArray>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class TVeEditStringList;

using TVeTextParts = std::vector<QByteArray>;

// The parts as one text; each part's memory is given back as it is joined.
QByteArray JoinParts(TVeTextParts parts);

class TVeSlicedTextCopy
{
public:
    // The lines to copy as they are now: null (or other lines) once the
    // document is gone or holds another text, which drops the copy.
    using TSource = std::function<const TVeEditStringList *()>;
    // The whole text, and the change stamp of the lines it is a copy of.
    using TDone = std::function<void(TVeTextParts text, std::uint64_t stamp)>;
    using TDropped = std::function<void()>;

    static constexpr int kSliceMs = 5;

    TVeSlicedTextCopy();
    TVeSlicedTextCopy(const TVeSlicedTextCopy &) = delete;
    TVeSlicedTextCopy &operator=(const TVeSlicedTextCopy &) = delete;

    // Starts a copy (ending the one under way without a word): its first
    // slice runs at once. done gets the text once it is whole, dropped is
    // told when the source lost its lines first. Either may start the next
    // copy.
    void Start(TSource source, TDone done, TDropped dropped = {});
    // Ends the copy under way; neither of its callbacks is called.
    void Stop();
    bool Busy() const { return fLines != nullptr; }
    // The lines being copied, or null.
    const TVeEditStringList *Lines() const { return fLines; }

private:
    void Slice();

    TSource fSource;
    TDone fDone;
    TDropped fDropped;
    const TVeEditStringList *fLines = nullptr;
    std::uint64_t fStamp = 0;
    TVeTextParts fText;
    int fNext = 0;
    QTimer fTimer;
};
