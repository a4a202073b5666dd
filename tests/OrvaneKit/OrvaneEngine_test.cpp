// The engine object against the real engine.
#include "OrvaneKit/OrvaneKit.h"

#include "AllocationCounter.h"

#include <foundation/PreferenceSuite.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;

// The halves tell rounding rules apart: 60.5 gives 61 where rounding to even would give 60, and
// -60.5 gives -61. A fresh engine reports 48 before any note.
TEST(KitEngine, LastPlayedNoteRoundsHalvesAwayFromZero) {
    KitEngine engine(48000, 512);
    EXPECT_EQ(engine.lastPlayedNote(), 48);
    engine.noteOn(60.5, 100);
    EXPECT_EQ(engine.lastPlayedNote(), 61);
    engine.noteOn(-60.5, 100);
    EXPECT_EQ(engine.lastPlayedNote(), -61);
    // Notes from the host sound without changing the remembered note, so -61 stays.
    engine.noteOnFromHost(70.0f, 100);
    EXPECT_EQ(engine.lastPlayedNote(), -61);
    // NaN has no nearest note, so the remembered value must stay as it was.
    engine.noteOn(std::nanf(""), 100);
    EXPECT_EQ(engine.lastPlayedNote(), -61);
    engine.noteOn(64, 90);
    EXPECT_EQ(engine.lastPlayedNote(), 64);
}

TEST(KitEngine, AdoptedEngineOutlivesItsWrapper) {
    ::OrvaneEngine* handle = orve_create(256, 48000);
    ASSERT_NE(handle, nullptr);
    {
        // The wrapper takes sample rate then block size, the reverse of orve_create. Swapping the
        // two compiles without complaint.
        KitEngine wrapper(KitEngine::adopting, handle, 48000, 256);
        EXPECT_FALSE(wrapper.ownsHandle());
        wrapper.setReverbMix(0.0f);
        wrapper.noteOn(60, 127);
    }
    // Rendering happens after the wrapper's scope has closed. Had its destructor destroyed the
    // handle, these calls would use a freed engine. Twenty blocks of 256 are 5120 samples, about
    // 107 ms at 48 kHz, which gives the note time to sound.
    std::vector<float> left(256), right(256);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block) {
        orve_render(handle, nullptr, left.data(), right.data(), 256);
        for (float v : left) {
            peak = std::max(peak, std::fabs(v));
        }
    }
    EXPECT_GT(peak, 0.0f) << "the adopted engine still plays the note after its wrapper is gone";
    // The wrapper did not own the handle, so the code that created it must destroy it.
    orve_destroy(handle);
}

TEST(KitEngine, ConversionsRoundTripThroughTheEngine) {
    KitEngine engine(48000, 512);
    engine.setDelayFeedback(0.6f);
    // Compared within a tolerance because a value converted on the way in and back on the way out
    // can differ in its last float bits.
    EXPECT_NEAR(engine.delayFeedback(), 0.6f, 1e-6);
    engine.setDelayTone(0.25f);
    EXPECT_NEAR(engine.delayTone(), 0.25f, 1e-6);
    engine.setCloudHeadPosition(0, 0.25f);
    EXPECT_NEAR(engine.cloudHeadPositionParam(0), 0.25f, 1e-6);
    engine.setCloudTapeMode(KitEngine::CloudTapeMode::mono16);
    EXPECT_EQ(engine.getCloudTapeMode(), KitEngine::CloudTapeMode::mono16);
    engine.setDelayTimeChangeMode(KitEngine::DelayTimeChangeMode::tape);
    EXPECT_EQ(engine.delayTimeChangeMode(), KitEngine::DelayTimeChangeMode::tape);
    engine.setResonanceTamer({KitEngine::ResonanceTamer::spectral()});
    EXPECT_EQ(engine.resonanceTamer(), KitEngine::ResonanceTamer::spectral());
    engine.setTextureMode(TextureMode::loop);
    EXPECT_EQ(engine.textureMode(), TextureMode::loop);
}

TEST(KitEngine, ParallelModePropertyIsTheKitsOwn) {
    KitEngine engine(48000, 512);
    // Two similar names do different things: setParallelMode leaves the property at 0, and only
    // the parallelMode overload that takes an argument changes what parallelMode() returns.
    engine.setParallelMode(2);
    EXPECT_EQ(engine.parallelMode(), 0);
    engine.parallelMode(2);
    EXPECT_EQ(engine.parallelMode(), 2);
}

TEST(KitEngine, VelocityPreferenceSwitchesANewEngineOn) {
    auto prefs = foundation::PreferenceSuite::standard();
    // The preference lives in a shared suite, so it is removed at the end to keep it from
    // switching on engines in later tests. The inner block ends both engines before that.
    ASSERT_TRUE(prefs->set(std::string(KitEngine::velocityToBrightnessKey), true));
    {
        KitEngine engine(48000, 512);
        EXPECT_TRUE(engine.velocityToBrightness());
        // Switched off on the shared handle while the stored preference is still true. An adopting
        // constructor that read the preference would turn it on again and fail the check below.
        engine.setVelocityToBrightness(false);
        KitEngine adopted(KitEngine::adopting, engine.renderHandle(), 48000, 512);
        EXPECT_FALSE(adopted.velocityToBrightness()) << "adopting reads no preference";
    }
    prefs->remove(std::string(KitEngine::velocityToBrightnessKey));
}

TEST(KitEngine, ScratchTelemetryGrowsOnceAndThenAllocatesNothing) {
    KitEngine engine(48000, 512);
    engine.renderSilentBlock(512);
    std::size_t offered = 0;
    auto measure = [&](std::span<const OrvaneGrainSnapshotC> records) {
        offered = records.size();
        // The callback must return something because the call passes its result back, as the scope
        // calls below show.
        return 0;
    };
    engine.withGrainSnapshots(10, measure);
    EXPECT_LE(offered, 256u);
    // These two calls ask for more than the loop will, so the scratch lists reach their full size
    // before counting starts.
    engine.withGrainSnapshots(300, measure);
    engine.withScopeFrame(2048, [](auto) { return 0; });
    // Counting starts here and must stay below the growing calls, or their allocations would be
    // counted too.
    testing_support::AllocationScope scope;
    for (int i = 0; i < 10; ++i) {
        engine.withGrainSnapshots(10, measure);
        engine.withScopeFrame(100, [](auto points) { return points.size(); });
    }
    EXPECT_EQ(scope.Count(), 0);
}

TEST(KitEngine, ScopeFrameOffersTheWholeScratchList) {
    KitEngine engine(48000, 512);
    std::vector<float> left(512), right(512);
    for (int i = 0; i < 8; ++i) {
        engine.render(left.data(), right.data(), 512);
    }
    // Asking for 10 still copies into all 1024 points: the view can be larger than asked.
    const std::size_t n = engine.withScopeFrame(10, [](auto points) { return points.size(); });
    EXPECT_EQ(n, 1024u);
}

TEST(KitEngine, ModulationReadoutsOfAnUnmodulatedEngine) {
    KitEngine engine(48000, 512);
    // A prepared engine reports each target's base value (not 0) while nothing modulates it.
    const auto values = engine.modTargetValues();
    ASSERT_EQ(values.size(), 52u);
    // Read straight from the C interface and indexed by raw target value, so a wrapper that pairs
    // a value with the wrong target fails on that target's name.
    std::array<float, 52> direct{};
    orve_mod_read_target_values(engine.renderHandle(), direct.data(), 52);
    for (const auto& [target, value] : values) {
        EXPECT_EQ(value, direct[static_cast<std::size_t>(rawValue(target))]) << stableName(target);
    }
    EXPECT_TRUE(engine.modTargetActive().empty());
}

TEST(KitEngine, SungWordsAgreeWithTheVoicesNumbering) {
    KitEngine engine(48000, 512);
    engine.setVocalWords("la ~ la");
    // The "~" takes no number of its own, or word 1 would be "~" and not the second "la".
    EXPECT_EQ(engine.vocalWord(1), "la");
    engine.setVocalWords("sing-song la");
    // "sing-song" takes numbers 0 and 1, one for each part, so "la" is number 2. Asking for 0
    // returns the whole hyphenated word.
    EXPECT_EQ(engine.vocalWord(2), "la");
    EXPECT_EQ(engine.vocalWord(0), "sing-song");
    EXPECT_FALSE(engine.vocalWord(99));
    engine.setVocalWords(std::nullopt);
    EXPECT_TRUE(engine.vocalWords().empty());
}

TEST(KitEngine, VocalTelemetryReplacesAShortList) {
    KitEngine engine(48000, 512);
    std::vector<float> frame;
    // The list goes in empty and comes back with 336 values, so callers need not size it first.
    engine.vocalTelemetry(frame);
    EXPECT_EQ(frame.size(), 336u);
    const auto reading = engine.vocalBoardReading(frame);
    EXPECT_FALSE(reading.phraseMode);
}

TEST(KitEngine, AbsentAdoptedHandleGivesNeutralValues) {
    // With a null handle, setters and rendering do nothing and readers return fixed values:
    // polyphony 1, tempo 120 and empty lists.
    KitEngine engine(KitEngine::adopting, nullptr, 48000, 512);
    engine.setBloom(0.5f);
    engine.renderSilentBlock(64);
    EXPECT_EQ(engine.resonatorPolyphony(), 1);
    EXPECT_EQ(engine.autoTempoBpm(), 120.0f);
    EXPECT_TRUE(engine.drainMidiOut(16).empty());
    EXPECT_TRUE(engine.grainSnapshots(8).empty());
}
