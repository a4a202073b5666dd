/*
 * Checks two independent helpers: the rounding of a pitch to whole semitones, and the choice of a
 * random offset from a short candidate list. An offset takes two steps: the list is built first,
 * then a draw from 0 up to just below 1 picks one of its entries.
 */
#include "granular/PitchSnap.h"
#include "granular/PitchVariation.h"

#include <gtest/gtest.h>

namespace {

using Daradazadod::BuildPitchVariationCandidates;
using Daradazadod::PitchSnap;
using Daradazadod::SelectPitchVariationOffset;

TEST(PitchSnap, SemitoneModeRoundsToTheNearestSemitoneWithHalvesAwayFromZero) {
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {{0.4f, 0.0f},   {0.5f, 1.0f},     {-1.5f, -2.0f}, {2.5f, 3.0f},
                          {-2.5f, -3.0f}, {0.0f, 0.0f},     {-0.4f, 0.0f},  {1.49f, 1.0f},
                          {24.0f, 24.0f}, {-24.0f, -24.0f}, {11.6f, 12.0f}};
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so -0.4 passes with either signed zero.
    for (const Case& c : cases)
        EXPECT_EQ(PitchSnap::SnapSemitones(c.in, PitchSnap::kModeSemitone, 0), c.out) << c.in;
}

TEST(PitchSnap, ModesWithoutAGridLeaveThePitchAlone) {
    EXPECT_EQ(PitchSnap::SnapSemitones(0.4f, 0, 0), 0.4f);
}

TEST(PitchVariation, OneOctaveDownOffersOnlyMinusTwelve) {
    const auto list = BuildPitchVariationCandidates(1, false);
    ASSERT_EQ(list.count, 1);
    for (float r : {0.0f, 0.5f, 0.99999994f}) EXPECT_EQ(SelectPitchVariationOffset(list, r), -12.0f);

    const auto wider = BuildPitchVariationCandidates(2, true); // -12, 12, -24, 24
    EXPECT_EQ(SelectPitchVariationOffset(wider, 0.0f), -12.0f);
    // With four candidates, 0.6 * 4 = 2.4 falls on index 2, which is -24.
    EXPECT_EQ(SelectPitchVariationOffset(wider, 0.6f), -24.0f);
    EXPECT_EQ(SelectPitchVariationOffset(wider, 0.99999994f), 24.0f);
    EXPECT_EQ(SelectPitchVariationOffset(BuildPitchVariationCandidates(0, false), 0.5f), 0.0f);
}

} // namespace
