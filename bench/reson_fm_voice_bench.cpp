// FM voice cost per 24-sample call; items are samples (real time is 48000 per second).
#include "reson/FMVoice.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {
void BM_ResonFMVoice(benchmark::State& state) {
    reson::FMVoice voice;
    voice.Init();
    // Pitch is given in cycles per sample: 220 / 48000 is about 0.0046.
    voice.SetFrequency(220.0f / 48000.0f);
    voice.SetBrightness(0.7f);
    voice.SetFeedback(0.2f);
    // Triggered once, before the clock runs, so the envelope's onset falls in the first calls and
    // the rest measure the voice long after it.
    voice.TriggerInternalEnvelope();
    std::array<float, 24> in{}, out{}, aux{};
    for (auto _ : state) {
        voice.Process(in.data(), out.data(), aux.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(aux.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
    // Seconds of audio per second of CPU time; each call adds 0.0005.
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * in.size() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResonFMVoice);
} // namespace
