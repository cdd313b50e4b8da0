#pragma once
// Files the program makes for its own passing use (the copy of a document's
// unsaved text that a preview or a syntax check runs) at a name beside a
// user's files. Such a file is made only at a name that nobody held (created
// exclusively, never through a link), and removed only while the name still
// holds that very file: a file the user or another program put there since
// is left alone.
//
// Each such file is noted in a private record in the user's cache folder
// until it is removed, so that a start after the program was stopped before
// it could remove them (killed, its display gone) removes what it left: only
// files still exactly as they were made.

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// The file stays open for as long as a copy of this record lives: its inode
// cannot be freed and given to a file made at the name since, so the name
// holds the file made here exactly while it leads to that inode.
struct TOwnedFile {
    QString Path;
    std::shared_ptr<const int> Handle;
    bool Valid() const { return !Path.isEmpty() && Handle; }
};

// Creates a file (through CreateNewFile) at the first free name of candidate(0), candidate(1), ...
// (at most attempts names; an empty candidate ends the search), writes it with
// write (false: the writing failed) and closes it. The file gets the
// permission bits of mode, or the default of new files (as the umask leaves
// them) when mode is negative; a group >= 0 is given to it where the system
// allows. Until that group is given, the group and others have no access. On failure nothing is left behind, the result is not Valid and
// error says why.
TOwnedFile CreateOwnedFile(const std::function<QString(int attempt)> &candidate, int attempts, int mode, int group,
                           const std::function<bool(QIODevice &out)> &write, QString *error);

// Whether the name still holds the file that was created there.
bool StillOwned(const TOwnedFile &file);
// Removes the file when the name still holds it; true when it was removed.
bool RemoveOwnedFile(const TOwnedFile &file);

// The folder of the records; empty means the user's cache folder. Tests set
// their own.
void SetOwnedFileRecordFolder(const QString &folder);
QString OwnedFileRecordFolder();
// Removes the files that ended programs made and left unchanged, and their
// records (records of programs still running are left alone). Returns the
// names of the files removed.
QStringList RemoveLeftOwnedFiles();
