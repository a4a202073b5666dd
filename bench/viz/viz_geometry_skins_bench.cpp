// CPU time of the aurora loom, Chladni dust and cloth mesh planners for a busy frame: 40 loud
// grains over three sounding heads, a chord onset and a moving, dragging finger (goal < 20 µs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/AuroraLoomPlanner.h"
#include "visualizers/ChladniDustPlanner.h"
#include "model/QvVizPointerStrum.h"
#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"
#include "visualizers/ClothMeshPlanner.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;

namespace {

VizFrameInput geometryBusyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse g{};
        // A cloud that swells and falls keeps the dust's impacts coming.
        g.amplitude = (0.01f + 0.002f * static_cast<float>(i)) * static_cast<float>(1 + (k / 20) % 3);
        g.pan = -0.8f + 0.04f * static_cast<float>(i);
        // Deals the grains round the head ids 0 to 2 pushed below, so each grain names a head that
        // exists in the same frame.
        g.head = i % 3;
        f.impulses.push_back(g);
    }
    for (std::int64_t s = 0; s < 3; ++s)
        f.heads.push_back(
            {s, true, 0.3f + 0.2f * static_cast<float>(s), 0.4f, -0.6f + 0.6f * static_cast<float>(s)});
    f.noteOnsets = {{k % 12, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {(k + 1) % 12, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    // Matches the step of uv between consecutive k, so position and motion agree except where a
    // caller wraps from its last frame to its first.
    f.touch.delta = {0.002f, 0.0f};
    f.touch.strength = 0.7f;
    return f;
}

// Planner needs a default constructor, drawableSizeWillChange and a plan that returns an lvalue,
// since its address is taken below. One planner lives through the settling pass and the timed
// loop, so its state carries over.
template <class Planner> void runGeometryPlanner(benchmark::State& state) {
    Planner planner;
    planner.drawableSizeWillChange({1280, 760});
    std::vector<VizFrameInput> frames;
    // Built before timing, so filling the impulse vectors is not measured. 240 frames hold four
    // whole swells, so loudness wraps evenly, while time falls from 239/60 back to 0 and the
    // finger from x = 0.678 to 0.2.
    for (int k = 0; k < 240; ++k) frames.push_back(geometryBusyFrame(k));
    // Past the dust's settling, so impacts are thrown.
    for (const auto& f : frames) planner.plan(f);
    std::size_t k = 0;
    for (auto _ : state) {
        // Handing the result's address to DoNotOptimize keeps the compiler from dropping a call
        // whose plan nobody reads.
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        k = (k + 1) % frames.size();
    }
}

void BM_AuroraLoomPlanner(benchmark::State& state) { runGeometryPlanner<AuroraLoomPlanner>(state); }
void BM_ChladniDustPlanner(benchmark::State& state) { runGeometryPlanner<ChladniDustPlanner>(state); }
void BM_ClothMeshPlanner(benchmark::State& state) { runGeometryPlanner<ClothMeshPlanner>(state); }

BENCHMARK(BM_AuroraLoomPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChladniDustPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClothMeshPlanner)->Unit(benchmark::kMicrosecond);

// The dust's whole frame at 1280 x 760 with readback at each quality (arg: low 0 to ultra 3, 12,000
// to 80,000 grains) over the busy frames, on llvmpipe (real time).
void BM_ChladniDustFrameAtQuality(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    // Declared after the device and before the renderer: locals are destroyed in reverse, so the
    // renderer goes first, then the cache, then the device both were built from.
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    auto renderer = VizRendererFactory::make(OrvaneKit::VisualizerSkinID::chladniDust, *device, cache,
                                             gpu::PixelFormat::bgra8Unorm, 7);
    if (!renderer) {
        state.SkipWithError("the skin's renderer was not built");
        return;
    }
    const auto quality = static_cast<OrvaneKit::VizQuality>(state.range(0));
    renderer->drawableSizeWillChange({1280, 760}, quality);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) {
        frames.push_back(geometryBusyFrame(k));
        // The quality travels both in the resize call and in each frame, so the two have to be set
        // to the same value.
        frames.back().quality = quality;
    }
    gpu::OffscreenTarget target(*device, 1280, 760);
    std::vector<std::uint8_t> pixels(1280u * 760u * 4u);
    std::size_t k = 0;
    for (auto _ : state) {
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frames[k]);
        commands->commit();
        // Readback needs the finished image, and the wait also puts the drawing inside the timed
        // iteration.
        commands->waitUntilCompleted();
        target.readback(pixels.data(), 1280u * 4u);
        k = (k + 1) % frames.size();
    }
    // kIsRate divides the iteration count by the elapsed time, which UseRealTime makes wall time.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChladniDustFrameAtQuality)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo phrase (notes at frames 0, 20, 40 and 60, held 15 frames) with the finger playing the
// demo's gesture script through the product's pointer strum: press at frame 24 at (0.25, 0.30),
// drag to (0.45, 0.40) on frames 25-40, release at 41, tap at (0.75, 0.70) on frames 70-71.
std::vector<VizFrameInput> gestureFrames(OrvaneKit::VisualizerSkinID skin) {
    // Fixed seeding before the engine exists, and deterministic clouds after, make the recording
    // the same from run to run.
    orve_debug_seed_dsp_rng_for_test(1);
    OrvaneEngine* engine = orve_create(512, 48000);
    orve_set_cloud_seed_deterministic(engine, true);
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    std::vector<VizFrameInput> out;
    {
        // The feed and the strum hold the engine pointer, so this scope ends their lives before
        // orve_destroy.
        QvVizFrameFeed feed(engine, ring.get());
        int clockFrame = 0;
        // The strum reads its clock through a reference to clockFrame, which must therefore
        // outlive it and be updated before the frame's gestures.
        QvVizPointerStrum strum(engine, [&clockFrame] { return clockFrame / 60.0; });
        strum.pushExciter(skin);
        std::vector<float> left(400), right(400);
        const VizSize size{1280, 760};
        for (int k = 0; k < 90; ++k) {
            clockFrame = k;
            if (k == 24) strum.press({0.25f, 0.30f});
            if (k >= 25 && k <= 40) {
                // Runs from 1/16 at frame 25 to 1 at frame 40; frame 32 gives 0.5, hence (0.35,
                // 0.35).
                const float t = static_cast<float>(k - 24) / 16.0f;
                strum.drag({0.25f + 0.20f * t, 0.30f + 0.10f * t});
            }
            if (k == 41) strum.release();
            if (k == 70) strum.press({0.75f, 0.70f});
            if (k == 71) strum.release();
            for (int note : {0, 20, 40, 60}) {
                // note / 5 turns the start frames into pitches 60, 64, 68 and 72; the note-off
                // repeats the same sum to release the same key.
                if (k == note) orve_note_on(engine, 60 + note / 5, 100);
                if (k == note + 15) orve_note_off(engine, 60 + note / 5);
            }
            // Two blocks of 400 samples make 800, exactly 1/60 s at 48 kHz, so audio and frame
            // clock stay in step.
            for (int b = 0; b < 2; ++b) {
                orve_render(engine, nullptr, left.data(), right.data(), 400);
                ring->push(left.data(), right.data(), 400);
            }
            // Taken after the audio is pushed and before the touch decays, so the frame records
            // this step's sound with the touch as the gesture left it.
            out.push_back(feed.makeFrame(OrvaneKit::VizQuality::high, size, size, strum.touch(), k / 60.0));
            strum.decay(out.back().dt);
        }
    }
    orve_destroy(engine);
    return out;
}

// Each geometry skin's whole frame at 1280 x 760 over the gesture phrase, committed, completed and
// read back on llvmpipe (real time).
void BM_GeometrySkinFrameWithGestures(benchmark::State& state, OrvaneKit::VisualizerSkinID skin) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    auto renderer = VizRendererFactory::make(skin, *device, cache, gpu::PixelFormat::bgra8Unorm, 7);
    if (!renderer) {
        state.SkipWithError("the skin's renderer was not built");
        return;
    }
    renderer->drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    // Recorded ahead of the loop, so the engine's rendering is not part of the measured time.
    const std::vector<VizFrameInput> frames = gestureFrames(skin);
    gpu::OffscreenTarget target(*device, 1280, 760);
    std::vector<std::uint8_t> pixels(1280u * 760u * 4u);
    std::size_t k = 0;
    double offset = 0;
    for (auto _ : state) {
        // A copy, so the offset is added to the recorded time once and does not pile up in the
        // stored frames.
        VizFrameInput frame = frames[k];
        frame.time += offset;
        if (++k == frames.size()) {
            k = 0;
            // 90 frames last 1.5 s: the last is at 89/60 and the next pass starts at 1.5, one
            // ordinary step later, so the renderer's clock never runs backwards.
            offset += 1.5;
        }
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), 1280u * 4u);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The initialiser runs during static initialisation to register one benchmark per skin, because
// the names are put together at run time; the bool exists only to trigger it.
[[maybe_unused]] const bool geometryRegistered = [] {
    for (auto skin : {OrvaneKit::VisualizerSkinID::auroraLoom, OrvaneKit::VisualizerSkinID::chladniDust,
                      OrvaneKit::VisualizerSkinID::clothMesh})
        benchmark::RegisterBenchmark(
            ("BM_GeometrySkinFrameWithGestures/" + std::string(OrvaneKit::rawValue(skin))).c_str(),
            BM_GeometrySkinFrameWithGestures, skin)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
