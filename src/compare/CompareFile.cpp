/*
 * Reads a file's bytes into rows for comparing and writes rows back in the form they came in.
 * SetBytes detects UTF-16 by its mark, else tries UTF-8 and falls back to Windows-1252, then
 * splits the text at LF, CRLF or CR, keeping each row's break, the most frequent break style and
 * byte keys for each row. EncodeCompareLines reverses this from the rows, breaks and the encoding
 * and mark kept in a TCompareFile, and CompareTextFits tells whether text can be written in an
 * encoding.
 */
#include "compare/CompareFile.h"

#include "platform/ExistingFile.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>

namespace {

QString DecodeAnsi(QByteArrayView bytes)
{
    // One character per byte, so the text has exactly as many characters as there are bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(Windows1252ToUnicode(static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray EncodeAnsi(const QString &text)
{
    // Pairs of each byte's character and the byte itself, built once; characters at or above 0x80
    // are found by a linear search.
    static const auto table = [] {
        std::array<std::pair<char16_t, unsigned char>, 256> pairs{};
        for (int b = 0; b < 256; ++b)
            pairs[std::size_t(b)] = {Windows1252ToUnicode(static_cast<unsigned char>(b)),
                                     static_cast<unsigned char>(b)};
        return pairs;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        // A character no byte maps to is written as '?'.
        char out = '?';
        for (const auto &[u, b] : table)
            if (u == c.unicode()) {
                out = char(b);
                break;
            }
        bytes.append(out);
    }
    return bytes;
}

const char *BreakBytes(TLineBreak brk)
{
    switch (brk) {
    case lbLF:
        return "\n";
    case lbCRLF:
        return "\r\n";
    case lbCR:
        return "\r";
    case lbNone:
        break;
    }
    return "";
}

} // namespace

void TCompareFile::SetBytes(const QByteArray &Bytes)
{
    QString text;
    const uchar *p = reinterpret_cast<const uchar *>(Bytes.constData());
    WithBOM = false;
    // UTF-16 of odd length would lose its last byte: it is read byte for byte instead.
    if (Bytes.size() >= 2 && Bytes.size() % 2 == 0 &&
        ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        Encoding = p[0] == 0xFF ? ceUtf16LE : ceUtf16BE;
        WithBOM = true;
        const qsizetype n = (Bytes.size() - 2) / 2;
        text.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const uchar a = p[2 + 2 * i], b = p[3 + 2 * i];
            text[i] = QChar(Encoding == ceUtf16LE ? ushort(b << 8 | a) : ushort(a << 8 | b));
        }
    } else {
        const bool bom = Bytes.startsWith("\xEF\xBB\xBF");
        // The mark was taken off above; a second one is text and stays.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // A stateless decode of the whole text at once; any invalid sequence sets hasError and
        // sends the file to the ANSI branch, which decodes all bytes again.
        text = utf8.decode(QByteArrayView(Bytes).sliced(bom ? 3 : 0));
        if (!utf8.hasError()) {
            Encoding = ceUtf8;
            WithBOM = bom;
        } else {
            Encoding = ceAnsi;
            text = DecodeAnsi(Bytes);
        }
    }
    Lines.clear();
    Breaks.clear();
    Keys.clear();
    int counts[4] = {};
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A final break adds no empty row: "a\r\nb" gives rows "a" and "b" with breaks CRLF and None,
    // while "a\n" gives the one row "a" with LF.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        TLineBreak brk = lbLF;
        qsizetype next = i + 1;
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                brk = lbCRLF;
                next = i + 2;
            } else {
                brk = lbCR;
            }
        }
        Lines.append(text.mid(start, i - start));
        Breaks.push_back(brk);
        ++counts[brk];
        start = next;
        i = next - 1;
    }
    if (start < n) {
        Lines.append(text.mid(start));
        Breaks.push_back(lbNone);
    }
    // LF wins ties, CRLF beats LF only with more uses, and CR must beat the winner: 3 CRLF, 2 LF
    // and 0 CR give CRLF.
    DefaultBreak = lbLF;
    if (counts[lbCRLF] > counts[DefaultBreak])
        DefaultBreak = lbCRLF;
    if (counts[lbCR] > counts[DefaultBreak])
        DefaultBreak = lbCR;
    Keys.reserve(Lines.size());
    // Without the raw bytes as UTF-8 lines, the keys are each row's text encoded as UTF-8.
    if (Encoding != ceUtf8) {
        this->Bytes.clear();
        for (const QString &line : Lines)
            Keys.append(line.toUtf8());
        return;
    }
    // UTF-8 lines are their own bytes: the breaks stand at the same places.
    this->Bytes = Bytes;
    const char *b = this->Bytes.constData();
    const qsizetype size = this->Bytes.size();
    qsizetype at = WithBOM ? 3 : 0, lineStart = at;
    while (at < size) {
        const char c = b[at];
        if (c != '\n' && c != '\r') {
            ++at;
            continue;
        }
        // The keys point into this->Bytes without copying, so it must outlive them and stay
        // unchanged.
        Keys.append(QByteArray::fromRawData(b + lineStart, at - lineStart));
        at += (c == '\r' && at + 1 < size && b[at + 1] == '\n') ? 2 : 1;
        lineStart = at;
    }
    if (lineStart < size)
        Keys.append(QByteArray::fromRawData(b + lineStart, size - lineStart));
}

bool LoadCompareFile(const QString &FileName, TCompareFile &File, QString *Error)
{
    QFile file;
    if (!OpenExistingForReading(file, FileName, TFileWhose::Anyone, TFileLinks::Follow, Error))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (Error)
            *Error = file.errorString();
        return false;
    }
    // Name and age are set before SetBytes, which leaves them as they are.
    File.FileName = QFileInfo(FileName).absoluteFilePath();
    File.Age = QFileInfo(FileName).lastModified();
    File.SetBytes(bytes);
    return true;
}

QByteArray EncodeCompareLines(const TCompareFile &Form, const QStringList &Lines, const std::vector<TLineBreak> &Breaks)
{
    QString text;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        text += Lines[i];
        // Rows beyond the given breaks take the default break, and a missing break inside the text
        // is replaced by it so rows are not run together; the last row may end without one.
        TLineBreak brk = std::size_t(i) < Breaks.size() ? Breaks[std::size_t(i)] : Form.DefaultBreak;
        if (brk == lbNone && i + 1 < Lines.size())
            brk = Form.DefaultBreak;
        text += QLatin1String(BreakBytes(brk));
    }
    QByteArray bytes;
    switch (Form.Encoding) {
    case ceUtf8:
        if (Form.WithBOM)
            bytes = "\xEF\xBB\xBF";
        bytes += text.toUtf8();
        break;
    case ceAnsi:
        bytes = EncodeAnsi(text);
        break;
    case ceUtf16LE:
    case ceUtf16BE: {
        const bool le = Form.Encoding == ceUtf16LE;
        bytes.reserve(2 + text.size() * 2);
        // UTF-16 output always starts with its byte order mark.
        bytes += le ? "\xFF\xFE" : "\xFE\xFF";
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(le ? lo : hi);
            bytes.append(le ? hi : lo);
        }
        break;
    }
    }
    return bytes;
}

bool CompareTextFits(TCompareEncoding Encoding, QStringView Text)
{
    switch (Encoding) {
    case ceAnsi:
        // A character at or above 0x80 fits only if EncodeAnsi does not turn it into '?'.
        for (const QChar c : Text)
            if (c.unicode() >= 0x80 && EncodeAnsi(QString(c)) == "?")
                return false;
        return true;
    case ceUtf8:
        for (qsizetype i = 0; i < Text.size(); ++i) {
            // Only a high surrogate followed by a low one forms a valid pair; any lone surrogate
            // cannot be written as UTF-8.
            if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
                ++i;
            else if (Text[i].isSurrogate())
                return false;
        }
        return true;
    case ceUtf16LE:
    case ceUtf16BE:
        // Every UTF-16 character can be written as it is.
        break;
    }
    return true;
}
