/*
 * Decides how a stream's bytes encode text, reads them into a text load, and writes a list's text
 * back in a chosen encoding. GetEncoding peeks at a probe without moving the position.
 * ReadTextStream skips a matching mark, then decodes through a progress sink into a load made by
 * the factory; when decoding refuses, it seeks back and reads every byte again as ANSI. Apply
 * later moves the load into the list together with the encoding and mark. Saves hand the list's
 * file text as pieces to WriteText, which checks loss during its single walk. The rest builds
 * message and question strings.
 */
#include "text/VeTextFile.h"

#include "platform/ExistingFile.h"

#include "text/VeAnsiCodec.h"
#include "text/VeEditStringList.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeTextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// A continuation byte has the top bits 10, that is 0x80..0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether the first non-ASCII sequence of the probe is well-formed UTF-8.
bool FirstSequenceIsUtf8(const QByteArray &probe)
{
    const auto *p = reinterpret_cast<const unsigned char *>(probe.constData());
    const qsizetype n = probe.size();
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    // Pure ASCII returns false here; GetEncoding handles that case on its own.
    if (i == n)
        return false; // pure ASCII
    const unsigned char lead = p[i];
    // need counts the continuation bytes the lead byte calls for. secondLow and secondHigh narrow
    // the second byte's range to rule out overlong forms (E0), surrogates (ED) and code points
    // past U+10FFFF (F4).
    int need = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        need = 2;
        secondLow = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        need = 2;
        secondHigh = 0x9F;
    } else if (lead == 0xF0) {
        need = 3;
        secondLow = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        need = 3;
        secondHigh = 0x8F;
    } else {
        return false; // 0x80..0xC1, 0xF5..0xFF
    }
    int run = 0;
    // The run must match need exactly. For example, C3 A9 'x' gives run 1 and passes, C3 A9 A9
    // gives run 2 and fails, and a sequence cut off by the end of the probe falls short and fails.
    while (run < 4 && i + 1 + run < n && IsContinuation(p[i + 1 + run]))
        ++run;
    if (run != need)
        return false;
    // p[i + 1] exists here because run equals need, which is at least 1.
    return p[i + 1] >= secondLow && p[i + 1] <= secondHigh;
}

// A line buffer is held as it is for the whole of its save (a save under a
// pulse lets the window's timers run, also while it copies or syncs a file):
// what is written is one text.
void HoldForSave(const TUnicodeStrings &list, std::optional<TVeEditStringList::TSaveHold> &hold)
{
    // Only a TVeEditStringList gets a hold. It lives in the caller's optional, so it lasts until
    // that caller returns.
    if (const auto *lines = dynamic_cast<const TVeEditStringList *>(&list))
        hold.emplace(*lines);
}

TVeTextPieces FilePieces(const TUnicodeStrings &list)
{
    // The list is captured by reference, so the pieces must not outlive it.
    return [&list](const TVePieceSink &put) { list.ForEachFileTextPiece(put); };
}

void WriteText(const TVeTextPieces &pieces, QIODevice &stream, TVeEncoding encoding, bool withBOM, bool allowLoss)
{
    // The text is checked as it is written, in the one walk: a save of a
    // large text walks it no more than once.
    const std::shared_ptr<const TVeAnsiCodec> ansi = AnsiCodec();
    // The mark goes out before any text byte. Callers pass withBOM false for ANSI.
    if (withBOM)
        WriteBOM(stream, encoding);
    // With allowLoss false the encoder stops at the first unit it cannot carry. The bytes before
    // that unit are already on the stream when EVeEncoding is raised.
    if (!EncodeToDevice(stream, pieces, encoding, ansi.get(), allowLoss ? TVeAtLoss::Replace : TVeAtLoss::Stop))
        throw EVeEncoding(LossyEncodingMessage(encoding));
}

// Passes a decoded text on and tells the progress of the reading after each
// piece.
class TProgressSink : public TUnicodeTextSink
{
public:
    // fTotal is -1 for a sequential device, whose size is not known; otherwise it is the byte
    // count from start to the end.
    TProgressSink(TUnicodeTextSink &to, QIODevice &in, qint64 start, const TVeReadProgress &progress)
        : fTo(to), fIn(in), fStart(start), fTotal(in.isSequential() ? -1 : in.size() - start), fProgress(progress)
    {
    }
    char16_t *Reserve(qsizetype units) override { return fTo.Reserve(units); }
    void Commit(qsizetype units) override
    {
        fTo.Commit(units);
        // Progress is told after each piece, so a progress function that raises stops the read
        // between pieces.
        Tell();
    }
    void AppendUtf8(QByteArrayView bytes) override
    {
        fTo.AppendUtf8(bytes);
        Tell();
    }
    void SizeHint(qint64 bytes) override { fTo.SizeHint(bytes); }

private:
    void Tell()
    {
        // done counts from start, so a skipped mark is included.
        if (fProgress)
            fProgress(fIn.pos() - fStart, fTotal);
    }

    TUnicodeTextSink &fTo;
    QIODevice &fIn;
    qint64 fStart;
    qint64 fTotal;
    const TVeReadProgress &fProgress;
};

TVeTextLoadFactory LoadsOf(TUnicodeStrings &list)
{
    // Each call begins a fresh load. A fallback to ANSI calls it a second time and drops the first
    // load.
    return [&list] { return list.BeginTextLoad(); };
}

// The one-step loads: the text read goes straight into the list.
TVeEncoding ApplyRead(TUnicodeStrings &list, TVeTextRead &read, bool &withBOM)
{
    read.Apply(list);
    withBOM = read.WithBOM;
    return read.Encoding;
}

} // namespace

bool IsUTF8(QIODevice &stream, bool &withBOM)
{
    withBOM = false;
    const QByteArray probe = stream.peek(kUtf8ProbeSize);
    // An empty stream is not UTF-8 here, yet GetEncoding still picks UTF-8 for it, because all_of
    // on an empty probe is true.
    if (probe.isEmpty())
        return false;
    if (probe.startsWith("\xEF\xBB\xBF")) {
        withBOM = true;
        return true;
    }
    return FirstSequenceIsUtf8(probe);
}

TVeEncoding GetEncoding(QIODevice &stream, bool &withBOM)
{
    if (IsUTF8(stream, withBOM))
        return seUTF8;
    withBOM = false;
    // Plain ASCII (or nothing) is UTF-8 without a mark, so that characters
    // typed later save as UTF-8. Should a byte beyond the probe not be UTF-8
    // after all, loading falls back to ANSI.
    const QByteArray probe = stream.peek(kUtf8ProbeSize);
    // A probe that failed the UTF-8 check but holds only ASCII bytes cannot reach the checks
    // below: it is chosen as UTF-8 here.
    if (std::all_of(probe.cbegin(), probe.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return seUTF8;
    // A single non-ASCII byte is too short for a UTF-16 mark and reads as ANSI. For example, FF FE
    // 41 00 fails the UTF-8 check at FF and yields UTF-16 LE with a mark.
    const QByteArray head = probe.first(std::min<qsizetype>(2, probe.size()));
    if (head.size() < 2)
        return seAnsi;
    withBOM = true;
    if (head == "\xFF\xFE")
        return seUTF16LE;
    if (head == "\xFE\xFF")
        return seUTF16BE;
    withBOM = false;
    return seAnsi;
}

void TVeTextRead::Apply(TUnicodeStrings &list)
{
    TUnicodeUpdateScope update(list);
    // Load is reset after use, so a second Apply only sets the encoding and the mark again.
    if (Load)
        Load->FinishInto(list);
    Load.reset();
    list.SetEncoding(Encoding);
    list.SetWithBOM(WithBOM);
}

TVeTextRead ReadTextStream(const TVeTextLoadFactory &newLoad, QIODevice &stream, const TVeReadProgress &progress)
{
    // The wrapper lets detection peek at the stream and lets the inner read seek back on a
    // fallback.
    TVeRandomAccess access(stream);
    bool withBOM = false;
    const TVeEncoding encoding = GetEncoding(access.Device(), withBOM);
    return ReadTextStream(newLoad, access.Device(), encoding, TVeOddLength::Refuse, progress);
}

TVeTextRead ReadTextStream(const TVeTextLoadFactory &newLoad, QIODevice &stream, TVeEncoding encoding, TVeOddLength odd,
                           const TVeReadProgress &progress)
{
    TVeRandomAccess access(stream);
    QIODevice &in = access.Device();
    // start is taken before the mark is skipped, so a fallback re-reads the mark bytes as ANSI
    // characters.
    const qint64 start = in.pos();
    TVeTextRead read;
    read.Encoding = encoding;
    const char *mark = encoding == seUTF8 ? "\xEF\xBB\xBF" : encoding == seUTF16LE ? "\xFF\xFE"
                                                         : encoding == seUTF16BE ? "\xFE\xFF" : nullptr;
    // The mark is skipped only when the bytes actually match it. A UTF-8 text without a mark keeps
    // WithBOM false.
    if (mark && in.peek(qsizetype(qstrlen(mark))) == mark) {
        in.skip(qstrlen(mark));
        read.WithBOM = true;
    }
    const std::shared_ptr<const TVeAnsiCodec> ansi = AnsiCodec();
    read.Load = newLoad();
    TProgressSink sink(*read.Load, in, start, progress);
    // Decoding reports false for malformed UTF-8, or for odd-length UTF-16 under Refuse. The sink
    // then holds a partial text, which the new load below replaces.
    if (!DecodeDevice(in, encoding, sink, odd, ansi.get())) {
        // Not UTF-8 after all, or UTF-16 with an odd byte at the end: every
        // byte, the mark included, is read as ANSI, so a save gives it back.
        read.Encoding = seAnsi;
        read.WithBOM = false;
        if (!in.seek(start))
            throw EReadError(QStringLiteral("Stream read error"));
        read.Load = newLoad();
        TProgressSink again(*read.Load, in, start, progress);
        // ANSI decoding has no refusal case, so its result is not checked.
        DecodeDevice(in, seAnsi, again, TVeOddLength::Drop, ansi.get());
    }
    return read;
}

TVeTextRead ReadTextFile(const TVeTextLoadFactory &newLoad, const QString &fileName, const TVeReadProgress &progress)
{
    QFile file;
    // The QFile closes when it goes out of scope, after the whole read.
    OpenForReading(file, fileName);
    return ReadTextStream(newLoad, file, progress);
}

TVeEncoding LoadFromStream(TUnicodeStrings &list, QIODevice &stream, bool &withBOM)
{
    TVeTextRead read = ReadTextStream(LoadsOf(list), stream);
    return ApplyRead(list, read, withBOM);
}

TVeEncoding LoadFromStream(TUnicodeStrings &list, QIODevice &stream, TVeEncoding encoding, bool &withBOM,
                           TVeOddLength odd)
{
    TVeTextRead read = ReadTextStream(LoadsOf(list), stream, encoding, odd);
    return ApplyRead(list, read, withBOM);
}

void SaveToStream(const TUnicodeStrings &list, QIODevice &stream, TVeEncoding encoding, bool withBOM, bool allowLoss)
{
    // ANSI never gets a mark, even when withBOM is true.
    WriteText(FilePieces(list), stream, encoding, withBOM && encoding != seAnsi, allowLoss);
}

void SaveToStream(const QString &text, QIODevice &stream, TVeEncoding encoding, bool withBOM, bool allowLoss)
{
    // The whole string is passed as one piece.
    const TVeTextPieces pieces = [&text](const TVePieceSink &put) { put(QStringView(text)); };
    WriteText(pieces, stream, encoding, withBOM && encoding != seAnsi, allowLoss);
}

void SaveToStream(const TUnicodeStrings &list, QIODevice &stream, TVeLossPolicy loss)
{
    const TVeStoredForm &form = list.StoredForm();
    // The stored form decides both the encoding and whether a mark is written.
    WriteText(FilePieces(list), stream, form.Encoding, form.WritesBOM(), loss == TVeLossPolicy::Allow);
}

void SaveToFile(const TUnicodeStrings &list, const QString &fileName, TVeLossPolicy loss)
{
    std::optional<TVeEditStringList::TSaveHold> hold;
    HoldForSave(list, hold);
    // The lambda returns true so that the temporary file replaces the old one. An exception raised
    // by the save passes through WriteFile instead.
    WriteFile(fileName, [&](QIODevice &out) {
        SaveToStream(list, out, loss);
        return true;
    });
}

void OpenForReading(QFile &file, const QString &fileName)
{
    QString reason;
    if (!OpenExistingForReading(file, fileName, TFileWhose::Anyone, TFileLinks::Follow, &reason))
        throw EFOpenError(FileOpenMessage(fileName, reason));
}

bool WriteFile(const QString &fileName, const std::function<bool(QIODevice &out)> &write)
{
    // Forwards to SaveFile, which does the temporary-file handling.
    return SaveFile(fileName, write);
}

TVeEncoding LoadFromFile(TUnicodeStrings &list, const QString &fileName, bool &withBOM)
{
    TVeTextRead read = ReadTextFile(LoadsOf(list), fileName);
    return ApplyRead(list, read, withBOM);
}

void SaveToFile(const TUnicodeStrings &list, const QString &fileName, TVeEncoding encoding, bool withBOM,
                bool allowLoss)
{
    std::optional<TVeEditStringList::TSaveHold> hold;
    HoldForSave(list, hold);
    WriteFile(fileName, [&](QIODevice &out) {
        SaveToStream(list, out, encoding, withBOM, allowLoss); // on failure the old file stays
        return true;
    });
}

bool CanSaveInEncoding(const TUnicodeStrings &list, TVeEncoding encoding)
{
    return CanEncodeText(FilePieces(list), encoding);
}

// UTF-8 and UTF-16 loss shows up during the write itself, so only ANSI needs a walk beforehand.
bool EncodingNeedsCheck(TVeEncoding encoding) { return encoding == seAnsi; }

QString FileOpenMessage(const QString &fileName, const QString &reason)
{
    // The message names the absolute path, even when a relative name was given.
    return QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

QString FileCreateMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), reason);
}

QString EncodingName(TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        return QStringLiteral("UTF-8");
    case seUTF16LE:
        return QStringLiteral("UTF-16 LE");
    case seUTF16BE:
        return QStringLiteral("UTF-16 BE");
    case seAnsi:
        break;
    }
    // ANSI, and any value the switch does not match, falls through to the code-page name.
    return QStringLiteral("ANSI (%1)").arg(AnsiCodePage());
}

QString LossyEncodingMessage(TVeEncoding encoding)
{
    return QStringLiteral("The text holds characters that cannot be saved in %1").arg(EncodingName(encoding));
}

QString LossySaveQuestion(TVeEncoding encoding, const QString &encodingName)
{
    // An empty encodingName falls back to the setting's name for the encoding.
    const QString name = encodingName.isEmpty() ? EncodingName(encoding) : encodingName;
    const QString lost = QStringLiteral("The text holds characters that cannot be saved in %1").arg(name);
    // Only ANSI offers a way out through UTF-8, so it has three answers where the others have two.
    if (encoding == seAnsi)
        return QStringLiteral("%1.\n\nYes: save as UTF-8.\nNo: save as %2, replacing them with \"?\".\n"
                              "Cancel: do not save.")
            .arg(lost, name);
    // Unpaired surrogates, which no UTF-8 text can hold.
    return QStringLiteral("%1.\n\nYes: save, replacing them with U+FFFD.\nNo or Cancel: do not save.").arg(lost);
}

namespace {

// A save writes through a symbolic link into the file it points to: a
// question about overwriting says where Yes writes.
QString LinkNote(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A file that is not a link gets an empty note, so the question gains no extra line.
    if (!info.isSymLink())
        return QString();
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when the link's target does not exist; the raw link target is
    // shown then.
    return QStringLiteral("\n%1 is a symbolic link: Yes writes into the file it points to, %2.")
        .arg(fileName, canonical.isEmpty() ? info.symLinkTarget() : canonical);
}

} // namespace

QString OverwriteChangedQuestion(const QString &fileName)
{
    // The link note goes right after the first sentence, before the question line.
    return QStringLiteral("%1 has been changed by another program since it was loaded or saved.%2\n"
                          "Do you want to overwrite it ?")
        .arg(fileName, LinkNote(fileName));
}

QString OverwriteReadOnlyQuestion(const QString &fileName)
{
    return QStringLiteral("%1 is read-only.%2\nDo you want to overwrite it ?").arg(fileName, LinkNote(fileName));
}
