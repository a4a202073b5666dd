// Per-frame costs of the shared visualizer simulations on the render thread.
#include "OrvaneKit/Simulations/NewtonBasinsField.h"
#include "OrvaneKit/Simulations/NewtonBasinsSim.h"
#include "OrvaneKit/Simulations/SeededGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace OrvaneKit;

// One displayed frame of the Newton basins skin's CPU side: an onset now and then, the step.
void BM_NewtonStepFiveRoots(benchmark::State& state) {
    NewtonBasinsSim sim(NewtonBasinsSimConfig{}, 1);
    const std::vector<float> energies{0.2f, 0.6f, 0.1f, 0.9f, 0.4f};
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 20 == 0) {
            sim.noteOnset(frame % 5, 60.0f + static_cast<float>(frame % 12), 0.7f, 1);
        }
        sim.step(1.0f / 60.0f, energies);
        benchmark::DoNotOptimize(sim);
    }
}
BENCHMARK(BM_NewtonStepFiveRoots);

// The border probe on five roots at grid 24 with up to 32 Newton iterations.
void BM_NewtonProbeGrid24Iter32(benchmark::State& state) {
    NewtonBasinsSim sim(NewtonBasinsSimConfig{}, 1);
    sim.step(0.5f, {});
    const auto roots = sim.rootPositions();
    for (auto _ : state) {
        auto sm = NewtonBasinsProbe::convergedSm(roots, 1.6f, 32, 24);
        auto window = NewtonBasinsProbe::borderWindow(std::move(sm), 0.1f, 0.9f, 0, 8, 1, 16);
        benchmark::DoNotOptimize(window);
    }
}
BENCHMARK(BM_NewtonProbeGrid24Iter32);

void BM_GeneratorUniformDraw(benchmark::State& state) {
    SeededGenerator g(42);
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.uniform(-1.0f, 1.0f));
    }
}
BENCHMARK(BM_GeneratorUniformDraw);

void BM_GeneratorIndexDraw(benchmark::State& state) {
    SeededGenerator g(42);
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.below(1000));
    }
}
BENCHMARK(BM_GeneratorIndexDraw);

} // namespace
