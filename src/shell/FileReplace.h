#pragma once
// Writing a file by making a new one beside it and renaming it over the name.
// The new file is created exclusively under a fresh name, so whatever sits at
// the name (a symbolic link above all) is replaced, never written through,
// and the old content stays until the new file is complete.

#include <QIODevice>
#include <QString>

#include <functional>

// Raises EFCreateError when the file cannot be made or renamed.
void ReplaceFile(const QString &fileName, const std::function<void(QIODevice &out)> &write);
// Copies source to target (a backup) through the save path's copy: target
// gets the owner, group and permission bits of source, a link at its name is
// replaced, and a stop mid-way leaves the old or the new copy whole.
void ReplaceFileWithCopy(const QString &source, const QString &target);
