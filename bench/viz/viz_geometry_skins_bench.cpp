// CPU time of the aurora loom, Chladni dust and cloth mesh planners for a busy frame: 40 loud
// grains over three sounding heads, a chord onset and a moving, dragging finger (goal < 20 µs).
#include <benchmark/benchmark.h>

#include <vector>

#include "visualizers/AuroraLoomPlanner.h"
#include "visualizers/ChladniDustPlanner.h"
#include "visualizers/ClothMeshPlanner.h"

using namespace MirelumeApp;

namespace {

VizFrameInput busyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse g{};
        // A cloud that swells and falls keeps the dust's impacts coming.
        g.amplitude = (0.01f + 0.002f * static_cast<float>(i)) * static_cast<float>(1 + (k / 20) % 3);
        g.pan = -0.8f + 0.04f * static_cast<float>(i);
        g.head = i % 3;
        f.impulses.push_back(g);
    }
    for (std::int64_t s = 0; s < 3; ++s)
        f.heads.push_back(
            {s, true, 0.3f + 0.2f * static_cast<float>(s), 0.4f, -0.6f + 0.6f * static_cast<float>(s)});
    f.noteOnsets = {{k % 12, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {(k + 1) % 12, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.0f};
    f.touch.strength = 0.7f;
    return f;
}

template <class Planner> void runPlanner(benchmark::State& state) {
    Planner planner;
    planner.drawableSizeWillChange({1280, 760});
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(busyFrame(k));
    // Past the dust's settling, so impacts are thrown.
    for (const auto& f : frames) planner.plan(f);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        k = (k + 1) % frames.size();
    }
}

void BM_AuroraLoomPlanner(benchmark::State& state) { runPlanner<AuroraLoomPlanner>(state); }
void BM_ChladniDustPlanner(benchmark::State& state) { runPlanner<ChladniDustPlanner>(state); }
void BM_ClothMeshPlanner(benchmark::State& state) { runPlanner<ClothMeshPlanner>(state); }

BENCHMARK(BM_AuroraLoomPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChladniDustPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClothMeshPlanner)->Unit(benchmark::kMicrosecond);

} // namespace
