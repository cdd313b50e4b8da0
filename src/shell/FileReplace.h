#pragma once
// Writing a backup copy of a file through the save path.

#include <QString>

// Copies source to target (a backup) through the save path's copy: target
// gets the owner, group and permission bits of source, a link at its name is
// replaced, and a stop mid-way leaves the old or the new copy whole.
void ReplaceFileWithCopy(const QString &source, const QString &target);
