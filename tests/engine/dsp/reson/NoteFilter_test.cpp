/*
 * Tests the filter that turns raw note values into a steady pitch: large changes pass at once,
 * small ones go through a median of four and then a glide, and a strike restarts it at the given
 * note. A history of stable notes supplies the lagged value.
 */
#include "reson/NoteFilter.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The strike puts the filter on the note directly; the 400 held calls then fill the median and the
// history with it, so later results depend only on what a test feeds in.
reson::NoteFilter MakeSettled(float note) {
    reson::NoteFilter filter;
    filter.Init(0.5f, 0.05f);
    filter.Process(note, true);
    for (int i = 0; i < 400; ++i) filter.Process(note, false);
    return filter;
}

TEST(NoteFilter, StartsAtA440) {
    reson::NoteFilter filter;
    filter.Init(0.5f, 0.05f);
    EXPECT_EQ(filter.filteredNote(), 69.0f);
    EXPECT_EQ(filter.stableNote(), 69.0f);
    EXPECT_EQ(filter.LaggedStableNote(), 69.0f);
}

TEST(NoteFilter, ChangesAboveFourTenthsJumpAndSmallerOnesGlide) {
    struct Case {
        float change;
        bool jumps;
    };
    const Case cases[] = {{0.5f, true},  {-0.5f, true},  {12.0f, true},
                          {0.3f, false}, {-0.3f, false}, {0.39f, false}};
    for (const Case& c : cases) {
        reson::NoteFilter filter = MakeSettled(60.0f);
        const float target = 60.0f + c.change;
        filter.Process(target, false);
        if (c.jumps) {
            EXPECT_EQ(filter.filteredNote(), target) << c.change;
            EXPECT_EQ(filter.stableNote(), target) << c.change;
        } else {
            // The median of four still holds the old note after one new value; it then glides.
            EXPECT_EQ(filter.filteredNote(), 60.0f) << c.change;
            for (int i = 0; i < 3; ++i) filter.Process(target, false);
            // Dividing by the change turns both directions into a fraction of the way travelled,
            // so one pair of bounds serves rises and falls.
            const float moved = (filter.filteredNote() - 60.0f) / c.change;
            EXPECT_GT(moved, 0.0f) << c.change;
            EXPECT_LT(moved, 0.5f) << c.change;
            for (int i = 0; i < 2000; ++i) filter.Process(target, false);
            EXPECT_NEAR(filter.filteredNote(), target, 1e-3f) << c.change;
        }
    }
}

TEST(NoteFilter, StrikeRestartsAtTheNoteEvenForASmallChange) {
    reson::NoteFilter filter = MakeSettled(60.0f);
    filter.Process(60.2f, true);
    EXPECT_EQ(filter.filteredNote(), 60.2f);
    EXPECT_EQ(filter.coefficient(), 0.5f);
}

TEST(NoteFilter, SingleOutliersAreIgnoredByTheMedian) {
    reson::NoteFilter filter = MakeSettled(60.0f);
    // The 0.35 step stays under the jump threshold of 0.4, so it is left to the median, where one
    // outlier stands against three old notes.
    filter.Process(60.35f, false);
    filter.Process(60.0f, false);
    EXPECT_EQ(filter.filteredNote(), 60.0f);
}

TEST(NoteFilter, LaggedNoteIsTheEighthMostRecentStableNote) {
    reson::NoteFilter filter = MakeSettled(60.0f);
    float history[20];
    for (int i = 0; i < 20; ++i) {
        filter.Process(60.0f + 0.02f * static_cast<float>(i), false);
        history[i] = filter.stableNote();
    }
    // Index 19 is the newest entry and counts as the first, so the eighth is index 12.
    EXPECT_EQ(filter.LaggedStableNote(), history[19 - 7]);
}

TEST(NoteFilter, NotANumberIsIgnored) {
    reson::NoteFilter filter = MakeSettled(60.0f);
    filter.Process(NAN, false);
    // Even a strike, which otherwise restarts the filter at its note, must not let a non-finite
    // value in.
    filter.Process(INFINITY, true);
    EXPECT_EQ(filter.filteredNote(), 60.0f);
    filter.Process(64.0f, false);
    EXPECT_EQ(filter.filteredNote(), 64.0f);
}

} // namespace
