#include "visualizers/gpu/VizRendererFactory.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/CoralBloomRenderer.h"
#include "visualizers/gpu/CymaticBasinRenderer.h"
#include "visualizers/gpu/FirefliesRenderer.h"
#include "visualizers/gpu/InkVizRenderer.h"
#include "visualizers/gpu/KoiPondRenderer.h"
#include "visualizers/gpu/SignalFlowRenderer.h"
#include "visualizers/gpu/SplitFlapRenderer.h"

namespace MirelumeApp {

bool SkinDeviceSupport::isSoftwareRasteriser(std::string_view rendererName) {
    std::string name(rendererName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
        if (name.find(software) != std::string::npos) return true;
    }
    return false;
}

bool SkinDeviceSupport::obsidianBloomSupported(const gpu::Device* device) {
    return device != nullptr && !isSoftwareRasteriser(device->name());
}

std::uint64_t VizRendererFactory::freshSeed() {
    std::array<unsigned char, 8> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    std::uint64_t seed = 0;
    std::memcpy(&seed, bytes.data(), sizeof seed);
    if (got < bytes.size()) {
        // The kernel refused (a sandbox, say): the clock is a poorer but still varying seed.
        seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return seed;
}

std::unique_ptr<VizRenderer> VizRendererFactory::make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                                      VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                                                      std::optional<std::uint64_t> replaySeed) {
    using Skin = OrvaneKit::VisualizerSkinID;
    try {
        switch (skin) {
            case Skin::cloud:
                return CloudVizRenderer::make(device, pixelFormat, replaySeed ? *replaySeed : freshSeed());
            case Skin::obsidianBloom:
                if (!SkinDeviceSupport::obsidianBloomSupported(&device)) {
                    return nullptr;
                }
                return nullptr; // its renderer has not been written yet
            case Skin::signalFlow:
                return std::make_unique<SignalFlowRenderer>(device, cache, pixelFormat);
            case Skin::wordFlipper:
            case Skin::wordFlipperPaper:
                // A replay starts on the passage its seed names; otherwise on a uniform draw.
                return SplitFlapRenderer::make(
                    skin, device, pixelFormat,
                    replaySeed ? std::optional<std::int64_t>(static_cast<std::int64_t>(*replaySeed % 370u))
                               : std::nullopt);
            case Skin::coralBloom:
                return std::make_unique<CoralBloomRenderer>(device, cache, pixelFormat);
            case Skin::cymaticBasin:
                return std::make_unique<CymaticBasinRenderer>(skin, BasinLook::lines, device, cache,
                                                              pixelFormat);
            case Skin::liquidMercury:
                return std::make_unique<CymaticBasinRenderer>(skin, BasinLook::mercury, device, cache,
                                                              pixelFormat);
            case Skin::fireflies:
                return std::make_unique<FirefliesRenderer>(device, cache, pixelFormat,
                                                           replaySeed ? *replaySeed : freshSeed());
            case Skin::koiPond:
                return std::make_unique<KoiPondRenderer>(device, cache, pixelFormat);
            // Not drawn by the visualizer host: the editor shows views of its own for these.
            case Skin::veilChoir:
            case Skin::signalBench:
            case Skin::vocalTract:
                return nullptr;
            // One fluid renderer with its own source behind thirteen skins.
            case Skin::ink:
            case Skin::inkCherry:
            case Skin::inkSquid:
            case Skin::inkCreamsicle:
            case Skin::inkCurrent:
            case Skin::inkBio:
            case Skin::inkJetStream:
            case Skin::inkMagma:
            case Skin::fieldBands:
            case Skin::fieldHalftone:
            case Skin::fieldRorschach:
            case Skin::fieldAscii:
            case Skin::fieldRorschachWall:
                return InkVizRenderer::make(skin, device, pixelFormat);
            // Each row below gets its renderer as that skin lands.
            case Skin::turing:
            case Skin::scope:
            case Skin::trace:
            case Skin::spectrograph:
            case Skin::rippleTank:
            case Skin::harmonicFilaments:
            case Skin::chladniDust:
            case Skin::tidalGlass:
            case Skin::tidepool:
            case Skin::auroraLoom:
            case Skin::stringSheet:
            case Skin::clothMesh:
            case Skin::frost:
            case Skin::harmonograph:
            case Skin::seismograph:
            case Skin::oscilloscope:
            case Skin::juliaBloom:
            case Skin::juliaSpiral:
            case Skin::fractalTree:
            case Skin::radialMandala:
            case Skin::guillocheSpiral:
            case Skin::newtonBasins:
            case Skin::rosette:
                return nullptr;
        }
    } catch (...) {
        // A renderer that could not be built is simply absent; the host names the failure.
    }
    return nullptr;
}

} // namespace MirelumeApp
