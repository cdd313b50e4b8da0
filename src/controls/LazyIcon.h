#pragma once
// An icon made when it is first drawn or asked about. A program with a
// hundred pictured commands shows a few dozen of them at start; the others
// wait in menus, and their pictures are not read from disk until then.

#include <QIcon>

#include <functional>

QIcon LazyIcon(std::function<QIcon()> make);
