#pragma once
// The program's command line: which arguments are files to open and which
// are the toolkit's options. A name that exists is a file even where it looks
// like an option ("-reverse"), and so is everything after "--".

#include <QString>
#include <QStringList>

#include <vector>

struct TCommandLine {
    // The program's name and the toolkit's options (with their values), for
    // the application object; ends with a null pointer.
    std::vector<char *> Toolkit;
    QStringList Files;       // in the order given
    QStringList NotOpenable; // what cannot be opened, with the reason
    bool Version = false;    // --version
};

TCommandLine SplitCommandLine(int argc, char **argv);

// What the toolkit did not take of its options: no option, and no file.
void AddUnknownOptions(TCommandLine &line, int argc, char **argv);

// Why a file named on the command line is not opened; empty when it can be.
QString WhyNotOpened(const QString &fileName);
