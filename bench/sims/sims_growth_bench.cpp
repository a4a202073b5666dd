// Per-frame costs of the frost field, the fractal tree and the signal-flow streaks at their limits.
#include "OrvaneKit/Simulations/FractalTree.h"
#include "OrvaneKit/Simulations/FrostTipField.h"
#include "OrvaneKit/Simulations/SignalFlowLayout.h"
#include "OrvaneKit/Simulations/SignalFlowPulses.h"

#include <benchmark/benchmark.h>

#include <map>
#include <numbers>

namespace {

using namespace OrvaneKit;

// One frost step with the field held at its 600-tip limit (goal: 50 us or less).
void BM_FrostAdvance600Tips(benchmark::State& state) {
    FrostTipField field(7);
    auto fill = [&] {
        for (int i = 0; field.tips().size() < FrostTipField::maxTips; ++i) {
            field.noteOnset(0.8f, {0.15f + 0.07f * static_cast<float>(i % 10),
                                   0.15f + 0.07f * static_cast<float>(i / 10 % 10)});
        }
    };
    fill();
    std::size_t segments = 0;
    for (auto _ : state) {
        segments += field.advance(1.0f / 60.0f, 1.0f).size();
        if (field.tips().size() < FrostTipField::maxTips - 20) {
            state.PauseTiming();
            field.reset();
            fill();
            state.ResumeTiming();
        }
    }
    state.counters["segments/step"] =
        benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrostAdvance600Tips);

// The renderer's deepest tree: depth 12, 8191 segments (goal: 0.3 ms or less).
void BM_FractalTreeDepth12(benchmark::State& state) {
    const FractalTreeParams params{std::numbers::pi_v<float> / 2, 0.45f, 0.38f, 0.74f, 0.68f, 0.03f};
    for (auto _ : state) {
        auto segments = FractalTreeGeometry::build(params, {0, 0}, 1.0f, 0.0f, 12, 1 << 20, 13.0f);
        benchmark::DoNotOptimize(segments.data());
    }
}
BENCHMARK(BM_FractalTreeDepth12);

// One streak step over a full list (140 streaks plus the feedback streak), none of them expiring.
void BM_PulsesStep140(benchmark::State& state) {
    const SignalFlowLayout layout({1280, 760}, false);
    std::map<WireID, float> lengths;
    for (const auto& [id, wire] : layout.wires) {
        lengths[id] = wire.length;
    }
    SignalFlowPulses pulses;
    for (int i = 0; i < 28; ++i) {
        pulses.noteOn(0.01 * i);
        pulses.strum(0.01 * i);
    }
    for (auto _ : state) {
        pulses.step(0.3, 0.6f, lengths, layout.unit);
        benchmark::DoNotOptimize(pulses.streaks.data());
    }
    state.counters["streaks"] = static_cast<double>(pulses.streaks.size());
}
BENCHMARK(BM_PulsesStep140);

} // namespace
