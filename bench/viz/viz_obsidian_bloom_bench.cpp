// CPU time of the obsidian bloom's planner per frame: the tier, the texture check and the plan
// (motion, nodules, touch, glow and the three records) over a busy frame: four sounding voices, a
// note every frame and a dragging finger. Goal ≤ 20 µs.
#include <benchmark/benchmark.h>

#include <vector>

#include "visualizers/ObsidianBloomPlanner.h"

using namespace MirelumeApp;

namespace {

VizFrameInput obsidianBusyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = f.viewSize = {1280, 760};
    for (std::int64_t s = 0; s < 4; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, 0.9f, true});
    f.noteOnsets = {{k % 4, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {0, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.001f};
    f.touch.generation = 1;
    return f;
}

void BM_ObsidianBloomPlanner(benchmark::State& state) {
    ObsidianBloomPlanner planner(MbulbTier::high, OrvaneKit::ThermalTierGovernor::Pressure::nominal);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(obsidianBusyFrame(k));
    const auto allocate = [](ObsidianTextureSize) { return true; };
    std::size_t k = 0;
    for (auto _ : state) {
        const VizFrameInput& frame = frames[k];
        planner.updateTier(frame);
        planner.ensureTextures(frame.drawableSize, allocate);
        benchmark::DoNotOptimize(&planner.plan(frame));
        k = (k + 1) % frames.size();
    }
}

BENCHMARK(BM_ObsidianBloomPlanner)->Unit(benchmark::kMicrosecond);

} // namespace
