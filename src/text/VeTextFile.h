#pragma once
// Reading and writing text files: how the bytes encode text (UTF-8, UTF-16 LE or
// BE, or the ANSI code page, each with or without a byte-order mark), decoding
// them into a string list, and writing a list back in a chosen encoding.
//
// A file loads and saves byte-identical: UTF-8 whose bytes later turn out not
// to be UTF-8 loads as ANSI, every ANSI byte maps to its own character, UTF-16
// units are taken whole (U+0000 included). A save that would lose characters is
// refused with EVeEncoding unless the caller allows the loss; saving to a file
// never destroys the old file before the new one is complete.

#include "text/UnicodeStrings.h"
#include "text/VeEncoding.h"

#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// Bytes looked at to decide whether a file is UTF-8.
inline constexpr qsizetype kUtf8ProbeSize = 16384;

// True when the probe of the stream's next bytes starts with the UTF-8 mark or
// its first non-ASCII sequence is well-formed UTF-8. The position is kept.
bool IsUTF8(QIODevice &stream, bool &withBOM);
// UTF-8 (see IsUTF8, and for a probe of plain ASCII or an empty stream), else
// UTF-16 by its mark, else ANSI. The position is kept.
TVeEncoding GetEncoding(QIODevice &stream, bool &withBOM);

// Detects the encoding and loads the rest of the stream into the list. Returns
// the encoding the text was read in.
TVeEncoding LoadFromStream(TUnicodeStrings &list, QIODevice &stream, bool &withBOM);
// Loads the rest of the stream in the given encoding, skipping its mark when
// present. UTF-8 that is not well-formed is read as ANSI instead (the return
// value says so), and so is UTF-16 of odd length unless `odd` says otherwise.
// The list is replaced only once all bytes were read. Both forms leave the
// encoding and the mark in the list's stored form.
TVeEncoding LoadFromStream(TUnicodeStrings &list, QIODevice &stream, TVeEncoding encoding, bool &withBOM,
                           TVeOddLength odd = TVeOddLength::Refuse);

// A text read and decoded for a list but kept apart from it until Apply, so
// that the reading may run on another thread while the list is in use (a
// list's text load touches the list only when it finishes).
struct TVeTextRead {
    std::unique_ptr<TUnicodeTextLoad> Load;
    TVeEncoding Encoding = seUTF8;
    bool WithBOM = false;
    // Replaces the list's strings, encoding and mark by what was read.
    void Apply(TUnicodeStrings &list);
};

// Told how many bytes of how many were read, between pieces of a read; it may
// raise to stop the reading.
using TVeReadProgress = std::function<void(qint64 done, qint64 total)>;

// Makes the load a text is read into (a list's BeginTextLoad, or a load for a
// list to come).
using TVeTextLoadFactory = std::function<std::unique_ptr<TUnicodeTextLoad>()>;

// LoadFromStream in two steps: the reading and decoding of the rest of the
// stream, then TVeTextRead::Apply.
TVeTextRead ReadTextStream(const TVeTextLoadFactory &newLoad, QIODevice &stream, const TVeReadProgress &progress = {});
TVeTextRead ReadTextStream(const TVeTextLoadFactory &newLoad, QIODevice &stream, TVeEncoding encoding,
                           TVeOddLength odd = TVeOddLength::Refuse, const TVeReadProgress &progress = {});
// The same for a file; raises EFOpenError when it cannot be opened.
TVeTextRead ReadTextFile(const TVeTextLoadFactory &newLoad, const QString &fileName,
                         const TVeReadProgress &progress = {});

// Writes the list's text (the line buffer's in its file form). Raises
// EVeEncoding when the encoding cannot carry the text and allowLoss is false,
// at the first unit it cannot carry: the stream then holds a part (a save
// through WriteFile keeps the old file). With allowLoss such units are
// replaced.
void SaveToStream(const TUnicodeStrings &list, QIODevice &stream, TVeEncoding encoding, bool withBOM,
                  bool allowLoss = false);
void SaveToStream(const QString &text, QIODevice &stream, TVeEncoding encoding, bool withBOM,
                  bool allowLoss = false);

// Whether a save may replace characters that the encoding cannot carry.
enum class TVeLossPolicy { Refuse, Allow };

// Writes the list as its stored form says: encoding, mark and line breaks.
void SaveToStream(const TUnicodeStrings &list, QIODevice &stream, TVeLossPolicy loss = TVeLossPolicy::Refuse);
void SaveToFile(const TUnicodeStrings &list, const QString &fileName, TVeLossPolicy loss = TVeLossPolicy::Refuse);

// Opens a file the user named for reading, through the door for existing
// names (any owner's, through links; never waiting, a regular file only);
// raises EFOpenError with the reason in words when it cannot.
void OpenForReading(QFile &file, const QString &fileName);
// Writes a file through a temporary one that replaces the old file only when
// `write` returns true; raises EFCreateError when that fails. Returns what
// `write` returned.
bool WriteFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write);

// File forms of the above. Loading raises EFOpenError when the file cannot be
// opened; saving goes through a temporary file that replaces the old one only
// when complete, and raises EFCreateError when that fails.
TVeEncoding LoadFromFile(TUnicodeStrings &list, const QString &fileName, bool &withBOM);
void SaveToFile(const TUnicodeStrings &list, const QString &fileName, TVeEncoding encoding, bool withBOM,
                bool allowLoss = false);

// True when the encoding carries every character of the list's text: a walk
// of the whole text.
bool CanSaveInEncoding(const TUnicodeStrings &list, TVeEncoding encoding);
// Whether a save must walk the text before it writes to learn that the
// encoding carries it (and ask what to do, before a byte or a backup copy is
// written): only for an ANSI code page. UTF-16 carries every unit, and UTF-8
// every one but an unpaired surrogate, which a save that refuses loss meets
// as it writes: it stops there, and the old file stays.
bool EncodingNeedsCheck(TVeEncoding encoding);

// Messages of the failures above.
QString FileOpenMessage(const QString &fileName, const QString &reason);
QString FileCreateMessage(const QString &fileName, const QString &reason);
QString LossyEncodingMessage(TVeEncoding encoding);

// The questions every writer of a user's file asks before it saves: the text
// would lose characters (in ANSI, Yes saves as UTF-8, No replaces them with
// "?", Cancel does not save; otherwise Yes replaces them with U+FFFD), the
// file was changed by another program, the file is read-only. encodingName
// names an ANSI code page other than the setting's.
QString LossySaveQuestion(TVeEncoding encoding, const QString &encodingName = QString());
QString OverwriteChangedQuestion(const QString &fileName);
QString OverwriteReadOnlyQuestion(const QString &fileName);
QString EncodingName(TVeEncoding encoding);
