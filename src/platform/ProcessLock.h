#pragma once
// A lock that one process holds as long as it runs: the system's own lock on
// an open file, which the system lets go of when the holder ends in any way.
// Nothing is written to disk for it to hold, so taking it costs no wait for
// the disk.

#include <QString>

class TProcessLock
{
public:
    explicit TProcessLock(QString path) : m_path(std::move(path)) {}
    ~TProcessLock();
    TProcessLock(const TProcessLock &) = delete;
    TProcessLock &operator=(const TProcessLock &) = delete;

    // Takes the lock unless another process holds it; true while held.
    bool TryLock();

    // The holder says that it is ending: it holds the lock until it is gone,
    // but takes on nothing new meanwhile.
    void NoteEnding();
    // Whether the process that holds the lock said it is ending.
    bool HolderEnding() const;

private:
    QString m_path;
    int m_fd = -1;
};
