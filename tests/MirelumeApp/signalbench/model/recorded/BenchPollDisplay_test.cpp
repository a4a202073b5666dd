// The display state on crafted engine answers and a manual clock: the first tick's fresh start,
// latching (clock, wake, newly seeded poles), crests of silence, the playhead wrap, stereo width
// and correlation, the spectrum's split staleness, the 60 Hz histories and the cost histogram.
#include "BenchPollFixture.h"

#include <cmath>

namespace {

using namespace MirelumeApp;
using bench_test::BenchPollRecorded;

constexpr double kFrame = 1 / 60.0;
const std::size_t kOut = benchIndex(QvBenchStage::output);

TEST_F(BenchPollRecorded, TheFirstTickStartsTheDisplayAndHistoriesAfresh) {
    auto poll = makePoll();
    poll->setActive(true);
    // Both values are pushed before the first tick, so the zero checks below fail if the fresh
    // start leaves any old sample in a ring.
    poll->timelineGR.push(3.0f); // left from an earlier opening
    poll->modTrace[2].push(0.7f);
    scopesAnswer(512, 0.5f, 0.5f);
    poll->tick(20.0);
    EXPECT_EQ(poll->latch.revision, 1u);
    EXPECT_EQ(poll->historyPushCount, 2u) << "one for the fill, one for the fresh sample";
    for (std::size_t row = 0; row < kBenchTimelineRows.size(); ++row) {
        const QvRing& ring = poll->timelineStage[row];
        // The loop stops one short of the capacity because the last place, oldest first, holds the
        // sample pushed after the fill. The -120 dB before it is the floor that the fill writes.
        for (std::size_t i = 0; i + 1 < ring.capacity(); ++i) ASSERT_EQ(ring.oldestFirst(i), -120.0f);
        const float newest = ring.storage[ring.head];
        // The delay has no scope tap to answer, so its fresh sample sits at the floor too. The
        // other rows read the constant 0.5, and 20 x log10(0.5) is -6.0206 dB.
        if (kBenchTimelineRows[row] == QvBenchStage::delay)
            EXPECT_EQ(newest, -120.0f);
        else
            EXPECT_NEAR(newest, -6.0206f, 1e-3f);
    }
    for (float v : poll->timelineGR.storage) ASSERT_EQ(v, 0.0f);
    for (const QvRing& ring : poll->timelineHead)
        for (float v : ring.storage) ASSERT_EQ(v, 0.0f);
    for (const QvRing& ring : poll->modTrace)
        for (float v : ring.storage) ASSERT_EQ(v, 0.0f);
    EXPECT_NEAR(poll->latch.peakDb[kOut], -6.0206f, 1e-3f);
    EXPECT_NEAR(poll->latch.crestDb[kOut], 0.0f, 1e-4f) << "a constant window has no crest";
}

TEST_F(BenchPollRecorded, ReadoutsLatchOnTheClockOnWakingAndOnNewPoles) {
    auto poll = makePoll();
    poll->setActive(true);
    scopesAnswer(0, 0.0f, 0.0f);
    double t = 5.0;
    poll->tick(t);
    ASSERT_EQ(poll->latch.revision, 1u);
    // The 8 Hz period is 0.125 s, so 0.13 s is just past it, and the next step of 0.02 s is too
    // soon for the clock.
    t += 0.13;
    poll->tick(t);
    ASSERT_EQ(poll->latch.revision, 2u) << "the 8 Hz clock";
    t += 0.02;
    poll->tick(t);
    EXPECT_EQ(poll->latch.revision, 2u);
    // The stage goes from no samples to a signal while the clock is still not due, so only the
    // waking can explain this latch.
    scopesAnswer(256, 0.3f, 0.3f);
    t += 0.02;
    poll->tick(t);
    EXPECT_EQ(poll->latch.revision, 3u) << "a stage waking latches 20 ms after the last latch";
    EXPECT_NEAR(poll->latch.peakDb[kOut], 20 * std::log10(0.3f), 1e-3f);

    // A playhead reporting its pan for the first time seeds a pole: latched at once.
    t += 0.02;
    poll->tick(t);
    // The revision is read after one more tick, so the check below counts only the latch that the
    // pan causes. Even counted from the latch at 5.13 s, the clock is not due before 5.255 s, and
    // the pan arrives at 5.21 s.
    const std::uint32_t before = poll->latch.revision;
    flat_recorder::setRecords("qv_viz_telemetry_build",
                              std::vector<QvVizHeadC>{{1, true, 0.2f, 0.0f, -0.4f}});
    t += 0.02;
    poll->tick(t);
    EXPECT_EQ(poll->latch.revision, before + 1);
    EXPECT_TRUE(poll->headPanValid[1]);
    // The latch shows the full -0.4 on the first report: a pole takes its first value as it is and
    // does not ease towards it from 0.
    EXPECT_FLOAT_EQ(poll->latch.headPan[1], -0.4f);
}

TEST_F(BenchPollRecorded, SilenceHasNoCrestAndNoRms) {
    auto poll = makePoll();
    poll->setActive(true);
    // An amplitude of 0.000005 is about -106 dB: not zero, yet counted as silence. The smoothed
    // power is then exactly 0, its level is minus infinity, and the crest is NaN because there is
    // no finite RMS to measure it against.
    scopesAnswer(256, 0.000005f, 0.000005f);
    poll->tick(1.0);
    EXPECT_TRUE(std::isnan(poll->latch.crestDb[kOut]));
    EXPECT_EQ(poll->rmsSmooth[kOut].power, 0.0f);
    EXPECT_EQ(poll->latch.rmsDb[kOut], -std::numeric_limits<float>::infinity());
}

TEST_F(BenchPollRecorded, APlayheadWrappingAcrossTheTapeSnaps) {
    struct Case {
        const char* name;
        float from, to;
        float expected;
    };
    // The playhead position is the write head (0) less the engine's head position.
    const float share = static_cast<float>(1.0 - std::exp(-0.02 / 0.15));
    // One 20 ms step of a 0.15 s pole covers 1 - exp(-0.1333), about 12.5 % of the way, so the
    // plain step goes from 0.40 to about 0.425. Going from 0.98 to 0.02 is a short move across the
    // tape's end; easing would drag the playhead back over the whole tape, so the new position is
    // taken at once.
    const Case cases[] = {{"wrap", 0.98f, 0.02f, 0.02f}, {"step", 0.40f, 0.60f, 0.40f + 0.2f * share}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat_recorder::reset();
        auto poll = makePoll();
        poll->fullMode = true;
        poll->setActive(true);
        // The engine reports the distance from the write head, so 0.98 is asked for as 0.02: 0 -
        // 0.02 wraps round to 0.98.
        flat_recorder::setAnswer("orve_get_cloud_head_position", 1.0f - c.from);
        poll->tick(1.0);
        ASSERT_NEAR(poll->headPosPole[0].value, c.from, 1e-5f);
        flat_recorder::setAnswer("orve_get_cloud_head_position", 1.0f - c.to);
        poll->tick(1.0 + 0.02);
        EXPECT_NEAR(poll->headPosPole[0].value, c.expected, 2e-4f);
    }
}

TEST_F(BenchPollRecorded, WidthAndCorrelationFollowTheirPath) {
    struct Case {
        const char* name;
        std::uint32_t available;
        float width, correlation; // of the telemetry frame
        bool approx;
        float expectedCorrelation, expectedWidth;
    };
    // The output window alternates 0.6 and 0.4 on the left over a steady 0.5 on the right: with no
    // mean removed that is a correlation of 0.25 / sqrt(0.26 x 0.25).
    const float approxCorrelation = static_cast<float>(0.25 / std::sqrt(0.26 * 0.25));
    // The value 5 sets bits 1 and 4, and without bit 4 the correlation comes from the scope
    // window. When the width is missing or the path is approximate, the width is 1 less the size
    // of the correlation: -0.5 gives 0.5, and about 0.981 gives about 0.019.
    const Case cases[] = {
        {"exact", 5u, 0.3f, 0.5f, false, 0.5f, 0.3f},
        {"exact, width missing", 5u, std::nanf(""), -0.5f, false, -0.5f, 0.5f},
        {"no bit 4", 1u, 0.3f, 0.5f, true, approxCorrelation, 1.0f - approxCorrelation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture clears the recorder once per test, not once per case, so each case clears
        // the previous one's answers itself.
        flat_recorder::reset();
        auto poll = makePoll();
        poll->setActive(true);
        std::vector<OrvaneScopePointC> window;
        // Over each pair of points the left square averages (0.36 + 0.16) / 2 = 0.26 and the
        // product with the right (0.30 + 0.20) / 2 = 0.25, the numbers used above.
        for (int i = 0; i < 512; ++i) window.push_back({i % 2 ? 0.4f : 0.6f, 0.5f});
        flat_recorder::setRecords("orve_copy_scope_frame", window);
        flat_recorder::setAnswer("orve_copy_scope_frame", 512);
        QvVizTelemetryFrameC frame{};
        frame.available = c.available;
        frame.stereo_width = c.width;
        frame.stereo_correlation = c.correlation;
        flat_recorder::setVizFrame(frame);
        poll->tick(1.0);
        EXPECT_EQ(poll->correlationApprox, c.approx);
        EXPECT_TRUE(poll->correlationValid);
        // Only one tick has run, so the first value has to be shown in full, without easing.
        EXPECT_NEAR(poll->correlationShown, c.expectedCorrelation, 1e-5f);
        EXPECT_NEAR(poll->widthShown, c.expectedWidth, 1e-5f);
    }
}

TEST_F(BenchPollRecorded, TheSplitOutlivesHalfASecondWithoutSpectrum) {
    struct Case {
        const char* name;
        int missingTicks;
        bool kept;
    };
    // At 60 ticks a second, 24 missing ticks last 0.4 s and 36 last 0.6 s, one on each side of the
    // half second.
    const Case cases[] = {{"0.4 s", 24, true}, {"0.6 s", 36, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat_recorder::reset();
        auto poll = makePoll();
        poll->setActive(true);
        QvVizTelemetryFrameC frame{};
        frame.available = 5u;
        frame.material_transient = 0.2f;
        frame.material_harmonic = 0.6f;
        frame.spectrum_bands[3] = 0.5f;
        frame.spectral_centroid = 0.3f;
        flat_recorder::setVizFrame(frame);
        double t = 1.0;
        poll->tick(t);
        ASSERT_TRUE(poll->bandSmooth.transient.seeded);
        // The share is the transient's part of both materials: 0.2 / (0.2 + 0.6) = 0.25.
        EXPECT_FLOAT_EQ(poll->latch.transientShare, 0.25f);
        // An empty frame has no available bits, so from here on every tick goes without a
        // spectrum.
        flat_recorder::setVizFrame(QvVizTelemetryFrameC{});
        for (int i = 0; i < c.missingTicks; ++i) poll->tick(t += kFrame);
        EXPECT_EQ(poll->bandSmooth.transient.seeded, c.kept);
        EXPECT_EQ(poll->bandSmooth.harmonic.seeded, c.kept);
        EXPECT_FALSE(poll->bandSmooth.available);
        EXPECT_TRUE(poll->bandSmooth.centroid.seeded) << "the features wait for the next spectrum";
    }
}

TEST_F(BenchPollRecorded, HistoriesAdvanceSixtyTimesASecondOfRealTime) {
    struct Case {
        const char* name;
        double gap;
        std::uint64_t pushes; // samples added to each ring
        bool stale;
    };
    // The 20 ms gap owes 0.02 x 60 = 1.2 samples and pushes one; 0.5 s owes 30. After 20 s the
    // 1200 owed are not made up: the rings are filled afresh and get a single new sample.
    const Case cases[] = {
        {"a 20 ms frame", 0.02, 1, false}, {"0.5 s", 0.5, 30, false}, {"20 s", 20.0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat_recorder::reset();
        auto poll = makePoll();
        poll->setActive(true);
        poll->tick(3.0);
        const std::uint64_t samples = poll->timelineGR.pushCount;
        const std::uint64_t pushes = poll->historyPushCount;
        poll->tick(3.0 + c.gap);
        EXPECT_EQ(poll->timelineGR.pushCount - samples, c.pushes);
        // This counter goes up once per round of pushing, however many samples the round adds, so
        // 30 samples count as 1. A stale tick counts its fill as well, which a ring's own
        // pushCount does not show.
        EXPECT_EQ(poll->historyPushCount - pushes, c.stale ? 2u : 1u);
    }
}

TEST_F(BenchPollRecorded, ABacklogBeyondEightSecondsIsDropped) {
    auto poll = makePoll();
    // Eight seconds at 60 a second are 480 samples. The other 20.3 owed are thrown away, fraction
    // included, so a long gap cannot hold up later ticks.
    poll->historyDue = 500.3;
    poll->pushHistories(false, 0.0);
    EXPECT_EQ(poll->timelineGR.pushCount, 480u);
    EXPECT_EQ(poll->historyDue, 0.0);
}

TEST_F(BenchPollRecorded, CostsFallIntoFifteenMicrosecondBins) {
    auto poll = makePoll();
    for (float c : {10.0f, 14.9f, 15.0f, 900.0f, std::nanf("")}) poll->cost.push(c);
    // The costs went straight into the ring, so the count that the drain would keep is set by
    // hand.
    poll->costCount = 5;
    poll->rebuildCostHistogram();
    EXPECT_EQ(poll->costHistogram[0], 3) << "10, 14.9 and the NaN";
    EXPECT_EQ(poll->costHistogram[1], 1);
    // 900 / 15 would be bin 60, so a cost beyond the range is counted in bin 39 and not lost.
    EXPECT_EQ(poll->costHistogram[39], 1);
    EXPECT_EQ(poll->costHistogramPeak, 3);
}

TEST_F(BenchPollRecorded, TheCpuShareIsTheNinetyNinthPercentileOverTheBudget) {
    auto poll = makePoll();
    poll->costP99 = 320.0f;
    poll->budgetMicros = 10666.7f;
    poll->latchReadouts();
    // 320 of 10666.7 microseconds is 3 %.
    EXPECT_NEAR(poll->latch.cpuPercent, 3.0f, 1e-4f);
    // With no budget known the share reads 0, which avoids a division by zero.
    poll->budgetMicros = 0.0f;
    poll->latchReadouts();
    EXPECT_EQ(poll->latch.cpuPercent, 0.0f);
}

} // namespace
