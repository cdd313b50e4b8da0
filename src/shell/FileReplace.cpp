#include "shell/FileReplace.h"

#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeSavePulse.h"
#include "text/VeTextFile.h"

#include <QFile>

void ReplaceFileWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(FileOpenMessage(source, in.errorString()));
    SaveCopyFile(target, source, [&](QIODevice &out) {
        char buffer[65536];
        for (;;) {
            // A save's pulse (the backup copy of a large file) beats between pieces.
            TVeSavePulse::Beat();
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0)
                throw EFOpenError(FileOpenMessage(source, in.errorString()));
            if (n == 0)
                return true;
            if (out.write(buffer, n) != n)
                return false;
        }
    });
}
