// CPU time of the frost and Julia bloom planners: the frost's busy frame (a note every frame, a
// moving finger, sounding voices) once several hundred tips are growing, its 512-segment stroke
// triangulation alone, and one Julia bloom frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "visualizers/FrostPlanner.h"
#include "visualizers/JuliaBloomPlanner.h"

using namespace MirelumeApp;

namespace {

// Times the frost and Julia bloom planners on the CPU, using frames that frostBusyFrame derives
// from an index and allocation callbacks that simply report success. BM_FrostPlanner measures a
// field that has already grown, BM_FrostDepositVertices512 bypasses plan and triangulates made-up
// segments directly, and BM_JuliaBloomPlanner cycles from its first frame with no warm-up.
VizFrameInput frostBusyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (std::int64_t s = 0; s < 4; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, 0.5f, true});
    f.noteOnsets = {{k % 4, 48.0f + static_cast<float>(k % 24), 0.8f, 1}};
    f.touch.active = true;
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.0f};
    f.touch.generation = 1;
    return f;
}

void BM_FrostPlanner(benchmark::State& state) {
    FrostPlanner planner;
    planner.allocatedInitial();
    planner.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high, [](FrostGrid) { return true; });
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 600; ++k) frames.push_back(frostBusyFrame(k));
    // Warm up until the field is crowded.
    for (int k = 0; k < 300; ++k) planner.plan(frames[static_cast<std::size_t>(k)]);
    std::size_t k = 300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        // The index wraps to 300 and not to 0, so the timed loop stays on frames 300 to 599 and
        // the warm-up frames are not replayed into the crowded field.
        k = k + 1 < frames.size() ? k + 1 : 300;
    }
    // A snapshot after the last iteration; the number of tips may have differed earlier in the
    // run.
    state.counters["tips"] = static_cast<double>(planner.tipField().tips().size());
}

void BM_FrostDepositVertices512(benchmark::State& state) {
    FrostPlanner planner;
    planner.allocatedInitial();
    std::vector<OrvaneKit::FrostSegment> segments;
    for (int i = 0; i < 512; ++i) {
        // The starts run from x = 0.1 to about 0.867, while y repeats every 300 segments between
        // 0.2 and 0.499, so the strokes stay inside the unit square.
        const float x = 0.1f + 0.0015f * static_cast<float>(i),
                    y = 0.2f + 0.001f * static_cast<float>(i % 300);
        segments.push_back({{x, y}, {x + 0.004f, y + 0.003f}, 1.0f, i % 3});
    }
    std::vector<FrostDepositVertex> out;
    // Reserving once and reusing the vector keeps its growth out of the timing.
    out.reserve(FrostPlanner::maxVertices);
    for (auto _ : state) benchmark::DoNotOptimize(planner.buildDepositVertices(segments, out));
}

void BM_JuliaBloomPlanner(benchmark::State& state) {
    JuliaBloomPlanner planner;
    planner.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high, [](int) {
        return JuliaBloomPlanner::Allocation{true, true};
    });
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(frostBusyFrame(k));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        k = (k + 1) % frames.size();
    }
}

BENCHMARK(BM_FrostPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrostDepositVertices512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JuliaBloomPlanner)->Unit(benchmark::kMicrosecond);

} // namespace
