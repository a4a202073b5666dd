/*
 * Checks how captured frames with uneven time stamps are laid onto the even slots of an output
 * movie. A frame's slot count depends on when its successor arrives, so advance returns the frame
 * before the one just given, and finish releases the last. The helper run plays a list of stamps
 * through that order and collects the emissions, which the tests compare as first slot, slot
 * count, scene time and scene step. Together they cover steady input, repeated, backward and
 * invalid stamps, faster input, long gaps and extreme values.
 */
#include "OrvaneKit/export/ExportFrameTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::ExportFrameTimeline;
using Emission = ExportFrameTimeline::Emission;

namespace {

// Every emission of a run: one per advance that gave one, then finish's.
std::vector<Emission> run(ExportFrameTimeline timeline, const std::vector<double>& stamps) {
    // The timeline is taken by value, so a run works on its own copy and the const entries of a
    // case table can be used directly.
    std::vector<Emission> emissions;
    for (double stamp : stamps)
        if (auto emission = timeline.advance(stamp)) emissions.push_back(*emission);
    if (auto last = timeline.finish()) emissions.push_back(*last);
    return emissions;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(ExportFrameTimeline, RatesNotAboveZeroBecomeThirty) {
    EXPECT_EQ(ExportFrameTimeline(0.0, true, -5.0).outputFrameRate(), 30.0);
    EXPECT_EQ(ExportFrameTimeline(notANumber, false, notANumber).outputFrameRate(), 30.0);
    EXPECT_FALSE(ExportFrameTimeline(60.0, false, 30.0).usesCapturedStamps());
    EXPECT_EQ(ExportFrameTimeline(60.0, true, 30.0).outputFrameRate(), 60.0);
    // Unused stamps with a fallback of 0: frames still 1/30 s apart.
    EXPECT_EQ(run(ExportFrameTimeline(30.0, false, 0.0), {5.0, 5.0, 5.0}).size(), 3u);
}

TEST(ExportFrameTimeline, FramesOnTheGridGetOneSlotEach) {
    std::vector<double> stamps;
    for (int k = 0; k < 90; ++k) stamps.push_back(12.5 + k / 30.0); // the first stamp is take time 0
    // Of the 90 emissions 89 come from advance and the last from finish.
    const auto emissions = run(ExportFrameTimeline(), stamps);
    ASSERT_EQ(emissions.size(), 90u);
    std::int64_t slots = 0;
    for (std::size_t k = 0; k < emissions.size(); ++k) {
        EXPECT_EQ(emissions[k].firstSlot, static_cast<std::int64_t>(k));
        EXPECT_EQ(emissions[k].slotCount, 1);
        // The first stamp, 12.5, is subtracted from the others, so scene time starts at 0 whatever
        // clock the stamps came from.
        EXPECT_NEAR(emissions[k].sceneTime, static_cast<double>(k) / 30.0, 1e-9);
        EXPECT_NEAR(emissions[k].sceneDelta, 1.0 / 30.0, 1e-9);
        slots += emissions[k].slotCount;
    }
    EXPECT_EQ(slots, 90);
}

TEST(ExportFrameTimeline, TableOfStampRuns) {
    struct Case {
        const char* what;
        ExportFrameTimeline timeline;
        std::vector<double> stamps;
        std::vector<Emission> expected;
    };
    const double third = 1.0 / 30.0;
    // Expected values read first slot, slot count, scene time, scene step. The first frame has no
    // predecessor and gets a step of 1/30 s. In the first case the two frames at 1/30 s share slot
    // 1, and the later one replaces the earlier. In the last case 0.05 * 30 is 1.5 and rounds to
    // 2, 0.2 * 30 is 6, and the final step of 0.15 s is cut to 1/15 s.
    const std::vector<Case> cases = {
        {"a repeated stamp skips the earlier frame",
         ExportFrameTimeline(),
         {0.0, third, third, 2 * third},
         {{0, 1, 0.0, third}, {1, 1, third, third}, {2, 1, 2 * third, third}}},
        {"a smaller stamp counts as the largest seen",
         ExportFrameTimeline(),
         {0.0, 2 * third, third, 3 * third},
         {{0, 2, 0.0, third}, {2, 1, 2 * third, 2 * third}, {3, 1, 3 * third, third}}},
        {"a stamp that is not a number takes its index's time before the base is subtracted",
         ExportFrameTimeline(),
         {12.5, notANumber, 12.5 + 2 * third},
         {{0, 2, 0.0, third}, {2, 1, 2 * third, 2 * third}}},
        {"unused stamps time frame k at k/30",
         ExportFrameTimeline(30.0, false, 30.0),
         {7.0, 0.0, 99.0},
         {{0, 1, 0.0, third}, {1, 1, third, third}, {2, 1, 2 * third, third}}},
        {"a tie rounds away from zero: 0.05 s is slot 2",
         ExportFrameTimeline(),
         {0.0, 0.05, 0.2},
         {{0, 2, 0.0, third}, {2, 4, 0.05, 0.05}, {6, 1, 0.2, 1.0 / 15.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto emissions = run(c.timeline, c.stamps);
        ASSERT_EQ(emissions.size(), c.expected.size());
        for (std::size_t i = 0; i < emissions.size(); ++i) {
            EXPECT_EQ(emissions[i].firstSlot, c.expected[i].firstSlot) << i;
            EXPECT_EQ(emissions[i].slotCount, c.expected[i].slotCount) << i;
            EXPECT_NEAR(emissions[i].sceneTime, c.expected[i].sceneTime, 1e-12) << i;
            EXPECT_NEAR(emissions[i].sceneDelta, c.expected[i].sceneDelta, 1e-12) << i;
        }
    }
}

TEST(ExportFrameTimeline, SixtyFramesASecondSkipAboutEveryOtherFrame) {
    std::vector<double> stamps;
    for (int k = 0; k < 120; ++k) stamps.push_back(k / 60.0);
    const auto emissions = run(ExportFrameTimeline(), stamps);
    // Frame k falls at k / 2 slots, so 1 and 2 share slot 1, 3 and 4 share slot 2, and the later
    // of each pair stays. Exact halves make that 61 emissions. The tolerance of 2 allows for k /
    // 60.0 landing just beside a half.
    EXPECT_NEAR(static_cast<double>(emissions.size()), 60.0, 2.0);
    std::int64_t next = 0;
    for (std::size_t i = 0; i < emissions.size(); ++i) {
        EXPECT_EQ(emissions[i].firstSlot, next) << "slots follow each other";
        next = emissions[i].firstSlot + emissions[i].slotCount;
        // The last frame, emitted by finish, follows the one before it by 1/60 s.
        if (i + 1 < emissions.size()) {
            EXPECT_NEAR(emissions[i].sceneDelta, 1.0 / 30.0, 1e-9) << i;
        }
    }
    EXPECT_NEAR(emissions.back().sceneDelta, 1.0 / 60.0, 1e-9);
}

TEST(ExportFrameTimeline, AOneSecondGapHoldsTheFrameBeforeIt) {
    const double third = 1.0 / 30.0;
    const auto emissions =
        run(ExportFrameTimeline(), {0.0, third, 2 * third, 1.0 + 2 * third, 1.0 + 3 * third});
    ASSERT_EQ(emissions.size(), 5u);
    EXPECT_EQ(emissions[2].firstSlot, 2);
    // The held frame sits in slot 2 and its successor in slot 32, so it fills 30 slots and the
    // movie shows a still picture instead of a hole.
    EXPECT_NEAR(static_cast<double>(emissions[2].slotCount), 30.0, 1.0);
    EXPECT_NEAR(emissions[3].sceneDelta, 1.0 / 15.0, 1e-12) << "the step is limited to 1/15 s";
    EXPECT_NEAR(emissions[4].sceneDelta, third, 1e-9);
}

TEST(ExportFrameTimeline, FinishGivesTheLastFrameOneSlotOnce) {
    ExportFrameTimeline timeline;
    EXPECT_FALSE(timeline.finish()) << "nothing pending";
    EXPECT_FALSE(timeline.advance(3.0)) << "the first frame waits for its successor";
    const auto last = timeline.finish();
    ASSERT_TRUE(last);
    // The only stamp is its own base, so 3.0 becomes scene time 0.
    EXPECT_EQ(*last, (Emission{0, 1, 0.0, 1.0 / 30.0}));
    EXPECT_FALSE(timeline.finish());
    // Huge stamps never overflow the slot arithmetic.
    ExportFrameTimeline far;
    far.advance(0.0);
    // The slot for 1e300 lies far outside a 64-bit integer, so it has to be limited before
    // conversion; the count must still come out positive.
    const auto emission = far.advance(1.0e300);
    ASSERT_TRUE(emission);
    EXPECT_EQ(emission->firstSlot, 0);
    EXPECT_GT(emission->slotCount, 0);
    // The index time of this third frame, 2/30 s, lies behind the largest stamp seen. It therefore
    // counts as that stamp, falls in the pending frame's slot and releases nothing.
    EXPECT_FALSE(far.advance(std::numeric_limits<double>::infinity()))
        << "an infinite stamp stands for its index";
}
