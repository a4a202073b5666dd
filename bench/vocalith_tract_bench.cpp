// Cost of the vocal-tract geometry: one `HumanVocalTract::compute` (outlines and area
// sampling) and one whole `HumanAirway::commit` (compute, resampling into the tube sections,
// slew limit, noise placement) on the adult male body at 48 kHz, for a few vowel-like and
// consonant-like shapes. The commit runs once or twice per 64-sample control tick of a voice.
#include "anatomy/human/BodyPreset.h"
#include "anatomy/human/HumanVocalTract.h"
#include "control/articulators/ArticulatorBank.h"
#include "voice/human_voice/HumanVoice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

namespace {

using vocalith::Slot;
using Articulators = vocalith::HumanVocalTract::Articulators;

constexpr double kSampleRate = 48000.0;

struct Shape {
    const char* name;
    Articulators articulators;
};

// The neutral bank with a jaw and tongue-body setting, the tip following them as the bank
// couples it; `edit` adjusts the remaining slots.
template <class Edit> Articulators shape(double jaw, double tbx, double tby, Edit edit) {
    Articulators a = vocalith::ArticulatorBank().position;
    a[Slot::jaw] = jaw;
    a[Slot::tbX] = tbx;
    a[Slot::tbY] = tby;
    const auto tip = vocalith::ArticulatorBank::jaw_coupled_tip(jaw, tbx, tby);
    a[Slot::ttX] = tip.x;
    a[Slot::ttY] = tip.y;
    edit(a);
    return a;
}

const std::array<Shape, 6>& shapes() {
    static const std::array<Shape, 6> kShapes = {{
        {"neutral", vocalith::ArticulatorBank().position},
        {"a", shape(1.4, 2.4, 6.2, [](Articulators& a) { a[Slot::lipAp] = 1.2; })},
        {"i", shape(0.3, 4.0, 8.6, [](Articulators& a) { a[Slot::lipWidth] = 1.0; })},
        {"u", shape(0.5, 2.3, 8.4,
                    [](Articulators& a) {
                        a[Slot::lipAp] = 0.25;
                        a[Slot::lipProt] = 1.2;
                    })},
        // Tip on the alveolar ridge: the palate contact correction does the most work.
        {"t", shape(0.4, 3.4, 7.6,
                    [](Articulators& a) {
                        a[Slot::ttX] = 5.7;
                        a[Slot::ttY] = 9.1;
                    })},
        {"m", shape(0.4, 2.9, 6.85,
                    [](Articulators& a) {
                        a[Slot::lipAp] = -0.4;
                        a[Slot::velum] = 1.2;
                    })},
    }};
    return kShapes;
}

void BM_TractCompute(benchmark::State& state) {
    const Shape& sh = shapes()[static_cast<std::size_t>(state.range(0))];
    vocalith::HumanVocalTract tract(vocalith::kBodyPresets[0]);
    vocalith::HumanFrame frame;
    frame.samples.reserve(vocalith::HumanVocalTract::kMaxSamples);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tract.compute(sh.articulators, frame));
        benchmark::ClobberMemory();
    }
    state.SetLabel(sh.name);
}

// Alternates between the shape and the neutral bank so that every commit sees a change and
// the slew limit has work to do.
void BM_TractCommit(benchmark::State& state) {
    const Shape& sh = shapes()[static_cast<std::size_t>(state.range(0))];
    const Articulators neutral = vocalith::ArticulatorBank().position;
    vocalith::HumanVoice voice(vocalith::kBodyPresets[0], 2, kSampleRate);
    vocalith::HumanAirway& airway = voice.airway();
    const double dt = 64.0 / kSampleRate;
    bool flip = false;
    for (auto _ : state) {
        airway.save_previous_targets();
        airway.commit(flip ? neutral : sh.articulators, dt);
        flip = !flip;
        benchmark::DoNotOptimize(airway.oral_areas().data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(sh.name);
}

BENCHMARK(BM_TractCompute)->DenseRange(0, 5);
BENCHMARK(BM_TractCommit)->DenseRange(0, 5);

} // namespace
