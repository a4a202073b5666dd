// Exciter front-end bank cost with all four voices sounding, at 48 kHz in 24-sample steps
// (items = samples).
#include "exciters/ExciterFrontEndBank.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// range(0) and range(1): slot A and slot B kinds.
void BM_ExciterBankFourVoices(benchmark::State& state) {
    auto bank = std::make_unique<Orvane::ExciterFrontEndBank>();
    bank->SetSampleRate(48000.0f);
    bank->SetEnvelopeParams({0.002f, 0.1f, 0.8f, 0.05f});
    bank->SetSlotKind(-1, 0, static_cast<int32_t>(state.range(0)));
    bank->SetSlotKind(-1, 1, static_cast<int32_t>(state.range(1)));
    bank->SetMix(-1, 0.5f);
    bank->SetWave(-1, 0.6f);
    bank->SetRate(-1, 0.4f);
    std::array<float, 24> input{};
    input.fill(0.1f);
    for (int32_t v = 0; v < 4; ++v)
        bank->StartVoice(v, 48 + v, 48.0f + 7.0f * static_cast<float>(v), 1.0f, 0.0f);
    for (auto _ : state) {
        bank->SetExternalSource(input.data(), input.size());
        const float* const* buffers = bank->Render(24);
        benchmark::DoNotOptimize(buffers);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_ExciterBankFourVoices)
    ->Args({Orvane::kSlotMorph, Orvane::kSlotSampleHold})
    ->Args({Orvane::kSlotMallet, Orvane::kSlotNoise})
    ->Args({Orvane::kSlotFlow, Orvane::kSlotExternalVoice});

} // namespace
