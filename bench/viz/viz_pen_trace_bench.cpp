// The pen skins' planners per frame (CPU), each over a busy frame: a full stereo window (and a dry
// one), four voices, an onset and, where the skin takes one, a moving finger.
#include <benchmark/benchmark.h>

#include <cmath>

#include "visualizers/OscilloscopePlanner.h"
#include "visualizers/ScopePlanner.h"
#include "visualizers/SeismographPlanner.h"
#include "visualizers/StringWeavePlanner.h"
#include "visualizers/TracePlanner.h"

using namespace MirelumeApp;

namespace {

VizFrameInput penBusyFrame(int pairs) {
    VizFrameInput f;
    f.drawableSize = f.viewSize = {1280, 760};
    f.dt = 1.0f / 60.0f;
    for (int i = 0; i < pairs; ++i) {
        const float ph = 0.05f * static_cast<float>(i);
        f.scope.push_back({0.4f * std::sin(ph), 0.4f * std::sin(1.5f * ph + 0.3f)});
        f.scopeDry.push_back({0.3f * std::sin(2 * ph), 0.3f * std::sin(2 * ph)});
    }
    for (int s = 0; s < 4; ++s) f.voices.push_back({s, 1, 60.0f + static_cast<float>(s), 0.5f, true});
    f.noteOnsets.push_back({1, 64.0f, 0.8f, 1});
    return f;
}

template <class Planner> void runPlanner(benchmark::State& state, Planner& planner, VizFrameInput frame) {
    for (int k = 0; k < 10; ++k) {
        frame.time = k / 60.0;
        planner.plan(frame);
    }
    for (auto _ : state) {
        frame.time += 1.0 / 60.0;
        frame.touch.uv.first = 0.5f + 0.3f * static_cast<float>(std::sin(frame.time));
        benchmark::DoNotOptimize(planner.plan(frame).passes.data());
    }
}

// Goal ≤ 20 µs: three 360-point traces at speed 0 over a 400-pair window.
void BM_OscilloscopePlanner(benchmark::State& state) {
    OscilloscopePlanner planner([] { return OscSettings::Levels{0.5f, 0.0f}; });
    runPlanner(state, planner, penBusyFrame(400));
}
BENCHMARK(BM_OscilloscopePlanner)->Unit(benchmark::kMicrosecond);

// Goal ≤ 40 µs: four 512-point figures, five smoothing passes on both coordinates.
void BM_ScopePlanner(benchmark::State& state) {
    ScopePlanner planner;
    planner.drawableSizeWillChange({1280, 760});
    planner.reset();
    runPlanner(state, planner, penBusyFrame(512));
}
BENCHMARK(BM_ScopePlanner)->Unit(benchmark::kMicrosecond);

// Goal ≤ 20 µs: three 360-point output traces smoothed twice and 360 dry columns.
void BM_TracePlanner(benchmark::State& state) {
    TracePlanner planner;
    runPlanner(state, planner, penBusyFrame(360));
}
BENCHMARK(BM_TracePlanner)->Unit(benchmark::kMicrosecond);

// Goal ≤ 30 µs: four pens of 560 columns, ticks, arms and heads.
void BM_SeismographPlanner(benchmark::State& state) {
    SeismographPlanner planner;
    runPlanner(state, planner, penBusyFrame(0));
}
BENCHMARK(BM_SeismographPlanner)->Unit(benchmark::kMicrosecond);

// Goal ≤ 30 µs: the largest figure (220 strings, 1,100 glow points) under a dragging finger.
void BM_StringWeavePlanner(benchmark::State& state) {
    StringWeavePlanner planner;
    planner.drawableSizeWillChange({1280, 760});
    for (int k = 0; k < 2; ++k) { // two taps: figure 2, the largest
        VizFrameInput tap = penBusyFrame(0);
        tap.touch.active = true;
        planner.plan(tap);
        tap.touch.active = false;
        planner.plan(tap);
    }
    VizFrameInput frame = penBusyFrame(0);
    frame.touch.active = true;
    frame.touch.strength = 1;
    frame.touch.uv = {0.8f, 0.3f};
    runPlanner(state, planner, frame);
    state.counters["figure"] = planner.figureIndex();
}
BENCHMARK(BM_StringWeavePlanner)->Unit(benchmark::kMicrosecond);

} // namespace
