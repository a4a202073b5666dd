// The audio-thread rings: recording and analysis push rings, block costs, the bench switch.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "qv_bridge.h"
#include "qv_viz.h"

using host_test::PluginFixture;

namespace {

class Rings : public PluginFixture {
protected:
    // The bridge's recording calls take the ring as an untyped pointer. It belongs to the current
    // object, so ask again after each start().
    void* rec() { return &plug->recordingRing(); }
};

TEST_F(Rings, RecordingRingStartsDisarmedAtTheStreamRate) {
    start();
    EXPECT_EQ(qv_recording_sample_rate(rec()), 48000.0);
    blocks(3);
    float l[256], r[256];
    // The three blocks ran while the ring was disarmed: they are neither stored nor counted as
    // dropped.
    EXPECT_EQ(qv_recording_drain(rec(), l, r, 256), 0);
    EXPECT_EQ(qv_recording_dropped_frames(rec()), 0u);
}

TEST_F(Rings, AnArmedRecordingRingHoldsExactlyTheOutput) {
    start();
    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, 60, 110));
    // This block runs before the ring is armed and must not turn up in the recording.
    block();
    qv_recording_set_enabled(rec(), true);
    EXPECT_EQ(qv_recording_first_push_time(rec()), 0.0);
    std::vector<double> expectL, expectR;
    for (int b = 0; b < 2; ++b) {
        block();
        // Copied after each block, since the next one overwrites outL and outR.
        expectL.insert(expectL.end(), outL.begin(), outL.begin() + kBlock);
        expectR.insert(expectR.end(), outR.begin(), outR.begin() + kBlock);
    }
    EXPECT_GT(qv_recording_first_push_time(rec()), 0.0);
    float l[256], r[256];
    // Two armed blocks of 64 frames; asking for 256 returns just what is there.
    ASSERT_EQ(qv_recording_drain(rec(), l, r, 256), 128);
    for (int i = 0; i < 128; ++i) {
        // The ring stores floats while the output is double, so the match is exact once the
        // expected value is narrowed the same way.
        ASSERT_EQ(l[i], static_cast<float>(expectL[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(r[i], static_cast<float>(expectR[static_cast<std::size_t>(i)])) << i;
    }
}

TEST_F(Rings, AFullRecordingRingDropsTheRest) {
    start();
    qv_recording_set_enabled(rec(), true);
    blocks(2188);
    // 2188 blocks of 64 frames are 140032; the ring holds 131072 and the remaining 8960 are
    // counted as dropped.
    EXPECT_EQ(qv_recording_dropped_frames(rec()), 8960u);
    std::vector<float> l(4096), r(4096);
    int total = 0;
    while (int n = qv_recording_drain(rec(), l.data(), r.data(), 4096)) total += n;
    EXPECT_EQ(total, 131072);
}

TEST_F(Rings, ARateChangeDisarmsTheRecordingRingUntilItsReaderArmsItAgain) {
    start();
    qv_recording_set_enabled(rec(), true);
    block();
    // A new rate disarms the ring, so a reader never gets frames of two rates in one recording.
    // The blocks that follow are not stored and not counted as dropped.
    reset(44100.0);
    EXPECT_EQ(qv_recording_sample_rate(rec()), 44100.0);
    blocks(3);
    float l[512], r[512];
    EXPECT_EQ(qv_recording_drain(rec(), l, r, 512), 0);
    EXPECT_EQ(qv_recording_dropped_frames(rec()), 0u);
    qv_recording_set_enabled(rec(), true);
    reset(44100.0);
    block();
    EXPECT_EQ(qv_recording_drain(rec(), l, r, 512), 64) << "the same rate leaves the ring armed";
}

TEST(StereoPushBuffer, StoresWhatFitsAndNothingWhileDisarmed) {
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    // Opposite signs left and right, so swapped channels would show.
    std::vector<float> l(10000, 0.5f), r(10000, -0.5f);
    EXPECT_EQ(ring->push(l.data(), r.data(), 10000), 0u);
    EXPECT_EQ(ring->droppedFrames(), 0u);
    // open() takes the state word that close() returned.
    ASSERT_TRUE(ring->open(ring->close()));
    // The ring holds 8192 frames: of 10000 offered, 1808 are dropped.
    EXPECT_EQ(ring->push(l.data(), r.data(), 10000), 8192u);
    EXPECT_EQ(ring->droppedFrames(), 1808u);
    std::vector<float> dl(100), dr(100);
    EXPECT_EQ(ring->drain(dl.data(), dr.data(), 100), 100);
    // Draining 100 frames made room for 100 of the 150 offered; the other 50 bring the dropped
    // count to 1858. The push after close() adds nothing to it.
    EXPECT_EQ(ring->push(l.data(), r.data(), 150), 100u) << "draining makes room";
    EXPECT_EQ(dr[99], -0.5f);
    ring->close();
    EXPECT_EQ(ring->push(l.data(), r.data(), 10), 0u);
    EXPECT_EQ(ring->droppedFrames(), 1858u);
}

TEST(StereoPushBuffer, ARateChangeInProgressKeepsTheRingClosedAndGenerationsWrap) {
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    std::uint64_t closed = ring->close();
    // While the rate-change bit is set in the word, open() refuses and the ring stays disarmed.
    EXPECT_FALSE(ring->open(closed | qvviz::kRingRateChangeBit));
    EXPECT_FALSE(ring->armed());
    // A state word with the highest generation, a count of 5 and the armed bit. The next
    // generation wraps to 0, and the carry must not spill into the count or the armed bit beside
    // it.
    const std::uint64_t top =
        (qvviz::kRingGenerationMask << qvviz::kRingGenerationShift) | 5u | qvviz::kRingArmedBit;
    const std::uint64_t next = qvviz::ringNextGeneration(top);
    EXPECT_EQ(next & (qvviz::kRingGenerationMask << qvviz::kRingGenerationShift), 0u);
    EXPECT_EQ(next & qvviz::kRingCountMask, 5u);
    EXPECT_TRUE(next & qvviz::kRingArmedBit);
}

TEST_F(Rings, BlockCostsAreTimedWhileTheBenchWatches) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    blocks(10);
    std::uint64_t blocksTimed = 0, overruns = 0;
    double rate = 0;
    int32_t frames = 0;
    qv_perf_block_stats(p(), &blocksTimed, &overruns, &rate, &frames);
    EXPECT_EQ(blocksTimed, 10u);
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(frames, 64);
    qv_perf_block_stats(p(), nullptr, nullptr, nullptr, nullptr);

    blocks(5000);
    std::uint64_t cursor = 0;
    std::vector<int32_t> costs(8192);
    // 5010 blocks have been timed, but one drain returns 4096 costs at most, even into a buffer of
    // 8192. The cursor still moves to 5010, so 914 costs are skipped and the next drain finds
    // nothing new.
    EXPECT_EQ(qv_perf_drain_block_costs(p(), &cursor, costs.data(), 8192), 4096);
    EXPECT_EQ(cursor, 5010u);
    EXPECT_EQ(qv_perf_drain_block_costs(p(), &cursor, costs.data(), 8192), 0);
}

TEST_F(Rings, BenchSwitchIsReferenceCounted) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    qv_set_bench_telemetry_enabled(p(), true);
    // Two users switched it on, so one leaving keeps it running; the second one leaving stops both
    // the MIDI capture and the timing.
    qv_set_bench_telemetry_enabled(p(), false);
    EXPECT_TRUE(plug->midiActivity().capturing());
    EXPECT_TRUE(plug->benchTimingEnabled());
    qv_set_bench_telemetry_enabled(p(), false);
    EXPECT_FALSE(plug->midiActivity().capturing());
    EXPECT_FALSE(plug->benchTimingEnabled());
    // One release too many leaves the count at 0 instead of below it, so a later switch-on still
    // works.
    qv_set_bench_telemetry_enabled(p(), false);
    EXPECT_EQ(plug->benchReferenceCount(), 0);
    blocks(3);
    // Starts at 99 so that the 0 below proves the call wrote its output.
    std::uint64_t timed = 99;
    qv_perf_block_stats(p(), &timed, nullptr, nullptr, nullptr);
    EXPECT_EQ(timed, 0u) << "no timing while nobody watches";
}

TEST_F(Rings, PerfDiagnosticsFollowTheEnvironmentAtCreation) {
    // The variable is read when the object is made, hence a start() for each value. The exact text
    // "1" alone switches diagnostics on.
    for (const char* value : {"1", "11", "true", "0"}) {
        setenv("QV_PERF_DIAG", value, 1);
        start();
        EXPECT_EQ(qv_perf_diag_enabled(p()), std::string(value) == "1") << value;
    }
    unsetenv("QV_PERF_DIAG");
    start();
    EXPECT_FALSE(qv_perf_diag_enabled(p()));
    setenv("QV_PERF_DIAG", "1", 1);
    start();
    // Unset after creation: the object keeps what it read, and its blocks are timed without the
    // bench switch.
    unsetenv("QV_PERF_DIAG");
    blocks(4);
    std::uint64_t timed = 0;
    qv_perf_block_stats(p(), &timed, nullptr, nullptr, nullptr);
    EXPECT_EQ(timed, 4u);
}

} // namespace
