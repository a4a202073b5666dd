#pragma once
// What the visualizer asks of this machine's GPU once per run, answered from one probe of the
// headless device: whether there is one, whether it is a software rasteriser, and from that the
// hi-res offer and the obsidian bloom. Also the host's list of selectable skins.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"

namespace MirelumeApp {

struct QvVizDeviceFacts {
    struct Answers {
        bool hasDevice = false;
        bool hardware = false; // a GPU, not a software rasteriser
        bool obsidianBloomSupported = false;
    };

    // Probed on first use (a device is made, asked and dropped); the same answers for the run.
    static const Answers& probed();
    // The answers for a device of this renderer name (none: no device).
    static Answers answersFor(const std::optional<std::string>& rendererName);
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
