#pragma once
// The bench's sources made from the editor's engine facade. Every closure holds the facade weakly
// (each its own reference) and gives its neutral value once the facade is gone; the closures that
// reach the plug-in look at `pluginDetached` first and then hand the facade's `attachedPlugin`,
// null included, to the facade's port unchanged. Main thread only.
#include "signalbench/model/QvBenchSources.h"

#include <functional>
#include <memory>

namespace OrvaneKit {
struct OrvaneModSlot;
}

namespace MirelumeApp {

class QvEngineFacade;

// The plug-in's smoothed input level; 0 without a facade or after the detach.
std::function<float()> benchInputLevel(const std::weak_ptr<QvEngineFacade>& facade);
QvBenchTelemetrySource benchTelemetrySource(const std::weak_ptr<QvEngineFacade>& facade);
QvBenchPluginSource benchPluginSource(const std::weak_ptr<QvEngineFacade>& facade);
QvBenchModSource benchModSource(const std::weak_ptr<QvEngineFacade>& facade);

// The summary of slot `index` of a slot list: the default one outside it.
QvBenchModSlotInfo benchSlotInfo(const std::vector<OrvaneKit::OrvaneModSlot>& slots, int index);

} // namespace MirelumeApp
