/*
 * Gives the account and project stores a shared owner for their INI object, plus shared listing
 * and deletion of records. A section counts as a record only when its name parses as an
 * identifier.
 */
#include "workspace/StoreRecord.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"

#include <QDebug>

TStoreFile::TStoreFile(const QString &fileName, TIniFile *&published)
    : m_ini(std::make_unique<TIniFile>(fileName)), m_published(published)
{
    // The file mode is set before the object is published, and so before anything can write
    // through it.
    m_ini->SetFileMode(kPrivateFileMode);
    m_published = m_ini.get();
}

TStoreFile::~TStoreFile()
{
    // The pointer is cleared only if it still points at this object, so an object published since
    // then is left in place.
    if (m_published == m_ini.get())
        m_published = nullptr;
}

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
