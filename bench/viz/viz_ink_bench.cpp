// The ink fluid's CPU side per frame: a busy frame of 200 grains, a note and a stirring finger
// turned into splats and the step's records (for a dye skin and a current skin), and the weather
// statistics the blot and character looks measure on the CPU.
#include <benchmark/benchmark.h>

#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/InkPlanner.h"
#include "visualizers/gpu/InkVizRenderer.h"

using namespace MirelumeApp;

namespace {

VizFrameInput inkBusyFrame(int k) {
    VizFrameInput f;
    f.time = 10.0 + k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 200; ++i) {
        const float u = static_cast<float>(i) / 200.0f;
        f.impulses.push_back({static_cast<std::uint32_t>(i),
                              {0.02f + 0.96f * u, 0.3f + 0.4f * u},
                              {1.0f, 0.4f},
                              0.2f + 0.6f * u,
                              u,
                              -1.0f + 2.0f * u,
                              u,
                              i % 3,
                              0.5f + u,
                              u});
    }
    f.noteOnsets = {{k % 4, 48.0f + static_cast<float>(k % 24), 0.8f, 2}};
    f.scope.assign(256, {0.3f, -0.2f});
    f.touch.active = true;
    f.touch.generation = 1;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.0f};
    return f;
}

void BM_InkPlannerFrame(benchmark::State& state) {
    const auto skin =
        state.range(0) == 0 ? OrvaneKit::VisualizerSkinID::ink : OrvaneKit::VisualizerSkinID::inkCurrent;
    InkPlanner planner(skin);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 60; ++k) frames.push_back(inkBusyFrame(k));
    std::size_t k = 0;
    for (auto _ : state) {
        InkFramePlan plan = planner.plan(frames[k++ % frames.size()]);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_InkPlannerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_InkStandingStats(benchmark::State& state) {
    InkPlanner planner(OrvaneKit::VisualizerSkinID::fieldRorschach);
    planner.setViewAspect(1280.0f / 760.0f);
    float t = 0.0f;
    for (auto _ : state) {
        planner.setBandTime(t += 0.016f);
        benchmark::DoNotOptimize(planner.standingStats());
    }
}
BENCHMARK(BM_InkStandingStats)->Unit(benchmark::kMicrosecond);

// One GPU step of a skin on llvmpipe (after three warm-up steps that compile the kernels), into a
// 1280 x 760 target or an 8 x 5 one (the present pass then costs next to nothing), with no splats
// or 40 spread over the basin: the differences split a frame into grid passes, splats, streaks
// and present.
void BM_InkStepSplit(benchmark::State& state, OrvaneKit::VisualizerSkinID skin) {
    auto device = gpu::Device::makeHeadless();
    auto renderer = device ? InkVizRenderer::make(skin, *device, gpu::PixelFormat::bgra8Unorm) : nullptr;
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    const bool large = state.range(0) != 0;
    gpu::OffscreenTarget target(*device, large ? 1280 : 8, large ? 760 : 5);
    std::vector<InkSplat> splats;
    for (int i = 0; i < state.range(1); ++i) {
        InkSplat s;
        s.pos = {0.1f + 0.02f * static_cast<float>(i), 0.3f + 0.01f * static_cast<float>(i % 7)};
        s.vel = {20.0f, 5.0f};
        s.color = {0.5f, 0.6f, 1.0f, 0.3f};
        s.radius = 0.02f;
        s.inkWeight = 1.0f;
        splats.push_back(s);
    }
    const auto step = [&] {
        auto commands = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        renderer->encodeStep(*commands, pass, splats, 1.0f / 60.0f);
        commands->commit();
        commands->waitUntilCompleted();
    };
    for (int i = 0; i < 3; ++i) step();
    for (auto _ : state) step();
}

[[maybe_unused]] const bool inkRegistered = [] {
    for (auto skin : {OrvaneKit::VisualizerSkinID::ink, OrvaneKit::VisualizerSkinID::inkCurrent,
                      OrvaneKit::VisualizerSkinID::fieldBands, OrvaneKit::VisualizerSkinID::fieldAscii})
        benchmark::RegisterBenchmark(("BM_InkStepSplit/" + std::string(OrvaneKit::rawValue(skin))).c_str(),
                                     BM_InkStepSplit, skin)
            ->Args({1, 0})
            ->Args({0, 0})
            ->Args({0, 40})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
