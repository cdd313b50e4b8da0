#pragma once
// The program's start: a later start hands its files to the running program
// and ends; the first start creates the main window, the editor data module
// and the built-in HTTP server's module (which starts the server for the
// active project), opens the files named on the command line and runs the
// event loop. At the end the documents are closed and the server stopped.

#include <QString>

// The folder that holds the program's "data/", "template/" and "project/"
// folders, ending in "/": "share/vantora/" beside the installed program's
// "bin/" folder; for a program run from the build tree, the source tree.
QString ProgramFolder();

// The whole run of the program; returns its exit code.
int RunProgram(int &argc, char **argv);
