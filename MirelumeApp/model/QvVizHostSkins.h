#pragma once
// The skins the visualizer host can be asked to show, in the order the skin soak walks them. The
// host view will answer `selectableSkins` through this; it lives in the model so that the skin
// selection can use it without a display.
#include "OrvaneKit/VisualizerSkinID.h"

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace MirelumeApp {

struct QvVizHostSkins {
    // Whether a skin can be drawn here (its shaders pass the preflight); none counts every skin.
    using DrawableCheck = std::function<bool(OrvaneKit::VisualizerSkinID)>;

    // Every skin but `veilChoir`, in the host's order.
    static std::span<const OrvaneKit::VisualizerSkinID, 48> order();

    // `order()` without the skins that cannot be drawn; `signalBench` and `vocalTract` are views of
    // their own and always stay.
    static std::vector<OrvaneKit::VisualizerSkinID> selectableSkins(const DrawableCheck& drawable = {});
};

} // namespace MirelumeApp
