// The planners of the skins that keep a small state of their own, per frame on the CPU: the
// spectrograph with its 512-point transform and a full set of ripples, the strings with six grain
// plucks, a chord and a dragging finger, the Turing pattern with both drops, the rosette with a
// curve long enough for all 384 stamps.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "visualizers/RosettePlanner.h"
#include "visualizers/SpectrographPlanner.h"
#include "visualizers/StringsPlanner.h"
#include "visualizers/TuringPlanner.h"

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

void BM_StringsPlannerBusyFrame(benchmark::State& state) {
    StringsPlanner planner;
    planner.setDrawableSize({1280, 760});
    std::array<StringState, StringsPlanner::maxStrings> states{};
    VizFrameInput frame;
    frame.dt = 1.0f / 60.0f;
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse grain{};
        grain.amplitude = 0.2f + 0.015f * static_cast<float>(i);
        frame.impulses.push_back(grain);
    }
    frame.noteOnsets = {{0, 48, 0.7f, 1}, {1, 55, 0.6f, 1}, {2, 64, 0.8f, 1}};
    frame.touch.active = true;
    int k = 0;
    for (auto _ : state) {
        frame.touch.uv = {static_cast<float>(k % 64) / 64.0f, 0.5f};
        frame.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(planner.plan(frame, states));
        ++k;
    }
}
BENCHMARK(BM_StringsPlannerBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_TuringPlannerBusyFrame(benchmark::State& state) {
    TuringPlanner planner;
    planner.allocated(TuringPlanner::targetGrid(OrvaneKit::VizQuality::high, {1280, 760}));
    VizFrameInput frame;
    frame.dt = 1.0f / 60.0f;
    for (int i = 0; i < 40; ++i) {
        OrvaneKit::VizImpulse grain{};
        grain.amplitude = 0.3f;
        frame.impulses.push_back(grain);
    }
    frame.noteOnsets = {{0, 48, 0.7f, 1}, {1, 55, 0.6f, 1}, {2, 64, 0.8f, 1}};
    frame.touch.active = true;
    frame.touch.uv = {0.4f, 0.6f};
    for (auto _ : state) {
        frame.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(planner.plan(frame).steps);
    }
}
BENCHMARK(BM_TuringPlannerBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_RosettePlannerFullStamps(benchmark::State& state) {
    RosettePlanner planner;
    planner.allocated(RosettePlanner::accumEdge(OrvaneKit::VizQuality::high));
    VizFrameInput frame;
    frame.dt = 0.25f; // a long curve: the stamps reach the cap
    frame.drawableSize = {1280, 760};
    frame.voices = {{0, 1, 60, 1.0f, true}, {1, 1, 67, 0.8f, true}};
    int stamps = 0;
    for (auto _ : state) {
        stamps = planner.plan(frame).stampCount;
        benchmark::DoNotOptimize(stamps);
    }
    state.counters["stamps"] = static_cast<double>(stamps);
}
BENCHMARK(BM_RosettePlannerFullStamps)->Unit(benchmark::kMicrosecond);

} // namespace
