#pragma once
// The per-user folder that holds the settings files: "Tallowmere/Vantora"
// inside $XDG_CONFIG_HOME (or ~/.config when that is unset or not an absolute
// path).

#include <QString>

// The folder's path, ending in "/"; nothing is created.
QString UserFolderPath();

// Creates the folder (and the "Tallowmere" folder above it) with mode 0700
// where missing and returns its path ending in "/". An existing folder keeps
// its permissions. On failure returns an empty string and sets errorCode to
// the system's error number when given.
QString CreateUserFolder(int *errorCode = nullptr);

// The per-user template folder "Tallowmere/Vantora/template" inside
// $XDG_DATA_HOME (or ~/.local/share), ending in "/"; nothing is created.
QString UserTemplatePath();
