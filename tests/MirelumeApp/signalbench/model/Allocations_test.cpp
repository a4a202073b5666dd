// The bench's value types run every display frame: after construction nothing but a new MIDI
// text allocates (the summary line reuses its room), and a frame recorded without a report
// allocates nothing either.
#include "AllocationCounter.h"

#include "signalbench/model/QvBandSmoother.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchHeat.h"
#include "signalbench/model/QvBenchLevels.h"
#include "signalbench/model/QvCostStats.h"
#include "signalbench/model/QvGonioHistory.h"
#include "signalbench/model/QvMidiLog.h"
#include "signalbench/model/QvNoteLog.h"
#include "signalbench/model/QvScopeSmoother.h"
#include "signalbench/model/QvSpliceLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using namespace MirelumeApp;

// Builds all objects first, then opens a counting scope around 300 simulated frames and expects no
// allocation in it. A second scope at the end shows that the counter does react when a new MIDI
// text is appended.
TEST(BenchAllocations, OnlyANewMidiTextAllocates) {
    QvMidiLog midi;
    // Fills the log before counting starts, as each new text may allocate. The last argument
    // alternates, so both kinds of entry are present.
    for (int i = 0; i < 45; ++i) midi.append(i * 0.01, QvMidiLog::text(0x90, 60, 100), i % 2 == 0);
    QvNoteLog notes;
    QvPendingNoteOns pending;
    QvSpliceLog splices;
    std::array<float, 600> costs{};
    std::array<float, 2048> left{}, right{};
    // Two quiet tones of different height, so the level, scope and stereo code works on signals
    // that are not zero and differ between the channels.
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.6f * std::sin(0.05f * static_cast<float>(i));
        right[i] = 0.4f * std::cos(0.05f * static_cast<float>(i));
    }
    QvPeakBallistics meter;
    QvRmsSmoother rms;
    QvOnePole pole;
    QvAsymPole asym;
    QvScaleFollower follower;
    QvReadoutClock clock;
    QvScopeSmoother scope;
    QvGonioHistory gonio;
    QvBandSmoother bands;
    // The report is switched on, but both clocks return constants, so no time passes on them
    // during the run; the frame count at the end relies on no report coming in between.
    QvBenchDiagSetup setup;
    setup.enabled = true;
    setup.hostTime = [] { return std::uint64_t{42}; };
    setup.mediaTime = [] { return 0.5; };
    setup.sink = [](const std::string&) {};
    auto diag = std::make_unique<QvBenchDiag>(setup);

    // Everything above may allocate; from here on each allocation counts.
    testing_support::AllocationScope scope0;
    // Collects results that would otherwise go unused; the check after the loop reads the sum.
    unsigned checksum = 0;
    for (int tick = 0; tick < 300; ++tick) {
        const double now = tick / 60.0;
        midi.refreshLatestLine();
        // Also true at tick 0, so the filled log is refreshed once and then cleared. Nothing is
        // appended inside the loop, so the later refreshes run on an empty log.
        if (tick % 50 == 0) midi.clear();
        std::array<QvVoiceSample, 4> voices{};
        for (int s = 0; s < 4; ++s)
            voices[static_cast<std::size_t>(s)] = {s, static_cast<std::uint32_t>(tick / (5 + s)), 60 + s,
                                                   tick % 7 != 0};
        // One display frame's order for the notes: a pending note-on is pushed, the voices are
        // observed, the pending ones are attributed to what was observed, and only then are old
        // notes pruned, all with the same time.
        pending.push(60 + tick % 4, 90, now);
        notes.observe(voices, now);
        pending.attribute(notes, now);
        notes.prune(now);
        // Runs at ticks 99, 199 and 299, so removal from the front is covered as well as pruning
        // by age.
        if (tick % 100 == 99) notes.removeFront(3);
        splices.append({now, 0.5f, 0.5f, tick % 3});
        splices.prune(now);
        // Refilled on each tick because heapSort works in place; otherwise all later ticks would
        // sort values already in order.
        for (std::size_t i = 0; i < costs.size(); ++i)
            costs[i] = static_cast<float>((i * 7919 + tick) % 1000);
        QvCostStats::heapSort(costs);
        checksum += static_cast<unsigned>(QvCostStats::rank(600, 0.5) + QvCostStats::rank(600, 0.99));
        const QvStageLevel level = QvBenchMeters::measure(left, right);
        meter.update(level.peak, 1 / 60.0);
        rms.update(level.rms, 1 / 60.0);
        pole.update(level.peak, 1 / 60.0, 0.15);
        asym.update(level.rms, 1 / 60.0, 0.02, 0.25);
        follower.update(level.peak, 1 / 60.0);
        checksum += clock.advance(1 / 60.0);
        scope.update(left, 2048, 1 / 60.0);
        gonio.update(left, right, 2048, 256, 1 / 60.0);
        // Resets at ticks 0, 60, 120, 180 and 240, so the updates that follow a reset are inside
        // the counted window too.
        if (tick % 60 == 0) {
            scope.reset();
            gonio.reset();
            bands.reset();
        }
        checksum += QvBenchHeat::rgb(static_cast<float>(tick % 100) / 100.0f)[0];
        { QvBenchRegionTimer timer(diag.get(), QvBenchDiagRegion::spectrum); }
        diag->record(1000, 2000, tick % 2 == 0, 1280, 760);
    }
    EXPECT_EQ(scope0.Count(), 0);
    EXPECT_GT(checksum, 0u);
    // All 300 calls to record are still counted, which shows that the zero above covers plain
    // frames without a report.
    EXPECT_EQ(diag->frames, 300) << "no report came in this window";

    testing_support::AllocationScope appending;
    midi.append(9.0, QvMidiLog::text(0x9F, 127, 127), false);
    EXPECT_GT(appending.Count(), 0) << "a new text is a new string";
}

} // namespace
