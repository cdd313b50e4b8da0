#pragma once
// What the account and project stores have in common: one INI section per
// record, named by the record's identifier in registry form.

#include <QList>
#include <QString>
#include <QUuid>

class TIniFile;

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
