#pragma once
// The application object of a benchmark that paints or shows widgets: made
// once, on the offscreen platform unless the environment names another.
//
// It is made on the heap and deleted by the benchmarks' main function once
// the runs are over, while Qt's own state still stands. A static object would
// be destroyed after the end of main, when part of that state is already gone.

#include "BenchTeardown.h"

#include <QByteArray>
#include <QtGlobal>

template <typename TApp>
TApp &BenchApp()
{
    static int argc = 1;
    static char name[] = "vantora_bench";
    static char *argv[] = {name, nullptr};
    static TApp *instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *app = new TApp(argc, argv);
        BenchAtTeardown([app] { delete app; });
        return app;
    }();
    return *instance;
}
