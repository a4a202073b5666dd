// The engine under the loads a host sees, at 48 kHz, in CPU time: a busy patch, the long silent
// tail after a note, and the spread of block times with the sung voices singing into each
// particles mode (a host drops audio on its slowest block, not its average one).
#include "orvane.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

void Render(OrvaneEngine* engine, std::vector<float>& left, std::vector<float>& right) {
    orve_render(engine, nullptr, left.data(), right.data(), static_cast<int32_t>(left.size()));
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
}

// Four string voices re-struck every second through delay, reverb, tamer and particles.
void BM_EngineBusy(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    OrvaneEngine* engine = orve_create(kBlock, kRate);
    orve_set_resonator_model(engine, 2);
    orve_set_resonator_polyphony(engine, 4);
    orve_set_delay_mix(engine, 0.3f);
    orve_set_reverb_mix(engine, 0.3f);
    orve_set_resonance_tamer(engine, 2);
    std::vector<float> left(kBlock), right(kBlock);
    int blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 94 == 0)
            for (float note : {48.0f, 52.0f, 55.0f, 59.0f}) orve_note_on_host(engine, note, 100);
        Render(engine, left, right);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kBlock) / kRate, benchmark::Counter::kIsRate);
    orve_destroy(engine);
}
BENCHMARK(BM_EngineBusy);

// One model-0 note, released; the blocks measured start 60 s after the note-off. Compare with
// BM_EngineRender/512, the idle engine.
void BM_EngineTail(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    OrvaneEngine* engine = orve_create(kBlock, kRate);
    orve_set_resonator_model(engine, 0);
    std::vector<float> left(kBlock), right(kBlock);
    orve_note_on_host(engine, 48.0f, 110);
    for (int i = 0; i < 47; ++i) Render(engine, left, right);
    orve_note_off_host(engine, 48.0f);
    for (int i = 0; i < static_cast<int>(60.0 * kRate / kBlock); ++i) Render(engine, left, right);
    for (auto _ : state) Render(engine, left, right);
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kBlock) / kRate, benchmark::Counter::kIsRate);
    orve_destroy(engine);
}
BENCHMARK(BM_EngineTail);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 60 s of 64-frame blocks with the four sung voices singing a chord into the particles stage in
// mode m (0 granular, 1 looping delay, 2 stretch, 3 spectral). Reports the median, the 99.9th
// percentile and the longest block in microseconds of CPU time; the budget of a 64-frame block
// at 48 kHz is 1333 us. The same render runs three times: on a machine shared with other work a
// block's CPU time also counts what its neighbours on the core cost it, so max_own_us takes each
// block's shortest time of the three (its own cost) and reports the longest of those.
void BM_EngineBlockTimes(benchmark::State& state) {
    constexpr int32_t kBlock = 64;
    constexpr int kBlocks = static_cast<int>(60.0 * kRate / kBlock);
    constexpr int kRuns = 3;
    std::vector<double> times;
    std::vector<double> own(kBlocks, 1e9);
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            state.PauseTiming();
            OrvaneEngine* engine = orve_create(kBlock, kRate);
            orve_set_resonator_polyphony(engine, 4);
            orve_set_cloud_engine_mode(engine, static_cast<int>(state.range(0)));
            orve_set_voice_sim(engine, true);
            orve_set_voice_sim_words(engine, "sing a song of the sea and the sky");
            std::vector<float> left(kBlock), right(kBlock);
            for (int i = 0; i < 64; ++i) Render(engine, left, right); // voices handed over
            state.ResumeTiming();
            for (int b = 0; b < kBlocks; ++b) {
                if (b % 1500 == 0) // a new chord every two seconds
                    for (float note : {48.0f, 52.0f, 55.0f, 59.0f}) orve_note_on_host(engine, note, 100);
                const double start = ThreadSeconds();
                Render(engine, left, right);
                const double t = ThreadSeconds() - start;
                times.push_back(t);
                own[static_cast<std::size_t>(b)] = std::min(own[static_cast<std::size_t>(b)], t);
            }
            state.PauseTiming();
            orve_destroy(engine);
            state.ResumeTiming();
        }
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))] * 1e6;
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = times.back() * 1e6;
    state.counters["max_own_us"] = *std::max_element(own.begin(), own.end()) * 1e6;
    state.SetItemsProcessed(state.iterations() * kRuns * kBlocks * kBlock);
}
BENCHMARK(BM_EngineBlockTimes)->DenseRange(0, 3)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

} // namespace
