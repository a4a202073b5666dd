// The granular voice as the engine drives it at 48 kHz: each 128-frame block is recorded into the
// live reel, the read point is put behind the write head and the voice renders. Items are stereo
// frames (real time is 48000 per second).
#include "granular/GranularVoice.h"
#include "granular/ReelBuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kGranularRate = 48000.0f;
constexpr int kGranularBlock = 128;

struct Setup {
    float overlap;
    float grainSeconds;
    float windowShape;
    float cutoffHz;
    float resonance;
    float semitones;
    float reverse;
    float octave;
};

void RunVoice(benchmark::State& state, const Setup& setup) {
    Daradazadod::ReelBuffer reel(kGranularRate);
    reel.AllocateStorage();
    reel.Configure(kGranularRate);
    std::vector<float> input(48000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] =
            0.4f * std::sin(0.031f * static_cast<float>(i)) + 0.1f * std::sin(0.37f * static_cast<float>(i));
    for (int pass = 0; pass < 2; ++pass)
        for (float x : input) reel.RecordSampleWithFeedback(x, x);

    Daradazadod::GranularVoice voice;
    voice.Init(kGranularRate);
    voice.SetReel(&reel);
    voice.SetDensityHz(120.0f);
    voice.SetSpread(0.85f);
    voice.SetJitterSeconds(0.02f);
    voice.StartRunning();
    voice.SetGrainSizeSeconds(setup.grainSeconds);
    voice.SetOverlap(setup.overlap);
    voice.SetWindowShape(setup.windowShape);
    voice.SetCutoffHz(setup.cutoffHz);
    voice.SetResonance(setup.resonance);
    voice.SetPitchSemitones(setup.semitones);
    voice.SetReverseProbability(setup.reverse);
    voice.SetOctaveProbability(setup.octave);

    const uint64_t loop = reel.LoopLength();
    const auto lag = static_cast<uint64_t>((2.0f * setup.grainSeconds + 0.03f) * kGranularRate);
    std::vector<float> left(kGranularBlock);
    std::vector<float> right(kGranularBlock);
    std::size_t cursor = 0;
    for (auto _ : state) {
        for (int i = 0; i < kGranularBlock; ++i) {
            reel.RecordSampleWithFeedback(input[cursor], input[cursor]);
            cursor = cursor + 1 < input.size() ? cursor + 1 : 0;
        }
        const uint64_t read = (reel.WriteIndex() + loop - lag % loop) % loop;
        voice.SetPlaybackPosition(static_cast<float>(read) / static_cast<float>(loop));
        voice.Render(left.data(), right.data(), kGranularBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kGranularBlock);
    state.counters["grains"] = static_cast<double>(voice.ActiveGrainCount());
}

// Texture mode 0 as prepared: three 120 ms grains at a time, filter out of the path.
void BM_GranularVoiceDefaultTexture(benchmark::State& state) {
    RunVoice(state, {3.0f, 0.12f, 0.5f, 20000.0f, 0.0f, 0.0f, 0.0f, 0.0f});
}
BENCHMARK(BM_GranularVoiceDefaultTexture);

// The heaviest setting: eight 250 ms grains at a time, narrowed window (a power per grain sample),
// resonant filter in the path, grains an octave up running into the seam shadow.
void BM_GranularVoiceDenseCloud(benchmark::State& state) {
    RunVoice(state, {8.0f, 0.25f, 0.2f, 2000.0f, 0.6f, 12.0f, 0.3f, 0.25f});
}
BENCHMARK(BM_GranularVoiceDenseCloud);

} // namespace
