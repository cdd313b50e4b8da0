#include "export/VeCustomExporter.h"

#include "export/ExportTexts.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterProcs.h"
#include "text/UnicodeStrings.h"
#include "text/VeAnsiCodec.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeTextFile.h"


#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

// The piece an export into a file is written in: small enough to stay in
// the processor's cache between the writer and the system's copy.
constexpr qsizetype kStreamPiece = 256 * 1024;

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-8 of the units; a lone surrogate becomes U+FFFD. `before` and `after`
// are the units next to the text in its line (0 at either end): a pair split
// between two pieces of a line is written whole with its first half. At most
// 3 bytes a unit.
char *PutUtf8(char *out, const char16_t *p, qsizetype n, char16_t before, char16_t after)
{
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (IsSurrogate(char16_t(c))) {
            const char16_t next = i + 1 < n ? p[i + 1] : after;
            if (IsHighSurrogate(char16_t(c)) && IsLowSurrogate(next)) {
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(next) - 0xDC00);
                ++i;
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            if (i == 0 && IsLowSurrogate(char16_t(c)) && IsHighSurrogate(before))
                continue; // written with its first half
            c = 0xFFFD;
        }
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// UTF-16 of the units in the given byte order; a lone surrogate becomes U+FFFD.
char *PutUtf16(char *out, const char16_t *p, qsizetype n, bool bigEndian, char16_t before, char16_t after)
{
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (IsSurrogate(c)) {
            const char16_t next = i + 1 < n ? p[i + 1] : after;
            const char16_t previous = i > 0 ? p[i - 1] : before;
            const bool paired =
                (IsHighSurrogate(c) && IsLowSurrogate(next)) || (IsLowSurrogate(c) && IsHighSurrogate(previous));
            if (!paired)
                c = 0xFFFD;
        }
        if (bigEndian) {
            *out++ = char(c >> 8);
            *out++ = char(c & 0xFF);
        } else {
            *out++ = char(c & 0xFF);
            *out++ = char(c >> 8);
        }
    }
    return out;
}

QByteArray ByteOrderMark(TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case seUTF16LE:
        return QByteArray("\xFF\xFE", 2);
    case seUTF16BE:
        return QByteArray("\xFE\xFF", 2);
    case seAnsi:
        break;
    }
    return QByteArray();
}

} // namespace

QString ExportEncodingName(TVeEncoding encoding)
{
    switch (encoding) {
    case seUTF8:
        return QString::fromUtf16(sEncodingUTF8);
    case seUTF16LE:
        return QString::fromUtf16(sEncodingUTF16LE);
    case seUTF16BE:
        return QString::fromUtf16(sEncodingUTF16BE);
    case seAnsi:
        return QString::fromUtf16(sEncodingAnsi);
    }
    return QString();
}

TVeCustomExporter::TVeCustomExporter() : fTitle(QString::fromUtf16(sExportUntitled))
{
    fFont.Name = QString::fromLatin1(sDefaultExportFontName);
}

TVeCustomExporter::~TVeCustomExporter() = default;

void TVeCustomExporter::Clear()
{
    fBuffer.clear();
    fStart = 0;
    fSize = 0;
    fLastStyle = TFontStyles();
    fLastBG = clWindow;
    fLastFG = clWindowText;
}

void TVeCustomExporter::SetEncoding(TVeEncoding value)
{
    if (fExporting)
        return;
    if (!SupportedEncodings().test(value))
        throw EVeEncoding(QString::fromUtf16(sEncodingNotSupported).arg(ExportEncodingName(value), GetFormatName()));
    fEncoding = value;
}

void TVeCustomExporter::SetExportAsText(bool value)
{
    if (value != fExportAsText) {
        fExportAsText = value;
        Clear();
    }
}

void TVeCustomExporter::SetHighlighter(TVeCustomHighlighter *value)
{
    if (value == fHighlighter)
        return;
    fHighlighter = value;
    fAttributeNames.clear();
    fNamesOf = nullptr;
    Clear();
    CopyWhitespaceBackground();
}

void TVeCustomExporter::SetUseBackground(bool value)
{
    fUseBackground = value;
    CopyWhitespaceBackground();
}

void TVeCustomExporter::CopyWhitespaceBackground()
{
    if (!fHighlighter || !fUseBackground)
        return;
    // A whitespace attribute without a background of its own leaves the colour.
    TVeHighlighterAttributes *white = fHighlighter->GetDefaultAttribute(VE_ATTRIB_WHITESPACE);
    if (white && white->Background() != clNone)
        fColor = white->Background();
}

void TVeCustomExporter::SetTitle(const QString &value)
{
    fTitle = value.isEmpty() ? QString::fromUtf16(sExportUntitled) : value;
}

TColor TVeCustomExporter::ValidatedColor(TColor color, TColor fallback)
{
    return ColorToRGB(color == clNone ? fallback : color);
}

namespace {

// Relative luminance of an RGB colour (sRGB channels made linear).
double Luminance(TColor rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(rgb)) + 0.7152 * channel(GetGValue(rgb)) + 0.0722 * channel(GetBValue(rgb));
}

} // namespace

double TVeCustomExporter::ContrastRatio(TColor a, TColor b)
{
    const double la = Luminance(ColorToRGB(a));
    const double lb = Luminance(ColorToRGB(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor TVeCustomExporter::ShownForeground(const TVeHighlighterAttributes &attri) const
{
    const TColor fg = attri.Foreground();
    if (fg == clNone || fUseBackground || attri.Background() == clNone)
        return fg;
    return ContrastRatio(fg, fColor) < kMinContrast ? clNone : fg;
}

void TVeCustomExporter::SetTokenAttribute(TVeHighlighterAttributes *attri)
{
    // The fallbacks are resolved once for as long as they stay (a system colour asks the platform).
    if (!fFallbacksResolved || fResolvedFor[0] != fColor || fResolvedFor[1] != fFont.Color) {
        fResolvedFor[0] = fColor;
        fResolvedFor[1] = fFont.Color;
        fResolved[0] = ValidatedColor(fColor, fColor);
        fResolved[1] = ValidatedColor(fFont.Color, fFont.Color);
        fFallbacksResolved = true;
    }
    const TColor bg = attri->Background() == clNone ? fResolved[0] : ColorToRGB(attri->Background());
    const TColor shown = ShownForeground(*attri);
    const TColor fg = shown == clNone ? fResolved[1] : ColorToRGB(shown);
    const TFontStyles style = attri->Style();
    if (fFirstAttribute) {
        fFirstAttribute = false;
        fLastBG = bg;
        fLastFG = fg;
        fLastStyle = style;
        // The stored colours are compared as they stand: a system colour there
        // counts as a change for the first token.
        FormatBeforeFirstAttribute(fUseBackground && fLastBG != fColor, fLastFG != fFont.Color, style);
        return;
    }
    const bool bgChanged = fUseBackground && bg != fLastBG;
    const bool fgChanged = fg != fLastFG;
    if (!bgChanged && !fgChanged && style == fLastStyle)
        return;
    FormatAttributeDone(bgChanged, fgChanged, TFontStyles::FromBits(fLastStyle.Bits() & ~style.Bits()));
    const TFontStyles switchedOn = TFontStyles::FromBits(style.Bits() & ~fLastStyle.Bits());
    fLastBG = bg;
    fLastFG = fg;
    fLastStyle = style;
    FormatAttributeInit(bgChanged, fgChanged, switchedOn);
}

QString TVeCustomExporter::ReplaceReservedChars(QStringView token) const
{
    QString result;
    result.reserve(token.size());
    for (QChar ch : token) {
        const QString escape = ReplaceReservedChar(ch);
        if (escape.isEmpty())
            result += ch;
        else
            result += escape;
    }
    return result;
}

QByteArray TVeCustomExporter::EncodeString(QStringView text) const
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    QByteArray out;
    switch (fEncoding) {
    case seUTF8:
        out.resize(n * 3);
        out.resize(PutUtf8(out.data(), p, n, 0, 0) - out.constData());
        break;
    case seUTF16LE:
    case seUTF16BE:
        out.resize(n * 2);
        PutUtf16(out.data(), p, n, fEncoding == seUTF16BE, 0, 0);
        break;
    case seAnsi:
        out = AnsiCodec()->Encode(text);
        break;
    }
    return out;
}

void TVeCustomExporter::Flush()
{
    const qsizetype n = fSize - fStart;
    if (n > 0 && fStream->write(fBuffer.constData() + fStart, n) != n)
        throw EWriteError(FileCreateMessage(fStreamName, fStream->errorString()));
    fStart = 0;
    fSize = 0;
}

void TVeCustomExporter::Grow(qsizetype most)
{
    if (fStream) {
        // The piece so far goes to the file; the buffer grows only for a
        // token longer than a piece.
        Flush();
        if (fBuffer.size() >= most)
            return;
        fBuffer.resize(most);
        return;
    }
    // The array's size is the room; fSize the bytes written. It grows by half
    // (the memory an export holds stays within twice its output, a growth step
    // within three times).
    const qsizetype room = std::max(fSize + most, fBuffer.size() + fBuffer.size() / 2);
    fBuffer.reserve(room);
    fBuffer.resize(room);
}

void TVeCustomExporter::AddData(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    if (fEncoding == seAnsi) {
        const QByteArray bytes = EncodeString(text);
        char *out = Reserve(bytes.size());
        Commit(std::copy(bytes.cbegin(), bytes.cend(), out));
        return;
    }
    // A piece of the line being exported sees its neighbours, so that a pair
    // split between two tokens is written whole.
    const char16_t *p = text.utf16();
    const char16_t *lineBegin = fLine.utf16();
    const char16_t *lineEnd = lineBegin + fLine.size();
    const bool inLine = lineBegin && p >= lineBegin && p + n <= lineEnd;
    const char16_t before = inLine && p > lineBegin ? p[-1] : 0;
    const char16_t after = inLine && p + n < lineEnd ? p[n] : 0;
    char *out = Reserve(fEncoding == seUTF8 ? n * 3 : n * 2);
    if (fEncoding == seUTF8)
        out = PutUtf8(out, p, n, before, after);
    else
        out = PutUtf16(out, p, n, fEncoding == seUTF16BE, before, after);
    Commit(out);
}

void TVeCustomExporter::AddAscii(const char *text, qsizetype length)
{
    if (length <= 0)
        return;
    const bool wide = fEncoding == seUTF16LE || fEncoding == seUTF16BE;
    char *out = Reserve(wide ? length * 2 : length);
    switch (fEncoding) {
    case seUTF8:
    case seAnsi: {
        // Mostly a tag or a control word: words of eight, then the rest, without a library call.
        qsizetype i = 0;
        for (; i + 8 <= length; i += 8)
            std::memcpy(out + i, text + i, 8);
        if (length - i >= 4) {
            std::memcpy(out + i, text + i, 4);
            i += 4;
        }
        if (length - i >= 2) {
            std::memcpy(out + i, text + i, 2);
            i += 2;
        }
        if (i < length)
            out[i] = text[i];
        out += length;
        break;
    }
    case seUTF16LE:
        for (qsizetype i = 0; i < length; ++i) {
            *out++ = text[i];
            *out++ = 0;
        }
        break;
    case seUTF16BE:
        for (qsizetype i = 0; i < length; ++i) {
            *out++ = 0;
            *out++ = text[i];
        }
        break;
    }
    Commit(out);
}

void TVeCustomExporter::InsertData(QStringView text)
{
    if (text.isEmpty())
        return;
    fBuffer = EncodeString(text) + Buffer().toByteArray();
    fStart = 0;
    fSize = fBuffer.size();
}

const QHash<const TVeHighlighterAttributes *, QString> &TVeCustomExporter::AttributeNames()
{
    if (fNamesOf != fHighlighter) {
        fAttributeNames.clear();
        EnumHighlighterAttris(fHighlighter, false,
                              [this](TVeCustomHighlighter *, TVeHighlighterAttributes *attri, const QString &name) {
                                  if (!fAttributeNames.contains(attri))
                                      fAttributeNames.insert(attri, name);
                                  return true;
                              });
        fNamesOf = fHighlighter;
    }
    return fAttributeNames;
}

void TVeCustomExporter::EnumUniqueAttributes(
    const std::function<void(TVeHighlighterAttributes *, const QString &)> &proc) const
{
    EnumHighlighterAttris(fHighlighter, true,
                          [&proc](TVeCustomHighlighter *, TVeHighlighterAttributes *attri, const QString &name) {
                              proc(attri, name);
                              return true;
                          });
}

bool TVeCustomExporter::ExportAll(const TUnicodeStrings &lines)
{
    return ExportRange(lines, BufferCoord(1, 1), BufferCoord(INT_MAX, INT_MAX));
}

bool TVeCustomExporter::ExportAll(const QStringList &lines)
{
    return ExportRange(lines, BufferCoord(1, 1), BufferCoord(INT_MAX, INT_MAX));
}

bool TVeCustomExporter::ExportRange(const TUnicodeStrings &lines, TBufferCoord start, TBufferCoord stop)
{
    return DoExportRange(lines.GetCount(), [&lines](int i) { return lines.Get(i); }, start, stop);
}

bool TVeCustomExporter::ExportRange(const QStringList &lines, TBufferCoord start, TBufferCoord stop)
{
    return DoExportRange(int(lines.size()), [&lines](int i) { return lines.at(i); }, start, stop);
}

bool TVeCustomExporter::DoExportRange(int lineCount, const TLineGetter &line, TBufferCoord start,
                                      TBufferCoord stop)
{
    struct TExportingFlag {
        bool &Flag;
        explicit TExportingFlag(bool &flag) : Flag(flag) { Flag = true; }
        ~TExportingFlag() { Flag = false; }
    } exporting(fExporting);

    start.Line = std::max(start.Line, 1);
    if (!fHighlighter || lineCount <= 0 || start.Line > lineCount || start.Line > stop.Line)
        return false;
    stop.Line = std::clamp(stop.Line, 1, lineCount);
    const int stopLen = int(line(stop.Line - 1).size());
    stop.Char = std::clamp(stop.Char, 1, stopLen + 1);
    const int startLen = int(line(start.Line - 1).size());
    start.Char = std::clamp(start.Char, 1, startLen + 1);
    if (start.Line == stop.Line && start.Char >= stop.Char)
        return false;

    const qsizetype charSize = fEncoding == seUTF16LE || fEncoding == seUTF16BE ? 2 : 1;
    // The array of the last export is written over (its pages are in place).
    fSize = 0;
    fNamesOf = nullptr;
    StartExport();
    fStart = 0;
    qsizetype headerRoom = 0;
    if (fStream) {
        // Into a file: the header first, then the body in pieces.
        Reserve(kStreamPiece);
        if (UseBom()) {
            const QByteArray bom = ByteOrderMark(fEncoding);
            Commit(std::copy(bom.cbegin(), bom.cend(), Reserve(bom.size())));
        }
        AddData(GetHeader());
    } else {
        // The header is built after the body (it may use what the body
        // collected); room for it is left in front, so that the body is not
        // moved to make way.
        headerRoom = StringSize(GetHeader()) + 4096;
        Reserve(headerRoom + std::max<qsizetype>(4096, 128 * qsizetype(stop.Line - start.Line)) * charSize);
        Commit(fBuffer.constData() + headerRoom);
    }
    fHighlighter->ResetRange();
    fFirstAttribute = true;
    fLastAttri = nullptr;
    fFallbacksResolved = false; // the platform's colours may have changed since the last export

    for (int i = start.Line; i <= stop.Line; ++i) {
        QString text = line(i - 1);
        if (i == stop.Line)
            text.truncate(stop.Char - 1);
        if (i == start.Line && start.Char > 1)
            text.remove(0, start.Char - 1);
        fHighlighter->SetLine(text, i - 1);
        fLine = text;
        const qsizetype len = text.size();
        while (!fHighlighter->GetEol()) {
            if (TVeHighlighterAttributes *attri = fHighlighter->GetTokenAttribute()) {
                const qsizetype pos = std::clamp<qsizetype>(fHighlighter->GetTokenPos(), 0, len);
                const qsizetype tokenLen = std::clamp<qsizetype>(fHighlighter->GetTokenLen(), 0, len - pos);
                // The attribute of the token before again changes nothing.
                if (attri != fLastAttri || fFirstAttribute) {
                    SetTokenAttribute(attri);
                    fLastAttri = attri;
                }
                FormatRawToken(QStringView(text).mid(pos, tokenLen));
            }
            fHighlighter->Next();
        }
        FormatNewLine();
    }
    fLine = QStringView();
    if (!fFirstAttribute)
        FormatAfterLastAttribute();
    AddData(GetFooter());
    if (fStream) {
        Flush();
        return true;
    }
    const QByteArray header = EncodeString(GetHeader());
    if (header.size() <= headerRoom) {
        fStart = headerRoom - header.size();
        std::copy(header.cbegin(), header.cend(), fBuffer.data() + fStart);
    } else {
        fBuffer = header + fBuffer.mid(headerRoom, fSize - headerRoom);
        fSize = fBuffer.size();
    }
    return true;
}

bool TVeCustomExporter::ExportAllToFile(const TUnicodeStrings &lines, const QString &fileName)
{
    return StreamToFile(fileName, [&] { return ExportAll(lines); });
}

bool TVeCustomExporter::ExportAllToFile(const QStringList &lines, const QString &fileName)
{
    return StreamToFile(fileName, [&] { return ExportAll(lines); });
}

bool TVeCustomExporter::StreamToFile(const QString &fileName, const std::function<bool()> &exportAll)
{
    // Whatever happens, the buffer is empty afterwards.
    struct TStreaming {
        TVeCustomExporter &Exporter;
        ~TStreaming()
        {
            Exporter.fStream = nullptr;
            Exporter.fLine = QStringView();
            Exporter.fStart = 0;
            Exporter.fSize = 0;
        }
    } streaming{*this};
    if (HeaderNeedsBody()) {
        if (!exportAll())
            return false;
        SaveToFile(fileName);
        fBuffer = QByteArray();
        return true;
    }
    // An array left by an export held in memory is not kept on for the pieces.
    if (fBuffer.size() > 2 * kStreamPiece)
        fBuffer = QByteArray();
    fStreamName = fileName;
    return SaveFile(fileName, [&](QIODevice &out) {
        fStream = &out;
        return exportAll();
    });
}

bool TVeCustomExporter::SaveToStream(QIODevice &stream)
{
    if (UseBom()) {
        const QByteArray bom = ByteOrderMark(fEncoding);
        if (stream.write(bom) != bom.size())
            return false;
    }
    return stream.write(Buffer().data(), GetBufferSize()) == GetBufferSize();
}

void TVeCustomExporter::SaveToFile(const QString &fileName)
{
    // Saved the way documents are: owner, mode and links kept, never half
    // written. A refused write leaves its reason with the device, which the
    // save reports.
    SaveFile(fileName, [this](QIODevice &out) {
        SaveToStream(out);
        return true;
    });
}

QString TVeCustomExporter::DecodeBuffer() const
{
    switch (fEncoding) {
    case seUTF8:
        return QString::fromUtf8(Buffer());
    case seUTF16LE:
    case seUTF16BE: {
        QString text(GetBufferSize() / 2, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        const auto *in = reinterpret_cast<const unsigned char *>(Buffer().data());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t a = in[2 * i], b = in[2 * i + 1];
            out[i] = fEncoding == seUTF16LE ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
        }
        return text;
    }
    case seAnsi:
        return AnsiCodec()->Decode(Buffer());
    }
    return QString();
}

QString TVeCustomExporter::BufferText() const { return DecodeBuffer(); }

void TVeCustomExporter::CopyToClipboard(TVeExportClipboard &clipboard)
{
    // The buffer is read, never extended: a later save writes exactly the export.
    const QString text = DecodeBuffer();
    const QString format = GetClipboardFormat();
    if (fExportAsText || format.isEmpty())
        clipboard.SetText(text);
    else
        clipboard.SetData(format, Buffer().toByteArray(), text);
}
