#pragma once
// The program's folders and the PHP interpreter's paths, filled at start-up.

#include <QString>

// Each path ends in "/".
struct TPaths {
    QString UserPath;     // per-user folder: settings.dat, keymapping.dat, docking.dat, accounts.dat, ...
    QString DataPath;     // the program's "data/" folder
    QString ProjectPath;  // the program's "project/" folder
    QString TemplatePath; // the program's "template/" folder
};

struct TEnvironment {
    QString CgiPath;           // the PHP CGI interpreter
    QString DocumentationPath; // the PHP manual
};

extern TPaths Paths;
extern TEnvironment Environment;
