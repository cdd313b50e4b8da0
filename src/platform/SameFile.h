#pragma once
// Which file a document's name stands for.
//
// A document keeps the name it was given (by the user, a project, a kept
// text or a second start): made absolute and clean, with its symbolic links
// kept as names. What a link leads to is decided where the file is opened or
// written, by the rules there (a save refuses another user's link in a shared
// folder); resolving it once, when the window opens, would tie the window to
// whatever the link led to then, and someone who may rename in that folder
// chooses that.
//
// Two names are one document when they lead to one file at the time of the
// look: the same device and inode (a link and its target, two hard links, two
// spellings of one path). A name where nothing is yet (a document whose file
// was removed, a file still to be made) is one document only with the same
// clean absolute name.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

#include <sys/stat.h>

// A file as the system knows it, whatever its names.
struct TFileId {
    quint64 Device = 0;
    quint64 Inode = 0;
    friend bool operator==(const TFileId &, const TFileId &) = default;
};
std::size_t qHash(const TFileId &id, std::size_t seed = 0) noexcept;

inline TFileId FileIdOf(const struct stat &st)
{
    return TFileId{quint64(st.st_dev), quint64(st.st_ino)};
}

// The file the name leads to now, its links followed as an open follows
// them; none where nothing is there or it cannot be looked at.
std::optional<TFileId> FileIdOf(const QString &name);
// The same for a name in the open folder `folderFd`.
std::optional<TFileId> FileIdAt(int folderFd, const QByteArray &name);

// The name a document goes by: absolute (against the current folder) and
// clean ("." and ".." and doubled slashes taken out as written), its links
// kept. Empty for an empty name.
QString DocumentFileName(const QString &name);

// Whether the two names stand for one document now (see above). An empty
// name is no document.
bool SameDocumentFile(const QString &a, const QString &b);
