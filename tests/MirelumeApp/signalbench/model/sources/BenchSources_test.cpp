// The bench's sources made from a real facade over a real engine, with the fake plug-in behind its
// port: what each closure calls while the facade lives and its plug-in is attached, the neutral
// values once the facade is released or the plug-in detached, and the slot summaries.
#include "FacadeFixture.h"

#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchSourceBuilders.h"
#include "modulation/model/QvModSlotSummary.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace MirelumeApp;
using MirelumeTest::FacadeTest;
using OrvaneKit::OrvaneModRoute;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;

// One set of the closures a poller is built from. It outlives the facade in some tests, which call
// it after the facade has been detached or released.
struct Sources {
    std::function<float()> input;
    QvBenchTelemetrySource telemetry;
    QvBenchPluginSource plugin;
    QvBenchModSource mod;
};

class BenchSources : public FacadeTest {
protected:
    Sources build() {
        // The closures get a weak pointer, so holding a Sources does not keep the facade alive;
        // the release test depends on that. A test must call open() first, or the pointer has
        // nothing to refer to.
        const std::weak_ptr<QvEngineFacade> weak = facade;
        return {benchInputLevel(weak), benchTelemetrySource(weak), benchPluginSource(weak),
                benchModSource(weak)};
    }
    // The sources' calls into the port since the last clear.
    std::vector<std::string> portCalls() const { return port.callTexts(); }
};

// Status 0x90 is a note-on on the first channel, with velocity 90. The other fields are fixed, so
// whole records can be compared with ==.
MidiActivityRecord noteOn(int note) { return {0x90, static_cast<std::uint8_t>(note), 90, 0, 3, 7}; }

TEST_F(BenchSources, WhileAttachedEachClosureCallsItsBridgeFunction) {
    open();
    Sources s = build();
    EXPECT_TRUE(s.telemetry.connected);
    port.setInputLevel(0.25f);
    port.setMidiActivityDropped(12);
    port.setBlockStats(40, 2, 44100.0, 128);
    port.setAutoShadow(port.plugin(), 6, 0.1f, 0.2f, 0.3f);
    // Drops the calls made by opening, so the list at the end starts with the first closure.
    // Feeding the port later, by queueing records or adding costs, leaves no entry in that list.
    port.clearCalls();

    EXPECT_EQ(s.input(), 0.25f);
    s.telemetry.setEnabled(true);
    EXPECT_EQ(port.benchCount(), 1);
    port.queueMidiActivity(noteOn(60));
    port.queueMidiActivity(noteOn(62));
    std::array<MidiActivityRecord, 8> into{};
    // The result is the number of records written, 2, while the size of the array, 8, goes to the
    // bridge as the limit.
    EXPECT_EQ(s.telemetry.drainMidi(into), 2);
    EXPECT_EQ(into[1], noteOn(62));
    EXPECT_EQ(s.telemetry.midiDropped(), 12u);
    const QvBenchBlockStats stats = s.telemetry.blockStats();
    EXPECT_EQ(stats.blocks, 40u);
    EXPECT_EQ(stats.overBudget, 2u);
    EXPECT_EQ(stats.sampleRate, 44100.0);
    EXPECT_EQ(stats.frames, 128);
    port.addBlockCost(70);
    port.addBlockCost(-3);
    // The caller owns the cursor and the drain moves it: from 0 it goes to 2 after two costs, so
    // the next drain would continue behind them.
    std::uint64_t cursor = 0;
    std::array<std::int32_t, 4> costs{};
    EXPECT_EQ(s.telemetry.drainCosts(cursor, costs), 2);
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(costs[0], 70);
    // The stored shadow holds a mode and three floats; this closure hands out the mode alone.
    EXPECT_EQ(s.plugin.autoMode(), std::optional<std::int32_t>(6));
    s.telemetry.setEnabled(false);
    EXPECT_EQ(port.benchCount(), 0);

    // The list fixes the order and the arguments: the drain is logged with cursor 0, its value
    // before the call, and with the array size 4.
    EXPECT_EQ(portCalls(),
              (std::vector<std::string>{"qv_get_input_level(p)", "qv_set_bench_telemetry_enabled(p, 1)",
                                        "qv_drain_midi_activity(p, p, 8)", "qv_midi_activity_dropped(p)",
                                        "qv_perf_block_stats(p)", "qv_perf_drain_block_costs(p, 0, 4)",
                                        "qv_get_auto_shadow(p)", "qv_set_bench_telemetry_enabled(p, 0)"}));
}

TEST_F(BenchSources, EmptyArraysMakeNoBridgeCall) {
    open();
    Sources s = build();
    port.clearCalls();
    // A start value other than 0 shows that the cursor is left alone and not reset.
    std::uint64_t cursor = 5;
    // An empty array is answered with 0 before the port is reached, so the bridge never gets a
    // zero-length buffer from these closures.
    EXPECT_EQ(s.telemetry.drainMidi({}), 0);
    EXPECT_EQ(s.telemetry.drainCosts(cursor, {}), 0);
    EXPECT_EQ(cursor, 5u);
    EXPECT_TRUE(port.calls().empty());
}

TEST_F(BenchSources, ANullPluginGoesToTheBridgeExceptForTheAutoMode) {
    // The facade is opened with a null plug-in pointer, which is a different state from a detached
    // one: the input level and the enable still go to the port, with null as the argument.
    open(false);
    Sources s = build();
    // A shadow is stored for the port's own plug-in, yet the mode stays empty and no shadow call
    // is logged: that closure stops at the null pointer.
    port.setAutoShadow(port.plugin(), 3, 0, 0, 0);
    port.clearCalls();
    EXPECT_EQ(s.input(), 0.0f);
    s.telemetry.setEnabled(true);
    EXPECT_EQ(s.plugin.autoMode(), std::nullopt);
    EXPECT_EQ(portCalls(), (std::vector<std::string>{"qv_get_input_level(null)",
                                                     "qv_set_bench_telemetry_enabled(null, 1)"}));
}

TEST_F(BenchSources, NoStoredShadowMeansNoAutoMode) {
    open();
    // An empty optional cannot be confused with a stored mode number, so a reader can tell "no
    // shadow" from any mode.
    EXPECT_EQ(build().plugin.autoMode(), std::nullopt);
}

TEST_F(BenchSources, AfterTheDetachOnlyThePatchIsRead) {
    open();
    Sources s = build();
    s.telemetry.setEnabled(true);
    // The port is loaded with values other than the neutral ones before the detach. A closure that
    // still reached it would therefore return something else than 0 or an empty optional.
    port.queueMidiActivity(noteOn(64));
    port.setInputLevel(0.5f);
    port.setBlockStats(9, 1, 48000.0, 64);
    port.setAutoShadow(port.plugin(), 2, 0, 0, 0);
    // This edit goes into the facade's patch and not into the port, which is why it can still be
    // read after the detach.
    edit([](auto& p) { p.droneLevel = 0.35f; });
    facade->detachPlugin();
    port.clearCalls();

    std::array<MidiActivityRecord, 4> into{};
    // A marker that the drain would overwrite if it wrote or cleared the first record.
    into[0].data1 = 99;
    // Starting at 1 makes both an advance and a reset to 0 visible.
    std::uint64_t cursor = 1;
    std::array<std::int32_t, 4> costs{};
    EXPECT_EQ(s.telemetry.drainMidi(into), 0);
    EXPECT_EQ(into[0].data1, 99) << "the array is not touched";
    EXPECT_EQ(port.pendingMidiActivity(), 1u) << "the bridge still holds the record";
    EXPECT_EQ(s.input(), 0.0f);
    EXPECT_EQ(s.telemetry.midiDropped(), 0u);
    EXPECT_EQ(s.telemetry.drainCosts(cursor, costs), 0);
    EXPECT_EQ(cursor, 1u);
    const QvBenchBlockStats stats = s.telemetry.blockStats();
    EXPECT_EQ(stats.blocks, 0u);
    EXPECT_EQ(stats.frames, 0);
    EXPECT_EQ(s.plugin.autoMode(), std::nullopt);
    s.telemetry.setEnabled(false);
    EXPECT_EQ(port.benchCount(), 1) << "the disable after a detach never reaches the bridge";
    EXPECT_TRUE(port.calls().empty());

    // The readback and the slot closures use the patch held by the facade, so they keep working
    // without a plug-in.
    EXPECT_EQ(s.plugin.readback().droneLevel, 0.35f);
    // A living facade gives a revision of 0 or more here; -1 is the answer of a released one.
    const std::int64_t before = s.mod.revision();
    EXPECT_GE(before, 0);
    OrvaneModSlot euclid;
    euclid.type = OrvaneModSlot::Kind::euclid;
    euclid.euHits = 5;
    facade->setModSlot(2, euclid);
    // The poller rereads the slot summaries when the revision changes, so an edit to a slot has to
    // raise it.
    EXPECT_GT(s.mod.revision(), before);
    EXPECT_EQ(s.mod.info(2).kind, QvBenchModSlotInfo::Kind::euclid);
    EXPECT_EQ(s.mod.info(2).hits, 5);
}

TEST_F(BenchSources, AReleasedFacadeGivesNeutralValues) {
    open();
    Sources s = build();
    port.setInputLevel(0.5f);
    port.setBlockStats(9, 1, 48000.0, 64);
    // Drops the facade while the closures still hold their weak pointers, which from now on yield
    // nothing. The call list is cleared after this, so whatever the release itself does to the
    // port is not counted.
    facade.reset();
    port.clearCalls();

    EXPECT_EQ(s.input(), 0.0f);
    // Enabling is silently dropped: it has no result to check, and the empty call list below is
    // the evidence.
    s.telemetry.setEnabled(true);
    std::array<MidiActivityRecord, 4> into{};
    EXPECT_EQ(s.telemetry.drainMidi(into), 0);
    EXPECT_EQ(s.telemetry.midiDropped(), 0u);
    std::uint64_t cursor = 0;
    std::array<std::int32_t, 4> costs{};
    EXPECT_EQ(s.telemetry.drainCosts(cursor, costs), 0);
    EXPECT_EQ(s.telemetry.blockStats().blocks, 0u);
    EXPECT_EQ(s.plugin.autoMode(), std::nullopt);
    EXPECT_TRUE(port.calls().empty());

    const QvBenchReadback rb = s.plugin.readback();
    // The neutral readback is not all zeros: the voice width is 1.
    EXPECT_EQ(rb, QvBenchReadback::empty());
    EXPECT_EQ(rb.voiceWidth, 1.0f);
    EXPECT_EQ(rb.exciterMode, 0);
    // The value -1 lies outside the revisions a living facade gives in these tests, so a release
    // also looks like a change to a reader that compares revisions.
    EXPECT_EQ(s.mod.revision(), -1);
    const QvBenchModSlotInfo info = s.mod.info(0);
    // A released facade gives the default summary, the same one that an index outside the slot
    // list gives. Its bipolar flag is true although the kind is off.
    EXPECT_EQ(info, QvBenchModSlotInfo{});
    EXPECT_EQ(info.kind, QvBenchModSlotInfo::Kind::off);
    EXPECT_TRUE(info.bipolar);
    EXPECT_TRUE(info.routeTargets.empty() && info.routeDepths.empty() && info.rateLabel.empty());
}

TEST_F(BenchSources, TheReadbackCopiesTheSixteenPatchValues) {
    open();
    // The values differ from one another, so two fields swapped in the copy would make the
    // comparison fail.
    edit([](auto& p) {
        p.exciterMode = 3;
        p.resonatorModel = 7;
        p.resonatorStructure = 0.11f;
        p.parallelMode = 2;
        p.droneLevel = 0.12f;
        p.droneDetune = 0.13f;
        p.voiceWidth = 0.14f;
        p.cloudDensity = 0.15f;
        p.cloudFeedback = 0.16f;
        p.delayTime = 0.17f;
        p.delayFeedback = 0.18f;
        p.delayMix = 0.19f;
        p.delaySync = true;
        p.reverbSize = 0.21f;
        p.reverbDamping = 0.22f;
        p.reverbMix = 0.23f;
    });
    // The list is positional and follows the field order of QvBenchReadback. A field added or
    // moved there shifts the values behind it, so this list must change with it.
    const QvBenchReadback expected{3,     7,     0.11f, 2,     0.12f, 0.13f, 0.14f, 0.15f,
                                   0.16f, 0.17f, 0.18f, 0.19f, true,  0.21f, 0.22f, 0.23f};
    EXPECT_EQ(build().plugin.readback(), expected);
}

TEST_F(BenchSources, SlotSummariesFollowThePatchSlots) {
    OrvaneModSlot off;
    off.type = OrvaneModSlot::Kind::off;
    // The slot is off but keeps its route, and the summary must still list it: target 6 with depth
    // 0.4, and an empty rate label.
    off.routes = {OrvaneModRoute{OrvaneModTarget::cloudTone, 0.4f}};
    OrvaneModSlot lfo;
    lfo.type = OrvaneModSlot::Kind::lfo;
    // Without sync the label comes from the rate in hertz with two decimals: 2.5 becomes "2.50
    // Hz".
    lfo.sync = false;
    lfo.rateHz = 2.5f;
    lfo.shape = 3;
    // False is the opposite of the summary's default, so a flag that was not copied would show.
    lfo.bipolar = false;
    // The targets have the indices 7, 6 and 0, in falling order on purpose for the check: the
    // summary must keep the order of the patch, with each depth beside its target and its sign
    // kept.
    lfo.routes = {OrvaneModRoute{OrvaneModTarget::reverbMix, 0.9f},
                  OrvaneModRoute{OrvaneModTarget::cloudTone, 0.2f},
                  OrvaneModRoute{OrvaneModTarget::resonatorStructure, -0.5f}};
    OrvaneModSlot euclid;
    euclid.type = OrvaneModSlot::Kind::euclid;
    // Hits and steps differ from the 4 and 8 that the other two slots carry by default and that
    // their summaries show although they are not euclid slots.
    euclid.euHits = 3;
    euclid.euSteps = 7;
    euclid.sync = true;
    euclid.divisionBeats = 0.5f;
    const std::vector<OrvaneModSlot> slots{off, lfo, euclid};

    struct Case {
        const char* name;
        int index;
        QvBenchModSlotInfo expected;
    };
    const Case cases[] = {
        {"off with a route", 0, {QvBenchModSlotInfo::Kind::off, true, 0, 4, 8, 1, "", {6}, {0.4f}}},
        {"three routes in order",
         1,
         {QvBenchModSlotInfo::Kind::lfo, false, 3, 4, 8, 3, "2.50 Hz", {7, 6, 0}, {0.9f, 0.2f, -0.5f}}},
        {"synced euclid",
         2,
         {QvBenchModSlotInfo::Kind::euclid, true, 0, 3, 7, 0, QvModSlotSummary::rate(euclid), {}, {}}},
        {"beyond the list", 3, {}},
        {"negative", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list has indices 0 to 2. Index 3, just past the end, and -1 both give a default
        // summary and no out-of-range access.
        EXPECT_EQ(benchSlotInfo(slots, c.index), c.expected);
    }
    // The expected label above comes from the same function as the summary's, so two empty labels
    // would compare equal; this line rules that out.
    EXPECT_FALSE(QvModSlotSummary::rate(euclid).empty());
}

} // namespace

namespace {

// The poller over the facade's sources reaches the plug-in only through the port, in the tick's
// order: input level, MIDI drain, block stats and costs, then the auto-player shadow of the slow
// read; activation switches the capture on and takes the dropped and block baselines.
TEST_F(BenchSources, ThePollerReachesThePlugInThroughThePortInTheTicksOrder) {
    open();
    // The poller gets sources with a weak pointer and a null analysis ring. The facade must stay
    // alive and attached until the poller is destroyed, or the final disable would not reach the
    // port.
    const std::weak_ptr<QvEngineFacade> weak = facade;
    auto poll = std::make_unique<QvBenchPoll>(real.h(), nullptr, benchInputLevel(weak), benchModSource(weak),
                                              benchPluginSource(weak), benchTelemetrySource(weak));
    port.clearCalls();
    poll->setActive(true);
    EXPECT_EQ(portCalls(),
              (std::vector<std::string>{"qv_set_bench_telemetry_enabled(p, 1)", "qv_midi_activity_dropped(p)",
                                        "qv_perf_block_stats(p)"}));
    port.clearCalls();
    poll->tick(10.0);
    // The limits are the sizes of the poller's own arrays: 256 records and 600 costs. The
    // auto-player shadow appears because the slow read is due on the first tick.
    EXPECT_EQ(portCalls(),
              (std::vector<std::string>{"qv_get_input_level(p)", "qv_drain_midi_activity(p, p, 256)",
                                        "qv_perf_block_stats(p)", "qv_perf_drain_block_costs(p, 0, 600)",
                                        "qv_get_auto_shadow(p)"}));
    port.clearCalls();
    poll.reset();
    EXPECT_EQ(portCalls(), (std::vector<std::string>{"qv_set_bench_telemetry_enabled(p, 0)"}));
    EXPECT_EQ(port.benchCount(), 0);
}

} // namespace
