#include "http/ServerLog.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QStringList ReadLogTail(const QString &fileName, const QString &title)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {QStringLiteral("Unable to find %1! Please check environment options").arg(title)};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("Unable to read %1 (%2): %3").arg(title, fileName, file.errorString())};
    // The server may be writing the file meanwhile: the size is taken once
    // and whatever follows it is read.
    const qint64 size = file.size();
    const qint64 start = size > kLogTailBytes ? size - kLogTailBytes : 0;
    QByteArray data;
    if (file.seek(start))
        data = file.readAll();
    if (start > 0) {
        // A character cut at the start is dropped rather than shown as garbage.
        qsizetype skip = 0;
        while (skip < data.size() && skip < 3 && (static_cast<unsigned char>(data[skip]) & 0xC0) == 0x80)
            ++skip;
        data.remove(0, skip);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        text = QString::fromLatin1(data);

    QStringList lines{QStringLiteral("LAST PART OF ") + title.toUpper()};
    QStringList body = text.split(u'\n');
    // The text after the last line break is a line only when it is not empty.
    if (!body.isEmpty() && body.constLast().isEmpty())
        body.removeLast();
    for (QString &line : body) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}
