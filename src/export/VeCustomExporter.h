#pragma once
// TVeCustomExporter: turns lines of text into a highlighted document of another
// format. It walks the tokens of a highlighter line by line and lets the
// concrete exporter format each attribute change, token and line break into a
// byte buffer in the exporter's encoding; then it puts a header before the
// body and a footer after it. The buffer is written to a file (completely or
// not at all) or handed to a clipboard.
//
// The walk uses only the highlighter's token protocol: ResetRange, SetLine,
// GetEol, GetTokenPos / GetTokenLen, GetTokenAttribute, Next.

#include "platform/Color.h"
#include "platform/FontStyles.h"
#include "text/VeEditTypes.h"
#include "text/VeEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class QIODevice;
class TUnicodeStrings;
class TVeCustomHighlighter;
class TVeHighlighterAttributes;

// The document font of an export.
struct TVeExportFont {
    QString Name = QStringLiteral("Courier New");
    int Size = 10; // points
    TColor Color = clWindowText;
    TFontStyles Style;

    friend bool operator==(const TVeExportFont &, const TVeExportFont &) = default;
};

// Where CopyToClipboard puts its result; the user interface supplies one over
// the system clipboard.
class TVeExportClipboard
{
public:
    virtual ~TVeExportClipboard() = default;
    // Plain text only.
    virtual void SetText(const QString &text) = 0;
    // The exporter's own format, with the same document as plain text beside it.
    virtual void SetData(const QString &mimeType, const QByteArray &data, const QString &text) = 0;
};

// "UTF-8", "UTF-16 Little Endian", "UTF-16 Big Endian", "ANSI".
QString ExportEncodingName(TVeEncoding encoding);

class TVeCustomExporter
{
public:
    TVeCustomExporter();
    virtual ~TVeCustomExporter();
    TVeCustomExporter(const TVeCustomExporter &) = delete;
    TVeCustomExporter &operator=(const TVeCustomExporter &) = delete;

    // The whole text. False (and the buffer untouched) when there is nothing to
    // export: no highlighter, no lines, or an empty range.
    bool ExportAll(const TUnicodeStrings &lines);
    bool ExportAll(const QStringList &lines);
    // From start (inclusive) to stop (exclusive), 1-based buffer coordinates.
    bool ExportRange(const TUnicodeStrings &lines, TBufferCoord start, TBufferCoord stop);
    bool ExportRange(const QStringList &lines, TBufferCoord start, TBufferCoord stop);

    // Exports the whole text straight into a file, written in pieces as the
    // export goes: the memory an export holds stays small whatever its size.
    // The file is saved as the program saves a document: a new file renamed
    // into place (or the old one written over with its bytes kept until the
    // new ones are complete), never a half file under the name. Raises
    // EFCreateError or EWriteError when the file cannot be written. False (and
    // no file written) when there is nothing to export. The buffer is empty
    // afterwards.
    bool ExportAllToFile(const TUnicodeStrings &lines, const QString &fileName);
    bool ExportAllToFile(const QStringList &lines, const QString &fileName);

    // Writes the byte-order mark (when UseBom) and the buffer to a temporary
    // file beside the target and renames it into place; the target is never
    // left half written. Raises EFCreateError or EWriteError.
    void SaveToFile(const QString &fileName);
    // Byte-order mark (when UseBom) and buffer; false when the device refused.
    bool SaveToStream(QIODevice &stream);
    // Puts the export on the clipboard; the buffer stays as it is.
    void CopyToClipboard(TVeExportClipboard &clipboard);

    // The exported bytes (without byte-order mark), valid until the next export.
    QByteArrayView Buffer() const { return QByteArrayView(fBuffer.constData() + fStart, fSize - fStart); }
    qsizetype GetBufferSize() const { return fSize - fStart; }
    // The bytes the buffer holds on to.
    qsizetype GetBufferCapacity() const { return fBuffer.capacity(); }
    // The exported document as text.
    QString BufferText() const;

    TColor Color() const { return fColor; }
    void SetColor(TColor value) { fColor = value; }
    QString DefaultFilter() const { return fDefaultFilter; }
    void SetDefaultFilter(const QString &value) { fDefaultFilter = value; }
    TVeEncoding Encoding() const { return fEncoding; }
    // Ignored while an export runs; raises EVeEncoding for an encoding the
    // exporter does not support.
    void SetEncoding(TVeEncoding value);
    bool ExportAsText() const { return fExportAsText; }
    void SetExportAsText(bool value);
    const TVeExportFont &Font() const { return fFont; }
    void SetFont(const TVeExportFont &value) { fFont = value; }
    TVeCustomHighlighter *Highlighter() const { return fHighlighter; }
    void SetHighlighter(TVeCustomHighlighter *value);
    QString Title() const { return fTitle; }
    // An empty title becomes "Untitled".
    void SetTitle(const QString &value);
    bool UseBackground() const { return fUseBackground; }
    void SetUseBackground(bool value);

    // The MIME type of the exporter's own clipboard format; empty for plain text.
    virtual QString GetClipboardFormat() const { return QString(); }
    virtual QString GetFormatName() const { return QString(); }
    virtual TVeEncodings SupportedEncodings() const = 0;
    virtual bool UseBom() const = 0;
    // The escape of one character, or empty to keep it.
    virtual QString ReplaceReservedChar(QChar ch) const = 0;
    QString ReplaceReservedChars(QStringView token) const;

    // Empties the buffer and resets the attribute in force.
    virtual void Clear();

protected:
    virtual void FormatAttributeDone(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    virtual void FormatAttributeInit(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    virtual void FormatAfterLastAttribute() = 0;
    virtual void FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    // Appends an escaped token.
    virtual void FormatToken(QStringView token) { AddData(token); }
    // Escapes and appends a token as it stands in the line. The default goes
    // through ReplaceReservedChars and FormatToken; exporters override it with
    // a direct loop that gives the same bytes.
    virtual void FormatRawToken(QStringView token) { FormatToken(ReplaceReservedChars(token)); }
    virtual void FormatNewLine() = 0;
    virtual QString GetHeader() = 0;
    virtual QString GetFooter() = 0;
    virtual void SetTokenAttribute(TVeHighlighterAttributes *attri);
    // Whether the header is made from what the body collected (a colour
    // table): the body is then held in memory until the end of an export.
    virtual bool HeaderNeedsBody() const { return false; }
    // Called when an export starts, after the buffer was emptied: state kept
    // for one export (colour table, name caches) starts afresh.
    virtual void StartExport() {}

    // Appends text in the current encoding. A piece of the line being exported
    // writes a surrogate pair split across pieces whole; a lone surrogate
    // becomes U+FFFD.
    void AddData(QStringView text);
    // Appends ASCII text (every encoding carries it unchanged in meaning).
    void AddAscii(const char *text, qsizetype length);
    void AddAscii(const char *text) { AddAscii(text, qsizetype(std::char_traits<char>::length(text))); }
    template <std::size_t N> void AddLiteral(const char (&text)[N]) { AddAscii(text, qsizetype(N - 1)); }
    void AddNewLine() { AddLiteral("\r\n"); }
    // Inserts text in the current encoding at the start of the buffer.
    void InsertData(QStringView text);
    // The text as the current encoding writes it; a lone surrogate becomes U+FFFD.
    QByteArray EncodeString(QStringView text) const;
    qsizetype StringSize(QStringView text) const { return EncodeString(text).size(); }

    // Unique names of the highlighter's attributes ("PHP1.Comment"), the first met
    // for each attribute object; built once per export.
    const QHash<const TVeHighlighterAttributes *, QString> &AttributeNames();
    // Every attribute of the highlighter once, in enumeration order, with its name.
    void EnumUniqueAttributes(const std::function<void(TVeHighlighterAttributes *, const QString &)> &proc) const;

    // A colour with clNone replaced by the fallback and system colours resolved.
    static TColor ValidatedColor(TColor color, TColor fallback);
    // The contrast of two colours, from 1 (the same) to 21 (black and white).
    static double ContrastRatio(TColor a, TColor b);
    // Below this contrast with the page, text is as good as gone.
    static constexpr double kMinContrast = 2.0;
    // The attribute's foreground as the export writes it: clNone (the
    // document's text colour) where the background is left out and the
    // foreground chosen for it would vanish on the page (white marker text
    // on a white page).
    TColor ShownForeground(const TVeHighlighterAttributes &attri) const;

    // Room for at least `most` more bytes; returns where they go. Nothing is
    // written until Commit says up to where.
    char *Reserve(qsizetype most)
    {
        if (fBuffer.size() - fSize < most)
            Grow(most);
        return fBuffer.data() + fSize;
    }
    // The bytes up to end are written.
    void Commit(const char *end) { fSize = end - fBuffer.constData(); }

    bool IsExporting() const { return fExporting; }
    // The line being exported (empty outside an export); tokens are views into it.
    QStringView LineView() const { return fLine; }

    TColor fLastBG = clWindow;
    TColor fLastFG = clWindowText;
    TFontStyles fLastStyle;

private:
    using TLineGetter = std::function<QString(int index)>;
    bool DoExportRange(int lineCount, const TLineGetter &line, TBufferCoord start, TBufferCoord stop);
    void CopyWhitespaceBackground();
    void Grow(qsizetype most);
    // Writes the buffer to the file being exported to and empties it.
    void Flush();
    bool StreamToFile(const QString &fileName, const std::function<bool()> &exportAll);
    QString DecodeBuffer() const;

    // The export is fBuffer[fStart, fSize): the body is written behind room
    // for the header, which is put in front of it at the end.
    QByteArray fBuffer;
    qsizetype fStart = 0;
    qsizetype fSize = 0;
    QStringView fLine;
    // While an export goes straight into a file: where the pieces go.
    QIODevice *fStream = nullptr;
    QString fStreamName;
    bool fFirstAttribute = true;
    // The attribute of the last token formatted (the same again changes nothing).
    const TVeHighlighterAttributes *fLastAttri = nullptr;
    // fColor and the font colour as resolved for the attributes that have none.
    bool fFallbacksResolved = false;
    TColor fResolvedFor[2] = {clNone, clNone};
    TColor fResolved[2] = {clNone, clNone};
    bool fExporting = false;
    TColor fColor = clWindow;
    QString fDefaultFilter;
    TVeEncoding fEncoding = seUTF8;
    bool fExportAsText = false;
    TVeExportFont fFont;
    TVeCustomHighlighter *fHighlighter = nullptr;
    QString fTitle;
    bool fUseBackground = false;
    QHash<const TVeHighlighterAttributes *, QString> fAttributeNames;
    const TVeCustomHighlighter *fNamesOf = nullptr;
};
