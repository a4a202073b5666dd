// The ink fluid's CPU side per frame: a busy frame of 200 grains, a note and a stirring finger
// turned into splats and the step's records (for a dye skin and a current skin), and the weather
// statistics the blot and character looks measure on the CPU.
#include <benchmark/benchmark.h>

#include <vector>

#include "visualizers/InkPlanner.h"

using namespace MirelumeApp;

namespace {

VizFrameInput busyFrame(int k) {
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
    for (int k = 0; k < 60; ++k) frames.push_back(busyFrame(k));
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

} // namespace
