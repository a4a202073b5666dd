#include "visualizers/gpu/QvVizDeviceFacts.h"

#include <algorithm>

#include <gpu/Gpu.h>

#include "model/QvSkinSeed.h"
#include "model/QvVizHostSkins.h"
#include "visualizers/VizShaderPreflight.h"
#include "visualizers/gpu/VizRendererFactory.h"

namespace MirelumeApp {

bool QvVizDeviceFacts::isSoftwareRasteriser(std::string_view rendererName) {
    return SkinDeviceSupport::isSoftwareRasteriser(rendererName);
}

QvVizDeviceFacts::Answers QvVizDeviceFacts::answersFor(const std::optional<std::string>& rendererName) {
    Answers answers;
    if (!rendererName) return answers;
    answers.hasDevice = true;
    answers.hardware = !isSoftwareRasteriser(*rendererName);
    // The obsidian bloom's ray marcher needs a real GPU, the same rule as the renderer factory's.
    answers.obsidianBloomSupported = answers.hardware;
    return answers;
}

const QvVizDeviceFacts::Answers& QvVizDeviceFacts::probed() {
    static const Answers answers = [] {
        auto device = gpu::Device::makeHeadless();
        return answersFor(device ? std::optional<std::string>(device->name()) : std::nullopt);
    }();
    return answers;
}

std::vector<OrvaneKit::VisualizerSkinID> QvVizDeviceFacts::selectableSkins() {
    return QvVizHostSkins::selectableSkins(
        [](OrvaneKit::VisualizerSkinID skin) { return VizShaderPreflight::requirement(skin).has_value(); });
}

void QvVizDeviceFacts::connectHiResSetting() {
    VizHiResSetting::connectDeviceQuery([] { return hiResAvailable(); });
}

} // namespace MirelumeApp
