// The routed fields' engine pushes and the router's engine side, call by call on the recording
// engine: the conversions of exciter numbers, how many heads a per-head push reaches, host fields
// pushing nothing, and the tempo reaching the engine before the clock is swept again.
#include "model/FakePluginPort.h"
#include "model/QvParamField.h"
#include "model/QvParamRouter.h"
#include "model/RouterFixture.h"

#include "FlatRecorder.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/ParticlesClockSweep.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using MirelumeApp::QvParamField;
using MirelumeApp::QvRoutedValue;
using OrvaneKit::OrvanePresetParams;
using F = QvParamField;
using Texts = std::vector<std::string>;

// Looks the name up in the recorder's own function table. A name the table doesn't list counts as
// no read, so pushed() keeps such a call and exact list comparisons would show it.
bool isRead(const std::string& name) {
    for (const auto& f : flat_recorder::functions())
        if (f.isRead && name == f.name) return true;
    return false;
}

// The engine calls since the last reset, without reads.
Texts pushed() {
    Texts out;
    // The calls stay in the order they were made, so tests can compare whole lists and check order
    // and number at once.
    for (const auto& call : flat_recorder::calls())
        if (!isRead(call.name)) out.push_back(call.text());
    return out;
}

// The driver is a member and the engine is only built in SetUp, so the driver exists before the
// engine and, by reverse member destruction, outlives it.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset twice: first to drop calls left by an earlier test, then to drop whatever building
        // the engine recorded.
        flat_recorder::reset();
        engine = std::make_unique<OrvaneKit::OrvaneEngine>(48000, 512);
        flat_recorder::reset();
    }
    // Starts from default params, applies the edit and calls applyToEngine directly, without a
    // router, so no host store, shadow or clock sweep is involved. Values a test leaves alone show
    // up in the call texts as the defaults of OrvanePresetParams.
    Texts pushOf(QvParamField field, const std::function<void(OrvanePresetParams&)>& edit) {
        OrvanePresetParams p;
        edit(p);
        flat_recorder::reset();
        MirelumeApp::applyToEngine(field, p, *engine);
        return pushed();
    }

    foundation::ManualDriver driver;
    std::unique_ptr<OrvaneKit::OrvaneEngine> engine;
};

TEST_F(Recorded, ExciterNumbersBecomeEngineCases) {
    struct Case {
        QvParamField field;
        std::int64_t stored;
        const char* call;
    };
    const std::vector<Case> cases{
        {F::exciterMode, 12, "orve_set_exciter_mode(h, 1)"}, // names no mode: mallet
        {F::exciterMode, -1, "orve_set_exciter_mode(h, 1)"},
        {F::exciterMode, 3, "orve_set_exciter_mode(h, 3)"},
        {F::exciterSlotAKind, 1, "orve_set_exciter_slot_a_kind(h, 0)"}, // slot codes skip 1 and 2: off
        {F::exciterSlotAKind, 5, "orve_set_exciter_slot_a_kind(h, 5)"},
        {F::exciterSlotBKind, 2, "orve_set_exciter_slot_b_kind(h, 0)"},
        {F::exciterSlotBKind, 10, "orve_set_exciter_slot_b_kind(h, 10)"},
    };
    for (const Case& c : cases) {
        // The same number goes into all three exciter fields so that one lambda serves every case.
        // The comparison with a one-element list then also shows that the two other fields'
        // setters stay silent.
        const Texts calls = pushOf(c.field, [&](OrvanePresetParams& p) {
            p.exciterMode = p.exciterSlotAKind = p.exciterSlotBKind = c.stored;
        });
        EXPECT_EQ(calls, Texts{c.call}) << MirelumeApp::rawValue(c.field) << " " << c.stored;
    }
}

TEST_F(Recorded, PerHeadPushesReachOnlyTheHeadsThatExist) {
    // rfind with position 0 is a starts-with test. It keeps only the speed setter, so other calls
    // made by the same push don't affect the comparison.
    const auto speeds = [](const Texts& calls) {
        Texts out;
        for (const auto& c : calls)
            if (c.rfind("orve_set_cloud_head_speed", 0) == 0) out.push_back(c);
        return out;
    };
    // Two headEnabled entries: heads 0 and 1 only.
    EXPECT_EQ(speeds(pushOf(F::headSpeedPercent,
                            [](auto& p) {
                                // Two flags and three speeds: the shorter list decides, so 10 and
                                // 20 go out and 30 is dropped.
                                p.headEnabled = {true, true};
                                p.headSpeedPercent = {10.0f, 20.0f, 30.0f};
                            })),
              (Texts{"orve_set_cloud_head_speed(h, 0, 10)", "orve_set_cloud_head_speed(h, 1, 20)"}));
    // A pan list shorter than the enabled heads: only its own entries.
    EXPECT_EQ(pushOf(F::headPan, [](auto& p) { p.headPan = {0.25f}; }),
              Texts{"orve_set_cloud_head_pan(h, 0, 0.25)"});
    // No enabled entries: nothing for any per-head field.
    for (QvParamField f : {F::headEnabled, F::headSpeedPercent, F::headPitch, F::headPosition, F::headPan,
                           F::headSync, F::headSyncBeats}) {
        // Only the flags are cleared and the other lists keep their defaults, so it is the empty
        // headEnabled that stops each of these pushes.
        const Texts calls = pushOf(f, [](auto& p) { p.headEnabled.clear(); });
        EXPECT_TRUE(calls.empty()) << MirelumeApp::rawValue(f) << ": " << (calls.empty() ? "" : calls[0]);
    }
    EXPECT_EQ(pushOf(F::headEnabled,
                     [](auto& p) {
                         // Four flags give three calls: a push reaches heads 0 to 2 at most and
                         // the fourth entry is ignored. The flags go out as 0 or 1, and a disabled
                         // head is still pushed.
                         p.headEnabled = {false, true, true, true};
                     }),
              (Texts{"orve_set_cloud_head_enabled(h, 0, 0)", "orve_set_cloud_head_enabled(h, 1, 1)",
                     "orve_set_cloud_head_enabled(h, 2, 1)"}));
}

TEST_F(Recorded, HostFieldsPushNothingAndEngineFieldsPushTheirOwnSetter) {
    for (QvParamField f : MirelumeApp::automatableFields())
        EXPECT_TRUE(pushOf(f, [](auto&) {}).empty()) << MirelumeApp::rawValue(f);
    // The edit is empty here, so the numbers are the param defaults, such as 0.8 for the resonator
    // level and 120 for the tempo. Changing a default means changing this table.
    const std::vector<std::pair<QvParamField, const char*>> singles{
        {F::chordTable, "orve_set_resonator_chord_table(h, 0)"},
        {F::resonatorLevel, "orve_set_resonator_level(h, 0.8)"},
        {F::internalExciter, "orve_set_internal_exciter(h, 1)"},
        {F::parallelMode, "orve_set_parallel_mode(h, 1)"},
        {F::droneDetune, "orve_set_drone_detune(h, 0)"},
        {F::tempoBpm, "orve_set_tempo(h, 120)"},
        {F::bufferSyncBeats, "orve_set_buffer_sync_beats(h, 4)"},
        {F::reverbShimmer, "orve_set_reverb_shimmer(h, 0)"},
    };
    for (const auto& [field, call] : singles) EXPECT_EQ(pushOf(field, [](auto&) {}), Texts{call});
}

// Adds a real router over the recording engine, with a recording store as host and a fake plug-in.
// The router is declared after the patch, store and plug-in it is built on, so it is destroyed
// before them.
class RecordedRouter : public Recorded {
protected:
    OrvaneKit::OrvanePatch patch;
    MirelumeTest::RecordingStore host;
    MirelumeTest::FakePluginPort plugin;
    std::unique_ptr<MirelumeApp::QvParamRouter> router;
    MirelumeTest::RouteLogOn logOn;

    void SetUp() override {
        // The base must run first because the router is built on *engine, which is null until
        // then.
        Recorded::SetUp();
        router = std::make_unique<MirelumeApp::QvParamRouter>(
            host.store, *engine, [](int, float v) { return static_cast<double>(v); }, plugin, plugin.plugin(),
            patch);
    }
};

TEST_F(RecordedRouter, TempoReachesTheEngineBeforeTheClockSweep) {
    patch.edit([](auto& p) { p.tempoBpm = 90.0f; });
    // What the sweep alone sends for this patch.
    flat_recorder::reset();
    // Running the sweep alone records the expected calls instead of spelling them out. The patch
    // must stay unchanged until the route below, or the two sweeps could differ.
    OrvaneKit::ParticlesClockSweep::run(patch, *engine);
    const Texts sweep = pushed();
    // With an empty sweep the comparison below would say nothing about order.
    ASSERT_FALSE(sweep.empty());

    flat_recorder::reset();
    const auto lines = MirelumeTest::printedLines(
        [&] { router->route(F::tempoBpm, QvRoutedValue::ofFloat(90.0f), patch.params.get()); });
    // The tempo setter comes first and the sweep's calls follow. The whole list is compared, so a
    // sweep that ran before the tempo, or twice, fails.
    Texts expected{"orve_set_tempo(h, 90)"};
    expected.insert(expected.end(), sweep.begin(), sweep.end());
    EXPECT_EQ(pushed(), expected);
    EXPECT_EQ(lines, (Texts{"[QV-D4-ROUTE] ROUTE UI-only (tempoBpm) -> orve_set_* (no host param)",
                            "[QV-D4-ROUTE] ROUTE UI-only (tempoBpm) -> CLOCK re-sweep"}));
}

TEST_F(RecordedRouter, OnlyTapeAndTempoFieldsResweep) {
    for (QvParamField f : {F::bufferSync, F::bufferLengthSeconds, F::bufferSyncBeats, F::tempoBpm,
                           F::droneLevel, F::cloudPosition, F::headSyncBeats}) {
        // Each field is routed with the value the patch already holds, so the result depends on
        // the field and not on a change of value.
        const auto lines = MirelumeTest::printedLines(
            [&] { router->route(f, MirelumeApp::extract(f, patch.params.get()), patch.params.get()); });
        // A re-sweep shows as a second log line after the route line. Fields that sound related,
        // such as headSyncBeats or cloudPosition, must print one line only.
        const bool resweeps =
            f == F::bufferSync || f == F::bufferLengthSeconds || f == F::bufferSyncBeats || f == F::tempoBpm;
        EXPECT_EQ(lines.size(), resweeps ? 2u : 1u) << MirelumeApp::rawValue(f);
    }
}

TEST_F(RecordedRouter, SlotKindGoesToEngineAndShadow) {
    // The patch is edited before the route so that the routed value and the params passed with it
    // both say 5.
    patch.edit([](auto& p) { p.exciterSlotAKind = 5; });
    flat_recorder::reset();
    const auto lines = MirelumeTest::printedLines(
        [&] { router->route(F::exciterSlotAKind, QvRoutedValue::ofInt(5), patch.params.get()); });
    EXPECT_EQ(pushed(), Texts{"orve_set_exciter_slot_a_kind(h, 5)"}); // mallet
    EXPECT_EQ(plugin.exciterSlotAKindShadow(), 5);
    // Exactly one plug-in call is expected: the slot kind reaches the plug-in through its shadow
    // setter, while the engine gets its own push.
    EXPECT_EQ(plugin.callTexts(), Texts{"qv_set_exciter_slot_a_kind_shadow(p, 5)"});
    EXPECT_EQ(lines.back(), "[QV-D4-ROUTE] ROUTE UI-only (exciterSlotAKind) -> shadow=5");
}

TEST_F(RecordedRouter, HostFieldsNeverTouchTheEngine) {
    flat_recorder::reset();
    router->route(F::bloom, QvRoutedValue::ofFloat(0.7f), patch.params.get());
    router->route(F::resonatorModel, QvRoutedValue::ofInt(4), patch.params.get());
    EXPECT_TRUE(pushed().empty());
    EXPECT_TRUE(plugin.calls().empty());
    // The two routes leave six store events in all, which shows that the values went to the host
    // and were not just dropped.
    EXPECT_EQ(host.events.size(), 6u);
}

} // namespace
