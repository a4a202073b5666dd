// The return bus card's model over a real engine and a patch: the tracking table and its names,
// every write reaching the engine before the patch, the reseed that writes nothing, and the four
// tracking modes as the engine plays them (which note a visual strum takes, how the layer voice
// renders with a mode the engine does not know).
#include "panels/effects/model/BloomBusModel.h"

#include "model/RealEngine.h"
#include "panels/PanelModBases.h"

#include "OrvaneKit/OrvanePatch.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;

using panels_test::modBases;

class BloomBusModelTest : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    BloomBusModel model{&real.engine, &patch};
};

TEST_F(BloomBusModelTest, TrackingModesAndTheirNames) {
    std::vector<std::string> names;
    std::vector<std::int64_t> values;
    for (const auto& m : BloomBusModel::layerModes()) {
        names.push_back(m.name);
        values.push_back(m.value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"OFF", "TRACK", "NOTE", "OPEN"}));
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(BloomBusModel::modeName(3), "OPEN");
    EXPECT_EQ(BloomBusModel::modeName(7), "OFF") << "a mode the table lacks reads as the first";
    EXPECT_EQ(BloomBusModel::modeName(-1), "OFF");
    EXPECT_EQ(BloomBusModel::percent(0.46f), "46%");
    EXPECT_EQ(BloomBusModel::percent(1.0f), "100%");
    EXPECT_EQ(BloomBusModel::percent(0.0f), "0%");
}

TEST_F(BloomBusModelTest, WritesGoStateThenEngineThenPatch) {
    EXPECT_EQ(model.bloom, 0.46f);
    EXPECT_EQ(model.drone, 1.0f);
    EXPECT_EQ(model.layerMode, 1);
    struct Seen {
        float bloom, droneBase, stateBloom, stateDrone;
        std::int64_t stateMode;
    };
    std::vector<Seen> seen;
    auto watch = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) {
        seen.push_back(
            {orve_get_bloom(real.h()), modBases(real.h())[13], model.bloom, model.drone, model.layerMode});
    });
    seen.clear();
    model.setBloom(0.8f);
    model.setDrone(0.25f);
    model.setLayerMode(3);
    ASSERT_EQ(seen.size(), 3u) << "one patch change per write";
    EXPECT_FLOAT_EQ(seen[0].bloom, 0.8f) << "the engine held the bloom before the patch changed";
    EXPECT_EQ(seen[0].stateBloom, 0.8f);
    EXPECT_FLOAT_EQ(seen[1].droneBase, 0.25f) << "the drone level is the base of its modulation target";
    EXPECT_EQ(seen[1].stateDrone, 0.25f);
    EXPECT_EQ(seen[2].stateMode, 3);
    const OrvaneKit::OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.bloom, 0.8f);
    EXPECT_EQ(p.droneLevel, 0.25f);
    EXPECT_EQ(p.parallelMode, 3);
}

TEST_F(BloomBusModelTest, ReseedReadsThePatchAndWritesNothing) {
    patch.edit([](OrvaneKit::OrvanePresetParams& p) {
        p.bloom = 0.1f;
        p.droneLevel = 0.6f;
        p.parallelMode = 7;
    });
    const float bloomBefore = orve_get_bloom(real.h());
    const float droneBefore = modBases(real.h())[13];
    int changes = 0;
    auto watch = patch.params.subscribe([&](const OrvaneKit::OrvanePresetParams&) { ++changes; });
    changes = 0;
    model.reseed();
    EXPECT_EQ(model.bloom, 0.1f);
    EXPECT_EQ(model.drone, 0.6f);
    EXPECT_EQ(model.layerMode, 7) << "the card keeps whatever mode the patch holds";
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(orve_get_bloom(real.h()), bloomBefore);
    EXPECT_EQ(modBases(real.h())[13], droneBefore);
}

TEST_F(BloomBusModelTest, NullTargetsOnlyChangeTheState) {
    BloomBusModel alone(nullptr, nullptr);
    alone.setBloom(0.2f);
    alone.setDrone(0.3f);
    alone.setLayerMode(2);
    alone.reseed();
    EXPECT_EQ(alone.bloom, 0.2f);
    EXPECT_EQ(alone.drone, 0.3f);
    EXPECT_EQ(alone.layerMode, 2);
}

// The note a visual strum takes with the layer table {48, 55, 62} after A4 was played.
TEST_F(BloomBusModelTest, EachTrackingModeReachesTheEngine) {
    const std::uint8_t table[] = {48, 55, 62};
    orve_layer_set_note_table(real.h(), table, 3);
    struct Case {
        std::int64_t mode;
        float note;
    };
    for (const Case& c : std::vector<Case>{{3, 48.0f}, {2, 55.0f}, {1, 69.0f}}) {
        model.setLayerMode(c.mode);
        orve_note_on(real.h(), 69, 100);
        real.render(2);
        orve_visual_strum(real.h(), 1.0f, 0.5f);
        EXPECT_EQ(orve_layer_last_strum_note(real.h()), c.note) << "mode " << c.mode;
        orve_note_off(real.h(), 69);
        real.render(1);
    }
}

// The layer voice's scope after A4 and a visual strum on a fresh engine whose tracking is set by `setMode`,
// with the process's DSP noise seeded alike.
template <class SetMode> std::vector<float> layerVoiceAfterA4(SetMode setMode) {
    MirelumeTest::RealEngine engine;
    OrvaneKit::OrvanePatch patch;
    BloomBusModel model(&engine.engine, &patch);
    setMode(engine, model);
    orve_debug_seed_dsp_rng_for_test(1234u);
    orve_note_on(engine.h(), 69, 110);
    engine.render(2);
    orve_visual_strum(engine.h(), 1.0f, 0.5f); // the layer voice sounds when strummed
    engine.render(24);
    std::vector<OrvaneScopePointC> scope(2048);
    scope.resize(static_cast<std::size_t>(orve_copy_res_b_scope_frame(engine.h(), scope.data(), 2048)));
    std::vector<float> out;
    for (const OrvaneScopePointC& p : scope) {
        out.push_back(p.left);
        out.push_back(p.right);
    }
    return out;
}

TEST(BloomBusModelRender, OffRendersAsAnUnknownModeAndUnlikeTrack) {
    const auto off =
        layerVoiceAfterA4([](MirelumeTest::RealEngine&, BloomBusModel& m) { m.setLayerMode(0); });
    const auto track =
        layerVoiceAfterA4([](MirelumeTest::RealEngine&, BloomBusModel& m) { m.setLayerMode(1); });
    const auto stored7 = layerVoiceAfterA4(
        [](MirelumeTest::RealEngine& e, BloomBusModel&) { orve_set_parallel_mode(e.h(), 7); });
    ASSERT_FALSE(off.empty());
    float energy = 0;
    for (float v : off) energy += v * v;
    EXPECT_GT(energy, 0.0f) << "the layer voice sounds";
    EXPECT_NE(off, track);
    EXPECT_EQ(off, stored7);
}

} // namespace
