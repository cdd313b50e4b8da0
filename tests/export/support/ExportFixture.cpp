/*
 * Reads and writes whole files for the export tests; a file that cannot be opened reads as empty
 * and is not written.
 */
#include "support/ExportFixture.h"

#include <QFile>

namespace exporttest {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

} // namespace exporttest
