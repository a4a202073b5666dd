// The poller's edge cases on crafted engine answers and a manual clock: time steps and staleness,
// scope counts, the MIDI drain, the cost cursor and budget, grain heads.
#include "BenchPollFixture.h"

#include <cmath>

namespace {

using namespace MirelumeApp;
using bench_test::BenchPollRecorded;

// The step is the sixth argument of the latest build call, compared as the text the recorder
// logged. With no build logged the result is empty, so a check fails instead of reading past an
// empty list.
std::string lastBuildStep() {
    const auto builds = flat_recorder::callsTo("qv_viz_telemetry_build");
    return builds.empty() ? "" : builds.back().args[5];
}

TEST_F(BenchPollRecorded, TimeStepsChooseTheBuildStepAndStaleness) {
    struct Case {
        const char* name;
        double gap; // after a first tick at 10 s; NaN for the first tick itself
        const char* buildStep;
        bool stale;
    };
    // The build step is held between 1/120 s and 1/15 s; a first tick, which has no gap yet, gets
    // the smallest. Staleness goes by the real gap: 0.5 s is cut to 1/15 s but is not stale, while
    // 1.5 s is. A clock running backwards gets the smallest step and is not stale either.
    const Case cases[] = {
        {"first tick", std::nan(""), "0.008333334", true},
        {"4 ms", 0.004, "0.008333334", false},
        {"a frame", 0.02, "0.02", false},
        {"0.5 s", 0.5, "0.06666667", false},
        {"1.5 s", 1.5, "0.06666667", true},
        {"backwards", -0.3, "0.008333334", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat_recorder::reset();
        auto poll = makePoll();
        poll->setActive(true);
        poll->tick(10.0);
        const std::uint64_t pushesBefore = poll->historyPushCount;
        if (!std::isnan(c.gap)) poll->tick(10.0 + c.gap);
        EXPECT_EQ(lastBuildStep(), c.buildStep);
        // A stale tick fills the histories afresh: its fill counts as one push of its own.
        if (!std::isnan(c.gap)) {
            // A push needs at least one whole sample owed: 0.004 x 60 = 0.24 gives none, 0.02 x 60
            // = 1.2 gives one, and a negative gap gives none.
            EXPECT_EQ(poll->historyPushCount - pushesBefore, c.stale ? 2u : (c.gap * 60 >= 1 ? 1u : 0u));
        }
    }
}

TEST_F(BenchPollRecorded, ScopeCountsAreClampedAndAFailedCopyKeepsTheOldWindow) {
    auto poll = makePoll();
    poll->setActive(true);
    scopesAnswer(2048, 0.5f, -0.25f);
    // The engine claims 5000 points while only 2048 are recorded, so the claimed count must be cut
    // before anything uses it as a length.
    flat_recorder::setAnswer("orve_copy_scope_frame", 5000);
    poll->tick(1.0);
    const auto out = benchIndex(QvBenchStage::output);
    EXPECT_EQ(poll->scopeCount[out], 2048);
    EXPECT_FLOAT_EQ(poll->level[out].peak, 0.5f);
    EXPECT_EQ(poll->scopeR[out][2047], -0.25f);
    EXPECT_EQ(poll->level[benchIndex(QvBenchStage::limiter)], poll->level[out])
        << "the limiter mirrors the output";
    EXPECT_EQ(poll->level[benchIndex(QvBenchStage::delay)], QvStageLevel{}) << "no delay tap";

    scopesAnswer(0, 0.0f, 0.0f);
    // A negative count means a failed copy. It reads as 0 points and an empty level, but the
    // sample arrays are not wiped, so code that draws them has to go by scopeCount.
    flat_recorder::setAnswer("orve_copy_scope_frame", -1);
    poll->tick(1.0 + 1 / 60.0);
    EXPECT_EQ(poll->scopeCount[out], 0);
    EXPECT_EQ(poll->level[out], QvStageLevel{});
    EXPECT_EQ(poll->scopeL[out][0], 0.5f) << "the old window stays";
}

TEST_F(BenchPollRecorded, AHundredMidiRecordsLogTheLastFortyAndQueueEveryNoteOn) {
    auto poll = makePoll();
    poll->setActive(true);
    // Note-ons on every tenth record (all among the 60 the log skips but the first), controllers
    // between them.
    for (int j = 0; j < 100; ++j) {
        if (j % 10 == 0)
            midi.push_back({0x90, static_cast<std::uint8_t>(40 + j / 10), 100, 0, 0, 0});
        else
            midi.push_back({0xB0, 7, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(j == 99), 0, 0});
    }
    dropped = 5;
    poll->tick(3.0);
    EXPECT_EQ(poll->midiLog.count, 40);
    // The log holds records 60 to 99, newest first. Record 99 is the controller with value 99 and
    // the only one flagged as ignored; record 60 is a note-on for 40 + 60 / 10 = 46.
    EXPECT_EQ(poll->midiLog.newest(0).text, QvMidiLog::text(0xB0, 7, 99));
    EXPECT_TRUE(poll->midiLog.newest(0).ignored);
    EXPECT_EQ(poll->midiLog.newest(39).text, QvMidiLog::text(0x90, 46, 100))
        << "record 60 is the oldest logged";
    EXPECT_EQ(poll->midiLog.newest(39).t, 3.0) << "stamped with the tick's time";
    // Six of the ten note-ons, records 0 to 50, are too old for the log and are queued all the
    // same, so queueing must look at every drained record.
    EXPECT_EQ(poll->pending.count, 10);
    EXPECT_EQ(poll->pending.buffer[0].note, 40);
    EXPECT_EQ(poll->midiDropped, 5u);
}

TEST_F(BenchPollRecorded, AVelocityZeroNoteOnIsLoggedAsANoteOffAndNeverQueued) {
    auto poll = makePoll();
    poll->setActive(true);
    // By the MIDI convention a note-on with velocity 0 is a note-off; 0x91 is a note-on status on
    // the second channel.
    midi.push_back({0x91, 60, 0, 0, 0, 0});
    poll->tick(3.0);
    ASSERT_EQ(poll->midiLog.count, 1);
    EXPECT_EQ(poll->midiLog.newest(0).text.rfind("NOTE OFF", 0), 0u) << poll->midiLog.newest(0).text;
    EXPECT_EQ(poll->pending.count, 0);
}

TEST_F(BenchPollRecorded, AnEmptyDrainRefreshesNothing) {
    auto poll = makePoll();
    poll->setActive(true);
    // The count changes only after activation has read it as 0. A tick that drains no record does
    // not ask again, so the 9 stays unseen.
    dropped = 9;
    poll->tick(3.0);
    EXPECT_EQ(poll->midiDropped, 0u);
    EXPECT_TRUE(flat_recorder::callsTo("src.midiDropped").size() == 1u) << "only activation's baseline";
}

TEST_F(BenchPollRecorded, TheCostCursorKeepsToTheNewestSixHundredAndTheBudgetFollowsTheBlock) {
    auto poll = makePoll();
    costs.assign(50, 99); // rendered before the bench opened
    poll->setActive(true);
    // Activation left the cursor at 50, so these blocks put it 1000 behind a total of 1050, and
    // the drain starts at 450.
    for (int i = 0; i < 1000; ++i) costs.push_back(320);
    frames = 512;
    sampleRate = 48000.0;
    overBudget = 3;
    poll->tick(2.0);
    ASSERT_EQ(drainedFrom.size(), 1u);
    EXPECT_EQ(drainedFrom[0], 1050u - 600u) << "1000 behind jumps to 600 behind";
    EXPECT_EQ(poll->costCursor, 1050u);
    EXPECT_EQ(poll->costCount, 600);
    // 512 frames at 48000 Hz last 10666.7 microseconds.
    EXPECT_NEAR(poll->budgetMicros, 10666.7f, 0.05f);
    EXPECT_EQ(poll->costP50, 320.0f);
    EXPECT_EQ(poll->costP99, 320.0f);
    EXPECT_EQ(poll->overBudget, 3u);
    EXPECT_NEAR(poll->latch.cpuPercent, 3.0f, 1e-4f);
    // 320 / 15 = 21.3, so all 600 costs share bin 21.
    EXPECT_EQ(poll->costHistogram[21], 600);
    EXPECT_EQ(poll->costHistogramPeak, 600);

    // A reopened bench starts from the blocks it finds.
    poll->setActive(false);
    // This block is rendered while the bench is closed. The cursor moves past it to 1051 without
    // reading it, and the old costs and histogram are cleared.
    costs.push_back(5);
    poll->setActive(true);
    EXPECT_EQ(poll->costCursor, 1051u);
    EXPECT_EQ(poll->costCount, 0);
    EXPECT_EQ(poll->costHistogramPeak, 0);
}

TEST_F(BenchPollRecorded, NegativeCostsReadAsZero) {
    auto poll = makePoll();
    poll->setActive(true);
    // The list was empty at activation, so the cursor is at 0 and both costs are drained. The -40
    // is stored as 0, which is also the median, since the lower of two values has index 0.
    costs = {-40, 20};
    poll->tick(2.0);
    EXPECT_EQ(poll->costCount, 2);
    EXPECT_EQ(poll->costP50, 0.0f);
    EXPECT_EQ(poll->costHistogram[0], 1);
    EXPECT_EQ(poll->costHistogram[1], 1);
}

TEST_F(BenchPollRecorded, GrainsCountForTheHeadTheirIndexRoundsTo) {
    auto poll = makePoll();
    poll->setActive(true);
    // The last field is the head index: 2.6 rounds to 3 and so misses head 2, -0.5 must not land
    // on head 0, 1.49 rounds to 1, and NaN belongs to no head. All four still count in grainCount.
    const std::vector<OrvaneGrainSnapshotC> grains{
        {0.1f, 0.5f, 0.8f, 0.0f, 1.0f, 0.1f, 2.6f},
        {0.2f, 0.5f, 0.8f, 0.0f, 1.0f, 0.1f, -0.5f},
        {0.3f, 0.5f, 0.8f, 0.0f, 1.0f, 0.1f, 1.49f},
        {0.3f, 0.5f, 0.8f, 0.0f, 1.0f, 0.1f, std::nanf("")},
    };
    flat_recorder::setRecords("orve_copy_grain_snapshot", grains);
    flat_recorder::setAnswer("orve_copy_grain_snapshot", 4);
    poll->tick(2.0);
    EXPECT_EQ(poll->grainCount, 4);
    EXPECT_EQ(poll->grainsOnHead(0), 0);
    EXPECT_EQ(poll->grainsOnHead(1), 1);
    EXPECT_EQ(poll->grainsOnHead(2), 0);
    EXPECT_FLOAT_EQ(poll->headActivity[1], 0.8f) << "a grain in mid-life counts fully";
    EXPECT_EQ(poll->headActivity[0], 0.0f);
    EXPECT_EQ(poll->headActivity[2], 0.0f);
}

TEST_F(BenchPollRecorded, VoicesBecomeNotesAndSlotSummariesFollowTheRevision) {
    auto poll = makePoll();
    poll->setActive(true);
    const std::vector<OrvaneVoiceSnapshotC> voices{{0, 1, 60.4f, 0.5f, 1},
                                                   {1, 0, std::nanf(""), -1.0f, 0},
                                                   {2, 0, 300.0f, 0.2f, 0},
                                                   {3, 0, -3.0f, 0.0f, 0}};
    flat_recorder::setRecords("orve_copy_voice_snapshot", voices);
    // The engine claims nine voices, and the count is cut to four.
    flat_recorder::setAnswer("orve_copy_voice_snapshot", 9);
    poll->tick(2.0);
    EXPECT_EQ(poll->voiceCount, 4);
    // Notes are rounded and capped at 127, while NaN and negative values become -1, meaning no
    // note. A negative energy reads as 0.
    EXPECT_EQ(poll->voices[0].note, 60);
    EXPECT_TRUE(poll->voices[0].gated);
    EXPECT_EQ(poll->voices[1].note, -1);
    EXPECT_EQ(poll->voices[2].note, 127);
    EXPECT_EQ(poll->voices[3].note, -1);
    EXPECT_EQ(poll->voiceEnergy[1], 0.0f);
    EXPECT_EQ(poll->notes.count, 1);
    EXPECT_EQ(poll->modInfo[5].routeCount, 5);

    clearCalls();
    revision = 4;
    poll->tick(2.0 + 1 / 60.0);
    // The changed revision makes the poller ask each of the 8 slots once; the next tick finds the
    // same revision and asks none.
    EXPECT_EQ(flat_recorder::callsTo("src.info").size(), 8u);
    clearCalls();
    poll->tick(2.0 + 2 / 60.0);
    EXPECT_TRUE(flat_recorder::callsTo("src.info").empty());
}

TEST_F(BenchPollRecorded, TheReadbackCountsOnlyRealChanges) {
    auto poll = makePoll();
    poll->fullMode = true;
    poll->setActive(true);
    readback.droneLevel = 0.4f;
    autoMode = 5;
    poll->tick(1.0);
    // Two values changed, but one round of reading raises the revision by one at most.
    EXPECT_EQ(poll->readbackRevision, 1);
    EXPECT_EQ(poll->readback.droneLevel, 0.4f);
    EXPECT_EQ(poll->autoModeCode, 5);
    poll->tick(1.3);
    EXPECT_EQ(poll->readbackRevision, 1) << "the same values again";
    readback.delaySync = true;
    // An empty auto mode reads as code 0, and losing it together with the delay change is again a
    // single step.
    autoMode.reset();
    poll->tick(1.6);
    EXPECT_EQ(poll->readbackRevision, 2);
    EXPECT_EQ(poll->autoModeCode, 0);
}

} // namespace
