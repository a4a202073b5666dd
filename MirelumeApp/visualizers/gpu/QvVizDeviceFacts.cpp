/*
 * Turns one probe of a headless device into the answers that the hi-res setting and the obsidian
 * bloom depend on. probed() makes the device, factsOf() reads it and answersFor() judges the
 * facts, so the judging can also run on facts supplied by a caller.
 */
#include "visualizers/gpu/QvVizDeviceFacts.h"

#include <algorithm>

#include "model/QvSkinSeed.h"
#include "model/QvVizHostSkins.h"
#include "visualizers/VizShaderPreflight.h"
#include "visualizers/gpu/SkinDeviceSupport.h"

namespace MirelumeApp {

bool QvVizDeviceFacts::isSoftwareRasteriser(std::string_view rendererName) {
    return SkinDeviceSupport::isSoftwareRasteriser(rendererName);
}

// The tier is judged even without a device; `hasDevice` and `hardware` then keep their false
// defaults.
QvVizDeviceFacts::Answers QvVizDeviceFacts::answersFor(const std::optional<MbulbDeviceFacts>& device,
                                                       bool lowPowerMode) {
    Answers answers;
    answers.obsidianTier = MbulbTiers::detect(device, lowPowerMode);
    answers.obsidianBloomSupported = answers.obsidianTier != MbulbTier::belowFloor;
    if (!device) return answers;
    answers.hasDevice = true;
    answers.hardware = !isSoftwareRasteriser(device->rendererName);
    return answers;
}

MbulbDeviceFacts QvVizDeviceFacts::factsOf(const gpu::Device& device) {
    MbulbDeviceFacts facts;
    facts.rendererName = device.name();
    facts.meetsLayerFloor = true; // the layer makes no device below its floor
    facts.dedicatedVideoMemory = device.limits().dedicatedVideoMemory;
    return facts;
}

// The low-power flag is read once too, so switching modes later in the run does not change these
// answers.
const QvVizDeviceFacts::Answers& QvVizDeviceFacts::probed() {
    // A function-local static: its one initialisation is thread-safe.
    static const Answers answers = [] {
        auto device = gpu::Device::makeHeadless();
        return answersFor(device ? std::optional<MbulbDeviceFacts>(factsOf(*device)) : std::nullopt,
                          MbulbTiers::lowPowerMode());
    }();
    return answers;
}

// A skin passes when the preflight table holds a requirement for it.
std::vector<OrvaneKit::VisualizerSkinID> QvVizDeviceFacts::selectableSkins() {
    return QvVizHostSkins::selectableSkins(
        [](OrvaneKit::VisualizerSkinID skin) { return VizShaderPreflight::requirement(skin).has_value(); });
}

// Connecting probes nothing; the device is made when the query first runs.
void QvVizDeviceFacts::connectHiResSetting() {
    VizHiResSetting::connectDeviceQuery([] { return hiResAvailable(); });
}

} // namespace MirelumeApp
