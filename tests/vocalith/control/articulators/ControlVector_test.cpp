/*
 * Checks the slot tables by lookup and by value: slot names map back to their own index, each
 * articulator's neutral position lies within limits that span a real interval, and selected rows
 * are pinned to literal numbers. The articulators occupy the first kArticulatorCount slots, so one
 * index serves the limits, the neutral values and the names used in failure messages.
 */
#include "control/articulators/ControlVector.h"

#include <gtest/gtest.h>

namespace vocalith {
namespace {

TEST(ControlVector, NamesAndIndicesAgree) {
    for (std::size_t i = 0; i < kSlotCount; ++i) EXPECT_EQ(slot_index(kSlotNames[i]), static_cast<int>(i));
    EXPECT_EQ(slot_index("tbX"), static_cast<int>(Slot::tbX));
    // Literal indices pin the slot order itself; the loop above would still pass if names were
    // reordered.
    EXPECT_EQ(slot_index("velum"), 11);
    EXPECT_EQ(slot_index("dorsum"), 16);
    EXPECT_EQ(slot_index("vibratoDepth"), 21);
    EXPECT_EQ(slot_index("tbx"), -1); // case matters
    EXPECT_EQ(slot_index(""), -1);
}

TEST(ControlVector, NeutralValuesLieInsideTheirRanges) {
    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        EXPECT_LT(kArticulatorLimits[m].minimum, kArticulatorLimits[m].maximum) << kSlotNames[m];
        EXPECT_GE(kArticulatorNeutral[m], kArticulatorLimits[m].minimum) << kSlotNames[m];
        EXPECT_LE(kArticulatorNeutral[m], kArticulatorLimits[m].maximum) << kSlotNames[m];
    }
}

TEST(ControlVector, RowsOfTheTable) {
    struct Row {
        std::size_t slot;
        double lo, hi, rate, neutral;
    } rows[] = {
        {Slot::jaw, -0.1, 2.6, 10, 0.6},       {Slot::tbY, 4.8, 9.2, 12, 6.85},
        {Slot::ttY, 5.0, 10.8, 13, 7.3},       {Slot::lipAp, -0.4, 2.4, 11, 0.7},
        {Slot::velum, -0.25, 1.4, 12, -0.15},  {Slot::larynx, -1.6, 1.6, 8, 0.0},
        {Slot::ventricular, 0.0, 1.0, 6, 0.0}, {Slot::dorsum, 0.0, 1.0, 9, 0.0},
    };
    // Compared without tolerance, so a change to a listed row must be repeated here.
    for (const Row& r : rows) {
        EXPECT_EQ(kArticulatorLimits[r.slot].minimum, r.lo) << kSlotNames[r.slot];
        EXPECT_EQ(kArticulatorLimits[r.slot].maximum, r.hi) << kSlotNames[r.slot];
        EXPECT_EQ(kArticulatorLimits[r.slot].rate, r.rate) << kSlotNames[r.slot];
        EXPECT_EQ(kArticulatorNeutral[r.slot], r.neutral) << kSlotNames[r.slot];
    }
}

} // namespace
} // namespace vocalith
