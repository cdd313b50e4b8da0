#pragma once
// An icon made when it is first drawn or asked about. A program with a
// hundred pictured commands shows a few dozen of them at start; the others
// wait in menus, and their pictures are not read from disk until then.

#include <QIcon>

#include <functional>
#include <utility>
#include <vector>

QIcon LazyIcon(std::function<QIcon()> make);

// An icon of picture files of known sizes, square or not, each read when a
// picture is asked for and not kept: for an icon asked for rarely but at
// every size at once (the program's own, handed to the window system for
// each new window). A size between the files' is scaled from the next larger.
QIcon UnkeptFileIcon(std::vector<std::pair<QSize, QString>> files);
