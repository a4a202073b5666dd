/*
 * Maps a skin identifier to a newly built renderer and supplies random seeds for those that take
 * one. The switch in make picks the class and its arguments, and any exception from a constructor
 * ends as a null pointer, so callers have a single failure result to check. Most renderers draw
 * their pipelines from the shared cache, while the cloud, split-flap and ink ones are built
 * through their own make functions without it.
 */
#include "visualizers/gpu/VizRendererFactory.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "visualizers/gpu/AuroraLoomRenderer.h"
#include "visualizers/gpu/ChladniDustRenderer.h"
#include "visualizers/gpu/ClothMeshRenderer.h"
#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/CoralBloomRenderer.h"
#include "visualizers/gpu/CymaticBasinRenderer.h"
#include "visualizers/gpu/FirefliesRenderer.h"
#include "visualizers/gpu/InkVizRenderer.h"
#include "visualizers/gpu/KoiPondRenderer.h"
#include "visualizers/gpu/RippleTankRenderer.h"
#include "visualizers/gpu/FractalTreeRenderer.h"
#include "visualizers/gpu/HarmonicFilamentsRenderer.h"
#include "visualizers/gpu/HarmonographRenderer.h"
#include "visualizers/gpu/PenTraceRenderers.h"
#include "visualizers/gpu/NewtonBasinsRenderer.h"
#include "visualizers/gpu/ObsidianBloomRenderer.h"
#include "visualizers/gpu/RadialMandalaRenderer.h"
#include "visualizers/gpu/FrostRenderer.h"
#include "visualizers/gpu/JuliaBloomRenderer.h"
#include "visualizers/gpu/SignalFlowRenderer.h"
#include "visualizers/gpu/SpiralBloomRenderer.h"
#include "visualizers/gpu/SplitFlapRenderer.h"
#include "visualizers/gpu/SpectrographRenderer.h"
#include "visualizers/gpu/RosetteRenderer.h"
#include "visualizers/gpu/StringsRenderer.h"
#include "visualizers/gpu/TuringRenderer.h"
#include "visualizers/gpu/TidalGlassRenderer.h"
#include "visualizers/gpu/TidepoolRenderer.h"

namespace MirelumeApp {

// Gathers eight bytes from the kernel's random source and reads them as one integer. It cannot
// fail: if bytes are lacking, the clock is mixed in and a seed is still returned.
std::uint64_t VizRendererFactory::freshSeed() {
    std::array<unsigned char, 8> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A call may deliver less than asked, so got marks where the next one continues: after 5
        // bytes, the next asks for 3. An error or a zero result ends the loop with whatever has
        // arrived.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    std::uint64_t seed = 0;
    // Copying avoids an unaligned or wrongly typed read. Bytes that never arrived are zero from
    // the array's initialisation, so the value is defined even after a partial fill.
    std::memcpy(&seed, bytes.data(), sizeof seed);
    // Mixing by XOR keeps the random bytes that did arrive instead of replacing them with the
    // clock.
    if (got < bytes.size()) {
        // The kernel refused (a sandbox, say): the clock is a poorer but still varying seed.
        seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return seed;
}

// The caller owns the renderer it gets. A replay seed reaches only the cloud, the fireflies and
// the two word flippers; for the other skins it has no effect.
std::unique_ptr<VizRenderer> VizRendererFactory::make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                                      VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                                                      std::optional<std::uint64_t> replaySeed) {
    using Skin = OrvaneKit::VisualizerSkinID;
    // Building may throw, as when a shader function is missing, a buffer cannot be made or the
    // device refuses a pipeline. Catching here keeps that from reaching the caller, and the
    // members already built are released as the stack unwinds.
    try {
        // There is no default label, so a compiler that checks enum switches can point out a newly
        // added skin that has no case.
        switch (skin) {
            case Skin::cloud:
                // A fresh seed is drawn only when no replay seed was given, so a replay makes no
                // call to the random source.
                return CloudVizRenderer::make(device, pixelFormat, replaySeed ? *replaySeed : freshSeed());
            case Skin::obsidianBloom:
                // The run's one answer, before anything is built: a device below the floor gets none.
                if (!SkinDeviceSupport::obsidianBloomSupported()) return nullptr;
                return std::make_unique<ObsidianBloomRenderer>(device, cache, pixelFormat);
            case Skin::signalFlow:
                return std::make_unique<SignalFlowRenderer>(device, cache, pixelFormat);
            // The remainder is taken on the unsigned seed before the cast, so even a seed too
            // large for a signed integer lands in 0 to 369: a seed of 1000 gives 1000 − 2 × 370 =
            // 260.
            case Skin::wordFlipper:
            case Skin::wordFlipperPaper:
                // A replay starts on the passage its seed names; otherwise on a uniform draw.
                return SplitFlapRenderer::make(
                    skin, device, pixelFormat,
                    replaySeed ? std::optional<std::int64_t>(static_cast<std::int64_t>(*replaySeed % 370u))
                               : std::nullopt);
            case Skin::coralBloom:
                return std::make_unique<CoralBloomRenderer>(device, cache, pixelFormat);
            // This skin and liquidMercury share one renderer class; the look passed here sets them
            // apart, and the skin goes along as well.
            case Skin::cymaticBasin:
                return std::make_unique<CymaticBasinRenderer>(skin, BasinLook::lines, device, cache,
                                                              pixelFormat);
            case Skin::liquidMercury:
                return std::make_unique<CymaticBasinRenderer>(skin, BasinLook::mercury, device, cache,
                                                              pixelFormat);
            // Seeded like the cloud, but its pipelines come from the cache.
            case Skin::fireflies:
                return std::make_unique<FirefliesRenderer>(device, cache, pixelFormat,
                                                           replaySeed ? *replaySeed : freshSeed());
            case Skin::koiPond:
                return std::make_unique<KoiPondRenderer>(device, cache, pixelFormat);
            case Skin::rippleTank:
                return std::make_unique<RippleTankRenderer>(device, cache, pixelFormat);
            case Skin::tidalGlass:
                return std::make_unique<TidalGlassRenderer>(device, cache, pixelFormat);
            case Skin::tidepool:
                return std::make_unique<TidepoolRenderer>(device, cache, pixelFormat);
            case Skin::fractalTree:
                return std::make_unique<FractalTreeRenderer>(device, cache, pixelFormat);
            case Skin::harmonicFilaments:
                return std::make_unique<HarmonicFilamentsRenderer>(cache, pixelFormat);
            case Skin::harmonograph:
                return std::make_unique<HarmonographRenderer>(device, cache, pixelFormat);
            case Skin::clothMesh:
                return std::make_unique<ClothMeshRenderer>(device, cache, pixelFormat);
            case Skin::chladniDust:
                return std::make_unique<ChladniDustRenderer>(device, cache, pixelFormat);
            case Skin::auroraLoom:
                return std::make_unique<AuroraLoomRenderer>(device, cache, pixelFormat);
            case Skin::oscilloscope:
                return std::make_unique<OscilloscopeRenderer>(device, cache, pixelFormat);
            case Skin::scope:
                return std::make_unique<ScopeRenderer>(device, cache, pixelFormat);
            case Skin::trace:
                return std::make_unique<TraceRenderer>(device, cache, pixelFormat);
            case Skin::seismograph:
                return std::make_unique<SeismographRenderer>(device, cache, pixelFormat);
            // Skin and class names part ways here and at juliaSpiral, which builds
            // SpiralBloomRenderer, while JuliaBloomRenderer belongs to juliaBloom.
            case Skin::guillocheSpiral:
                return std::make_unique<StringWeaveRenderer>(device, cache, pixelFormat);
            case Skin::radialMandala:
                return std::make_unique<RadialMandalaRenderer>(device, cache, pixelFormat);
            case Skin::juliaSpiral:
                return std::make_unique<SpiralBloomRenderer>(device, cache, pixelFormat);
            case Skin::newtonBasins:
                return std::make_unique<NewtonBasinsRenderer>(device, cache, pixelFormat);
            case Skin::frost:
                return std::make_unique<FrostRenderer>(device, cache, pixelFormat);
            case Skin::juliaBloom:
                return std::make_unique<JuliaBloomRenderer>(device, cache, pixelFormat);
            case Skin::spectrograph:
                return std::make_unique<SpectrographRenderer>(device, cache, pixelFormat);
            case Skin::stringSheet:
                return std::make_unique<StringsRenderer>(device, cache, pixelFormat);
            case Skin::turing:
                return std::make_unique<TuringRenderer>(device, cache, pixelFormat);
            case Skin::rosette:
                return std::make_unique<RosetteRenderer>(device, cache, pixelFormat);
            // Not drawn by the visualizer host: the editor shows views of its own for these.
            case Skin::veilChoir:
            case Skin::signalBench:
            case Skin::vocalTract:
                // This null looks the same to the caller as a failed build, so the pointer alone
                // does not tell which of the two happened.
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
                // The skin is passed on because the class alone no longer says which of the
                // grouped labels was asked for.
                return InkVizRenderer::make(skin, device, pixelFormat);
        }
    } catch (...) {
        // A renderer that could not be built is simply absent; the host names the failure.
    }
    // Reached after a caught exception, or for a value that matches no case.
    return nullptr;
}

} // namespace MirelumeApp
