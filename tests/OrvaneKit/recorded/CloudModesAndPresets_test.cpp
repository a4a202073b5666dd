// The cloud engine-mode store (repairs, sweep, guard time) and the five quick presets, call by call.
#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudQuickPreset.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include "FlatRecorder.h"
#include "RecordedPushes.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace OrvaneKit;
using KitEngine = OrvaneKit::OrvaneEngine;
using Texts = std::vector<std::string>;

namespace {

using kit_recorded::pushed;

// Keeps the recorded order. The prefix is compared as plain text, so it also matches longer
// function names unless it ends with the opening bracket, as in "orve_set_cloud_head_sync(".
Texts callsStarting(const std::string& prefix) {
    Texts out;
    for (const auto& t : pushed()) {
        if (t.rfind(prefix, 0) == 0) out.push_back(t);
    }
    return out;
}

class CloudModes : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<KitEngine>(48000, 512);
        // Building the engine may push calls of its own; the reset comes after it so that a test
        // sees only what it caused.
        flat_recorder::reset();
    }
    // Time passes only through advance, so the guard period can be crossed without waiting. The
    // driver is declared first and is therefore destroyed last.
    foundation::ManualDriver driver;
    std::unique_ptr<KitEngine> engine;
    OrvanePatch patch;
};

TEST_F(CloudModes, SelectSwitchesRepairsAndSweeps) {
    CloudEngineModeStore store;
    std::vector<std::string> published;
    // dropFirst leaves out the value delivered on subscribing, so published holds changes only.
    const auto a = store.mode.subscribe(
        [&](std::int64_t m) { published.push_back("mode " + std::to_string(m)); }, {.dropFirst = 1});
    const auto b = store.switching.subscribe(
        [&](bool s) { published.push_back(s ? "switching" : "settled"); }, {.dropFirst = 1});

    // Mode 0 is already selected, and 4 and -1 lie outside the range; none of them may publish or
    // reach the engine.
    for (std::int64_t m : {0, 4, -1}) EXPECT_FALSE(store.select(m, *engine, patch));
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(flat_recorder::calls().empty());

    EXPECT_TRUE(store.select(2, *engine, patch));
    // The order matters to observers: switching is raised before the new mode is seen.
    EXPECT_EQ(published, (std::vector<std::string>{"switching", "mode 2"}));
    const Texts calls = pushed();
    ASSERT_EQ(calls.size(), 41u);
    // The mode reaches the engine before the repaired speed, and the repair is written to the
    // patch as well, so the two agree afterwards.
    EXPECT_EQ(calls[0], "orve_set_cloud_engine_mode(h, 2)");
    EXPECT_EQ(calls[1], "orve_set_cloud_head_speed(h, 0, 50)");
    EXPECT_EQ(patch.params.get().cloudEngineMode, 2);
    EXPECT_EQ(patch.params.get().headSpeedPercent[0], 50.0f);

    flat_recorder::reset();
    // A refused call within the guard time leaves the mode at 2; nothing is queued for later.
    EXPECT_FALSE(store.select(3, *engine, patch)); // inside the guard time
    EXPECT_TRUE(flat_recorder::calls().empty());
    driver.advance(CloudEngineModeStore::switchGuardSeconds);
    EXPECT_FALSE(store.switching.get());
    EXPECT_EQ(published.back(), "settled");

    // With playhead 0 switched off, selecting mode 3 turns it on again, in the patch and with one
    // engine call.
    patch.edit([](OrvanePresetParams& p) { p.headEnabled[0] = false; });
    EXPECT_TRUE(store.select(3, *engine, patch));
    EXPECT_TRUE(patch.params.get().headEnabled[0]);
    EXPECT_EQ(callsStarting("orve_set_cloud_head_enabled"), (Texts{"orve_set_cloud_head_enabled(h, 0, 1)"}));
    driver.advance(CloudEngineModeStore::switchGuardSeconds);
    // The result tells whether a repair was made, not whether the mode changed: false comes back
    // here although the mode becomes 0.
    EXPECT_FALSE(store.select(0, *engine, patch)); // granular needs no repair
    EXPECT_EQ(store.effective(), 0);
}

TEST_F(CloudModes, RepairsOnlyWhenSilent) {
    // Half a percent is very slow but not standing still, so it is left alone.
    patch.edit([](OrvanePresetParams& p) { p.headSpeedPercent[0] = 0.5f; });
    EXPECT_FALSE(CloudEngineModeStore::ensureAudibleStretchSpeed(2, *engine, patch));
    EXPECT_FALSE(CloudEngineModeStore::ensureALiveVoice(3, *engine, patch)); // playhead 0 already on
    patch.edit([](OrvanePresetParams& p) { p.headEnabled = {false}; });
    EXPECT_FALSE(CloudEngineModeStore::ensureALiveVoice(3, *engine, patch)); // too short a list to judge
    // An empty speed list has no playhead 0 to repair and must not be indexed.
    patch.edit([](OrvanePresetParams& p) { p.headSpeedPercent = {}; });
    EXPECT_FALSE(CloudEngineModeStore::ensureAudibleStretchSpeed(2, *engine, patch));
    EXPECT_TRUE(flat_recorder::calls().empty());
}

TEST_F(CloudModes, GuardJobOutlivedByNoStore) {
    auto store = std::make_unique<CloudEngineModeStore>(1);
    EXPECT_TRUE(store->select(2, *engine, patch));
    store.reset();
    driver.advance(1.0); // the job runs and finds the store gone (checked under AddressSanitizer)
    // There is no value to compare; the test passes if the late job does not touch the destroyed
    // store.
    SUCCEED();
}

TEST_F(CloudModes, ReseedAndInitialModes) {
    EXPECT_EQ(CloudEngineModeStore(3).effective(), 3);
    EXPECT_EQ(CloudEngineModeStore(9).effective(), 0);
    CloudEngineModeStore store(1);
    // This select starts the guard time, so reseed is tested while a switch is still settling.
    EXPECT_TRUE(store.select(2, *engine, patch));
    flat_recorder::reset();
    OrvanePresetParams loaded;
    loaded.cloudEngineMode = 7;
    // Loading a preset replaces an out-of-range mode by 0 and ends the switching state at once,
    // without the clock moving. It pushes nothing to the engine.
    store.reseed(loaded);
    EXPECT_EQ(store.effective(), 0);
    EXPECT_FALSE(store.switching.get());
    EXPECT_TRUE(flat_recorder::calls().empty());
}

TEST(CloudEngineSelectorOptions, VisibleIndices) {
    using CloudEngineSelectorOptions::visibleIndices;
    using V = std::vector<std::int64_t>;
    const V studio(CloudEngineSelectorOptions::iOSStudioModes.begin(),
                   CloudEngineSelectorOptions::iOSStudioModes.end());
    EXPECT_EQ(visibleIndices(std::span<const std::int64_t>(studio), 4, 3), (V{0, 1, 2, 3}));
    // No list at all means no filter, while an empty list, tested last, is a filter that lets
    // nothing through.
    EXPECT_EQ(visibleIndices(std::nullopt, 4, 3), (V{0, 1, 2, 3}));
    const V odd{5, 1, 1};
    // 5 lies outside the four modes and the second 1 is a duplicate, so only one entry remains. A
    // selection of -1 adds nothing.
    EXPECT_EQ(visibleIndices(std::span<const std::int64_t>(odd), 4, -1), (V{1}));
    // The selected mode is shown even though the list leaves it out, so the selector can still
    // display the current state.
    EXPECT_EQ(visibleIndices(std::span<const std::int64_t>(), 4, 2), (V{2}));
}

TEST_F(CloudModes, QuickPresets) {
    ASSERT_EQ(CloudQuickPreset::slate().size(), 5u);
    EXPECT_EQ(CloudQuickPreset::slate()[3], CloudQuickPreset::swarm);
    EXPECT_EQ(CloudQuickPreset::slate()[4].name, "Bloom loop");

    CloudQuickPreset::swarm.apply(patch, *engine);
    // The same three speeds must appear in the patch and in the engine calls below, one for each
    // playhead.
    EXPECT_EQ(patch.params.get().headSpeedPercent, (std::vector<float>{45.0f, -60.0f, 75.0f}));
    EXPECT_EQ(patch.params.get().headPan, (std::vector<float>{-0.7f, 0.0f, 0.7f}));
    EXPECT_EQ(callsStarting("orve_set_cloud_head_speed"),
              (Texts{"orve_set_cloud_head_speed(h, 0, 45)", "orve_set_cloud_head_speed(h, 1, -60)",
                     "orve_set_cloud_head_speed(h, 2, 75)"}));

    flat_recorder::reset();
    CloudQuickPreset::bloomLoop.apply(patch, *engine);
    Texts calls = pushed();
    // Captures calls by reference, so assigning a new recording to calls below also changes what
    // has() searches.
    const auto has = [&](const std::string& c) {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    };
    EXPECT_TRUE(has("table(6, 19)"));
    EXPECT_TRUE(has("orve_set_cloud_head_sync(h, 0, 1)"));
    EXPECT_TRUE(has("table(7, 0)"));
    EXPECT_TRUE(has("table(8, 0)"));
    EXPECT_TRUE(has("orve_set_cloud_head_sync(h, 2, 0)"));
    EXPECT_TRUE(has("orve_set_cloud_head_enabled(h, 1, 0)"));
    // The text is that of a computed float; the literal -0.2f would print as -0.2. A change in the
    // order of the arithmetic can therefore break this match.
    EXPECT_TRUE(has("orve_set_cloud_tone(h, -0.19999999)"));
    EXPECT_EQ(callsStarting("orve_set_cloud_head_div_base"),
              (Texts{"orve_set_cloud_head_div_base(h, 0, 0.7777778)",
                     "orve_set_cloud_head_div_base(h, 1, 0.7777778)",
                     "orve_set_cloud_head_div_base(h, 2, 0.7777778)"}));

    // With the clock on, the engine is told to sync the three playheads, whatever the preset says
    // about each.
    patch.edit([](OrvanePresetParams& p) { p.particlesClock = 1; });
    flat_recorder::reset();
    CloudQuickPreset::shimmerHalo.apply(patch, *engine);
    calls = pushed();
    EXPECT_TRUE(has("orve_set_cloud_tone(h, 0)"));
    EXPECT_EQ(callsStarting("orve_set_cloud_head_sync("),
              (Texts{"orve_set_cloud_head_sync(h, 0, 1)", "orve_set_cloud_head_sync(h, 1, 1)",
                     "orve_set_cloud_head_sync(h, 2, 1)"}));
    EXPECT_EQ(callsStarting("orve_set_cloud_head_div_base"),
              (Texts{"orve_set_cloud_head_div_base(h, 0, 0.5)", "orve_set_cloud_head_div_base(h, 1, 0.5)",
                     "orve_set_cloud_head_div_base(h, 2, 0.5)"}));
    EXPECT_FALSE(patch.params.get().headSync[0]); // the clock overrides in the engine, not in the patch

    CloudQuickPreset two = CloudQuickPreset::ice;
    // A preset whose pan list has two entries drives two playheads, so only two enable calls are
    // expected.
    two.headPan = {0.1f, 0.2f};
    flat_recorder::reset();
    two.apply(patch, *engine);
    EXPECT_EQ(callsStarting("orve_set_cloud_head_enabled").size(), 2u);
    // Now the patch's own list is the short one. Pan and sync are pushed once, while position
    // still goes out for three playheads.
    patch.edit([](OrvanePresetParams& p) { p.headPan = {0.0f}; });
    flat_recorder::reset();
    CloudQuickPreset::ice.apply(patch, *engine);
    EXPECT_EQ(callsStarting("orve_set_cloud_head_pan").size(), 1u);
    EXPECT_EQ(callsStarting("orve_set_cloud_head_position").size(), 3u);
    EXPECT_EQ(callsStarting("orve_set_cloud_head_sync(").size(), 1u);
}

} // namespace
