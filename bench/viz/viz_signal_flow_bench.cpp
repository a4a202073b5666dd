// The renderer skins' costs, one row per skin that has landed: the planner alone per frame (CPU)
// and a whole frame at 1280 x 760, committed, completed and read back, over frames recorded from
// the demo phrase (a real engine playing four notes into the analysis ring and the frame feed).
// Run with LP_NUM_THREADS=2 (CI's machine) and 8.
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/SignalFlowPlanner.h"
#include "visualizers/gpu/ObsidianBloomRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;

namespace {

constexpr int kFlowWidth = 1280;
constexpr int kFlowHeight = 760;

// The demo phrase's frames: notes at frames 0, 20, 40 and 60, each held 15 frames, two blocks of
// 400 samples per frame.
std::vector<VizFrameInput> demoPhraseFrames(int frames) {
    orve_debug_seed_dsp_rng_for_test(1);
    OrvaneEngine* engine = orve_create(512, 48000);
    orve_set_cloud_seed_deterministic(engine, true);
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    QvVizFrameFeed feed(engine, ring.get());
    std::vector<float> left(400), right(400);
    const VizSize size{kFlowWidth, kFlowHeight};
    std::vector<VizFrameInput> out;
    for (int k = 0; k < frames; ++k) {
        for (int note : {0, 20, 40, 60}) {
            if (k == note) orve_note_on(engine, 60 + note / 5, 100);
            if (k == note + 15) orve_note_off(engine, 60 + note / 5);
        }
        for (int b = 0; b < 2; ++b) {
            orve_render(engine, nullptr, left.data(), right.data(), 400);
            ring->push(left.data(), right.data(), 400);
        }
        out.push_back(feed.makeFrame(OrvaneKit::VizQuality::high, size, size, VizTouchState::idle, k / 60.0));
    }
    orve_destroy(engine);
    return out;
}

VizExciterChain benchChain() {
    VizExciterChain chain;
    chain.slotAName = "CLASSIC";
    chain.slotAPerVoice = true;
    chain.slotBName = "NOISE";
    chain.mix = 0.4f;
    chain.envelopeLive = true;
    chain.decay = 0.3f;
    chain.sustain = 0.5f;
    return chain;
}

// Arg 0: the classic schematic; 1: the exciter chain. Every frame brings an onset and the feedback
// is up, so the pulses stay at their cap of 140 streaks.
void BM_SignalFlowPlanner(benchmark::State& state) {
    SignalFlowPlanner planner(SignalFlowLabelAtlas::buildDefault());
    planner.drawableSizeWillChange({kFlowWidth, kFlowHeight});
    VizFrameInput frame;
    frame.drawableSize = {kFlowWidth, kFlowHeight};
    frame.feedbackLevel = 0.6f;
    frame.scopeResA.assign(256, 0.3f);
    frame.scopeResB.assign(256, -0.2f);
    frame.scopeCloud.assign(256, 0.1f);
    frame.noteOnsets.push_back({0, 60, 0.9f});
    if (state.range(0) == 1) frame.patch.exciterChain = benchChain();
    for (int k = 0; k < 120; ++k) {
        frame.time = 1 + k / 60.0;
        planner.encode(frame);
    }
    for (auto _ : state) {
        frame.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(planner.encode(frame).passes.data());
    }
    state.counters["streaks"] = static_cast<double>(planner.pulses().streaks.size());
    state.counters["vertices"] = static_cast<double>(planner.lineVerts().size());
}
BENCHMARK(BM_SignalFlowPlanner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One skin per line, so skins landing side by side add lines rather than rewrap the table.
// clang-format off
const OrvaneKit::VisualizerSkinID kSkins[] = {
    OrvaneKit::VisualizerSkinID::signalFlow,
    OrvaneKit::VisualizerSkinID::coralBloom,
    OrvaneKit::VisualizerSkinID::cymaticBasin,
    OrvaneKit::VisualizerSkinID::liquidMercury,
    OrvaneKit::VisualizerSkinID::fireflies,
    OrvaneKit::VisualizerSkinID::wordFlipper,
    OrvaneKit::VisualizerSkinID::wordFlipperPaper,
    OrvaneKit::VisualizerSkinID::koiPond,
    OrvaneKit::VisualizerSkinID::fractalTree,
    OrvaneKit::VisualizerSkinID::harmonicFilaments,
    OrvaneKit::VisualizerSkinID::harmonograph,
    OrvaneKit::VisualizerSkinID::rippleTank,
    OrvaneKit::VisualizerSkinID::tidalGlass,
    OrvaneKit::VisualizerSkinID::tidepool,
    OrvaneKit::VisualizerSkinID::clothMesh,
    OrvaneKit::VisualizerSkinID::chladniDust,
    OrvaneKit::VisualizerSkinID::auroraLoom,
    OrvaneKit::VisualizerSkinID::oscilloscope,
    OrvaneKit::VisualizerSkinID::scope,
    OrvaneKit::VisualizerSkinID::trace,
    OrvaneKit::VisualizerSkinID::seismograph,
    OrvaneKit::VisualizerSkinID::guillocheSpiral,
    OrvaneKit::VisualizerSkinID::radialMandala,
    OrvaneKit::VisualizerSkinID::juliaSpiral,
    OrvaneKit::VisualizerSkinID::newtonBasins,
    OrvaneKit::VisualizerSkinID::frost,
    OrvaneKit::VisualizerSkinID::juliaBloom,
    OrvaneKit::VisualizerSkinID::spectrograph,
    OrvaneKit::VisualizerSkinID::stringSheet,
    OrvaneKit::VisualizerSkinID::turing,
    OrvaneKit::VisualizerSkinID::rosette,
    OrvaneKit::VisualizerSkinID::ink,
    OrvaneKit::VisualizerSkinID::inkCherry,
    OrvaneKit::VisualizerSkinID::inkSquid,
    OrvaneKit::VisualizerSkinID::inkCreamsicle,
    OrvaneKit::VisualizerSkinID::inkCurrent,
    OrvaneKit::VisualizerSkinID::inkBio,
    OrvaneKit::VisualizerSkinID::inkJetStream,
    OrvaneKit::VisualizerSkinID::inkMagma,
    OrvaneKit::VisualizerSkinID::fieldBands,
    OrvaneKit::VisualizerSkinID::fieldHalftone,
    OrvaneKit::VisualizerSkinID::fieldRorschach,
    OrvaneKit::VisualizerSkinID::fieldAscii,
    OrvaneKit::VisualizerSkinID::fieldRorschachWall,
};
// clang-format on

// Builds a renderer in place of the factory (a skin the factory keeps from this device).
using DirectBuild = std::function<std::unique_ptr<VizRenderer>(gpu::Device&, VizPipelineCache&)>;

void BM_SkinFrameWithReadback(benchmark::State& state, OrvaneKit::VisualizerSkinID skin,
                              OrvaneKit::VizQuality quality, const DirectBuild& build) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    auto renderer = build ? build(*device, cache)
                          : VizRendererFactory::make(skin, *device, cache, gpu::PixelFormat::bgra8Unorm, 7);
    if (!renderer) {
        state.SkipWithError("the skin's renderer was not built");
        return;
    }
    renderer->drawableSizeWillChange({kFlowWidth, kFlowHeight}, quality);
    std::vector<VizFrameInput> frames = demoPhraseFrames(90);
    for (auto& frame : frames) frame.quality = quality;
    gpu::OffscreenTarget target(*device, kFlowWidth, kFlowHeight);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFlowWidth) * kFlowHeight * 4);
    std::size_t k = 0;
    double offset = 0;
    // The driver compiles a pipeline's code at its first draw: a few frames first, so a slow skin's
    // handful of timed frames are frames and not that compilation.
    for (int warm = 0; warm < 3; ++warm) {
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frames[k++]);
        commands->commit();
        commands->waitUntilCompleted();
    }
    for (auto _ : state) {
        VizFrameInput frame = frames[k];
        frame.time += offset;
        if (++k == frames.size()) {
            k = 0;
            offset += 1.5;
        }
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), static_cast<std::size_t>(kFlowWidth) * 4);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

[[maybe_unused]] const bool signalFlowRegistered = [] {
    for (auto skin : kSkins)
        benchmark::RegisterBenchmark(
            ("BM_SkinFrameWithReadback/" + std::string(OrvaneKit::rawValue(skin))).c_str(),
            BM_SkinFrameWithReadback, skin, OrvaneKit::VizQuality::high, DirectBuild{})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    // The obsidian bloom is kept from a software rasteriser by its device gate: built directly at
    // each of its tiers.
    for (const auto& [tier, name] : {std::pair{MbulbTier::low, "low"}, std::pair{MbulbTier::mid, "mid"},
                                     std::pair{MbulbTier::high, "high"}}) {
        const DirectBuild build = [tier](gpu::Device& device,
                                         VizPipelineCache& cache) -> std::unique_ptr<VizRenderer> {
            return std::make_unique<ObsidianBloomRenderer>(device, cache, gpu::PixelFormat::bgra8Unorm,
                                                           ObsidianSystem::at(tier));
        };
        benchmark::RegisterBenchmark((std::string("BM_SkinFrameWithReadback/obsidianBloom/") + name).c_str(),
                                     BM_SkinFrameWithReadback, OrvaneKit::VisualizerSkinID::obsidianBloom,
                                     OrvaneKit::VizQuality::high, build)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // The tidepool's particle count follows the quality: its lowest is measured too.
    benchmark::RegisterBenchmark("BM_SkinFrameWithReadback/tidepool/low", BM_SkinFrameWithReadback,
                                 OrvaneKit::VisualizerSkinID::tidepool, OrvaneKit::VizQuality::low,
                                 DirectBuild{})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace
