// The full layout's cache of rarely changing texts: the first refresh builds the readback lines,
// the timing values and the step text; an unchanged poll formats nothing (not one allocation); each
// of the four inputs rebuilds only its own texts; the grain path buckets are emptied in place, so a
// frame's grains reuse the last frame's storage.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFullCache.h"

#include "AllocationCounter.h"

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;

// One cache is taken through successive states of a single poll, so each step also checks what the
// earlier refreshes left behind: first build, unchanged poll, new readback, new latch with rate
// and step, then a NaN rate.
TEST(BenchFullCache, RefreshRebuildsOnlyWhatChanged) {
    auto poll = makePoll();
    poll->readback.resonatorStructure = 0.5f;
    poll->costCount = 10;
    poll->budgetMicros = 1333.33f;
    poll->latch.costP50 = 120;
    poll->autoStep = 7;
    QvBenchFullCache cache;
    // A fresh poll starts at revision 0, so -1 guarantees that the first refresh sees a difference
    // and builds the lines.
    EXPECT_EQ(cache.revision, -1);
    EXPECT_TRUE(cache.lines.empty() && cache.systemValues.empty() && cache.grainPaths.empty() &&
                cache.grainTrailPaths.empty());

    cache.refresh(*poll);
    ASSERT_EQ(cache.lines.size(), 10u);
    EXPECT_EQ(cache.lines[2], "MODAL  st .50");
    EXPECT_EQ(cache.lines[8], "GR n/a");
    EXPECT_EQ(cache.revision, 0);
    ASSERT_EQ(cache.systemValues.size(), 5u);
    EXPECT_EQ(cache.systemValues[0], "120 \u00B5s");
    EXPECT_EQ(cache.systemValues[2], "1333 \u00B5s");
    EXPECT_EQ(cache.latchRevision, std::optional<std::uint32_t>(0));
    EXPECT_EQ(cache.stepsText, "steps 7");
    EXPECT_EQ(cache.sampleRateText, "") << "no rate reported yet: nothing built";
    EXPECT_EQ(cache.blockText, "");

    // Compares buffer addresses instead of text, because a string rebuilt to the same words would
    // still compare equal. The order fixes the indices used below: 0 to 9 are the lines, 10 to 14
    // the timing values, 15 the step text and 16 the rate.
    const auto identity = [&] {
        std::vector<const QChar*> out;
        for (const QString& s : cache.lines) out.push_back(s.constData());
        for (const QString& s : cache.systemValues) out.push_back(s.constData());
        out.push_back(cache.stepsText.constData());
        out.push_back(cache.sampleRateText.constData());
        return out;
    };
    {
        // Taken before the counting scope opens, since filling the vector allocates; the second
        // identity() call likewise comes after the count is read.
        const auto before = identity();
        testing_support::AllocationScope allocations;
        cache.refresh(*poll);
        EXPECT_EQ(allocations.Count(), 0) << "an unchanged poll formats nothing";
        EXPECT_EQ(identity(), before);
    }

    poll->readback.resonatorStructure = 0.25f;
    ++poll->readbackRevision;
    poll->latch.costP50 = 200; // moved, but not latched again
    const auto before = identity();
    cache.refresh(*poll);
    EXPECT_EQ(cache.lines[2], "MODAL  st .25");
    EXPECT_NE(cache.lines[2].constData(), before[2]);
    EXPECT_EQ(cache.systemValues[0], "120 \u00B5s") << "a new readback leaves the timing values";
    EXPECT_EQ(cache.systemValues[0].constData(), before[10]);
    EXPECT_EQ(cache.stepsText.constData(), before[15]);

    // The cost of 200 set earlier shows only now, because the timing values follow the latch
    // revision and not the cost itself.
    ++poll->latch.revision;
    poll->sampleRateHz = 48000;
    poll->blockFrames = 64;
    poll->autoStep = 8;
    cache.refresh(*poll);
    EXPECT_EQ(cache.systemValues[0], "200 \u00B5s");
    EXPECT_EQ(cache.sampleRateText, "48.0 kHz");
    EXPECT_EQ(cache.blockText, "64 smp");
    EXPECT_EQ(cache.shownRate, 48000);
    EXPECT_EQ(cache.shownFrames, 64);
    EXPECT_EQ(cache.stepsText, "steps 8");

    // NaN compares unequal even to itself, so a rate check has to treat it deliberately; the old
    // "48.0 kHz" must not stay on screen.
    poll->sampleRateHz = std::numeric_limits<double>::quiet_NaN();
    cache.refresh(*poll);
    EXPECT_EQ(cache.sampleRateText, "") << "a NaN rate counts as a change, and as no rate";
}

} // namespace

namespace {

TEST(BenchFullCache, GrainBucketsAreEmptiedInPlace) {
    QvBenchFullCache cache;
    // Each grain bucket comes with four trail buckets, so 20 gives 80 and the later 5 gives 20.
    cache.resetGrainPaths(20);
    ASSERT_EQ(cache.grainPaths.size(), 20u);
    ASSERT_EQ(cache.grainTrailPaths.size(), 80u);
    // The 96 shapes wrap round the buckets: grain buckets 0 to 15 get five ellipses and 16 to 19
    // four, trail buckets 0 to 15 get two rectangles and the others one.
    const auto fill = [&] {
        for (int i = 0; i < 96; ++i) {
            cache.grainPaths[static_cast<std::size_t>(i % 20)].addEllipse(QRectF(i, 10, 4, 4));
            cache.grainTrailPaths[static_cast<std::size_t>(i % 80)].addRect(QRectF(i, 20, 8, 2));
        }
    };
    // This first fill grows the paths' storage and so stays outside the counting scope; only the
    // repeat has to manage without allocating.
    fill();
    {
        testing_support::AllocationScope allocations;
        cache.resetGrainPaths(20);
        for (const QPainterPath& path : cache.grainPaths) EXPECT_TRUE(path.isEmpty());
        for (const QPainterPath& path : cache.grainTrailPaths) EXPECT_TRUE(path.isEmpty());
        fill();
        EXPECT_EQ(allocations.Count(), 0) << "the same grains again reuse the paths' storage";
    }
    cache.resetGrainPaths(5);
    EXPECT_EQ(cache.grainPaths.size(), 5u);
    EXPECT_EQ(cache.grainTrailPaths.size(), 20u);
    EXPECT_TRUE(cache.grainPaths[0].isEmpty());
}

} // namespace
