#pragma once
// Where a name the user gave leads, decided once, on the very folders and file
// that are then written.
//
// A program that writes through symbolic links (a save keeps a link a link by
// writing the file it leads to) resolves the links itself, so the system's
// protection of shared folders never sees them: in a sticky folder that every
// user may write (mode 1777, as /tmp or a shared web root) another user's
// link would lead the user's text into one of the user's other files. So the
// name is walked folder by folder, each opened without following a link
// (O_PATH | O_NOFOLLOW), and a link met on the way is followed only where the
// system would follow it (the user's own, or the sticky folder owner's, or
// any in a folder that is not shared), by reading that very link. The walk
// ends with the folder that holds the file, open, and the file's name in it:
// every later step (the facts, the open for a write in place, the new file
// beside it, the rename over it) goes through that folder, never through the
// name again. Should someone swap another thing in at the final name after
// the walk, Unchanged() says so, and opening the name without following a link
// refuses a link put there.

#include "platform/ExistingFile.h"

#include <QByteArray>

#include <sys/stat.h>

struct TWalkedName {
    TWalkedName() = default;
    ~TWalkedName();
    TWalkedName(TWalkedName &&other) noexcept;
    TWalkedName &operator=(TWalkedName &&other) noexcept;
    TWalkedName(const TWalkedName &) = delete;
    TWalkedName &operator=(const TWalkedName &) = delete;

    // The folder that holds the final name, open (O_PATH); -1 where the walk
    // stopped short (Error or Refused says why). Closed with this.
    int Folder = -1;
    // What stands at the final name, open without following it (O_PATH |
    // O_NOFOLLOW), -1 where nothing does (the file is still to be made).
    // Closed with this.
    int File = -1;
    QByteArray Name;      // the final name in Folder
    QByteArray Path;      // the folder's path and the name, links resolved (for messages and records)
    struct stat Stat {};  // of File
    int Error = 0;        // the system's error where the walk stopped (a folder missing, a loop of links)
    QByteArray Refused;   // the link not followed, as met on the way: another user's in a shared folder

    explicit operator bool() const { return Folder >= 0; }
    bool Exists() const { return File >= 0; }
    QByteArray FolderPath() const;
    // True while the final name still holds the file walked to (the same
    // device and inode, not a link put there since), or still nothing.
    bool Unchanged() const;
    // True when `name` in Folder holds the file walked to (not a link).
    bool Unchanged(const char *name) const;
    // True when an open descriptor is of the file walked to.
    bool IsFile(int fd) const;
    // Hands File over to the caller, who closes it (Stat stays).
    int ReleaseFile();
};

// Walks path (relative to the working folder unless absolute), following the
// links met on the way as the system's protection of shared folders would.
// `last` says what is done with a link at the final name: followed by the
// same rule (a save that writes through it), or taken as the thing at the
// name (what is replaced whole, as a backup replaces whatever stood there).
// A final name of "." or "..", or a path that ends in a folder, is EISDIR;
// more than 40 links, ELOOP.
TWalkedName WalkName(const QByteArray &path, TFileLinks last = TFileLinks::Follow);

// What the system asks before it follows a link it met in a folder: the
// link is the user's own, or the folder is not a sticky one all may write, or
// the link is the folder owner's.
bool WouldFollowLink(const struct stat &link, const struct stat &folder);
