// The koi pond with all 24 ripples live (a note every frame keeps the ring full), loud voices,
// grains panned to one side and a finger dragged across the pond: the planner's CPU time for one
// frame, and a whole 1280 x 760 frame on llvmpipe with readback, its present pass shaping every
// ring (the demo phrase's few ripples are measured with the other skins).
#include <benchmark/benchmark.h>

#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/KoiPondPlanner.h"
#include "visualizers/gpu/KoiPondRenderer.h"

using namespace MirelumeApp;

namespace {

VizFrameInput pondFrame(int k) {
    VizFrameInput f;
    f.time = 10.0 + k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse g{};
        g.amplitude = 0.1f + 0.02f * static_cast<float>(i);
        g.pan = -0.8f + 0.04f * static_cast<float>(i);
        f.impulses.push_back(g);
    }
    for (std::int64_t s = 0; s < 4; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, 0.6f, true});
    f.noteOnsets = {{k % 4, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {(k + 1) % 4, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    f.touch.generation = 1;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.0f};
    f.touch.speed = 0.12f;
    return f;
}

void BM_KoiPondPlanner(benchmark::State& state) {
    KoiPondPlanner planner;
    planner.drawableSizeWillChange({1280, 760});
    planner.reset();
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(pondFrame(k));
    for (int k = 0; k < 30; ++k) planner.plan(frames[static_cast<std::size_t>(k)]);
    // The clock runs on while the frames' contents repeat.
    long n = 30;
    for (auto _ : state) {
        VizFrameInput& frame = frames[static_cast<std::size_t>(n % 240)];
        frame.time = 10.0 + static_cast<double>(n) / 60.0;
        benchmark::DoNotOptimize(&planner.plan(frame));
        ++n;
    }
    const double now = 10.0 + static_cast<double>(n - 1) / 60.0;
    int live = 0;
    for (const KoiRipple& r : planner.ripples().records())
        live += r.amp > 0 && now - r.birth < planner.style().rippleLife ? 1 : 0;
    state.counters["liveRipples"] = live;
}
BENCHMARK(BM_KoiPondPlanner)->Unit(benchmark::kMicrosecond);

void BM_KoiPondFrameFullRing(benchmark::State& state) {
    auto device = gpu::Device::makeHeadless();
    if (!device) {
        state.SkipWithError("no GPU device");
        return;
    }
    VizPipelineCache cache(*device, VizMetalLibrary::make(*device));
    KoiPondRenderer renderer(*device, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    renderer.reset(OrvaneKit::VizResetReason::selected);
    gpu::OffscreenTarget target(*device, 1280, 760);
    std::vector<std::uint8_t> pixels(1280u * 760u * 4u);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(pondFrame(k));
    long n = 0;
    const auto drawNext = [&] {
        VizFrameInput& frame = frames[static_cast<std::size_t>(n % 240)];
        frame.time = 10.0 + static_cast<double>(n) / 60.0;
        ++n;
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer.encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
        target.readback(pixels.data(), 1280u * 4u);
    };
    for (int k = 0; k < 30; ++k) drawNext();
    for (auto _ : state) drawNext();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KoiPondFrameFullRing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
