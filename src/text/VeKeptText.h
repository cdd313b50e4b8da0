#pragma once
// Unsaved text kept aside when the program has to end without a chance to ask
// (the terminal or the display connection it ran in was lost): one private
// file (0600, in a private folder) per document, which the next start offers
// back. It keeps the text as it would be saved (its own line breaks), how it
// is stored (encoding, byte-order mark, line-break style), the highlighter,
// and what the document's file was when its window last loaded or saved it,
// so that a change another program made since is not written over unasked.
//
// The first of several private folders that takes the file holds it: the
// user's cache folder, else the settings folder, else the runtime folder (a
// full disk often leaves the last one usable). Where none does, a short note
// of what was lost is left where it fits, for the next start to say.

#include "text/VeStoredForm.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class TVeEditStringList;

// What a local file was: its modification time, size and identity, and a
// digest of its bytes (empty when unknown).
struct TVeKeptDisk {
    qint64 TimeMs = -1; // -1: nothing known
    qint64 Size = -1;
    quint64 Inode = 0;
    qint64 TimeNs = 0;
    QByteArray Digest;
    bool Known() const { return TimeMs >= 0; }
    // The same time, size and identity (the digest is not compared).
    bool SameStamp(const TVeKeptDisk &other) const
    {
        return TimeMs == other.TimeMs && Size == other.Size && Inode == other.Inode && TimeNs == other.TimeNs;
    }
};

// The file on an FTP server that a remote document reads and writes: the
// account's identifier, the path on the server, and the file as the document
// last read or wrote it there (what the server showed of it).
struct TVeKeptRemote {
    QString Account; // the account's identifier; empty: not a remote document
    QString Path;
    qint64 Size = -1;
    QString Time;
    bool Exact = false;
    QByteArray Digest;
    bool IsRemote() const { return !Account.isEmpty() && !Path.isEmpty(); }
};

struct TVeKeptText {
    QString FileName; // the document's file; empty for a new or remote document
    TVeKeptRemote Remote; // a remote document's file
    QString Caption;  // what the window was called
    QString Text;     // with the document's own line breaks
    TVeStoredForm Form;
    bool HasForm = false;  // false for texts kept by earlier versions
    QString Highlighter;   // the highlighter's component name; empty for none
    TVeKeptDisk Disk;      // the file as the window had loaded or saved it
    QString Lost;          // not empty: a note that the text could not be kept, and why
    QString Path;          // the file that keeps it
};

// The folders tried in turn; tests set their own (an empty list: the
// program's own).
void SetKeptTextFolders(const QStringList &folders);
QStringList KeptTextFolders();

// The text of the lines as their file would hold it, and how it is stored.
void TakeKeptText(const TVeEditStringList &lines, TVeKeptText &kept);
// Puts a kept text into the lines: its line breaks and how it is stored.
void PutKeptText(const TVeKeptText &kept, TVeEditStringList &lines);

// The file's time, size and identity now (Known() false when it is not there).
TVeKeptDisk KeptDiskOf(const QString &fileName);
// SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray FileDigest(const QString &fileName);

// How the document's file is now against what the text was based on.
enum TVeKeptFileState {
    kfsNoFile,    // the text had no file of its own
    kfsUnchanged, // as it was
    kfsSameBytes, // written since, but with the same bytes
    kfsChanged,   // changed by someone else (or unknown: an older kept text)
    kfsGone,      // no longer there
};
TVeKeptFileState KeptFileState(const TVeKeptText &kept);

// Writes the text to a new file of its own in the first folder that takes it
// whole; returns its name. Empty when no folder did: failure then says why
// (the last folder's reason) and no part is left anywhere.
QString KeepText(const TVeKeptText &kept, QString *failure = nullptr);
// The same for the text of the lines as their file would hold it (and how it
// is stored, which goes into kept): read from the lines straight into the
// file in large blocks, never held whole a second time.
QString KeepLinesText(const TVeEditStringList &lines, TVeKeptText &kept, QString *failure = nullptr);
// Leaves a note that the text of caption could not be kept, and why; false
// when not even that could be written.
bool NoteTextNotKept(const QString &caption, const QString &reason);
// The kept texts and notes of every folder, oldest first; a file that cannot
// be read as one is passed by.
std::vector<TVeKeptText> FindKeptTexts();
void DropKeptText(const TVeKeptText &kept);
