// The sung voices as the block renderer drives them: what the engine tells each voice, seen
// through its telemetry and slots, and what the voices put on the voice bus.
#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "SoftLimiter.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Orvane::FromHandle;

namespace {
std::vector<float> telemetry(OrvaneEngine* e) {
    std::vector<float> block(336);
    orve_voice_sim_telemetry(e, block.data(), 336);
    return block;
}
void render(OrvaneEngine* e, int blocks, int n = 256) {
    StereoBlock out(n);
    for (int b = 0; b < blocks; ++b) orve_render(e, nullptr, out.left.data(), out.right.data(), n);
}
} // namespace

TEST(SungVoices, NotesAreSungWithinTheVoiceRange) {
    struct Case {
        float note, hz;
    } cases[] = {{21.0f, 55.0f}, {96.0f, 1046.5023f}, {57.0f, 220.0f}};
    for (const Case& c : cases) {
        EnginePtr e = MakeEngine(256, 48000.0);
        orve_set_voice_sim(e.get(), true);
        orve_note_on_host(e.get(), c.note, 100);
        render(e.get(), 10);
        const auto block = telemetry(e.get());
        EXPECT_EQ(block[0], 1.0f);
        // The glottis reports its own frequency: the glide has nearly arrived, plus a slow drift.
        EXPECT_NEAR(block[6], c.hz, c.hz * 0.01f) << c.note;
    }
}

TEST(SungVoices, OffOrInParityTheVoicesStaySilent) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_note_on_host(e.get(), 60.0f, 100);
    render(e.get(), 10);
    EXPECT_EQ(telemetry(e.get())[0], 0.0f) << "sung-voice mode is off";
    orve_set_voice_sim(e.get(), true);
    orve_set_resonator_parity(e.get(), true);
    render(e.get(), 10);
    EXPECT_EQ(telemetry(e.get())[0], 0.0f);
}

TEST(SungVoices, AShortNoteKeepsTheGateFor160ms) {
    EnginePtr e = MakeEngine(240, 48000.0);
    orve_set_voice_sim(e.get(), true);
    render(e.get(), 2, 240);
    orve_note_on_host(e.get(), 60.0f, 100);
    render(e.get(), 1, 240);
    orve_note_off_host(e.get(), 60.0f);
    render(e.get(), 30, 240); // 150 ms later the gate still counts as held
    EXPECT_EQ(FromHandle(e.get())->sungVoices[0].gateState, 1);
    render(e.get(), 4, 240);
    EXPECT_EQ(FromHandle(e.get())->sungVoices[0].gateState, 0);
}

TEST(SungVoices, NewWordsCrossfadeTheSoundingVoiceAndFreeItOffTheAudioThread) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_voice_sim(e.get(), true);
    orve_note_on_host(e.get(), 60.0f, 100);
    render(e.get(), 4);
    VocalithVoice before = engine->sungVoices[0].live;
    orve_set_voice_sim_words(e.get(), "la la");
    render(e.get(), 1);
    EXPECT_NE(engine->sungVoices[0].live, before);
    EXPECT_EQ(engine->sungVoices[0].fading, before) << "a sounding voice fades out";
    render(e.get(), 12); // 50 ms
    EXPECT_EQ(engine->sungVoices[0].fading, nullptr);
    EXPECT_EQ(engine->sungVoices[0].retired.load(), before) << "handed back for the main thread to free";
    for (int i = 0; i < 8; ++i) render(e.get(), 1); // the other slots follow once no voice fades
    for (const auto& slot : engine->sungVoices) EXPECT_EQ(slot.pending.load(), nullptr);
}

TEST(SungVoices, TheBusLimiterBendsOnlyAbove08) {
    EXPECT_EQ(Orvane::VoiceBusLimit(0.8f), 0.8f);
    EXPECT_EQ(Orvane::VoiceBusLimit(-0.5f), -0.5f);
    EXPECT_LE(Orvane::VoiceBusLimit(50.0f), 0.98f);
    EXPECT_GE(Orvane::VoiceBusLimit(-50.0f), -0.98f);
    EXPECT_GT(Orvane::VoiceBusLimit(0.9f), 0.8f);
}

TEST(SungVoices, ANoteIsAudibleFiniteAndBoundedOnTheVoiceBusWithoutAllocating) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_voice_sim(e.get(), true);
    render(e.get(), 4);
    orve_note_on_host(e.get(), 57.0f, 110);
    StereoBlock out(256);
    double sum = 0.0;
    float peak = 0.0f;
    bool finite = true;
    testing_support::AllocationScope scope;
    for (int b = 0; b < 90; ++b) {
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
        for (int i = 0; i < 256; ++i) {
            const float v = engine->voiceBus[static_cast<size_t>(i)];
            finite = finite && std::isfinite(v) && std::isfinite(out.left[static_cast<size_t>(i)]);
            peak = std::max(peak, std::fabs(v));
            if (b >= 20) sum += double(v) * v;
        }
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_TRUE(finite);
    EXPECT_LE(peak, 0.98f);
    EXPECT_GT(std::sqrt(sum / (70.0 * 256.0)), 1e-3) << "the sung note is audible";
}

TEST(SungVoices, LyricsAreSungSyllableBySyllableInOrder) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_voice_sim(e.get(), true);
    orve_set_voice_sim_words(e.get(), "hello world");
    render(e.get(), 12); // hand the new voices over
    std::vector<int32_t> sung;
    for (int note = 0; note < 4; ++note) {
        orve_note_on_host(e.get(), 60.0f + float(note), 100);
        render(e.get(), 20);
        int32_t newest = -1;
        for (const auto& slot : engine->sungVoices) newest = std::max(newest, slot.currentSyllable);
        sung.push_back(newest);
        orve_note_off_host(e.get(), 60.0f + float(note));
        render(e.get(), 20);
    }
    EXPECT_EQ(sung, (std::vector<int32_t>{1000, 1001, 1002, 1000}))
        << "hel-lo world, then again from the start";
}
