// The particle clock's single pushes, the sweep and the clock store, call by call.
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockPush.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include "FlatRecorder.h"
#include "RecordedPushes.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using Mode = KitEngine::CloudEngineMode;
using Texts = std::vector<std::string>;
namespace Push = OrvaneKit::ParticlesClockPush;

namespace {

using kit_recorded::pushed;

// Checks the particle clock at three levels: single pushes of one value, the sweep that sends the
// clock's values again from a patch, and the store that holds the chosen clock. A
// ParticlesClockState carries clock, mode and context into a push and decides whether the value
// goes out as it is or snapped to a musical division. Snap tables are sent ahead of the values
// they belong to. This helper builds a synced state with a fixed context, so the expected numbers
// do not depend on what the engine answers.
ParticlesClockState synced(Mode mode) {
    return {ParticlesClock::sync, mode, {120.0, 6.0, 48000.0, 0.0f, 0.5f, false}};
}

class ClockPush : public ::testing::Test {
protected:
    void SetUp() override {
        flat_recorder::reset();
        // The reset before this line gives the engine an empty recorder to start with; the one
        // after it drops the calls made by the constructor.
        engine = std::make_unique<KitEngine>(48000, 512);
        flat_recorder::reset();
    }
    // Declared before engine, so it outlives it.
    foundation::ManualDriver driver;
    std::unique_ptr<KitEngine> engine;
};

TEST_F(ClockPush, SinglePushes) {
    struct Case {
        const char* what;
        std::function<void(KitEngine&)> push;
        // table(kind, length) stands for a snap table: kind 1 is the density, 2 the position, 3 to
        // 5 the head positions, 6 to 8 the head sync and 9 to 11 the head loop lengths. A free
        // position push still sends its table, with length 0.
        Texts calls;
    };
    const ParticlesClockState free = ParticlesClockState::free;
    // The mode decides what sync touches. Position snaps in the looping delay but not in granular,
    // where 0.25 goes out as 1 - 0.25 = 0.75. Density snaps in spectral, while granular keeps 0.5
    // and sends grain beats as well. A loop length of -1 stays -1 even when synced, and a synced
    // clock turns head sync on although false was asked for. Playhead 5 has no table kind, so only
    // its setter is called.
    for (const Case& c : std::vector<Case>{
             {"free position",
              [&](KitEngine& e) { Push::cloudPosition(0.25f, e, free); },
              {"table(2, 0)", "orve_set_cloud_position(h, 0.75)"}},
             {"synced looping position",
              [](KitEngine& e) { Push::cloudPosition(0.0f, e, synced(Mode::loopingDelay)); },
              {"table(2, 15)", "orve_set_cloud_position(h, 0.6668148)"}},
             {"synced granular position is free",
              [](KitEngine& e) { Push::cloudPosition(0.25f, e, synced(Mode::granular)); },
              {"table(2, 0)", "orve_set_cloud_position(h, 0.75)"}},
             {"synced granular density",
              [](KitEngine& e) { Push::cloudDensity(0.5f, e, synced(Mode::granular)); },
              {"table(1, 0)", "orve_set_cloud_density(h, 0.5)", "orve_set_cloud_grain_beats(h, 0.6666667)"}},
             {"synced spectral density",
              [](KitEngine& e) { Push::cloudDensity(0.0f, e, synced(Mode::spectral)); },
              {"table(1, 3)", "orve_set_cloud_density(h, 0.8995829)", "orve_set_cloud_grain_beats(h, 0)"}},
             {"synced stretch density",
              [](KitEngine& e) { Push::cloudDensity(0.5f, e, synced(Mode::stretch)); },
              {"table(1, 0)", "orve_set_cloud_density(h, 0.5)", "orve_set_cloud_grain_beats(h, 0)"}},
             {"synced no loop length",
              [](KitEngine& e) { Push::cloudHeadLoopLength(1, -1.0f, e, synced(Mode::granular)); },
              {"table(10, 15)", "orve_set_cloud_head_loop_length(h, 1, -1)"}},
             {"synced loop length",
              [](KitEngine& e) { Push::cloudHeadLoopLength(0, 0.0f, e, synced(Mode::stretch)); },
              {"table(9, 15)", "orve_set_cloud_head_loop_length(h, 0, 0.07507927)"}},
             {"synced head sync off stays on",
              [](KitEngine& e) { Push::cloudHeadSync(1, false, e, synced(Mode::granular)); },
              {"table(7, 19)", "orve_set_cloud_head_sync(h, 1, 1)"}},
             {"free head sync",
              [&](KitEngine& e) { Push::cloudHeadSync(2, true, e, free); },
              {"table(8, 19)", "orve_set_cloud_head_sync(h, 2, 1)"}},
             {"playhead beyond the tables",
              [&](KitEngine& e) { Push::cloudHeadSync(5, false, e, free); },
              {"orve_set_cloud_head_sync(h, 5, 0)"}},
             {"beats and base",
              [&](KitEngine& e) { Push::cloudHeadSyncBeats(0, -1.0f, e, free); },
              {"orve_set_cloud_head_sync_beats(h, 0, -1)",
               "orve_set_cloud_head_div_base(h, 0, 0.111111104)"}},
             {"buffer synced by the clock",
              [](KitEngine& e) { Push::bufferLength(false, 8.0f, 3.0f, e, synced(Mode::granular)); },
              {"orve_set_buffer_sync(h, 1)", "orve_set_buffer_sync_beats(h, 8)"}},
             {"free buffer",
              [&](KitEngine& e) { Push::bufferLength(false, 8.0f, 3.0f, e, free); },
              {"orve_set_buffer_sync(h, 0)", "orve_set_buffer_length_seconds(h, 3)"}},
             {"absolute while free",
              [&](KitEngine& e) {
                  // While free, the absolute setter is used and the empty result tells the caller
                  // that no other position was chosen.
                  EXPECT_EQ(Push::cloudHeadPositionAbsolute(0, 0.4f, e, free), std::nullopt);
              },
              {"orve_set_cloud_head_position_abs(h, 0, 0.4)"}},
             {"absolute while synced looping",
              [](KitEngine& e) {
                  // Under a synced looping delay the relative setter replaces the absolute one and
                  // the position sent is returned. The table has a single entry, so 0.4 ends at 0.
                  EXPECT_EQ(Push::cloudHeadPositionAbsolute(0, 0.4f, e, synced(Mode::loopingDelay)), 0.0f);
              },
              {"table(3, 1)", "orve_set_cloud_head_position(h, 0, 0)"}},
         }) {
        // Names the row in failures, including those raised by the expectations inside the push
        // lambdas.
        SCOPED_TRACE(c.what);
        flat_recorder::reset();
        c.push(*engine);
        EXPECT_EQ(pushed(), c.calls);
    }
}

TEST_F(ClockPush, DeriveFromPatchAndEngine) {
    OrvanePresetParams p;
    p.particlesClock = 1;
    p.cloudEngineMode = 2;
    p.tempoBpm = 60.0f;
    p.bufferSyncBeats = 16.0f;
    flat_recorder::setAnswer("orve_auto_get_tempo_bpm", 0.0); // unusable: the patch's tempo
    // 16 beats at 60 bpm last 16 seconds, longer than this limit, so bufferSeconds comes out as
    // 10.
    flat_recorder::setAnswer("orve_get_cloud_tape_max_seconds", 10.0);
    flat_recorder::setAnswer("orve_get_cloud_freeze", 1.0);
    ParticlesClockState s = ParticlesClockState::derive(p, *engine, true);
    EXPECT_EQ(s.clock, ParticlesClock::sync);
    EXPECT_EQ(s.mode, Mode::stretch);
    EXPECT_EQ(s.context.bpm, 60.0);
    EXPECT_EQ(s.context.bufferSeconds, 10.0);
    EXPECT_TRUE(s.context.frozen);
    EXPECT_EQ(s.context.sampleRate, 48000.0);
    // A usable rate reported by the engine wins over the 48000 given to the constructor.
    flat_recorder::setAnswer("orve_get_sample_rate", 44100.0);
    EXPECT_EQ(ParticlesClockState::derive(p, *engine, true).context.sampleRate, 44100.0);
    flat_recorder::setAnswer("orve_get_sample_rate", 0.0); // nothing usable: the kit object's rate
    EXPECT_EQ(ParticlesClockState::derive(p, *engine, true).context.sampleRate, 48000.0);

    // 7 is no known mode and falls back to granular. The engine still answers tempo 0 and the
    // patch now holds -3, so neither is usable and 120 bpm remains.
    p.cloudEngineMode = 7;
    p.tempoBpm = -3.0f;
    s = ParticlesClockState::derive(p, *engine, true);
    EXPECT_EQ(s.mode, Mode::granular);
    EXPECT_EQ(s.context.bpm, 120.0);

    flat_recorder::reset();
    p.cloudEngineMode = 3;
    // With the last argument false the clock is free and the context is the default one, although
    // the patch still asks for sync. The mode alone is taken from the patch, and the engine is not
    // even read.
    s = ParticlesClockState::derive(p, *engine, false);
    EXPECT_EQ(s, (ParticlesClockState{ParticlesClock::free, Mode::spectral,
                                      ParticlesClockState::defaultContext()}));
    EXPECT_TRUE(flat_recorder::calls().empty());
}

TEST_F(ClockPush, SweepKeepsTheKnobsAndCountsItsCalls) {
    OrvanePatch patch;
    patch.edit([](OrvanePresetParams& p) {
        p.particlesClock = 1;
        p.cloudEngineMode = 1;
        p.cloudPosition = 0.1f;
    });
    // Copied before the sweep, because quantised values go to the engine only and must not be
    // written back over the player's knobs.
    const OrvanePresetParams before = patch.params.get();
    // The optional callback supplies a tuning ladder, which is pushed last with its length. It
    // accounts for the one call between the 40 here and the 39 of a sweep without it.
    const ParticlesClockState state = ParticlesClockSweep::run(patch, *engine, [] {
        return std::vector<float>{0, 2, 4};
    });
    EXPECT_EQ(state.clock, ParticlesClock::sync);
    EXPECT_TRUE(patch.params.get() == before);
    const Texts calls = pushed();
    ASSERT_EQ(calls.size(), 40u);
    EXPECT_EQ(calls.back(), "orve_set_tuning_ladder(h, {0, 2, 4}, 3)");
    // The sweep begins with the position table, which has 13 entries in the looping delay mode.
    EXPECT_EQ(calls[0], "table(2, 13)");

    flat_recorder::reset();
    // One position for three playheads: the sweep must still make its full 39 calls and not read
    // past the list.
    patch.edit([](OrvanePresetParams& p) { p.headPosition = {0.5f}; }); // a short list built in code
    ParticlesClockSweep::run(patch, *engine);
    EXPECT_EQ(pushed().size(), 39u);
}

TEST_F(ClockPush, SweepEntryPoints) {
    OrvanePatch patch;
    int changes = 0;
    // dropFirst skips the value delivered on subscribing, so changes counts real edits.
    const auto sub = patch.params.subscribe([&](const OrvanePresetParams&) { ++changes; }, {.dropFirst = 1});

    ParticlesClockSweep::setClock(ParticlesClock::sync, patch, *engine);
    EXPECT_EQ(patch.params.get().particlesClock, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pushed().size(), 39u);

    flat_recorder::reset();
    // The new tempo comes first, then the one last swept, and the result is the tempo to remember.
    // A step from 120 to 121 is below the threshold of 2 and returns 120, so small steps are
    // measured from the last sweep and can add up; 123 passes and triggers a sweep.
    EXPECT_EQ(ParticlesClockSweep::tempoDidChange(121, 120, patch, *engine, 2), 120);
    EXPECT_TRUE(pushed().empty());
    EXPECT_EQ(ParticlesClockSweep::tempoDidChange(123, 120, patch, *engine, 2), 123);
    EXPECT_EQ(pushed().size(), 39u);
    flat_recorder::reset();
    // An unusable tempo neither sweeps nor replaces the remembered one.
    EXPECT_EQ(ParticlesClockSweep::tempoDidChange(-1, 120, patch, *engine, 2), 120);
    EXPECT_TRUE(pushed().empty());

    flat_recorder::reset();
    changes = 0;
    ParticlesClockSweep::bufferLengthDidChange(true, 8.0f, 3.0f, patch, *engine);
    // Subscribers hear three separate changes for one call, so they can see the buffer settings
    // partly updated.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(patch.params.get().bufferSync);
    EXPECT_EQ(patch.params.get().bufferLengthSeconds, 3.0f);
    Texts calls = pushed();
    // The two buffer calls come first, followed by the 39 of a full sweep.
    ASSERT_EQ(calls.size(), 41u);
    EXPECT_EQ(calls[0], "orve_set_buffer_sync(h, 1)");
    EXPECT_EQ(calls[1], "orve_set_buffer_sync_beats(h, 8)");

    flat_recorder::reset();
    // With the clock synced, moving the main time sends the whole sweep; with the free clock
    // further down, the same call sends just the position and its table.
    ParticlesClockSweep::mainTimeDidChange(0.2f, patch, *engine);
    EXPECT_EQ(patch.params.get().cloudPosition, 0.2f);
    EXPECT_EQ(pushed().size(), 39u);

    ParticlesClockSweep::setClock(ParticlesClock::free, patch, *engine);
    flat_recorder::reset();
    // While free, the new tempo is remembered but nothing is sent.
    EXPECT_EQ(ParticlesClockSweep::tempoDidChange(150, 120, patch, *engine, 2), 150);
    EXPECT_TRUE(pushed().empty());
    ParticlesClockSweep::mainTimeDidChange(0.25f, patch, *engine);
    EXPECT_EQ(pushed(), (Texts{"table(2, 0)", "orve_set_cloud_position(h, 0.75)"}));

    // The remembered tempo comes first here, the reverse of tempoDidChange. A new tempo of 0 or
    // infinity is ignored, a remembered NaN forces a sweep, and a difference equal to the
    // threshold counts: 120 to 121 with threshold 1 is enough, 120.5 is not.
    EXPECT_FALSE(ParticlesClockSweep::shouldResweep(120, 0, 1));
    EXPECT_FALSE(ParticlesClockSweep::shouldResweep(120, std::numeric_limits<double>::infinity(), 1));
    EXPECT_TRUE(ParticlesClockSweep::shouldResweep(std::numeric_limits<double>::quiet_NaN(), 120, 1));
    EXPECT_TRUE(ParticlesClockSweep::shouldResweep(120, 121, 1));
    EXPECT_FALSE(ParticlesClockSweep::shouldResweep(120, 120.5, 1));
}

TEST_F(ClockPush, StoreSelectsAndReseeds) {
    OrvanePatch patch;
    ParticlesClockStore store;
    std::vector<ParticlesClock> seen;
    const auto sub = store.clock.subscribe([&](ParticlesClock c) { seen.push_back(c); }, {.dropFirst = 1});

    // A new store is already free, so this selection changes nothing: it returns false, publishes
    // nothing and leaves the engine alone.
    EXPECT_FALSE(store.select(ParticlesClock::free, patch, *engine));
    EXPECT_TRUE(flat_recorder::calls().empty());
    EXPECT_TRUE(seen.empty());

    // A real change updates the store and the patch, publishes once and runs a full sweep.
    EXPECT_TRUE(store.select(ParticlesClock::sync, patch, *engine));
    EXPECT_EQ(seen, std::vector<ParticlesClock>{ParticlesClock::sync});
    EXPECT_EQ(patch.params.get().particlesClock, 1);
    EXPECT_EQ(store.effective(), ParticlesClock::sync);
    EXPECT_EQ(pushed().size(), 39u);
    EXPECT_EQ(store.state(patch, *engine).clock, ParticlesClock::sync);

    flat_recorder::reset();
    OrvanePresetParams loaded;
    loaded.particlesClock = 5; // only exactly 1 is synced
    // Reseeding follows a loaded sound without pushing anything to the engine. The second reseed
    // finds the clock already free and publishes nothing, so seen holds sync and free.
    store.reseed(loaded);
    EXPECT_EQ(store.effective(), ParticlesClock::free);
    store.reseed(loaded);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(flat_recorder::calls().empty());
}

} // namespace
