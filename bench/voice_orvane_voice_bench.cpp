// Resonator voice cost per model: four resonator voices ringing (polyphony 4, a four-note chord
// struck and re-struck once a second), 256-frame host blocks at 48 kHz. Items are frames.
#include "voice/OrvaneVoice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kVoiceBlock = 256;
constexpr float kVoiceRate = 48000.0f;
constexpr int kChord[4] = {48, 55, 60, 64};

void BM_OrvaneVoiceFourVoicesRinging(benchmark::State& state) {
    auto voice = std::make_unique<Orvane::OrvaneVoice>();
    voice->Init(kVoiceRate);
    voice->SetFM(0.5f);
    voice->SetDamping(0.8f);
    voice->SetModel(static_cast<int>(state.range(0)));
    voice->SetPolyphony(4);
    std::vector<float> in(kVoiceBlock, 0.0f), left(kVoiceBlock), right(kVoiceBlock);

    auto strike = [&voice] {
        for (int note : kChord) voice->NoteOff(note);
        for (int note : kChord) voice->NoteOn(note, 100);
    };
    strike();
    voice->Render(in.data(), left.data(), right.data(), kVoiceBlock); // the four strums land here

    std::size_t framesSinceStrike = 0;
    for (auto _ : state) {
        voice->Render(in.data(), left.data(), right.data(), kVoiceBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
        framesSinceStrike += kVoiceBlock;
        if (framesSinceStrike >= static_cast<std::size_t>(kVoiceRate)) {
            strike();
            framesSinceStrike = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kVoiceBlock));
}
BENCHMARK(BM_OrvaneVoiceFourVoicesRinging)->ArgName("model")->DenseRange(0, 11);

} // namespace
