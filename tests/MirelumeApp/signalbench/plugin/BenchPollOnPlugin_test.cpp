// The poller over the real plug-in object playing notes, on one thread: blocks are processed
// between ticks 1/60 s apart on a manual clock. MIDI note-ons become MIDI spans with their
// velocities, the scripted auto-play becomes auto-player spans, the stages carry level, block
// costs arrive with the fixture's budget, the spectrum appears; reopening the bench starts its
// MIDI and cost data afresh.
#include "BenchPollFixture.h"

#include "AllocationCounter.h"

#include "qv_bridge.h"

#include <algorithm>

namespace {

using bench_test::BenchPollOnPlugin;
using iplug::IMidiMsg;
using namespace MirelumeApp;

TEST_F(BenchPollOnPlugin, MidiNotesBecomeMidiSpansAndTheChainCarriesLevel) {
    openBench();
    poll->setActive(true);
    EXPECT_EQ(plug->benchReferenceCount(), 1);
    frame();

    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 101));
    frame();
    // The block that starts the voice and the tick that reads it lie in the same frame, so the
    // record and the voice are matched at once, with no tick in which the source is unknown.
    ASSERT_EQ(poll->notes.count, 1) << "the strike is seen in the tick that drains the note-on";
    EXPECT_EQ(poll->notes.buffer[0].source, QvNoteSource::midi);
    EXPECT_EQ(poll->notes.buffer[0].velocity, 101);
    EXPECT_EQ(poll->notes.buffer[0].note, 60);
    EXPECT_EQ(poll->midiLog.count, 1);

    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 67, 44));
    bool spectrum = false;
    float resA = 0.0f, dry = 0.0f, out = 0.0f;
    for (int i = 0; i < 40; ++i) {
        frame();
        // The lowest bit of the mask marks the spectrum as available. It is collected over the 40
        // ticks because a single tick may come without one; the peaks are collected the same way.
        spectrum = spectrum || (poll->telemetry.available & 1u) != 0;
        resA = std::max(resA, poll->level[benchIndex(QvBenchStage::resA)].peak);
        dry = std::max(dry, poll->level[benchIndex(QvBenchStage::dry)].peak);
        out = std::max(out, poll->level[benchIndex(QvBenchStage::output)].peak);
        // The tick copies no scope for the delay stage, so its level keeps the default and its
        // timeline row below stays at the -120 dB floor.
        ASSERT_EQ(poll->level[benchIndex(QvBenchStage::delay)], QvStageLevel{});
    }
    ASSERT_EQ(poll->notes.count, 2);
    EXPECT_EQ(poll->notes.buffer[1].source, QvNoteSource::midi);
    EXPECT_EQ(poll->notes.buffer[1].velocity, 44);
    EXPECT_GT(resA, kBenchSilence);
    EXPECT_GT(dry, kBenchSilence);
    EXPECT_GT(out, kBenchSilence);
    EXPECT_GT(poll->latch.peakDb[benchIndex(QvBenchStage::output)], -100.0f);
    for (float v : poll->timelineStage[5].storage) ASSERT_EQ(v, -120.0f) << "the delay row";
    EXPECT_TRUE(spectrum) << "the analysis ring had audio";

    // The budget is the length of one block: 64 frames / 48000 Hz = 1333.3 microseconds.
    EXPECT_NEAR(poll->budgetMicros, 1333.3f, 0.05f);
    EXPECT_EQ(poll->blockFrames, 64);
    EXPECT_EQ(poll->sampleRateHz, 48000.0);
    EXPECT_GT(poll->costCount, 0);
    EXPECT_GT(poll->costP99, 0.0f);
}

TEST_F(BenchPollOnPlugin, ScriptedAutoPlayBecomesAutoPlayerSpansAfterFiftyMilliseconds) {
    openBench();
    poll->setActive(true);
    frame();
    facade->startScriptedAutoPlay();
    int checked = 0;
    for (int i = 0; i < 180; ++i) {
        frame();
        for (int k = 0; k < poll->notes.count; ++k) {
            const QvNoteSpan& span = poll->notes.buffer[static_cast<std::size_t>(k)];
            // A young span stays unknown because a MIDI record might still claim it. Once it is
            // older than the window it goes to the auto-player; an age exactly equal to the window
            // still counts as young.
            if (now - span.t0 > QvNoteLog::kAttributionWindow) {
                ASSERT_EQ(span.source, QvNoteSource::autoPlayer) << "tick " << i;
                ++checked;
            } else {
                ASSERT_EQ(span.source, QvNoteSource::unknown) << "tick " << i;
            }
        }
    }
    // The counter goes up once per span and tick, so it proves that the branch was reached and is
    // not a number of notes.
    EXPECT_GT(checked, 0) << "the auto-player played";
    EXPECT_TRUE(poll->autoRunning);
    EXPECT_TRUE(poll->transportRunning);
}

TEST_F(BenchPollOnPlugin, ReopeningTheBenchStartsMidiAndCostsAfresh) {
    openBench();
    // Another bench user times blocks before this one opens: those costs are never drained.
    qv_set_bench_telemetry_enabled(p(), true);
    // These 30 costs are captured before the poller opens. Activation takes the current block
    // count as its cursor, so they lie behind it.
    blocks(30);
    poll->setActive(true);
    EXPECT_EQ(plug->benchReferenceCount(), 2);
    // The blocks are rendered by hand because frame() picks 12 or 13 itself, and the test needs to
    // know that exactly 13 costs arrive.
    blocks(13);
    now += 1 / 60.0;
    poll->tick(now);
    EXPECT_EQ(poll->costCount, 13);

    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 64, 80));
    frame();
    EXPECT_EQ(poll->midiLog.count, 1);

    poll->setActive(false);
    EXPECT_EQ(plug->benchReferenceCount(), 1);
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 65, 80));
    // The other user keeps the capture on, so a note and five block costs pile up while the poller
    // is closed. Activation has to skip them as well as empty its own data.
    blocks(5);
    poll->setActive(true);
    // The log and the costs are already empty before the next tick, so the clearing happens in
    // setActive and not in the drain.
    EXPECT_EQ(poll->midiLog.count, 0);
    EXPECT_EQ(poll->costCount, 0);
    EXPECT_EQ(poll->costHistogramPeak, 0);
    now += 1 / 60.0;
    poll->tick(now);
    EXPECT_EQ(poll->costCount, 0) << "nothing rendered since the bench reopened";

    poll.reset();
    EXPECT_EQ(plug->benchReferenceCount(), 1) << "destroying the active poller disables its capture";
    // Balances the enable made at the start of the test on behalf of the other user.
    qv_set_bench_telemetry_enabled(p(), false);
}

TEST_F(BenchPollOnPlugin, AfterTheDetachTheDisableNoLongerReachesTheBridge) {
    openBench();
    poll->setActive(true);
    // The detach comes first on purpose: the poller's disable then finds no plug-in and is
    // dropped, so the count stays at 1 until the editor's close sets it to 0.
    facade->detachPlugin();
    poll->setActive(false);
    EXPECT_EQ(plug->benchReferenceCount(), 1);
    plug->OnUIClose();
    EXPECT_EQ(plug->benchReferenceCount(), 0) << "the editor's close ends the capture";
}

TEST_F(BenchPollOnPlugin, ATickOfAPlayingEngineAllocatesNothing) {
    openBench();
    poll->setActive(true);
    facade->startScriptedAutoPlay();
    // Half a second of playing lets buffers and one-time setup settle before the count begins.
    for (int i = 0; i < 30; ++i) frame();
    std::int64_t allocations = 0;
    for (int i = 0; i < 600; ++i) {
        // The steps of frame() are written out so that the scope covers the tick alone; rendering
        // may allocate without being counted.
        blocks(i % 2 == 0 ? 12 : 13);
        now += 1 / 60.0;
        testing_support::AllocationScope scope;
        poll->tick(now);
        allocations += scope.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(poll->notes.count, 0) << "the engine played";
    EXPECT_GT(poll->costCount, 0);
}

TEST_F(BenchPollOnPlugin, AFullLayoutTickAllocatesOnlyForThePatchReadback) {
    openBench();
    poll->fullMode = true;
    poll->setActive(true);
    facade->startScriptedAutoPlay();
    for (int i = 0; i < 30; ++i) frame();
    int slowReads = 0;
    std::int64_t elsewhere = 0;
    for (int i = 0; i < 600; ++i) {
        blocks(i % 2 == 0 ? 12 : 13);
        now += 1 / 60.0;
        // The due time moves when a slow read is made, so comparing it before and after the tick
        // tells which ticks did one. Allocations are added up for the other ticks.
        const double due = poll->slowReadDue;
        testing_support::AllocationScope scope;
        poll->tick(now);
        // The readback copies the patch (its slot and route lists) every 0.25 s.
        if (poll->slowReadDue != due)
            ++slowReads;
        else
            elsewhere += scope.Count();
    }
    EXPECT_EQ(elsewhere, 0);
    // 600 ticks of 1/60 s last 10 s, which gives about 40 reads at 0.25 s. A read can slip by a
    // tick, to 16 ticks apart, which still leaves 37, so 35 is a loose lower bound.
    EXPECT_GE(slowReads, 35);
    EXPECT_GT(poll->tapeBinsValid, 0);
}

} // namespace
