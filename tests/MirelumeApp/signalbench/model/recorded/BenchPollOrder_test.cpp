// The poller's calls in order, on the recording fake of the engine's flat interface and sources
// that log into the same list: activation, a compact and a full tick, deactivation and
// destruction, and the schedules of the slow reads.
#include "BenchPollFixture.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace MirelumeApp;
using bench_test::BenchPollRecorded;
using Names = std::vector<std::string>;

// The seven scope copies in the order a tick makes them. The tests compare whole call lists
// element by element, so a scope copy moved in the poller must move here too.
const Names kScopeReads{"orve_copy_exciter_scope_frame", "orve_copy_res_a_scope_frame",
                        "orve_copy_res_b_scope_frame",   "orve_copy_scope_dry_frame",
                        "orve_copy_cloud_scope_frame",   "orve_copy_reverb_scope_frame",
                        "orve_copy_scope_frame"};

// The left operand is taken by value and returned, so a chain of sums leaves its named operands as
// they were; the tests rely on this when they reuse one list as the start of several expectations.
Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Gives n equal names in a row. A negative n would turn into a huge size in the cast, so callers
// pass a positive count.
Names times(int n, const std::string& name) { return Names(static_cast<std::size_t>(n), name); }

// The reads every active tick makes up to the slow read, with the auto-player off.
Names headOfTick(bool firstSinceRevision) {
    // The list starts from an explicit Names because a bare brace list cannot be an operand of +.
    // This part holds 19 calls: the input level, the seven scopes and eleven more up to the
    // revision.
    Names n = Names{"src.inputLevel"} + kScopeReads +
              Names{"orve_get_feedback_level",
                    "orve_auto_get_tempo_bpm",
                    "orve_auto_get_enabled",
                    "orve_auto_get_host_transport_running",
                    "orve_auto_get_register_snapshot",
                    "orve_auto_get_step_counter",
                    "orve_get_cloud_freeze",
                    "src.drainMidi",
                    "orve_copy_voice_snapshot",
                    "orve_copy_grain_snapshot",
                    "src.revision"};
    // The revision is read first and decides whether the eight slot summaries follow it. With them
    // the head is 37 calls long (19 + 8 + 8 + 2), without them 29.
    if (firstSinceRevision) n = n + times(8, "src.info");
    return n + times(8, "orve_mod_read_telemetry") + Names{"src.blockStats", "src.drainCosts"};
}
// These two close the tick: the tests append them after the slow reads and the full-layout reads.
const Names kTelemetry{"qv_viz_telemetry_ensure_analysis_enabled", "qv_viz_telemetry_build"};
// The extra reads of the full layout, 17 in all. The three cloud heads are read one after another,
// with position, velocity and active flag together for each head, not one quantity across the
// three heads. The waveform has its own slower schedule, so a test removes it from this list when
// it is not due.
const Names kFullReads =
    Names{"orve_mod_read_target_values", "orve_mod_read_target_active", "orve_copy_cloud_waveform",
          "orve_get_cloud_write_head"} +
    Names{"orve_get_cloud_head_position", "orve_get_cloud_head_velocity", "orve_get_cloud_head_active"} +
    Names{"orve_get_cloud_head_position", "orve_get_cloud_head_velocity", "orve_get_cloud_head_active"} +
    Names{"orve_get_cloud_head_position", "orve_get_cloud_head_velocity", "orve_get_cloud_head_active"} +
    Names{"orve_copy_splice_events", "orve_get_cloud_engine_mode", "orve_auto_get_drift_snapshot",
          "orve_get_buffer_length_seconds"};

TEST_F(BenchPollRecorded, ActivationOpensTheCaptureAndTheTelemetryHandleInOrder) {
    auto poll = makePoll();
    // The constructor asks for the stable name of each of the 52 modulation targets. Clearing the
    // list afterwards lets the activation be compared from its first call.
    EXPECT_EQ(callNames(), times(52, "orve_mod_target_stable_name"));
    clearCalls();

    poll->setActive(true);
    // The capture is enabled before the dropped count and block stats are read, so these are
    // baselines of a running capture. Then the telemetry handle is created and set up, and
    // reopening its drain comes last.
    EXPECT_EQ(
        flat_recorder::callTexts(true),
        (Names{"src.setEnabled(1)", "src.midiDropped()", "src.blockStats()", "qv_viz_telemetry_create(h)",
               "qv_viz_telemetry_set_analysis_buffer(t, ptr)", "qv_viz_telemetry_set_resting_bed(t, 0)",
               "orve_set_viz_telemetry_enabled(h, 1)", "qv_viz_telemetry_drain_reopen(t)"}));
    clearCalls();
    poll->setActive(true);
    EXPECT_TRUE(flat_recorder::calls().empty()) << "a second activation does nothing";
    // The count goes up on enable and down on disable. Were it 2 here, the single disable of the
    // deactivation below would leave the capture on.
    EXPECT_EQ(enableCount, 1);

    poll->setActive(false);
    // Deactivation disables the capture first and destroys the handle second. The list has no call
    // that turns the engine's telemetry off again.
    EXPECT_EQ(flat_recorder::callTexts(true), (Names{"src.setEnabled(0)", "qv_viz_telemetry_destroy(t)"}))
        << "the engine's visualizer telemetry stays on";
    EXPECT_EQ(poll->telemetryRouter, nullptr);
    EXPECT_EQ(enableCount, 0);

    poll->setActive(true);
    clearCalls();
    poll.reset();
    // The destructor works in the opposite order to setActive(false): the handle goes first, then
    // the capture is disabled. Both orders are fixed by these exact comparisons.
    EXPECT_EQ(flat_recorder::callTexts(true), (Names{"qv_viz_telemetry_destroy(t)", "src.setEnabled(0)"}))
        << "destroying an active poller closes both";
    EXPECT_EQ(enableCount, 0);
}

TEST_F(BenchPollRecorded, CompactAndFullTicksReadInTheirOrder) {
    auto poll = makePoll();
    poll->setActive(true);
    clearCalls();

    poll->tick(100.0);
    // The auto-player mode belongs to the 0.25 s slow read, which has no earlier read to wait for
    // on the first tick. The plug-in readback is absent because the layout is still compact.
    EXPECT_EQ(callNames(), headOfTick(true) + Names{"src.autoMode"} + kTelemetry)
        << "the first tick reads the auto-player mode at once";
    const auto scope = flat_recorder::callsTo("orve_copy_scope_frame");
    ASSERT_EQ(scope.size(), 1u);
    EXPECT_EQ(scope[0].text(), "orve_copy_scope_frame(h, ptr, 2048)");
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_voice_snapshot")[0].text(),
              "orve_copy_voice_snapshot(h, ptr, 4)");
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_grain_snapshot")[0].text(),
              "orve_copy_grain_snapshot(h, ptr, 96)");
    // No earlier tick exists to measure from, so the frame time passed here is 1/120 s, which
    // prints as 0.008333334 in single precision.
    EXPECT_EQ(flat_recorder::callsTo("qv_viz_telemetry_build")[0].text(),
              "qv_viz_telemetry_build(t, ptr, 320, ptr, 3, 0.008333334, 48000, 0)");
    // The cursor starts at the block count taken on activation, 0 here, and the poller's cost
    // array has room for 600 entries.
    EXPECT_EQ(flat_recorder::callsTo("src.drainCosts")[0].text(), "src.drainCosts(0, 600)");
    // The eight calls must go through the slots in index order, 0 to 7, since the name list alone
    // cannot tell them apart.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(flat_recorder::callsTo("orve_mod_read_telemetry")[static_cast<std::size_t>(i)].args[1],
                  std::to_string(i));

    clearCalls();
    poll->tick(100.0 + 1 / 60.0);
    EXPECT_EQ(callNames(), headOfTick(false) + kTelemetry) << "no slot summaries without a new revision";

    // The auto-player on: the host transport is not asked.
    flat_recorder::setAnswer("orve_auto_get_enabled", 1);
    // The layout changes between two ticks of an active poller. Only 2/60 s, about 0.033 s, have
    // passed since the last slow read, so the one expected below comes from the layout change and
    // not from the 0.25 s schedule.
    poll->fullMode = true;
    clearCalls();
    poll->tick(100.0 + 2 / 60.0);
    Names full = headOfTick(false);
    // The name must be in the list: erasing at end() is undefined behaviour. It occurs once, so
    // one erase is enough.
    full.erase(std::find(full.begin(), full.end(), "orve_auto_get_host_transport_running"));
    EXPECT_EQ(callNames(), (full + Names{"src.autoMode", "src.readback"} + kFullReads + kTelemetry))
        << "entering the full layout reads the plug-in at once";
    // The transport counts as running while the auto-player is on, although the host was not asked
    // in this tick.
    EXPECT_TRUE(poll->transportRunning);
    // The array sizes handed to the engine: 220 waveform bins, 64 splice events and room for the
    // 52 targets.
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_cloud_waveform")[0].args[2], "220");
    EXPECT_EQ(flat_recorder::callsTo("orve_copy_splice_events")[0].args[2], "64");
    EXPECT_EQ(flat_recorder::callsTo("orve_mod_read_target_values")[0].args[2], "52");
    EXPECT_EQ(flat_recorder::callsTo("orve_mod_read_target_active")[0].args[2], "52");

    clearCalls();
    poll->tick(100.0 + 3 / 60.0);
    // Built from the shortened head, which the earlier sums did not change, so the slow-read names
    // are not in it. At 1/60 s after the previous tick the waveform is not due either and is taken
    // out.
    Names next = full + kFullReads + kTelemetry;
    next.erase(std::find(next.begin(), next.end(), "orve_copy_cloud_waveform"));
    EXPECT_EQ(callNames(), next) << "the tape overview waits 0.05 s, the plug-in 0.25 s";
}

TEST_F(BenchPollRecorded, TheSlowReadsFollowTheirSchedulesInEachLayout) {
    struct Case {
        const char* name;
        bool full;
        int autoModeReads;
        int readbackReads;
        int fullReads;
        int tapeReads;
    };
    // 51 ticks of 0.02 s: the 0.25 s reads fall at 0, 0.26, 0.52 and 0.78, the 0.05 s tape reads on
    // every third tick.
    const Case cases[] = {
        {"compact", false, 4, 0, 0, 0},
        {"full", true, 4, 4, 51, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, so answers and calls of the previous one must go
        // before a new poller is built.
        flat_recorder::reset();
        auto poll = makePoll();
        poll->fullMode = c.full;
        poll->setActive(true);
        clearCalls();
        // A slow read falls due a full interval after the tick that last made it, not on a fixed
        // grid. After the read at 0.26 the next is due at 0.51 and made at 0.52; after 0.78 it is
        // due at 1.03, past the last tick at 1.00, which gives 4 reads. A fixed grid of 0.25 s
        // would give a fifth at 1.00. The tape reads run from 0 to 0.96 in steps of 0.06, which
        // makes 17.
        for (int i = 0; i <= 50; ++i) poll->tick(50.0 + i * 0.02);
        EXPECT_EQ(flat_recorder::callsTo("src.autoMode").size(), static_cast<std::size_t>(c.autoModeReads));
        EXPECT_EQ(flat_recorder::callsTo("src.readback").size(), static_cast<std::size_t>(c.readbackReads));
        // One call stands for the group of full-layout reads, which is made on each of the 51
        // ticks and not at all in the compact layout.
        EXPECT_EQ(flat_recorder::callsTo("orve_mod_read_target_values").size(),
                  static_cast<std::size_t>(c.fullReads));
        EXPECT_EQ(flat_recorder::callsTo("orve_copy_cloud_waveform").size(),
                  static_cast<std::size_t>(c.tapeReads));
    }
}

TEST_F(BenchPollRecorded, ANullEngineTicksOnlyItsClock) {
    auto poll = makePoll(false);
    clearCalls();
    poll->setActive(true);
    // The source side is still enabled and its baselines taken; just the steps that need an engine
    // handle are left out.
    EXPECT_EQ(callNames(), (Names{"src.setEnabled", "src.midiDropped", "src.blockStats"}))
        << "no telemetry handle without an engine";
    clearCalls();
    // With no engine the tick stores its time and returns before the first read, so even the input
    // level, which comes from a source, is not asked for.
    poll->tick(7.5);
    poll->tick(7.6);
    EXPECT_TRUE(flat_recorder::calls().empty());
    ASSERT_TRUE(poll->lastNow.has_value());
    EXPECT_EQ(*poll->lastNow, 7.6);
    EXPECT_EQ(poll->lastTickTime, 7.6);
    // No history row is pushed and the revision latch keeps its initial 0.
    EXPECT_EQ(poll->historyPushCount, 0u);
    EXPECT_EQ(poll->latch.revision, 0u);
}

TEST_F(BenchPollRecorded, AnInactivePollerReadsNothing) {
    auto poll = makePoll();
    clearCalls();
    poll->tick(1.0);
    EXPECT_TRUE(flat_recorder::calls().empty());
    // Unlike the null-engine case, an inactive poller does not store the time either, so the first
    // tick after activation has no earlier time to subtract.
    EXPECT_FALSE(poll->lastNow.has_value());
}

TEST_F(BenchPollRecorded, TargetNamesComeFromTheEngineOrTheirIndex) {
    // No text answer is set yet, so the engine gives no name and the fallback is built from the
    // index, here checked at both ends of the range 0 to 51.
    auto unnamed = makePoll();
    EXPECT_EQ(unnamed->modTargetNames[0], "target 0");
    EXPECT_EQ(unnamed->modTargetNames[51], "target 51");
    flat_recorder::setTextAnswer("orve_mod_target_stable_name", "");
    EXPECT_EQ(makePoll()->modTargetNames[7], "target 7") << "an empty key";
    // The names are read while a poller is built, so a new answer shows up in a new poller and not
    // in the one made above.
    flat_recorder::setTextAnswer("orve_mod_target_stable_name", "cloudTone");
    EXPECT_EQ(makePoll()->modTargetNames[6], "cloudTone");
}

} // namespace
