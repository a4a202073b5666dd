// Sung-voice cost: one and four physical voices at 48 kHz, voiced, with the tongue and jaw
// moving twice a second so the tract keeps changing. 128-frame host blocks, rendered under
// flush-to-zero as `vocalith_render` does. Items are output frames; "x_realtime" is how many
// seconds of output (of all the voices at once) one second of one core's CPU time renders:
// 4 voices at 2 leave half a core free. CPU time, not wall time, so a busy machine does not
// make the voice look slower than it is.
#include "ScopedFlushDenormals.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kVocalithBlock = 128;
constexpr double kVocalithRate = 48000.0;

vocalith::Gesture move(std::size_t slot, double value, double onset) {
    vocalith::Gesture g;
    g.onset = onset;
    g.attack = 0.08;
    g.releaseAt = onset + 0.2;
    g.release = 0.1;
    g.weight = 1.0;
    g.targets[slot] = value;
    return g;
}

void articulate(vocalith::engine::Engine& e) {
    const double t = e.voice().now();
    const vocalith::Gesture gs[] = {
        move(vocalith::Slot::jaw, 1.4, t + 0.1), move(vocalith::Slot::tbX, 3.7, t + 0.1),
        move(vocalith::Slot::tbY, 7.7, t + 0.15), move(vocalith::Slot::lipAp, 0.3, t + 0.2)};
    e.voice().score().add_all(gs);
}

// `shared_body`: every voice on the first body, as the engine's voices of one patch are;
// otherwise each on a body of its own. `fast`: the fast voice the engine sings with.
void run_voices(benchmark::State& state, bool shared_body, bool fast = false) {
    const fpenv::ScopedFlushDenormals flush;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::unique_ptr<vocalith::engine::Engine>> voices;
    for (std::size_t i = 0; i < count; ++i) {
        voices.push_back(std::make_unique<vocalith::engine::Engine>(
            kVocalithRate, vocalith::BodyMix{shared_body ? 0.0 : 0.3 * static_cast<double>(i), 0.0}));
        voices.back()->set_gate(1.0);
        voices.back()->voice().set_fast(fast);
    }
    std::vector<float> out(kVocalithBlock);
    // Past the onset, so the measurement sees a sounding voice.
    for (int i = 0; i < 100; ++i)
        for (auto& v : voices) v->render(out.data(), kVocalithBlock);

    std::size_t since = 0;
    for (auto _ : state) {
        if (since == 0)
            for (auto& v : voices) articulate(*v);
        for (auto& v : voices) {
            v->render(out.data(), kVocalithBlock);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
        since = (since + kVocalithBlock) % static_cast<std::size_t>(kVocalithRate / 2);
    }
    const double audio_seconds = static_cast<double>(state.iterations() * kVocalithBlock) / kVocalithRate;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kVocalithBlock));
    state.counters["x_realtime"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}

void BM_VocalithVoices(benchmark::State& state) { run_voices(state, false); }
void BM_VocalithVoicesOneBody(benchmark::State& state) { run_voices(state, true); }
BENCHMARK(BM_VocalithVoices)->ArgName("voices")->Arg(1)->Arg(4);
BENCHMARK(BM_VocalithVoicesOneBody)->ArgName("voices")->Arg(4);
// The same four voices of one body as the engine's fast voices.
void BM_VocalithVoicesOneBodyFast(benchmark::State& state) { run_voices(state, true, true); }
BENCHMARK(BM_VocalithVoicesOneBodyFast)->ArgName("voices")->Arg(4);

} // namespace
