// Resonator part cost per 24-sample call by model and polyphony, struck once a second with the
// internal exciter; items are samples (real time is 48000 per second).
#include "reson/Part.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {
void BM_ResonPart(benchmark::State& state) {
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    auto part = std::make_unique<reson::Part>();
    part->Init(memory.data());
    part->SetModel(static_cast<int32_t>(state.range(0)));
    part->SetPolyphony(static_cast<int32_t>(state.range(1)));
    reson::Patch patch;
    patch.structure = 0.6f;
    patch.damping = 0.8f;
    reson::StrikeState strike;
    strike.internal_exciter = true;
    strike.note = 48.0f;
    strike.chord = 3;
    std::array<float, reson::Part::kMaxBlockSize> in{}, out{}, aux{};
    int64_t calls = 0;
    for (auto _ : state) {
        strike.strum = calls++ % 2000 == 0;
        part->Process(strike, patch, in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonPart)->ArgNames({"model", "polyphony"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 2, 3, 4}});

// Four sympathetic-string voices ringing, their strings stepped one voice at a time (together 0) or
// four at a time in vector lanes (together 1); both give the same samples.
void BM_ResonPartStringsTogether(benchmark::State& state) {
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    auto part = std::make_unique<reson::Part>();
    part->Init(memory.data());
    part->SetModel(static_cast<int32_t>(state.range(0)));
    part->SetPolyphony(4);
    part->SetVoicesTogether(state.range(1) != 0);
    reson::Patch patch;
    patch.structure = 0.6f;
    patch.damping = 0.8f;
    reson::StrikeState strike;
    strike.internal_exciter = true;
    strike.chord = 3;
    std::array<float, reson::Part::kMaxBlockSize> in{}, out{}, aux{};
    int64_t calls = 0;
    for (auto _ : state) {
        // A new voice struck every 0.1 s, so all four ring.
        strike.strum = calls++ % 200 == 0;
        strike.note = 48.0f + static_cast<float>((calls / 200) % 4) * 4.0f;
        part->Process(strike, patch, in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonPartStringsTogether)->ArgNames({"model", "together"})->ArgsProduct({{1, 4}, {0, 1}});
} // namespace
