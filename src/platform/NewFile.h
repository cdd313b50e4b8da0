#pragma once
// The one way the program makes a file that holds a user's text: a save's new
// file, the copy a preview runs, a kept unsaved text, a backup, a journal and
// the old text it keeps, an export, a print to a file, a download.
//
// Such a file is born with no more access than it will have when complete:
// the permission bits are given to open(2) itself, so that no other user can
// open it in the moment between its making and a later change of mode. A file
// may be opened up afterwards (once its owner and group are right), never
// narrowed. The file is always new: a name that is taken, a symbolic link
// (dangling or not) included, is refused and never followed.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/types.h>

#include <functional>

class QFile;

// The permission bits a new file is made with.
class TNewFileMode
{
public:
    // A file where there was none: made the owner's alone, then opened up
    // (while still empty) to what the umask leaves of 0666.
    static TNewFileMode Shared() { return TNewFileMode(0600, SharedBits()); }
    // Only the user reads it (copies of old text, journals, downloads).
    static TNewFileMode Private() { return TNewFileMode(0600); }
    // A file that will get `finalMode` once its owner and group are set (a
    // save that replaces a file, a copy made to look like another): until
    // then only the owner's part of it, as another group may hold the file at
    // first; the caller opens it up.
    static TNewFileMode Becoming(mode_t finalMode) { return TNewFileMode(finalMode & 0700); }

    // The bits the file is made with.
    mode_t Bits() const { return m_bits; }
    // The bits it is opened up to at once, once made (0: none).
    mode_t WidenedBits() const { return m_widened; }

private:
    explicit TNewFileMode(mode_t bits, mode_t widened = 0) : m_bits(bits), m_widened(widened) {}
    // What the process's umask leaves of 0666.
    static mode_t SharedBits();
    mode_t m_bits;
    mode_t m_widened;
};

// Makes a new file at path and opens it with `access` (O_RDWR or O_WRONLY,
// with O_APPEND where wanted); close-on-exec. -1 with errno set when it
// cannot; EEXIST when the name is taken.
int CreateNewFile(const QByteArray &path, TNewFileMode mode, int access = O_RDWR);

// Makes a new file at "<prefix><six letters or digits><end>", trying other
// letters while the name is taken; the name made goes to `path`.
int CreateNewFileNamed(const QString &prefix, const char *end, TNewFileMode mode, QByteArray &path,
                       int access = O_RDWR);

// The same in the folder open at `folder` (a descriptor, O_PATH will do), as a
// walk of a name ends (platform/WalkedName.h): `name` is made there, never
// where a name leads; `path` (the folder's path and the name) is what the
// watch below is told.
int CreateNewFileIn(int folder, const QByteArray &name, const QByteArray &path, TNewFileMode mode,
                    int access = O_RDWR);
// "<prefix><six letters or digits><end>" in that folder (prefix a plain name);
// the name made goes to `name`.
int CreateNewFileNamedIn(int folder, const QByteArray &folderPath, const QByteArray &prefix, const char *end,
                         TNewFileMode mode, QByteArray &name, int access = O_RDWR);

// Opens `file` on a new file made at path (the file closes the descriptor).
// False with the system's reason in `error` when it cannot.
bool CreateNewFile(QFile &file, const QString &path, TNewFileMode mode, QString *error = nullptr);

// Tests only: told of each file made here, with the permission bits it had
// the moment it was made.
void SetNewFileWatch(std::function<void(const QByteArray &path, mode_t made)> watch);
