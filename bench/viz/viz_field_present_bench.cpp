// The field-and-present skins (radial mandala, spiral bloom, Newton basins): each planner per
// frame (CPU; the mandala's ramp probe and the Newton probe dominate), and a whole frame at
// 1280 x 760 at quality medium, committed, completed and read back, over the demo phrase's frames
// (the `high` rows are BM_SkinFrameWithReadback's). Run with LP_NUM_THREADS=2 and 8.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"
#include "visualizers/NewtonBasinsPlanner.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/RadialMandalaPlanner.h"
#include "visualizers/SpiralBloomPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

// Times the three field-and-present planners on the CPU with synthetic frames, and their renderers
// as whole GPU frames fed from a real engine run. runPresentPlanner cycles through 240 busyFrame
// inputs, while BM_FieldSkinFrameMedium replays the frames of demoPhraseFrames. Both sequences are
// built before timing starts, so neither audio rendering nor frame construction is measured. The
// planner benchmarks are registered by macro, the skin benchmarks by a lambda that builds their
// names from the skin.
constexpr int kPresentWidth = 1280;
constexpr int kPresentHeight = 760;

// The demo phrase: notes at frames 0, 20, 40 and 60, each held 15 frames, two blocks a frame.
std::vector<VizFrameInput> demoPhraseFrames(int frames, VizQuality quality) {
    // The seed is set before the engine exists, and the cloud seed is made deterministic before
    // the first render, because audio rendered earlier would not be covered by them.
    orve_debug_seed_dsp_rng_for_test(1);
    OrvaneEngine* engine = orve_create(512, 48000);
    orve_set_cloud_seed_deterministic(engine, true);
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    QvVizFrameFeed feed(engine, ring.get());
    // At 48 kHz, 400 samples last 1/120 s, so the two blocks rendered per frame match the 60
    // frames per second of the timestamps. A block also stays within the 512 given to orve_create.
    std::vector<float> left(400), right(400);
    const VizSize size{kPresentWidth, kPresentHeight};
    std::vector<VizFrameInput> out;
    for (int k = 0; k < frames; ++k) {
        for (int note : {0, 20, 40, 60}) {
            // note / 5 turns the start frames into steps of four semitones: 60, 64, 68 and 72. The
            // note-off must use the same expression to release the same key; the last one falls at
            // frame 75.
            if (k == note) orve_note_on(engine, 60 + note / 5, 100);
            if (k == note + 15) orve_note_off(engine, 60 + note / 5);
        }
        for (int b = 0; b < 2; ++b) {
            orve_render(engine, nullptr, left.data(), right.data(), 400);
            // The audio is pushed before makeFrame runs, so the frame can reflect the sound just
            // rendered.
            ring->push(left.data(), right.data(), 400);
        }
        out.push_back(feed.makeFrame(quality, size, size, VizTouchState::idle, k / 60.0));
    }
    orve_destroy(engine);
    return out;
}

// A frame with four sounding voices and an onset every few frames.
VizFrameInput busyFrame(int k, VizQuality quality) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {kPresentWidth, kPresentHeight};
    f.quality = quality;
    for (std::int64_t s = 0; s < 4; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, 0.6f, true});
    // Onsets fall on frames 0, 7, 14 and so on; frame 21, for example, gives 21 % 4 = 1 and pitch
    // 48 + 21 = 69.
    if (k % 7 == 0) f.noteOnsets = {{k % 4, 48.0f + static_cast<float>(k % 24), 0.8f, 1}};
    return f;
}

template <class Planner> void runPresentPlanner(benchmark::State& state) {
    const auto quality = static_cast<VizQuality>(state.range(0));
    const FieldPresent::TextureMaker make = [](int) { return true; };
    Planner planner;
    // The planner learns its size and quality before the first plan call, the same order the
    // renderer follows in BM_FieldSkinFrameMedium.
    planner.drawableSizeWillChange({kPresentWidth, kPresentHeight}, quality, make);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(busyFrame(k, quality));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner.plan(frames[k], make).passes.data());
        k = (k + 1) % frames.size();
    }
}

void BM_RadialMandalaPlanner(benchmark::State& state) { runPresentPlanner<RadialMandalaPlanner>(state); }
void BM_SpiralBloomPlanner(benchmark::State& state) { runPresentPlanner<SpiralBloomPlanner>(state); }
void BM_NewtonBasinsPlanner(benchmark::State& state) { runPresentPlanner<NewtonBasinsPlanner>(state); }

// Arg: the quality (2 high, 3 ultra: the mandala's probe at 192 iterations).
BENCHMARK(BM_RadialMandalaPlanner)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpiralBloomPlanner)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewtonBasinsPlanner)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FieldSkinFrameMedium(benchmark::State& state, OrvaneKit::VisualizerSkinID skin) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    // The cache is declared before the renderer that is made with it, so it is destroyed after the
    // renderer.
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    auto renderer = VizRendererFactory::make(skin, *device, cache, gpu::PixelFormat::bgra8Unorm, 7);
    if (!renderer) {
        state.SkipWithError("the skin's renderer was not built");
        return;
    }
    renderer->drawableSizeWillChange({kPresentWidth, kPresentHeight}, VizQuality::medium);
    const std::vector<VizFrameInput> frames = demoPhraseFrames(90, VizQuality::medium);
    gpu::OffscreenTarget target(*device, kPresentWidth, kPresentHeight);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPresentWidth) * kPresentHeight * 4);
    std::size_t k = 0;
    double offset = 0;
    for (auto _ : state) {
        // A copy is needed because the stored frames are reused on each replay and only this one's
        // time is shifted.
        VizFrameInput frame = frames[k];
        frame.time += offset;
        if (++k == frames.size()) {
            k = 0;
            // Ninety frames at 60 per second last 1.5 s. Adding that per replay keeps time rising
            // evenly: frame 89 is at 1.483 s and the next frame 0 at 1.5 s. The step must change
            // if the number of frames does.
            offset += 1.5;
        }
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), static_cast<std::size_t>(kPresentWidth) * 4);
    }
    // The rate divides iterations by elapsed time, which is wall-clock time here because the
    // benchmarks are registered with UseRealTime.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The variable exists only so that its initialiser runs at static initialisation, before main
// starts the benchmarks. The temporary name string lives until the end of the full expression, and
// the library keeps its own copy.
[[maybe_unused]] const bool registered = [] {
    for (auto skin : {OrvaneKit::VisualizerSkinID::radialMandala, OrvaneKit::VisualizerSkinID::juliaSpiral,
                      OrvaneKit::VisualizerSkinID::newtonBasins})
        benchmark::RegisterBenchmark(
            ("BM_FieldSkinFrameMedium/" + std::string(OrvaneKit::rawValue(skin))).c_str(),
            BM_FieldSkinFrameMedium, skin)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
