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
// bytes are put back from the copy. Beside the copy a small journal names the
// file while the write runs: should the program stop in between, the next
// start finds it (FindUnfinishedSaves) and offers the old text back. The new
// file of the usual way has a name of its own form (".index.php.Ab12Cd.saving")
// and is named in a journal too, so that what a stop leaves beside the user's
// file goes at the next start or the next save of that file. A name that is a
// symbolic link saves into the file the link points to, so the link stays.
//
// The name is walked once (platform/WalkedName.h): links on the way are
// followed only where the system's guard of shared folders would follow them
// (another user's link in a sticky folder all may write is refused), and the
// facts, the write in place, the new file beside it and the replace all go
// through the folder that walk reached, never through the name again. What
// another user swaps in at the name meanwhile (a link, another file) is never
// written nor replaced: the save is refused ("... Nothing was written.").

#include <QIODevice>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <vector>

// What decides how a file is saved.
struct TVeSaveFacts {
    bool Exists = false; // a file is at the name
    uid_t Owner = 0;     // its owner, group and permission bits
    gid_t Group = 0;
    mode_t Mode = 0;
    nlink_t Links = 1;           // its number of names
    bool FolderWritable = false; // a new file can be made beside it
    bool CanChown = false;       // the saver can give a new file the owner and group
    bool MountPoint = false;     // the file is mounted at its name (a bound single file): no rename reaches it
};

enum class TVeSaveMethod { Rename, InPlace };

// The facts of the file a save of fileName writes (symbolic links followed as
// the save follows them).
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
// A folder of that name in the user's cache folder.
QString UserCacheFolder(const QString &name);

// Saves the bytes that `write` puts out as the content of fileName. Returns
// what `write` returned; false leaves the old file as it was. Raises
// EFCreateError with the file's name and the system's reason when the file
// cannot be written; the old file is then whole. A failure to keep the copy
// of a file written in place names the copy folder.
bool SaveFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write);

// Saves a copy of the file `original` (a backup) at fileName. The copy is
// always a new file, renamed over the name: whatever sits there (a symbolic
// link, a file with other names) is replaced, never opened and written. The
// copy gets the original's owner, group, permission bits and extended
// attributes before a byte is written; where the owner, group or access list
// cannot be given it is private to the saver, so that it is never more
// readable than the original. Raises EFCreateError, and writes nothing at the
// name, where the folder takes no new file or the name is not the saver's to
// replace (another's file in a shared folder); EFOpenError when the original
// is gone.
bool SaveCopyFile(const QString &fileName, const QString &original, const std::function<bool(QIODevice &out)> &write);

// Where the name of a file whose save was cut off leads now.
enum class TVeNameNow {
    SameFile,  // to the file that was being written
    OtherFile, // elsewhere: a symbolic link, or another file put at the name
    NoFile,    // nowhere: the name is free
};

// A write in place that was cut off: the file may hold part of the new text,
// and the copy holds the old text whole.
struct TVeUnfinishedSave {
    QString FileName;    // the file that was being written
    QString CopyName;    // the whole copy of its old text
    QString JournalName; // the journal that names the two
    // The file is not as the stop left it (another program wrote or replaced
    // it since, or this cannot be told): putting the old text back would
    // replace later work.
    bool Changed = false;
    TVeNameNow Now = TVeNameNow::SameFile;
    qint64 Device = -1, Inode = -1; // of the file written (-1: not recorded)
};

// Looks in the copy folder for what cut-off saves left. What needs no answer
// goes at once: the new files of the usual way, copies of saves that had not
// begun to write, copies of files that still hold the old text. The rest is
// returned, for the user to choose between the old text and the file as it is.
// Saves still running in this or another process are left alone.
std::vector<TVeUnfinishedSave> FindUnfinishedSaves();
// Keeps what the file holds in a new private file (0600) beside the copy,
// puts the old text back into the very file that was being written (the same
// inode, written in place, so that its other names, owner and mode stay),
// then removes the copy and the journal. Returns the name of what was kept.
// Raises EFCreateError, with the copy kept, when the name no longer leads to
// that file (a link or another file now stands there, or none), when the file
// cannot be written, or when what it holds cannot be kept.
QString RestoreUnfinishedSave(const TVeUnfinishedSave &save);
// Writes the old text to a new private file (0600): at the file's own name
// when that is free, else at the first free of "<name>.recovered",
// "<name>.recovered2", ...; then removes the copy and the journal. Nothing at
// the name is opened or followed. Returns the new file's name; raises
// EFCreateError, with the copy kept, when no such file can be written.
QString RestoreUnfinishedSaveToNewFile(const TVeUnfinishedSave &save);
// Keeps the file as it is: removes the copy and the journal.
void DiscardUnfinishedSave(const TVeUnfinishedSave &save);
