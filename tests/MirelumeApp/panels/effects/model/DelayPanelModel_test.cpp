// The delay card's model over a real engine and a patch: the TIME and TONE readouts, edits that
// reach the engine (with the kit's feedback and tone conversions) before the patch, the switches,
// and the reseed that writes nothing.
#include "panels/effects/model/DelayPanelModel.h"

#include "model/RealEngine.h"
#include "panels/PanelModBases.h"

#include "OrvaneKit/OrvanePatch.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using Knob = DelayPanelModel::Knob;
using Pill = DelayPanelModel::Pill;

using panels_test::modBases;

// Checks the delay card's model at three depths: static readouts and the knob table alone, a model
// built on null pointers, and a model joined to a real engine and patch. In the joined tests an
// edit passes through the model to the engine and then the patch, and a patch subscriber samples
// the engine at that moment to prove the order. A reseed runs the other way, from patch to model,
// and must change neither side.
TEST(DelayReadouts, TimeFreeAndSyncedAndTone) {
    struct TimeCase {
        float v;
        const char* free;
        const char* synced;
    };
    // Free time grows by equal ratios: 117 ms at 0.5 is the geometric mean of 5 ms and 2.73 s.
    // 0.84 and 0.85 straddle the change from ms to s, yet share the synced step 3/2. Positions
    // outside 0 to 1 read as the nearest end, so -0.3 gives 5 ms.
    for (const TimeCase& c : std::vector<TimeCase>{{0.0f, "5 ms", "1/64"},
                                                   {0.5f, "117 ms", "1/4D"},
                                                   {1.0f, "2.73 s", "4/1"},
                                                   {0.84f, "996 ms", "3/2"},
                                                   {0.85f, "1.06 s", "3/2"},
                                                   {-0.3f, "5 ms", "1/64"},
                                                   {1.7f, "2.73 s", "4/1"}}) {
        EXPECT_EQ(DelayPanelModel::timeReadout(c.v, false), c.free) << c.v;
        EXPECT_EQ(DelayPanelModel::timeReadout(c.v, true), c.synced) << c.v;
    }
    struct ToneCase {
        float v;
        const char* text;
    };
    // The flat band includes both its edges, 0.46 and 0.54; one ten-thousandth outside them the
    // word changes.
    for (const ToneCase& c : std::vector<ToneCase>{{0.46f, "flat"},
                                                   {0.54f, "flat"},
                                                   {0.5f, "flat"},
                                                   {0.4599f, "dark"},
                                                   {0.5401f, "bright"},
                                                   {0.0f, "dark"},
                                                   {1.0f, "bright"}})
        EXPECT_EQ(DelayPanelModel::toneReadout(c.v), c.text) << c.v;

    // Readouts and switches work with no engine or patch, since the model keeps its own state.
    DelayPanelModel m(nullptr, nullptr);
    EXPECT_EQ(m.readout(Knob::mix, 0.3f), "30%");
    EXPECT_EQ(m.readout(Knob::feedback, 0.5f), "50%");
    EXPECT_EQ(m.readout(Knob::time, 0.5f), "117 ms");
    m.toggle(Pill::sync);
    EXPECT_EQ(m.readout(Knob::time, 0.5f), "1/4D");
    EXPECT_EQ(m.time, 0.5f) << "SYNC leaves the position alone";
}

// Rows are read by position, so their order matters. FDBK and TIME have no modulation target and
// must report none.
TEST(DelayKnobs, TheTableOfLabelsDefaultsAddressesAndTargets) {
    const auto& rows = DelayPanelModel::knobs();
    EXPECT_STREQ(rows[0].label, "MIX");
    EXPECT_STREQ(rows[1].label, "FDBK");
    EXPECT_STREQ(rows[2].label, "TIME");
    EXPECT_STREQ(rows[3].label, "TONE");
    EXPECT_EQ(rows[0].defaultValue, 0.0f);
    EXPECT_EQ(rows[1].defaultValue, 0.5f);
    EXPECT_EQ(rows[2].defaultValue, 0.5f);
    EXPECT_EQ(rows[3].defaultValue, 0.5f);
    EXPECT_EQ(rows[0].address, OrvaneKit::OrvaneParamAddress::delayMix);
    EXPECT_EQ(rows[1].address, OrvaneKit::OrvaneParamAddress::delayFeedback);
    EXPECT_EQ(rows[2].address, OrvaneKit::OrvaneParamAddress::delayTime);
    EXPECT_FALSE(rows[3].address.has_value()) << "TONE always resets to its own default";
    EXPECT_EQ(rows[0].movement, OrvaneKit::OrvaneModTarget::delayMix);
    EXPECT_FALSE(rows[1].movement.has_value());
    EXPECT_FALSE(rows[2].movement.has_value());
    EXPECT_EQ(rows[3].movement, OrvaneKit::OrvaneModTarget::delayTone);
}

class DelayModel : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    // Points to the two members above, so it is declared last: built after them and destroyed
    // before them.
    DelayPanelModel model{&real.engine, &patch};
};

TEST_F(DelayModel, EditsReachTheEngineBeforeThePatch) {
    std::vector<float> engineAtChange;
    // Each patch change replaces the whole snapshot, so a check after set sees the engine as it
    // stood when that edit was published. Were the patch written first, the old value would appear
    // here.
    auto watch = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) {
        engineAtChange = {orve_get_delay_mix(real.h()), orve_get_delay_feedback(real.h()),
                          orve_get_delay_time(real.h()), orve_get_delay_tone(real.h())};
    });
    model.set(Knob::mix, 0.3f);
    EXPECT_FLOAT_EQ(engineAtChange[0], 0.3f);
    model.set(Knob::feedback, 0.5f);
    EXPECT_FLOAT_EQ(engineAtChange[1], 0.625f) << "the kit scales feedback by 1.25";
    model.set(Knob::time, 0.7f);
    EXPECT_FLOAT_EQ(engineAtChange[2], 0.7f);
    model.set(Knob::tone, 0.8f);
    EXPECT_NEAR(engineAtChange[3], 0.6f, 1e-6) << "the kit sends 2v - 1";
    // The tone base stays on the knob's scale, 0.8, while the getter above gives the converted 2 ×
    // 0.8 - 1 = 0.6.
    const std::vector<float> bases = modBases(real.h());
    EXPECT_FLOAT_EQ(bases[11], 0.3f);
    EXPECT_NEAR(bases[12], 0.8f, 1e-6);
    const OrvaneKit::OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.delayMix, 0.3f);
    // The patch keeps the knob position, not the 0.625 the engine holds, so a reseed brings back
    // the same position.
    EXPECT_EQ(p.delayFeedback, 0.5f);
    EXPECT_EQ(p.delayTime, 0.7f);
    EXPECT_EQ(p.delayTone, 0.8f);
    EXPECT_EQ(model.mix, 0.3f);
    EXPECT_EQ(model.tone, 0.8f);
}

TEST_F(DelayModel, SwitchesToggleEngineThenPatch) {
    std::vector<std::pair<bool, bool>> seen; // (engine, patch) sync at every patch change
    auto watch = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams& p) {
        seen.emplace_back(orve_get_delay_sync(real.h()), p.delaySync);
    });
    // Drops whatever subscribing itself recorded, leaving one pair per toggle.
    seen.clear();
    EXPECT_TRUE(model.toggle(Pill::sync));
    EXPECT_FALSE(model.toggle(Pill::sync));
    // Writing the patch first would make the first pair {false, true}.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    EXPECT_TRUE(model.toggle(Pill::pingPong));
    EXPECT_TRUE(orve_get_delay_pingpong(real.h()));
    EXPECT_TRUE(patch.params.get().delayPingPong);
    EXPECT_TRUE(model.on(Pill::pingPong));
}

TEST_F(DelayModel, ReseedReadsAllSixAndWritesNothing) {
    // Goes past the model straight to the patch, so the engine keeps its own values and a push by
    // reseed would show.
    patch.edit([](OrvaneKit::OrvanePresetParams& p) {
        p.delayMix = 0.4f;
        p.delayFeedback = 0.2f;
        p.delayTime = 0.9f;
        p.delayTone = 0.1f;
        p.delaySync = true;
        p.delayPingPong = true;
    });
    int changes = 0;
    auto watch = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) { ++changes; });
    changes = 0;
    const float mixBefore = orve_get_delay_mix(real.h());
    model.reseed();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(orve_get_delay_mix(real.h()), mixBefore);
    EXPECT_FALSE(orve_get_delay_sync(real.h()));
    EXPECT_EQ(model.mix, 0.4f);
    EXPECT_EQ(model.feedback, 0.2f);
    EXPECT_EQ(model.time, 0.9f);
    EXPECT_EQ(model.tone, 0.1f);
    EXPECT_TRUE(model.sync);
    EXPECT_TRUE(model.pingPong);
    // The reseeded sync flag picks the note value; with it off, 0.9 would read as a time.
    EXPECT_EQ(model.readout(Knob::time, model.time), "2/1");
}

} // namespace
