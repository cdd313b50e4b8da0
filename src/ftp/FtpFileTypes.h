#pragma once
// The type of a remote file by its name alone (no file access), as the
// system's type database tells it, asked of the database once per distinct
// name ending and kept: a listing of many thousand files holds only a few
// endings. Safe to call from any thread.
//
// What decides a name's type is the part from its first dot on, unless the
// name also fits one of the database's patterns that look at more of it
// ("Makefile", "README*", "*~"); such names are asked of the database each
// time, so that every name gets the type the database itself gives it.

#include <QMimeType>
#include <QString>

struct TFtpFileType {
    QMimeType Type;    // the database's type; its default type when none fits
    QString Text;      // the type's description; else "%s File" of the extension in upper case, or "Unknown File"
    QString UpperText; // Text in upper case
};

TFtpFileType FtpFileTypeOf(const QString &name);
