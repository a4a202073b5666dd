/*
 * Checks what creating, preparing and destroying an engine leaves in its buffers, settings, sung
 * voices and scope rings. The tests drive the engine through its flat handle interface, and
 * FromHandle opens the object behind the handle where a field has to be read or set directly. The
 * voice tests compare the library's created and destroyed counts with a baseline taken before the
 * engine exists, and let the engine go out of scope before the final count. The fill test renders
 * whole takes and compares them bit for bit.
 */
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "VocalithVoiceCounters.h"
#include "ModTargets.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cstring>

using Orvane::FromHandle;

// The output starts at 7, not 0, so a render that returned without writing its frames fails here
// instead of passing as silence.
TEST(EngineLifecycle, NewEngineRendersSilenceAtOnce) {
    EnginePtr e = MakeEngine(512, 48000.0);
    ASSERT_NE(e, nullptr);
    StereoBlock out(512, 7.0f);
    for (int block = 0; block < 100; ++block) {
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), out.frames());
        for (int i = 0; i < out.frames(); ++i) {
            ASSERT_EQ(out.left[i], 0.0f) << "block " << block << " frame " << i;
            ASSERT_EQ(out.right[i], 0.0f) << "block " << block << " frame " << i;
        }
    }
}

// Buffers are sized from the clamped value, not from the request: 10000 gives maxBlock 4096 and
// 4096 samples, while 0 and -5 still leave room for one sample.
TEST(EngineLifecycle, MaximumBlockIsClampedToOneThrough4096) {
    struct Case {
        int32_t requested, expected;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {256, 256}, {4096, 4096}, {10000, 4096}};
    EnginePtr e = MakeEngine();
    for (const Case& c : cases) {
        orve_prepare(e.get(), 48000.0, c.requested);
        auto* engine = FromHandle(e.get());
        EXPECT_EQ(engine->maxBlock, c.expected) << c.requested;
        EXPECT_EQ(engine->resonatorL.size(), static_cast<size_t>(c.expected));
        EXPECT_EQ(engine->preReverbR.size(), static_cast<size_t>(c.expected));
        EXPECT_NE(engine->liveReel, nullptr);
        EXPECT_TRUE(engine->prepared);
    }
}

// The limit is tested from both sides: 22050 and 31999 Hz give no voices, 48000 Hz gives four.
TEST(EngineLifecycle, SungVoicesExistOnlyFrom32kHzAndAreRebuiltByPrepare) {
    auto liveVoices = [](OrvaneEngine* e) {
        int count = 0;
        for (const auto& slot : FromHandle(e)->sungVoices) count += slot.live != nullptr;
        return count;
    };
    const auto createdBefore = vocalith_ffi::CreatedCount();
    const auto destroyedBefore = vocalith_ffi::DestroyedCount();
    {
        EnginePtr e = MakeEngine(256, 22050.0);
        EXPECT_EQ(liveVoices(e.get()), 0);
        EXPECT_EQ(vocalith_ffi::CreatedCount(), createdBefore);

        orve_prepare(e.get(), 48000.0, 256);
        EXPECT_EQ(liveVoices(e.get()), 4);
        VocalithVoice first = FromHandle(e.get())->sungVoices[0].live;

        orve_prepare(e.get(), 48000.0, 256);
        EXPECT_EQ(liveVoices(e.get()), 4);
        // Preparing again at an unchanged rate still replaces the voices: 4 + 4 created, and the
        // first 4 destroyed.
        EXPECT_EQ(vocalith_ffi::CreatedCount(), createdBefore + 8);
        EXPECT_EQ(vocalith_ffi::DestroyedCount(), destroyedBefore + 4);
        (void)first;
        EXPECT_FLOAT_EQ(FromHandle(e.get())->voiceDefaultF0, 110.0f);

        orve_prepare(e.get(), 31999.0, 256);
        EXPECT_EQ(liveVoices(e.get()), 0);
    }
    // The prepare at 31999 Hz has dropped the second set and the engine itself is gone, so unequal
    // differences mean a voice was leaked or destroyed twice.
    EXPECT_EQ(vocalith_ffi::CreatedCount() - createdBefore, vocalith_ffi::DestroyedCount() - destroyedBefore);
}

TEST(EngineLifecycle, DestroyFreesPendingRetiredAndFadingVoicesToo) {
    const auto createdBefore = vocalith_ffi::CreatedCount();
    const auto destroyedBefore = vocalith_ffi::DestroyedCount();
    {
        EnginePtr e = MakeEngine();
        auto& slot = FromHandle(e.get())->sungVoices[2];
        // Slot 2 already holds a live voice from preparation. The three stored here become the
        // engine's to free; the test never destroys them itself.
        slot.pending.store(vocalith_create_with_words("", 48000.0, 0, 0));
        slot.retired.store(vocalith_create_with_words("", 48000.0, 0, 0));
        slot.fading = vocalith_create_with_words("", 48000.0, 0, 0);
    }
    // Four live voices plus the three added to slot 2 make 7.
    EXPECT_EQ(vocalith_ffi::CreatedCount() - createdBefore, 7);
    EXPECT_EQ(vocalith_ffi::DestroyedCount() - destroyedBefore, 7);
}

TEST(EngineLifecycle, CreateFillDoesNotChangeWhatTheEngineRenders) {
    auto renderSignature = [](int32_t fill) {
        // The fill setting takes no engine, so it must be set before creation and is put back to
        // -1 straight after, or engines made later would get it too.
        orve_debug_set_create_fill_for_test(fill);
        EnginePtr e = MakeEngine(256, 48000.0);
        orve_debug_set_create_fill_for_test(-1);
        // Seeded after creation, so every take renders from the same random state whatever
        // creation drew.
        orve_debug_seed_dsp_rng_for_test(12345);
        orve_set_texture_mix(e.get(), 0.3f);
        StereoBlock in(256), out(256);
        std::vector<float> exciter(256);
        for (int i = 0; i < 256; ++i) {
            // A fixed pattern that repeats every 17 frames and stays between -0.25 and about 0.22;
            // frame 1 gives 37 % 17 = 3, so about -0.162.
            in.left[i] = 0.5f * static_cast<float>((i * 37) % 17) / 17.0f - 0.25f;
            in.right[i] = -in.left[i] * 0.7f;
            exciter[i] = i == 3 ? 0.6f : 0.0f;
        }
        std::vector<float> all;
        for (int block = 0; block < 8; ++block) {
            orve_render_fx(e.get(), exciter.data(), in.left.data(), in.right.data(), out.left.data(),
                           out.right.data(), 256);
            all.insert(all.end(), out.left.begin(), out.left.end());
            all.insert(all.end(), out.right.begin(), out.right.end());
        }
        return all;
    };
    const std::vector<float> plain = renderSignature(-1);
    for (int32_t fill : {0xAB, 0x00, 0xFF, 0x1AB}) {
        const std::vector<float> filled = renderSignature(fill);
        // memcmp reads plain.size() floats from both vectors, so the sizes must match first. It
        // compares bits, so even +0 against -0 counts as a difference.
        ASSERT_EQ(plain.size(), filled.size());
        EXPECT_EQ(0, std::memcmp(plain.data(), filled.data(), plain.size() * sizeof(float)))
            << "fill " << fill;
    }
}

TEST(EngineLifecycle, PrepareKeepsSettingsAndResetsSignalState) {
    EnginePtr e = MakeEngine(128, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_texture_mix(e.get(), 0.25f);
    engine->polyphony = 2;
    StereoBlock out(128);
    StereoBlock in(128, 0.4f);
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 128);
    // Shows that the ring has advanced, so the zero read after the prepare comes from a reset.
    EXPECT_NE(engine->scopeOutput.counter.load(), 0u);
    const uint32_t dryCounter = engine->scopeDry.counter.load();

    orve_prepare(e.get(), 48000.0, 128);
    EXPECT_FLOAT_EQ(engine->textureMix, 0.25f);
    EXPECT_EQ(engine->polyphony, 2);
    EXPECT_TRUE(engine->polyphonySet);
    EXPECT_EQ(engine->scopeOutput.counter.load(), 0u);
    EXPECT_EQ(engine->scopeReverb.counter.load(), 0u);
    EXPECT_EQ(engine->scopeDry.counter.load(), dryCounter); // other rings keep their history
}

TEST(EngineLifecycle, FirstPrepareSeedsModulationBasesFromTheTargetTable) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModTextureMix], 0.65f);
    EXPECT_FLOAT_EQ(engine->modBase[42], 0.33333f);
    EXPECT_FLOAT_EQ(engine->modValue[26], 0.08357f);

    // The setter moves the stored base as well as the setting. Seeding from the table a second
    // time would overwrite this 0.1.
    orve_set_texture_mix(e.get(), 0.1f);
    orve_prepare(e.get(), 44100.0, 64); // later preparations keep the bases
    EXPECT_FLOAT_EQ(engine->modBase[10], 0.1f);
}
