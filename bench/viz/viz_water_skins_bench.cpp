// CPU time of the water skins' planners for a busy frame: fifty loud grains, a chord onset,
// twelve sounding voices and a moving pointer (the tidepool's impulses included).
#include <benchmark/benchmark.h>

#include <vector>

#include "visualizers/RippleTankPlanner.h"
#include "visualizers/TidalGlassPlanner.h"
#include "visualizers/TidepoolPlanner.h"

using namespace MirelumeApp;

namespace {

VizFrameInput waterBusyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 50; ++i) {
        OrvaneKit::VizImpulse g{};
        g.amplitude = 0.1f + 0.015f * static_cast<float>(i);
        g.pan = -0.9f + 0.036f * static_cast<float>(i);
        g.stableID = static_cast<std::uint32_t>(i * 7 + k);
        g.head = i % 3;
        f.impulses.push_back(g);
    }
    for (std::int64_t s = 0; s < 12; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 48.0f + static_cast<float>(s), 0.5f, true});
    f.noteOnsets = {{k % 12, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {(k + 1) % 12, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    // With k below 240, as the runner passes it, x goes from 0.2 to 0.678 and the modulo never
    // wraps.
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.speed = 0.4f;
    f.touch.strength = 0.7f;
    return f;
}

// One planner lives through the run, so state it keeps carries between frames. Its plan must
// return an lvalue, since the address is taken.
template <class Planner> void runWaterPlanner(benchmark::State& state) {
    Planner planner;
    planner.drawableSizeWillChange({1280, 760});
    std::vector<VizFrameInput> frames;
    // Built ahead so that filling the vectors stays out of the timing. After frame 239 the index
    // wraps and frame time drops from about 3.98 s to 0.
    for (int k = 0; k < 240; ++k) frames.push_back(waterBusyFrame(k));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        k = (k + 1) % frames.size();
    }
}

void BM_RippleTankPlanner(benchmark::State& state) { runWaterPlanner<RippleTankPlanner>(state); }
void BM_TidalGlassPlanner(benchmark::State& state) { runWaterPlanner<TidalGlassPlanner>(state); }
void BM_TidepoolPlanner(benchmark::State& state) { runWaterPlanner<TidepoolPlanner>(state); }

BENCHMARK(BM_RippleTankPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TidalGlassPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TidepoolPlanner)->Unit(benchmark::kMicrosecond);

} // namespace
