#pragma once
// Finds and loads the module of the preview's browser engine, once, at the
// first preview. The engine wants a shared graphics context before it starts;
// it is made here, at that moment, rather than at the program's start (where
// the engine would make it when linked in), so that the graphics drivers are
// not loaded for a session without previews.

#include <QString>
#include <QStringList>

class IPreviewBrowserFactory;

class TPreviewEngine
{
public:
    // The module's factory, loaded on the first call; null with problem set
    // to a message for the user when the engine cannot start.
    static IPreviewBrowserFactory *Load(QString &problem);
    static bool Loaded();

    // Where the module is looked for, in order: next to the program, in
    // ../lib/vantora beside it, and in the build tree it was built in.
    static QStringList Candidates();
    // Replaces those places by one file (the tests' missing module); empty:
    // the usual places. Has no effect once the module is loaded.
    static void SetModuleFile(const QString &file);
};
