/*
 * Reads folder entries as raw bytes and makes the names that fail UTF-8 validation showable: valid
 * sequences are kept and every other byte becomes a lower-case \xNN escape.
 */
#include "platform/FileNameText.h"

#include <QFile>

#include <dirent.h>

QString ShownFileName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        // The shortest valid sequence from here; none: a byte of its own.
        qsizetype length = 1;
        while (length <= 4 && i + length <= name.size() && !name.mid(i, length).isValidUtf8())
            ++length;
        if (length <= 4 && i + length <= name.size()) {
            shown += QString::fromUtf8(name.mid(i, length));
            i += length;
        } else {
            // For the bytes "a", 0xFF, "b": 0xFF forms no valid sequence of length 1 or 2, and
            // length 3 runs past the end, so it is shown as \xff.
            shown += QStringLiteral("\\x%1").arg(uchar(name[i]), 2, 16, QLatin1Char('0'));
            ++i;
        }
    }
    return shown;
}

QStringList NamesNotUtf8(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.isValidUtf8())
            names.append(ShownFileName(name));
    }
    ::closedir(dir);
    names.sort();
    return names;
}
