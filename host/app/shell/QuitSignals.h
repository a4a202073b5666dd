#pragma once
// SIGINT and SIGTERM reach the Qt thread through a self-pipe, so a terminal's Ctrl+C and a
// script's kill close the application the normal way.
#include <functional>

class QObject;

namespace mirelume::app {

// Installs the handlers; `onSignal` runs on the Qt thread, once per delivered signal. False when
// the pipe or the handlers cannot be set up.
bool InstallQuitSignals(QObject* parent, std::function<void()> onSignal);

} // namespace mirelume::app
