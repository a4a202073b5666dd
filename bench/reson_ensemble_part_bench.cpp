// String synth part cost per 24-sample call by effect and polyphony, every group droning; items are
// samples (real time is 48000 per second).
#include "reson/EnsemblePart.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {
void BM_ResonEnsemblePart(benchmark::State& state) {
    std::vector<uint16_t> memory(reson::Reverb::kMemorySize);
    auto part = std::make_unique<reson::EnsemblePart>();
    part->Init(memory.data());
    part->SetEffect(static_cast<int32_t>(state.range(0)));
    part->SetPolyphony(static_cast<int32_t>(state.range(1)));
    reson::Patch patch;
    patch.brightness = 0.5f; // all six components
    patch.damping = 0.9995f; // drone: the worst case, every group sounding
    patch.position = 0.6f;
    reson::StrikeState performance;
    performance.note = 48.0f;
    performance.chord = 5;
    std::array<float, 24> in{}, out{}, aux{};
    for (auto _ : state) {
        part->Process(performance, patch, in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonEnsemblePart)->ArgNames({"effect", "polyphony"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 4}});
} // namespace
