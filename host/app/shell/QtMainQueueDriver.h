#pragma once
// Runs the process's main queue (jobs and timers) on the Qt event loop.
#include "foundation/MainQueue.h"

#include <memory>

namespace mirelume::app {

// Installs a driver whose turns run on the thread of the Qt application; posting from any thread
// wakes it. Call after the QApplication exists, on its thread.
void InstallQtMainQueueDriver(foundation::MainQueue& queue = foundation::MainQueue::main());

} // namespace mirelume::app
