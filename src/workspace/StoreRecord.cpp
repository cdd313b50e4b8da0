#include "workspace/StoreRecord.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"

#include <QDebug>

QList<TStoreRecord> ReadStoreRecords(const TIniFile &ini, const QString &nameKey, const QString &defaultName)
{
    QList<TStoreRecord> records;
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections) {
        QUuid id;
        if (!TryStringToGUID(section, id)) {
            qWarning().noquote() << QStringLiteral("%1: section [%2] skipped: '%2' is not a valid GUID value")
                                        .arg(ini.FileName(), section);
            continue;
        }
        records.append({id, ini.ReadString(section, nameKey, defaultName)});
    }
    return records;
}

void DeleteStoreRecord(TIniFile &ini, const QUuid &id)
{
    ini.EraseSection(GUIDToString(id));
    ini.UpdateFile();
}
