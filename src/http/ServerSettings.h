#pragma once
// The values that the server's connection threads need from the rest of the
// program. The user-interface thread replaces the server's copy under its lock
// (THttpModule::UpdateServerSettings); a request reads the copy once, when it
// starts, so a change never reaches a request already being served.

#include <QString>

struct TServerSettings {
    QString DocumentRoot; // the active project's document root; a closing "/" is optional
    QString IndexFiles;   // comma-separated index file names, in order of preference
    QString CgiPath;      // the PHP CGI interpreter
    QString PhpFilter;    // ";"-separated masks of the files handed to the interpreter
    // The host of the active project's local URL: requests may name it in
    // their Host header when it resolves to loopback addresses only.
    QString LocalHost;

    bool operator==(const TServerSettings &) const = default;
};
