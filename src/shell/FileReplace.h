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
// Copies the bytes of source to target the same way.
void ReplaceFileWithCopy(const QString &source, const QString &target);
