// The reverb card's model over a real engine and a patch: starting values, the reseed that writes
// nothing, knob edits reaching the engine before the patch, and the hold that lives in the engine.
#include "panels/effects/model/ReverbTailModel.h"

#include "model/RealEngine.h"
#include "panels/PanelModBases.h"

#include "OrvaneKit/OrvanePatch.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace MirelumeApp;
using ReverbKnob = ReverbTailModel::Knob;

using panels_test::modBases;

// Drives the reverb card's model against a real engine and a patch, and once with neither. Mix,
// size and damping are held by both sides: a set writes the engine, then the patch, and reseed
// copies the patch back into the model. The hold has no part in the patch, so toggling writes it
// to the engine and reseed reads it from there. The model is the fixture's last member because it
// points to the other two.
class ReverbTail : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    ReverbTailModel model{&real.engine, &patch};
};

TEST_F(ReverbTail, StartsAtTheCardValuesAndReseedWritesNothing) {
    EXPECT_EQ(model.mix, 0.3f);
    EXPECT_EQ(model.size, 0.5f);
    EXPECT_EQ(model.damping, 0.5f);
    EXPECT_FALSE(model.frozen);

    patch.edit([](OrvaneKit::OrvanePresetParams& p) {
        p.reverbMix = 0.7f;
        p.reverbSize = 0.2f;
        p.reverbDamping = 0.9f;
    });
    // Set on the engine without going through the model, so only a read from the engine can make
    // frozen true.
    orve_set_reverb_freeze(real.h(), true);
    const OrvaneKit::OrvanePresetParams before = patch.params.get();
    const std::vector<float> basesBefore = modBases(real.h());
    model.reseed();
    EXPECT_EQ(model.mix, 0.7f);
    EXPECT_EQ(model.size, 0.2f);
    EXPECT_EQ(model.damping, 0.9f);
    EXPECT_TRUE(model.frozen);
    EXPECT_EQ(patch.params.get(), before);
    EXPECT_EQ(modBases(real.h()), basesBefore);
}

TEST_F(ReverbTail, KnobsReachTheEngineThenThePatch) {
    // Bases 7, 8 and 9 start at the card's own values. Each edit below differs from its start, so
    // a missed write cannot pass.
    const std::vector<float> fresh = modBases(real.h());
    EXPECT_FLOAT_EQ(fresh[7], 0.3f);
    EXPECT_FLOAT_EQ(fresh[8], 0.5f);
    EXPECT_FLOAT_EQ(fresh[9], 0.5f);

    struct Case {
        ReverbKnob knob;
        float value;
        int base;
        float OrvaneKit::OrvanePresetParams::*field;
    };
    for (const Case& c :
         std::vector<Case>{{ReverbKnob::wet, 0.21f, 7, &OrvaneKit::OrvanePresetParams::reverbMix},
                           {ReverbKnob::size, 0.64f, 8, &OrvaneKit::OrvanePresetParams::reverbSize},
                           {ReverbKnob::damp, 0.12f, 9, &OrvaneKit::OrvanePresetParams::reverbDamping}}) {
        // When the patch changes, the engine already holds the value.
        std::vector<float> engineAtPatchChange;
        // Declared after the vector its callback fills, so it is destroyed first at the end of
        // each pass.
        auto token = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) {
            engineAtPatchChange.push_back(modBases(real.h())[c.base]);
        });
        // Taken afresh in each pass, because the patch still carries the earlier knobs' edits.
        const OrvaneKit::OrvanePresetParams before = patch.params.get();
        model.set(c.knob, c.value);
        EXPECT_EQ(model.value(c.knob), c.value);
        EXPECT_FLOAT_EQ(modBases(real.h())[c.base], c.value);
        EXPECT_EQ(patch.params.get().*c.field, c.value);
        // Guards the back() below, which is undefined on an empty vector.
        ASSERT_FALSE(engineAtPatchChange.empty());
        EXPECT_FLOAT_EQ(engineAtPatchChange.back(), c.value);
        // Exactly the one field changed.
        OrvaneKit::OrvanePresetParams expected = before;
        expected.*c.field = c.value;
        EXPECT_EQ(patch.params.get(), expected);
    }
}

TEST_F(ReverbTail, TheHoldLivesInTheEngineOnly) {
    const OrvaneKit::OrvanePresetParams before = patch.params.get();
    EXPECT_TRUE(model.toggleHold());
    EXPECT_TRUE(orve_get_reverb_freeze(real.h()));
    EXPECT_FALSE(model.toggleHold());
    EXPECT_FALSE(orve_get_reverb_freeze(real.h()));
    EXPECT_EQ(patch.params.get(), before);
    EXPECT_EQ(ReverbTailModel::holdWord(true), "HOLDING");
    EXPECT_EQ(ReverbTailModel::holdWord(false), "HOLD");
}

TEST(ReverbTailModel, WithoutEngineOrPatch) {
    ReverbTailModel model(nullptr, nullptr);
    model.set(ReverbKnob::wet, 0.4f);
    EXPECT_EQ(model.mix, 0.4f);
    EXPECT_TRUE(model.toggleHold());
    // With no engine to read, reseed clears the hold; with no patch, it leaves the mix at 0.4.
    model.reseed();
    EXPECT_FALSE(model.frozen);
    EXPECT_EQ(model.mix, 0.4f);
}

TEST(ReverbTailModel, KnobTable) {
    const auto& knobs = ReverbTailModel::knobs();
    EXPECT_STREQ(knobs[0].label, "WET");
    EXPECT_STREQ(knobs[1].label, "SIZE");
    EXPECT_STREQ(knobs[2].label, "DAMP");
    // The defaults equal the mix, size and damping a new model starts with.
    EXPECT_EQ(knobs[0].defaultValue, 0.3f);
    EXPECT_EQ(knobs[1].defaultValue, 0.5f);
    EXPECT_EQ(knobs[2].defaultValue, 0.5f);
    EXPECT_EQ(knobs[0].address, OrvaneKit::OrvaneParamAddress::reverbMix);
    EXPECT_EQ(knobs[2].movement, OrvaneKit::OrvaneModTarget::reverbDamping);
}

} // namespace
