#pragma once
// What an edition changes in the engine facade itself, registered once per process before the
// first editor opens: how a factory preset loads and how the starting patch ends. The application
// registers nothing and keeps its own rules; the effect edition's editor services register its
// table, so the model never links the effect edition's code. Main thread only.
#include <OrvaneKit/OrvanePresetParams.h>

#include <functional>

namespace MirelumeApp {

class QvEngineFacade;

struct QvFacadeEditionHooks {
    // Replaces the application's factory-preset load; given only indices inside the active bank.
    std::function<void(QvEngineFacade&, int index)> loadFactoryPreset;
    // The edition's last step of the starting patch when the plug-in kept no editor document; none:
    // the application's (layer mode 0).
    std::function<void(OrvaneKit::OrvanePresetParams&)> finishStartingPatch;
};

// The table must outlive every facade; null unregisters.
void registerFacadeEditionHooks(const QvFacadeEditionHooks* hooks);
const QvFacadeEditionHooks* facadeEditionHooks();

} // namespace MirelumeApp
