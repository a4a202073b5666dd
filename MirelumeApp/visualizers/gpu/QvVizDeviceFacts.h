#pragma once
// What the visualizer asks of this machine's GPU once per run, answered from one probe of the
// headless device: whether there is one, whether it is a software rasteriser, and from that the
// hi-res offer and the obsidian bloom's tier. Also the host's list of selectable skins.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gpu/Gpu.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/MbulbTier.h"

namespace MirelumeApp {

struct QvVizDeviceFacts {
    struct Answers {
        bool hasDevice = false;
        bool hardware = false; // a GPU, not a software rasteriser
        MbulbTier obsidianTier = MbulbTier::belowFloor;
        bool obsidianBloomSupported = false; // the tier is above the floor
    };

    // Probed on first use (a device is made, asked and dropped, and the low-power mode read); the
    // same answers for the run, whichever thread asks first.
    static const Answers& probed();
    // The answers for a device (none: no device) in or out of low-power mode.
    static Answers answersFor(const std::optional<MbulbDeviceFacts>& device, bool lowPowerMode);
    // What the tier reads of a device the GPU layer made.
    static MbulbDeviceFacts factsOf(const gpu::Device& device);
    static bool isSoftwareRasteriser(std::string_view rendererName);

    // Hi-res visuals are offered on a hardware GL device only.
    static bool hiResAvailable() { return probed().hardware; }
    static bool obsidianBloomSupported() { return probed().obsidianBloomSupported; }

    // The host's skins that pass the shader table (plus the two views of their own).
    static std::vector<OrvaneKit::VisualizerSkinID> selectableSkins();

    // Hands the device answers to the hi-res setting (before its first ask).
    static void connectHiResSetting();
};

} // namespace MirelumeApp
