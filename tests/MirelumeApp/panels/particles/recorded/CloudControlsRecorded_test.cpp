// The particles panel's edits against the recording fake of the flat interface: the reseed makes
// no call at all, and each knob, seed and tempo edit makes exactly its calls, in order, with the
// kit's conversions (the tone's 2v − 1, the position's 1 − v, the free clock's emptied tables).
#include "panels/particles/model/CloudControlsModel.h"

#include "FlatRecorder.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudQuickPreset.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

// Runs edits on a model and compares the flat calls they cause as text. The recorder is shared by
// the whole program, not owned by the fixture, so it is cleared around the set-up and again before
// each edit; a list then holds the calls of that one edit and nothing from earlier tests.
class CloudRecorded : public ::testing::Test {
protected:
    CloudRecorded() {
        flat_recorder::reset();
        CloudControlsInputs in;
        in.engine = &engine;
        in.patch = &patch;
        in.headPos = {[this] { return headPos; }, [this](std::vector<float> v) { headPos = std::move(v); }};
        in.engineModeStore = &modeStore;
        in.clockStore = &clockStore;
        in.sharedSizeStore = &sizeStore;
        in.stretchLockStore = &lockStore;
        // The mix is bound to a plain member instead of the patch, so a test can read what the
        // knob wrote.
        in.mix = OvBinding<float>{[this] { return mix; }, [this](float m) { mix = m; }};
        model = std::make_unique<CloudControlsModel>(std::move(in));
        // Drops anything recorded while the model was being built.
        flat_recorder::reset();
    }
    // Clears before the edit but not after it, so the recorder still holds the edit's calls when
    // this returns.
    std::vector<std::string> callsOf(const std::function<void()>& edit) {
        flat_recorder::reset();
        edit();
        return flat_recorder::callTexts();
    }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{48000.0, 512};
    OrvaneKit::OrvanePatch patch;
    std::vector<float> headPos{0.0f, 0.0f, 0.0f};
    float mix = 0.65f;
    OrvaneKit::CloudEngineModeStore modeStore;
    OrvaneKit::ParticlesClockStore clockStore;
    OrvaneKit::CloudSharedSizeStore sizeStore;
    OrvaneKit::StretchHeadsLockStore lockStore;
    // Declared last, so it is destroyed before the engine, patch and stores it points to.
    std::unique_ptr<CloudControlsModel> model;
};

TEST_F(CloudRecorded, TheReseedCallsNothing) {
    OrvaneKit::OrvanePresetParams p;
    p.cloudEngineMode = 2;
    p.particlesClock = 1;
    p.headSpeedPercent = {10.0f, 20.0f, 30.0f};
    // Setting the patch happens outside callsOf, so calls it might cause are not counted against
    // the reseed.
    patch.params.set(p);
    EXPECT_TRUE(callsOf([&] { model->reseed(); }).empty());
    EXPECT_TRUE(flat_recorder::calls().empty()) << "not even a read";
}

TEST_F(CloudRecorded, EachKnobMakesItsCalls) {
    // An edit is the pair setValue, then changed; the expected lists cover both together.
    const auto change = [&](CloudKnob k, float v) {
        return callsOf([&] {
            model->setValue(k, v);
            model->changed(k, v);
        });
    };
    EXPECT_EQ(change(CloudKnob::mix, 0.25f), (std::vector<std::string>{"orve_set_texture_mix(h, 0.25)"}));
    // 2 · 0.25 − 1 = −0.5.
    EXPECT_EQ(change(CloudKnob::tone, 0.25f), (std::vector<std::string>{"orve_set_cloud_tone(h, -0.5)"}));
    EXPECT_EQ(change(CloudKnob::feedback, 0.5f),
              (std::vector<std::string>{"orve_set_cloud_feedback(h, 0.5)"}));
    EXPECT_EQ(change(CloudKnob::jitter, 0.5f),
              (std::vector<std::string>{"orve_set_cloud_position_jitter(h, 0.5)"}));
    // The clock-aware knobs empty their snap tables while the clock is free.
    EXPECT_EQ(change(CloudKnob::size, 0.25f),
              (std::vector<std::string>{"orve_set_sync_snap_table(h, 0, null, null, 0)",
                                        "orve_set_cloud_size(h, 0.25)"}));
    // Density also sends the grain length in beats, as 0 while the clock is free.
    EXPECT_EQ(
        change(CloudKnob::density, 0.25f),
        (std::vector<std::string>{"orve_set_sync_snap_table(h, 1, null, null, 0)",
                                  "orve_set_cloud_density(h, 0.25)", "orve_set_cloud_grain_beats(h, 0)"}));
    EXPECT_EQ(change(CloudKnob::position, 0.25f),
              (std::vector<std::string>{"orve_set_sync_snap_table(h, 2, null, null, 0)",
                                        "orve_set_cloud_position(h, 0.75)"}));
    // The patch keeps the knob's own 0.25; only the engine call carries the reversed 0.75.
    EXPECT_EQ(patch.params.get().cloudPosition, 0.25f);
    EXPECT_EQ(mix, 0.25f);
}

TEST_F(CloudRecorded, SeedAndTempo) {
    EXPECT_EQ(callsOf([&] { model->setSeed(true); }),
              (std::vector<std::string>{"orve_set_cloud_seed_deterministic(h, 1)"}));
    // The tempo first, then the sweep re-pushes every clock-dependent control.
    const std::vector<std::string> tempo = callsOf([&] { model->setBpm(90); });
    // Stops the test before front and back are read from an empty list, and demands at least one
    // call between the tempo and the last one.
    ASSERT_GT(tempo.size(), 2u);
    EXPECT_EQ(tempo.front(), "orve_set_tempo(h, 90)");
    EXPECT_EQ(tempo.back(), "orve_set_buffer_length_seconds(h, 6)");
    EXPECT_TRUE(callsOf([&] { model->setBpm(90); }).empty()) << "the same tempo again";
}

} // namespace

namespace {

// What a presets chip runs: the same preset twice makes the same calls twice.
TEST_F(CloudRecorded, AQuickPresetTwiceMakesTheSameCalls) {
    const auto& bloomLoop = OrvaneKit::CloudQuickPreset::slate().back();
    const std::vector<std::string> first = callsOf([&] { bloomLoop.apply(patch, engine); });
    // Without this, two empty lists would compare equal and the test would pass on a preset that
    // does nothing.
    ASSERT_FALSE(first.empty());
    // The second run starts from a patch that already holds the preset's values. Unlike a repeated
    // tempo, they must be sent again in full, so applying a preset cannot skip values that have
    // not changed.
    EXPECT_EQ(callsOf([&] { bloomLoop.apply(patch, engine); }), first);
}

} // namespace
