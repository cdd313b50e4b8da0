#pragma once
// The one way the program opens, by its name, a file that it made itself or
// that the user chose, at a name where someone else may have put something
// since: what a stopped save left beside a file, a journal and the old text it
// keeps, a kept unsaved text, the record of the copies a preview runs, the
// lock of a running program, and the user's own file when a save or a start
// comes back to it by name.
//
// In a folder that others may write (a shared web root, mode 1777 or
// group-writable) anyone can put a named pipe, a socket, a device or a
// symbolic link at such a name. Opening a named pipe waits for a partner
// for as long as it takes, a device may act on being opened, and a link
// leads anywhere. So the name is opened without waiting and without following
// a link, and the file is kept open only when it is a regular file (and, by
// default, the user's own); anything else is refused, with the reason in
// words. Nothing is truncated before that is known.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

class QFile;

// Whose file is taken.
enum class TFileWhose {
    Own,    // only the user's own (the effective user's): what the program made
    Anyone, // any owner: the user's document may be another's file they may write
};

// What is done with a symbolic link at the name itself.
enum class TFileLinks {
    Refuse, // the name must be the file (what the program made)
    Follow, // the name may lead to the file (the document as the user named it)
};
// A file the user named (a document, a file to compare, a log, a picture) is
// taken whoever owns it and through links, as a save of it writes through
// them: TFileWhose::Anyone with TFileLinks::Follow. The system itself follows
// the links then, and so refuses what its protection of shared folders
// refuses.

enum class TFileRefusal {
    None,       // opened
    System,     // the system refused (Error says why; ENOENT: nothing there)
    Link,       // a symbolic link stands at the name
    NotRegular, // a named pipe, a socket, a device or a folder
    NotOwn,     // another user's file
};

struct TExistingFile {
    int Fd = -1; // -1: not opened; the caller closes it
    TFileRefusal Refusal = TFileRefusal::System;
    int Error = 0; // the system's error where it refused
    // The file opened, or what stood at the name.
    struct stat Stat {
    };
    explicit operator bool() const { return Fd >= 0; }
    // Why it was not opened, in words ("It is a named pipe, not a regular file").
    QString Reason() const;
};

// Opens the file at path with `access` (O_RDONLY, O_WRONLY or O_RDWR, with
// O_APPEND, and O_CREAT for a file made 0600 where the name is free, never
// where a followed link leads; O_TRUNC is not taken: truncate once the file
// is known). The descriptor is
// close-on-exec and does blocking I/O as usual. Never waits to open, never
// follows a link unless told to, and never opens a file that was seen not to
// be a regular one of the given owner.
TExistingFile OpenExistingFile(const QByteArray &path, int access, TFileWhose whose = TFileWhose::Own,
                               TFileLinks links = TFileLinks::Refuse);
// The same for the name `path` in the folder open at `folder` (a descriptor,
// O_PATH will do; AT_FDCWD: the working folder), as a walk of a name ends
// (platform/WalkedName.h).
TExistingFile OpenExistingFileAt(int folder, const QByteArray &path, int access, TFileWhose whose = TFileWhose::Own,
                                 TFileLinks links = TFileLinks::Refuse);

// Whether path is a folder that only the user can enter: the folder itself at
// the name (not a link), the effective user's own, and closed to group and
// others (mode 0700 or narrower). A folder that another user made, or one of
// the user's own that others may write or enter, is not: what is put in it may
// not stay the user's alone. Says why not in reason.
bool IsPrivateFolder(const QByteArray &path, QString *reason = nullptr);

// Opens `file` for reading on the file at path, through OpenExistingFile:
// false, with the reason in words in `reason`, when it is not taken.
bool OpenExistingForReading(QFile &file, const QString &path, TFileWhose whose, TFileLinks links,
                            QString *reason = nullptr);
