#pragma once
// What the account and project stores have in common: one INI section per
// record, named by the record's identifier in registry form.

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

class TIniFile;

// Owns the INI object on a store file, which is written with owner-only
// permissions, and publishes it through `published` while it lives.
class TStoreFile
{
public:
    TStoreFile(const QString &fileName, TIniFile *&published);
    ~TStoreFile();
    TStoreFile(const TStoreFile &) = delete;
    TStoreFile &operator=(const TStoreFile &) = delete;

    TIniFile *Ini() const { return m_ini.get(); }

private:
    std::unique_ptr<TIniFile> m_ini;
    TIniFile *&m_published;
};

struct TStoreRecord {
    QUuid Id;
    QString Text;   // what lists show
};

// The records in file order, each shown by the value of nameKey (defaultName
// when missing). A section whose name is not an identifier in registry form
// is skipped with a warning; the records after it are still listed.
QList<TStoreRecord> ReadStoreRecords(const TIniFile &ini, const QString &nameKey, const QString &defaultName);

// Erases the record's section and flushes the file (EVeError when it cannot
// be written).
void DeleteStoreRecord(TIniFile &ini, const QUuid &id);
