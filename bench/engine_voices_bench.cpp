// The whole engine with four resonator voices ringing, per resonator model, 48 kHz; and the
// same chord sung by the physical voices.
#include "orvane.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
void BM_EngineFourVoices(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    const int model = static_cast<int>(state.range(0));
    OrvaneEngine* engine = orve_create(kBlock, 48000.0);
    orve_set_resonator_model(engine, model);
    orve_set_resonator_polyphony(engine, 4);
    std::vector<float> left(kBlock), right(kBlock);
    int blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 94 == 0) // re-strike the chord about twice a second
            for (float note : {48.0f, 52.0f, 55.0f, 59.0f}) orve_note_on_host(engine, note, 100);
        orve_render(engine, nullptr, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    orve_destroy(engine);
}
BENCHMARK(BM_EngineFourVoices)->DenseRange(0, 11);

// Cost by the voices that sound: model m at polyphony p with v voices struck (a chord of v notes,
// re-struck about twice a second), 512-frame blocks. One voice at polyphony 1 against four at 4 shows
// whether the cost follows the voices.
void BM_EngineVoices(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    const int model = static_cast<int>(state.range(0));
    const int polyphony = static_cast<int>(state.range(1));
    const int voices = static_cast<int>(state.range(2));
    OrvaneEngine* engine = orve_create(kBlock, 48000.0);
    orve_set_resonator_model(engine, model);
    orve_set_resonator_polyphony(engine, polyphony);
    std::vector<float> left(kBlock), right(kBlock);
    const float chord[] = {48.0f, 52.0f, 55.0f, 59.0f};
    int blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 94 == 0)
            for (int v = 0; v < voices; ++v) orve_note_on_host(engine, chord[v], 100);
        orve_render(engine, nullptr, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    orve_destroy(engine);
}
BENCHMARK(BM_EngineVoices)
    ->ArgNames({"model", "polyphony", "voices"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int model = 0; model < 12; ++model) {
            for (int polyphony = 1; polyphony <= 4; ++polyphony) b->Args({model, polyphony, polyphony});
            b->Args({model, 4, 1});
        }
    });

// The same chord sung by the four physical voices (to typed words) into the resonator.
void BM_EngineSingingChord(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    OrvaneEngine* engine = orve_create(kBlock, 48000.0);
    orve_set_resonator_polyphony(engine, 4);
    orve_set_voice_sim(engine, true);
    orve_set_voice_sim_words(engine, "sing a song of the sea");
    std::vector<float> left(kBlock), right(kBlock);
    for (int i = 0; i < 8; ++i) orve_render(engine, nullptr, left.data(), right.data(), kBlock); // hand-over
    int blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 94 == 0)
            for (float note : {48.0f, 52.0f, 55.0f, 59.0f}) orve_note_on_host(engine, note, 100);
        orve_render(engine, nullptr, left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    orve_destroy(engine);
}
BENCHMARK(BM_EngineSingingChord);
} // namespace
