#pragma once
// Waiting in tests for the threads handed to the thread keeper to end and be
// dropped, as the program's event loop drops them.

#include "common/Patience.h"
#include "platform/ThreadKeeper.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

// True once nothing is kept any more; false when kPatience ran out first.
inline bool KeptThreadsDropped()
{
    QElapsedTimer clock;
    clock.start();
    while (TThreadKeeper::DropEnded() > 0) {
        if (clock.elapsed() > kPatienceMs)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
