#pragma once
// Which skin the editor opens with, and the high-resolution visuals setting.
#include "model/QvEnvironment.h"

#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/PreferenceSuite.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace MirelumeApp {

struct QvSkinSeed {
    // QV_VIZ_SKIN forces a skin (a value naming none forces `cloud`, never the persisted one);
    // otherwise the persisted skin. Anything not in `available` gives `cloud`, not the first entry.
    static OrvaneKit::VisualizerSkinID resolve(const QvEnvironment& environment,
                                               std::optional<OrvaneKit::VisualizerSkinID> persisted,
                                               std::span<const OrvaneKit::VisualizerSkinID> available);
};

// The user's wish for high-resolution visuals, and whether this machine may offer them. Both are
// settled once per run: the preference on first read (a change from outside later is not seen),
// the device answer on first ask.
class VizHiResSetting {
public:
    static constexpr const char* kKey = "viz.hiRes";
    // Whether the GPU may offer high-resolution visuals; none answers false.
    using DeviceQuery = std::function<bool()>;

    explicit VizHiResSetting(std::shared_ptr<foundation::PreferenceSuite> defaults, DeviceQuery query = {});

    // The run's instance over the standard preferences, asking the connected device query.
    static VizHiResSetting& shared();
    // For the visualizer host, before the first ask; until then the shared setting answers false.
    static void connectDeviceQuery(DeviceQuery query);

    bool availableOnThisSurface();
    bool isEnabled();
    // The picker's switch: the value for this run and the preference for the next.
    void setEnabled(bool enabled);

private:
    std::shared_ptr<foundation::PreferenceSuite> defaults_;
    DeviceQuery query_;
    std::optional<bool> available_;
    std::optional<bool> enabled_;
};

} // namespace MirelumeApp
