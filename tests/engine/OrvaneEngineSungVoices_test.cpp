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
void renderSung(OrvaneEngine* e, int blocks, int n = 256) {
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
        renderSung(e.get(), 10);
        const auto block = telemetry(e.get());
        EXPECT_EQ(block[0], 1.0f);
        // The glottis reports its own frequency: the glide has nearly arrived, plus a slow drift.
        EXPECT_NEAR(block[6], c.hz, c.hz * 0.01f) << c.note;
    }
}

TEST(SungVoices, OffOrInParityTheVoicesStaySilent) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_note_on_host(e.get(), 60.0f, 100);
    renderSung(e.get(), 10);
    EXPECT_EQ(telemetry(e.get())[0], 0.0f) << "sung-voice mode is off";
    orve_set_voice_sim(e.get(), true);
    orve_set_resonator_parity(e.get(), true);
    renderSung(e.get(), 10);
    EXPECT_EQ(telemetry(e.get())[0], 0.0f);
}

TEST(SungVoices, AShortNoteKeepsTheGateFor160ms) {
    EnginePtr e = MakeEngine(240, 48000.0);
    orve_set_voice_sim(e.get(), true);
    renderSung(e.get(), 2, 240);
    orve_note_on_host(e.get(), 60.0f, 100);
    renderSung(e.get(), 1, 240);
    orve_note_off_host(e.get(), 60.0f);
    renderSung(e.get(), 30, 240); // 150 ms later the gate still counts as held
    EXPECT_EQ(FromHandle(e.get())->sungVoices[0].gateState, 1);
    renderSung(e.get(), 4, 240);
    EXPECT_EQ(FromHandle(e.get())->sungVoices[0].gateState, 0);
}

TEST(SungVoices, NewWordsCrossfadeTheSoundingVoiceAndFreeItOffTheAudioThread) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_voice_sim(e.get(), true);
    orve_note_on_host(e.get(), 60.0f, 100);
    renderSung(e.get(), 4);
    VocalithVoice before = engine->sungVoices[0].live;
    orve_set_voice_sim_words(e.get(), "la la");
    renderSung(e.get(), 1);
    EXPECT_NE(engine->sungVoices[0].live, before);
    EXPECT_EQ(engine->sungVoices[0].fading, before) << "a sounding voice fades out";
    renderSung(e.get(), 12); // 50 ms
    EXPECT_EQ(engine->sungVoices[0].fading, nullptr);
    EXPECT_EQ(engine->sungVoices[0].retired.load(), before) << "handed back for the main thread to free";
    for (int i = 0; i < 8; ++i) renderSung(e.get(), 1); // the other slots follow once no voice fades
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
    renderSung(e.get(), 4);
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
    renderSung(e.get(), 12); // hand the new voices over
    std::vector<int32_t> sung;
    for (int note = 0; note < 4; ++note) {
        orve_note_on_host(e.get(), 60.0f + float(note), 100);
        renderSung(e.get(), 20);
        int32_t newest = -1;
        for (const auto& slot : engine->sungVoices) newest = std::max(newest, slot.currentSyllable);
        sung.push_back(newest);
        orve_note_off_host(e.get(), 60.0f + float(note));
        renderSung(e.get(), 20);
    }
    EXPECT_EQ(sung, (std::vector<int32_t>{1000, 1001, 1002, 1000}))
        << "hel-lo world, then again from the start";
}

namespace {
// A fresh engine singing one note as a player would: the sung voice straight out, nothing into the
// resonator.
EnginePtr singingEngine(int polyphony, const char* words) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_set_resonator_model(e.get(), 1);
    orve_set_resonator_polyphony(e.get(), polyphony);
    orve_set_voice_sim(e.get(), true);
    orve_set_voice_sim_sends(e.get(), 0.0f, 1.0f);
    orve_set_voice_sim_words(e.get(), words);
    renderSung(e.get(), 8); // the voices with the words are handed over
    return e;
}

double dbOf(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-30)); }
} // namespace

TEST(SungVoices, TheVoiceBusFallsSilentAfterTheReleasedVoicesGateAndTail) {
    struct Case {
        int polyphony;
        const char* words;
        double held;
    } cases[] = {{4, "hello world", 0.3},
                 {1, "hello world", 0.1},
                 {4, "", 0.3},
                 {1, "", 2.0},
                 {4, "hello world", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "polyphony " << c.polyphony << ", words \"" << c.words
                                        << "\", held " << c.held << " s");
        EnginePtr e = singingEngine(c.polyphony, c.words);
        auto* engine = FromHandle(e.get());
        const int blocksPerSecond = 48000 / 256;
        orve_note_on_host(e.get(), 48.0f, 96);
        float sung = 0.0f;
        StereoBlock out(256);
        for (int b = 0; b < static_cast<int>(c.held * blocksPerSecond); ++b) {
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
            for (int i = 0; i < 256; ++i)
                sung = std::max(sung, std::fabs(engine->voiceBus[static_cast<size_t>(i)]));
        }
        EXPECT_GT(dbOf(sung), -40.0) << "the note is sung";
        orve_note_off_host(e.get(), 48.0f);
        // The 160 ms minimum gate counts from the note-on, so 0.16 + 0.75 s after the release has
        // passed both, plus a block for the release to be seen.
        renderSung(e.get(), static_cast<int>((0.16 + 0.75) * blocksPerSecond) + 1);
        float after = 0.0f;
        for (int b = 0; b < 2 * blocksPerSecond; ++b) {
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
            for (int i = 0; i < 256; ++i)
                after = std::max(after, std::fabs(engine->voiceBus[static_cast<size_t>(i)]));
        }
        EXPECT_LT(dbOf(after), -90.0);
    }
}

TEST(SungVoices, AfterASungNoteTheOutputDecaysOnceTheChainsOwnTimesHavePassed) {
    // The voice ends with its tail; what remains is the reverb's decay and, with the particles in the
    // mix, the grains replaying the recorded note until the reel (6 s) has passed under them. From
    // then on no stage may grow: every 250 ms window is at most as loud as the one before.
    struct Case {
        float textureMix;
        double from; // seconds after the release
    } cases[] = {{0.0f, 0.91 + 1.0}, {0.65f, 6.0 + 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture mix " << c.textureMix);
        EnginePtr e = singingEngine(4, "hello world");
        orve_set_texture_mix(e.get(), c.textureMix);
        const int window = 48000 / 4;
        StereoBlock out(window / 4);
        const auto windowDb = [&] {
            double sum = 0.0;
            for (int part = 0; part < 4; ++part) {
                orve_render(e.get(), nullptr, out.left.data(), out.right.data(), window / 4);
                for (int i = 0; i < window / 4; ++i)
                    sum += double(out.left[size_t(i)]) * out.left[size_t(i)] +
                           double(out.right[size_t(i)]) * out.right[size_t(i)];
            }
            return 10.0 * std::log10(std::max(sum / (2.0 * window), 1e-30));
        };
        orve_note_on_host(e.get(), 48.0f, 96);
        windowDb(); // a 0.25 s note
        orve_note_off_host(e.get(), 48.0f);
        for (int w = 0; w < static_cast<int>(c.from * 4.0); ++w) windowDb();
        double previous = windowDb();
        for (int w = 0; w < 16; ++w) {
            const double level = windowDb();
            if (level > -120.0) {
                EXPECT_LE(level, previous) << "window " << w;
            }
            previous = level;
        }
    }
}
