#pragma once
// The application object of a benchmark that paints or shows widgets: made
// once, on the offscreen platform unless the environment names another.

#include <QByteArray>
#include <QtGlobal>

template <typename TApp>
TApp &BenchApp()
{
    static int argc = 1;
    static char name[] = "vantora_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static TApp instance(argc, argv);
    return instance;
}
