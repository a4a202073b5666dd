// The planners of the skins that keep a small state of their own, per frame on the CPU: the
// spectrograph with its 512-point transform and a full set of ripples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "visualizers/SpectrographPlanner.h"

using namespace MirelumeApp;

namespace {

std::vector<VizFloatPair> sineWindow(std::size_t frames) {
    std::vector<VizFloatPair> out;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v =
            0.4f * std::sin(0.05f * static_cast<float>(i)) + 0.1f * std::sin(0.9f * static_cast<float>(i));
        out.push_back({v, -v});
    }
    return out;
}

void BM_SpectrographPlannerFrame512(benchmark::State& state) {
    SpectrographPlanner planner;
    planner.adopt(SpectroFFT::make(512));
    planner.setDrawableSize({1280, 760});
    VizFrameInput frame;
    frame.dt = 1.0f / 60.0f;
    frame.quality = OrvaneKit::VizQuality::high;
    frame.scope = sineWindow(512);
    frame.noteOnsets.push_back({0, 60, 0.8f, 1});
    frame.touch.active = true;
    int k = 0;
    for (auto _ : state) {
        // A moving finger keeps all twelve ripples live.
        frame.touch.uv = {0.1f + 0.05f * static_cast<float>(k % 16), 0.5f};
        frame.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(planner.plan(frame).u);
        ++k;
    }
    state.counters["ripples"] = static_cast<double>(planner.rippleCount());
}
BENCHMARK(BM_SpectrographPlannerFrame512)->Unit(benchmark::kMicrosecond);

} // namespace
