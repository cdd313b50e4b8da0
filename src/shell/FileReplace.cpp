#include "shell/FileReplace.h"

#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeSavePulse.h"
#include "text/VeTextFile.h"

#include <QFile>

void ReplaceFileWithCopy(const QString &source, const QString &target)
{
    // The user's file, as the user named it: a named pipe or a folder put at
    // its name since is refused, not waited for.
    QFile in;
    OpenForReading(in, source);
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
