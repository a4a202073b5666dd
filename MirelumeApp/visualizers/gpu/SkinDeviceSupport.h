#pragma once
// Which skins this machine's GPU may be offered, answered once per run from the device probe. The
// renderer factory, the selection store's visible skins and the picker all ask here, so they never
// disagree about the obsidian bloom.
#include <string_view>

namespace MirelumeApp {

struct SkinDeviceSupport {
    // Mesa's software rasterisers, by their renderer names.
    static bool isSoftwareRasteriser(std::string_view rendererName);
    // The obsidian bloom's tier on this machine is above the floor. Worked out on first use from
    // the probed device and the low-power mode of that moment; constant for the rest of the run.
    // Safe to ask from any thread.
    static bool obsidianBloomSupported();
};

} // namespace MirelumeApp
