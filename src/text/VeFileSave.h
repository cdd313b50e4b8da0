#pragma once
// Saving a file so that nothing is lost and nothing about the file changes but
// its content.
//
// The usual way writes a new file beside the old one and renames it over the
// name: the old text stays whole until the new one is complete. It is taken
// only where the new file can be given everything the old one had: its owner,
// group and permission bits, and its single name (a file with hard links would
// lose them). Otherwise the old file is written in place, after a whole copy
// of it was made in the user's cache folder; should the write fail, the old
// bytes are put back from the copy, and should the program stop in between,
// the copy is still there. A name that is a symbolic link saves into the file
// the link points to, so the link stays.

#include <QIODevice>
#include <QString>

#include <sys/types.h>

#include <functional>

// What decides how a file is saved.
struct TVeSaveFacts {
    bool Exists = false; // a file is at the name
    uid_t Owner = 0;     // its owner, group and permission bits
    gid_t Group = 0;
    mode_t Mode = 0;
    nlink_t Links = 1;           // its number of names
    bool FolderWritable = false; // a new file can be made beside it
    bool CanChown = false;       // the saver can give a new file the owner and group
};

enum class TVeSaveMethod { Rename, InPlace };

// The facts of the file a save of fileName writes (symbolic links followed).
TVeSaveFacts SaveFactsOf(const QString &fileName);
TVeSaveMethod ChooseSaveMethod(const TVeSaveFacts &facts);

// True when the file exists and its permission bits, or the system for this
// user, forbid writing it: a save should ask first. (The permission bits count
// for the superuser too, whom the system lets write anything.)
bool IsReadOnlyFile(const QString &fileName);

// The folder that holds the copies of files written in place while such a
// write runs; empty means the user's cache folder. Tests set their own.
void SetSaveCopyFolder(const QString &folder);
QString SaveCopyFolder();

// Saves the bytes that `write` puts out as the content of fileName. Returns
// what `write` returned; false leaves the old file as it was. Raises
// EFCreateError with the file's name and the system's reason when the file
// cannot be written; the old file is then whole.
bool SaveFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write);
