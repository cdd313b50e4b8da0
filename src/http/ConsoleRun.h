#pragma once
// Running a script in a terminal window: which terminal, and its argument
// vector. The script's name goes to a fixed shell script as a positional
// argument, so that no character of it is ever read as shell syntax.

#include <QString>
#include <QStringList>

#include <functional>

// The shell script the terminal runs: "$1" is the interpreter, "$2" the file.
// The window stays open until Enter is pressed.
extern const QString kConsoleScript;

// The terminal program: the one the setting names, else x-terminal-emulator,
// else xterm; each looked up with findExecutable (a name on the search path,
// or a path), which returns the program's path or an empty string. Empty when
// none is found.
QString ChooseTerminal(const QString &setting, const std::function<QString(const QString &)> &findExecutable);

// The whole argument vector, the terminal first.
QStringList ConsoleRunArguments(const QString &terminal, const QString &interpreter, const QString &file);
