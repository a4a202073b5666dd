// The instrument must sound the same however a host cuts its blocks: hosts split blocks at
// automation points and low-latency setups run 16 or 32 frames. A phrase with notes, a chord, a
// strum, releases, a polyphony change and a model change is rendered in blocks of many sizes (each
// block also cut at the phrase's event frames, as a host with sample-accurate events does) and
// compared with 64-frame blocks, the application's size. The chain after the resonators keeps the
// same 64-frame control cells: the particles stage runs on whole cells, the bloom averages over
// whole cells, and the delay and reverb take their settings and ramps once per cell.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFrames = 30000;
constexpr int32_t kRandomBlocks = -1;

struct PhraseEvent {
    int32_t frame;
    std::function<void(OrvaneEngine*)> apply;
};

struct Playing {
    const char* name;
    int parallelMode; // 1: the layer voice sounds beside voice A
    int exciterMode;  // 7: the exciter bank's morph slots
    float bloom = 0.0f;
    float textureMix = 0.0f;
    float reverbMix = 0.0f;
    float delayMix = 0.0f;
    int cloudEngine = 0; // 1: the granular voice instead of the tape engine
    double rate = 48000.0;
};

std::vector<PhraseEvent> Phrase(int model) {
    const int nextModel = (model + 5) % 12;
    return {
        {0, [](OrvaneEngine* e) { orve_note_on_host(e, 60.0f, 110); }},
        {3001,
         [](OrvaneEngine* e) {
             for (float note : {64.0f, 67.0f, 71.0f}) orve_note_on_host(e, note, 90);
         }},
        {8333,
         [](OrvaneEngine* e) {
             for (float note : {60.0f, 64.0f, 67.0f, 71.0f}) orve_note_off_host(e, note);
             orve_strum_excite(e, 0.2f, 0.9f);
         }},
        {12007,
         [](OrvaneEngine* e) {
             orve_set_resonator_polyphony(e, 2);
             orve_note_on_host(e, 55.0f, 100);
         }},
        {17000,
         [nextModel](OrvaneEngine* e) {
             orve_set_resonator_model(e, nextModel);
             orve_note_on_host(e, 62.0f, 120);
         }},
        {23001,
         [](OrvaneEngine* e) {
             orve_note_off_host(e, 55.0f);
             orve_note_off_host(e, 62.0f);
         }},
    };
}

StereoBlock Render(int model, const Playing& setup, int32_t blockSize) {
    orve_debug_seed_dsp_rng_for_test(77); // the process-wide generator some resonators draw from
    EnginePtr engine = MakeEngine(4096, setup.rate);
    OrvaneEngine* e = engine.get();
    orve_set_resonator_model(e, model);
    orve_set_resonator_polyphony(e, 4);
    orve_set_parallel_mode(e, setup.parallelMode);
    orve_set_exciter_mode(e, setup.exciterMode);
    orve_strum_excite(e, 0.0f, 0.0f); // a first strum replays silence: noise
    // The particles stage, bloom, delay and reverb as the setup asks; the tamer at its default.
    orve_set_texture_mix(e, setup.textureMix);
    orve_set_reverb_mix(e, setup.reverbMix);
    orve_set_delay_mix(e, setup.delayMix);
    orve_set_bloom(e, setup.bloom);
    orve_set_cloud_engine(e, setup.cloudEngine);

    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> sizes(1, 700);
    const std::vector<PhraseEvent> events = Phrase(model);
    StereoBlock out(kFrames);
    std::size_t next = 0;
    for (int32_t at = 0; at < kFrames;) {
        while (next < events.size() && events[next].frame == at) events[next++].apply(e);
        int32_t n = blockSize == kRandomBlocks ? sizes(random) : blockSize;
        // Blocks keep their size on their own grid; an event frame cuts the block it falls in.
        if (blockSize != kRandomBlocks && at % blockSize != 0) n = blockSize - at % blockSize;
        n = std::min(n, kFrames - at);
        if (next < events.size()) n = std::min(n, events[next].frame - at);
        orve_render(e, nullptr, out.left.data() + at, out.right.data() + at, n);
        at += n;
    }
    return out;
}

// Residual of b against a, in dB relative to a's peak (-infinity when identical).
double ResidualDb(const StereoBlock& a, const StereoBlock& b) {
    float peak = 0.0f, worst = 0.0f;
    for (int32_t i = 0; i < a.frames(); ++i) {
        peak = std::max({peak, std::fabs(a.left[i]), std::fabs(a.right[i])});
        worst = std::max({worst, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
    }
    return 20.0 * std::log10(static_cast<double>(worst) / static_cast<double>(peak));
}

class EngineBlockSize : public ::testing::TestWithParam<int> {};

TEST_P(EngineBlockSize, EveryBlockSizeRendersWhatSixtyFourFrameBlocksRender) {
    const int model = GetParam();
    const Playing setups[] = {
        {"voice A", 0, 0},
        {"layer voice and exciter bank", 1, 7},
        {"delay and reverb", 0, 0, 0.0f, 0.0f, 0.5f, 0.4f},
        {"bloom, particles, delay and reverb", 0, 0, 0.46f, 0.65f, 0.3f, 0.3f},
        {"bloom through the layer voice, granular cloud", 1, 7, 0.7f, 0.8f, 0.2f, 0.0f, 1},
        {"96 kHz (the reverb at half rate)", 0, 0, 0.46f, 0.65f, 0.4f, 0.3f, 0, 96000.0}};
    for (const Playing& setup : setups) {
        const StereoBlock reference = Render(model, setup, 64);
        float peak = 0.0f;
        for (float x : reference.left) peak = std::max(peak, std::fabs(x));
        ASSERT_GT(peak, 1e-3f) << setup.name << ": the phrase must sound";
        for (int32_t blockSize : {1, 7, 16, 24, 100, 128, 512, 4096, kRandomBlocks}) {
            const StereoBlock other = Render(model, setup, blockSize);
            const std::string label =
                std::string(setup.name) + ", blocks of " +
                (blockSize == kRandomBlocks ? "random sizes" : std::to_string(blockSize));
            EXPECT_LE(ResidualDb(reference, other), -100.0) << label;

            // The aim, reached: the same samples, not merely close ones.
            EXPECT_TRUE(reference.left == other.left && reference.right == other.right) << label;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModels, EngineBlockSize, ::testing::Range(0, 12));

} // namespace
