// CPU time of the coral, basin and fireflies planners for a busy frame: 40 loud grains over three
// sounding heads, a chord onset, a moving finger and twelve sounding voices.
#include <benchmark/benchmark.h>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/CymaticBasinPlanner.h"
#include "visualizers/FirefliesPlanner.h"

using namespace MirelumeApp;

namespace {

// Times the coral, basin and fireflies planners on the CPU with one shared sequence of frames.
// busyFrame derives its values from the frame index alone, so each planner gets identical input.
// runPlanner builds the planner and all 240 frames before timing, then cycles through them; the
// planner keeps its state from one pass to the next.
VizFrameInput busyFrame(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse g{};
        // Amplitudes rise from 0.1 to 0.88 while the pan moves from -0.8 to 0.76.
        g.amplitude = 0.1f + 0.02f * static_cast<float>(i % 40);
        g.pan = -0.8f + 0.04f * static_cast<float>(i);
        g.head = i % 3;
        f.impulses.push_back(g);
    }
    for (std::int64_t s = 0; s < 3; ++s)
        f.heads.push_back({s, true, 0.3f + 0.2f * static_cast<float>(s), 0.4f, 0.0f});
    for (std::int64_t s = 0; s < 12; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, 0.5f, true});
    // The two onsets use neighbouring indices that wrap within the twelve voices: frame 11 gives
    // 11 and 0.
    f.noteOnsets = {{k % 12, 48.0f + static_cast<float>(k % 24), 0.8f, 1}, {(k + 1) % 12, 55.0f, 0.6f, 1}};
    f.touch.active = true;
    // The finger moves 0.002 per frame, matching the delta below.
    f.touch.uv = {0.2f + 0.002f * static_cast<float>(k % 300), 0.5f};
    f.touch.delta = {0.002f, 0.0f};
    f.touch.strength = 0.7f;
    return f;
}

template <class Planner, class... Args> void runPlanner(benchmark::State& state, Args... args) {
    Planner planner(args...);
    // The other planners are told their initial grid is allocated before any plan call. For
    // FirefliesPlanner the statement is discarded at compile time, so that type needs neither
    // member.
    if constexpr (!std::is_same_v<Planner, FirefliesPlanner>) planner.allocated(Planner::initialGrid);
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 240; ++k) frames.push_back(busyFrame(k));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&planner.plan(frames[k]));
        k = (k + 1) % frames.size();
    }
}

void BM_CoralBloomPlanner(benchmark::State& state) { runPlanner<CoralBloomPlanner>(state); }
void BM_CymaticBasinPlanner(benchmark::State& state) { runPlanner<CymaticBasinPlanner>(state); }
void BM_FirefliesPlanner(benchmark::State& state) { runPlanner<FirefliesPlanner>(state, std::uint64_t{7}); }

BENCHMARK(BM_CoralBloomPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CymaticBasinPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirefliesPlanner)->Unit(benchmark::kMicrosecond);

} // namespace
