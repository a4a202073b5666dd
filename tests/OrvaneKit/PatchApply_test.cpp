// The whole-sound push and the state restore against the real engine: what the engine ends up
// snapping to, and that any push leaves it rendering finite audio.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/OrvaneStateRestore.h"
#include "OrvaneKit/ParticlesClockPush.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;

namespace {

// Passes only when each sample of one 256-frame stereo block is finite: a single NaN or infinity
// in either channel fails it. The block stays below the 512 the tests hand the engine constructor.
bool rendersFinite(KitEngine& engine) {
    std::array<float, 256> left{};
    std::array<float, 256> right{};
    engine.render(left.data(), right.data(), 256);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    }
    return true;
}

} // namespace

TEST(PatchApply, SyncedLoopingDelaySnapsThePositionTable) {
    KitEngine engine(48000, 512);
    OrvanePresetParams p;
    p.particlesClock = 1;
    p.cloudEngineMode = 1;
    OrvanePatch::apply(p, engine, true, true);
    // The nearest pair is "1/2D" (1.5 s of a 1.998667 s loop), sent in engine orientation.
    EXPECT_NEAR(engine.syncSnapDebug(2, 0.70f), 0.7505f, 0.0001f);
    EXPECT_TRUE(rendersFinite(engine));

    // The engine is reused, so this second push has to undo the first. With the clock at 0 no
    // snapping is left and 0.70 comes back as it went in.
    p.particlesClock = 0;
    OrvanePatch::apply(p, engine, true, true);
    EXPECT_FLOAT_EQ(engine.syncSnapDebug(2, 0.70f), 0.70f);
    EXPECT_TRUE(rendersFinite(engine));
}

TEST(PatchApply, DeriveReadsTheEngineOnlyWhileSynced) {
    KitEngine engine(48000, 512);
    OrvanePresetParams p;
    p.particlesClock = 1;
    p.cloudEngineMode = 3;
    p.tempoBpm = 60.0f;
    p.bufferSyncBeats = 4.0f;
    OrvanePatch::apply(p, engine, true, true);
    // The engine has been given the synced patch by now, yet a derive told false must report the
    // free clock and the default context. The mode still follows the document: 3 reads as
    // spectral.
    const ParticlesClockState hidden = ParticlesClockState::derive(p, engine, false);
    EXPECT_EQ(hidden.clock, ParticlesClock::free);
    EXPECT_EQ(hidden.mode, KitEngine::CloudEngineMode::spectral);
    EXPECT_EQ(hidden.context, ParticlesClockState::defaultContext());

    const ParticlesClockState shown = ParticlesClockState::derive(p, engine, true);
    EXPECT_EQ(shown.clock, ParticlesClock::sync);
    EXPECT_GT(shown.context.bpm, 0.0);
    // Four beats at 60 bpm would last 4 s, but the length is checked against the tempo in the
    // context itself, so the two only have to agree with each other.
    EXPECT_NEAR(shown.context.bufferSeconds, 4.0 * 60.0 / shown.context.bpm, 1e-6);
    EXPECT_EQ(shown.context.sampleRate, 48000.0);
}

TEST(PatchApply, PatchObjectPublishesThenPushes) {
    foundation::ManualDriver driver;
    KitEngine engine(48000, 512);
    OrvanePatch patch;
    int changes = 0;
    const auto subscription = patch.params.subscribe([&](const OrvanePresetParams&) { ++changes; });
    OrvanePresetParams next;
    next.particlesClock = 1;
    next.cloudEngineMode = 1;
    patch.load(next, engine);
    EXPECT_EQ(changes, 2); // the value at subscription, then the load
    EXPECT_EQ(patch.params.get().particlesClock, 1);
    EXPECT_NEAR(engine.syncSnapDebug(2, 0.70f), 0.7505f, 0.0001f);
    // The edit changes the held document; the apply after it pushes that document, and 0.70 is
    // then no longer snapped.
    patch.edit([](OrvanePresetParams& p) { p.particlesClock = 0; });
    patch.apply(engine);
    EXPECT_FLOAT_EQ(engine.syncSnapDebug(2, 0.70f), 0.70f);
}

TEST(PatchApply, RestoreFromBytes) {
    KitEngine engine(48000, 512);
    OrvanePresetParams p;
    p.particlesClock = 1;
    p.cloudEngineMode = 1;
    const auto bytes = p.encode();
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(OrvaneStateRestore::pushPatch(*bytes, engine));
    EXPECT_NEAR(engine.syncSnapDebug(2, 0.70f), 0.7505f, 0.0001f);
    // Text that does not parse is answered with false. The slot push after it takes the good bytes
    // again and returns 8, the length of a decoded slot list.
    EXPECT_FALSE(OrvaneStateRestore::pushPatch("{", engine));
    EXPECT_EQ(OrvaneStateRestore::pushSlots(*bytes, engine), 8);
    EXPECT_TRUE(rendersFinite(engine));
}

TEST(PatchApply, DeriveTakesTheRateTheEngineRunsAt) {
    // An editor adopts the plug-in's engine at 48 kHz; the host then runs it at 44.1 kHz.
    EngineHandle handle = orve_create(512, 48000.0);
    ASSERT_NE(handle, nullptr);
    // Changes the rate after creation. The wrapper is still constructed with 48000, so a derive
    // that relied on that argument would fail the 44100 check.
    orve_prepare(handle, 44100.0, 512);
    {
        // The inner scope ends the adopting wrapper before the handle is destroyed; the other
        // order would leave it holding a dead handle.
        KitEngine adopted(KitEngine::adopting, handle, 48000.0, 512);
        OrvanePresetParams p;
        p.particlesClock = 1;
        p.cloudEngineMode = 3;
        const ParticlesClockState s = ParticlesClockState::derive(p, adopted, true);
        EXPECT_EQ(s.context.sampleRate, 44100.0);
        EXPECT_FLOAT_EQ(ParticlesClockQuantizer::spectralRate(0.0f, s.context).knob, 0.88433313f);
    }
    orve_destroy(handle);
}
