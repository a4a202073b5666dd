// The shared modulation rules: whether any slot is active, the one-line summaries, the division
// ladder and the polarity folds.
#include "modulation/model/QvModOverlayState.h"
#include "modulation/model/QvModSlotSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModSlot;
using OrvaneKit::OrvaneModTarget;
using Kind = OrvaneModSlot::Kind;
using Point = OrvaneKit::OrvaneModPreview::Point;

// Checks the modulation rules that need no engine: slots and points are built in memory, passed to
// pure functions and compared with exact texts or numbers. This helper supplies the free running
// slots, with routes onto the first targets by number so that they all differ. The summary text is
// put together from the rate or division and the route count, so those parts are tested before the
// whole line. The ladder and the folds are then checked on their own.
OrvaneModSlot freeLfo(float hz, int routes) {
    OrvaneModSlot s;
    s.type = Kind::lfo;
    s.sync = false;
    s.rateHz = hz;
    for (int i = 0; i < routes; ++i) s.routes.push_back({static_cast<OrvaneModTarget>(i), 0.25f});
    return s;
}

TEST(QvModOverlayState, AnySlotActiveNeedsASlotThatIsOnAndDrivesSomething) {
    std::vector<OrvaneModSlot> slots(8);
    EXPECT_FALSE(QvModOverlayState::anySlotActive(slots)) << "eight off slots";
    EXPECT_FALSE(QvModOverlayState::anySlotActive({})) << "no slots";
    slots[3].type = Kind::lfo;
    EXPECT_FALSE(QvModOverlayState::anySlotActive(slots)) << "on without routes";
    // Slot 3 is now on without a route and slot 6 has a route but is off. Both conditions are met
    // somewhere in the list, but not by one slot, and that must not count.
    slots[6].routes.push_back({OrvaneModTarget::reverbMix, 0.5f});
    EXPECT_FALSE(QvModOverlayState::anySlotActive(slots)) << "a route on an off slot";
    slots[3].routes.push_back({OrvaneModTarget::reverbMix, 0.5f});
    EXPECT_TRUE(QvModOverlayState::anySlotActive(slots));
}

TEST(QvModSlotSummary, RateOfAFreeSlot) {
    // From 0.1 Hz upwards the rate is shown in Hz with two decimals, below that as the length of a
    // cycle: 1 / 0.099 is 10.1 s. Zero, negative and NaN rates have no usable period, so they read
    // "held" and no division by zero can reach the text.
    const struct {
        float hz;
        const char* text;
    } cases[] = {{0.1f, "0.10 Hz"},   {0.25f, "0.25 Hz"}, {1.0f, "1.00 Hz"},
                 {20.0f, "20.00 Hz"}, {0.099f, "10.1 s"}, {0.05f, "20.0 s"},
                 {0.0f, "held"},      {-1.0f, "held"},    {std::numeric_limits<float>::quiet_NaN(), "held"}};
    for (const auto& c : cases) EXPECT_EQ(QvModSlotSummary::rate(freeLfo(c.hz, 0)), c.text) << c.hz;
}

TEST(QvModSlotSummary, DivisionNamesTheNearestLengthWithinItsTolerance) {
    // A length gets its name only when it is close enough: 1.00005 still counts as a quarter,
    // 1.001 does not and prints as a number, shortened to "1 beats". T is two thirds of the plain
    // length, so 1/2T is 2 × 2/3 = 4/3 beats. NaN is close to nothing and falls through to the
    // number.
    const struct {
        float beats;
        const char* text;
    } cases[] = {{1.0f, "1/4"},
                 {1.00005f, "1/4"},
                 {1.001f, "1 beats"},
                 {4.0f / 3.0f, "1/2T"},
                 {16.0f, "4/1"},
                 {0.0f, "0 beats"},
                 {5.0f, "5 beats"},
                 {0.3f, "0.3 beats"},
                 {0.125f, "1/32"},
                 {2.0f / 3.0f, "1/4T"},
                 {1.0f / 6.0f, "1/16T"},
                 {100.0f, "100 beats"},
                 {std::numeric_limits<float>::quiet_NaN(), "nan beats"}};
    for (const auto& c : cases) EXPECT_EQ(QvModSlotSummary::division(c.beats), c.text) << c.beats;
    // A synced slot's rate is its division, whatever its free rate.
    OrvaneModSlot synced = freeLfo(0.0f, 0);
    synced.sync = true;
    // D is one and a half times the plain length: 1/8 is 0.5 beats, so 0.75 reads 1/8D. The free
    // rate of 0 would have read "held" if it had been used.
    synced.divisionBeats = 0.75f;
    EXPECT_EQ(QvModSlotSummary::rate(synced), "1/8D");
}

TEST(QvModSlotSummary, TextPerKindWithRoutes) {
    EXPECT_EQ(QvModSlotSummary::routes(freeLfo(1, 0)), "no targets");
    EXPECT_EQ(QvModSlotSummary::routes(freeLfo(1, 1)), "1 target");
    EXPECT_EQ(QvModSlotSummary::routes(freeLfo(1, 3)), "3 targets");

    // Two spaces separate the parts of the summary, and the tests compare them literally.
    EXPECT_EQ(QvModSlotSummary::text(freeLfo(1.0f, 2)), "LFO  1.00 Hz  2 targets");
    EXPECT_EQ(QvModSlotSummary::text(freeLfo(0.5f, 0)), "LFO  0.50 Hz  no targets");

    OrvaneModSlot euclid;
    euclid.type = Kind::euclid;
    euclid.euHits = 5;
    euclid.euSteps = 8;
    euclid.divisionBeats = 1.0f;
    euclid.routes.push_back({OrvaneModTarget::reverbMix, 0.5f});
    EXPECT_EQ(QvModSlotSummary::text(euclid), "EUCLID  5/8  1/4  1 target");

    // Has routes and a rate on purpose, to show that an off slot's text leaves both out.
    OrvaneModSlot off = freeLfo(3.0f, 2);
    off.type = Kind::off;
    EXPECT_EQ(QvModSlotSummary::text(off), "OFF") << "whatever its routes and rate";
}

TEST(QvModDivisionLadder, KnobAndBeatsAreInverseOnTheLadder) {
    const auto& ladder = QvModDivisionLadder::beats();
    // The order runs from the longest length to the shortest, so turning the knob up makes the
    // modulation faster. Entry i belongs to knob position i / 15.
    const std::vector<float> expected{16,          8,     4,           3,           2,    1.5f,
                                      4.0f / 3.0f, 1,     0.75f,       2.0f / 3.0f, 0.5f, 0.375f,
                                      1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f};
    ASSERT_EQ(ladder.size(), expected.size());
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        EXPECT_FLOAT_EQ(ladder[i], expected[i]);
        EXPECT_FLOAT_EQ(QvModDivisionLadder::knob(ladder[i]), static_cast<float>(i) / 15.0f);
        EXPECT_EQ(QvModDivisionLadder::beats(static_cast<float>(i) / 15.0f), ladder[i]) << i;
    }
    EXPECT_FLOAT_EQ(QvModDivisionLadder::knob(1.0f), 7.0f / 15.0f);
    // Lengths outside the ladder go to the nearer end: 100 beats to the 16 beat entry, 0 to the
    // shortest one.
    EXPECT_EQ(QvModDivisionLadder::knob(100.0f), 0.0f);
    EXPECT_EQ(QvModDivisionLadder::knob(0.0f), 1.0f);

    // The knob is scaled by 15 and rounded to an entry: 0.5 gives 7.5, which goes up to entry 8 or
    // 0.75 beats, while 0.49 gives 7.35 and entry 7. A finite knob is limited to 0 to 1 first.
    // Infinity is not treated as a large knob: like NaN, it goes to the first entry.
    const struct {
        float knob;
        float beats;
    } cases[] = {{0.5f, 0.75f},
                 {0.49f, 1.0f},
                 {1.2f, 0.125f},
                 {-3.0f, 16.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 16.0f},
                 {std::numeric_limits<float>::infinity(), 16.0f}};
    for (const auto& c : cases) EXPECT_EQ(QvModDivisionLadder::beats(c.knob), c.beats) << c.knob;
}

TEST(QvModPreviewFold, TheTwoFoldsRunInOppositeDirections) {
    const std::vector<Point> points{{0, -1}, {0.5, 0}, {1, 1}};
    const auto unipolar = QvModPreviewFold::lfo(points, false);
    // The fold is (y + 1) / 2 and leaves x alone: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    const std::vector<Point> folded{{0, 0}, {0.5, 0.5}, {1, 1}};
    ASSERT_EQ(unipolar.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(unipolar[i].x, folded[i].x);
        EXPECT_EQ(unipolar[i].y, folded[i].y);
    }
    const auto bipolar = QvModPreviewFold::lfo(points, true);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bipolar[i].y, points[i].y);

    // Gates start out as 0 and 1, so here it is the bipolar case that changes them, turning a rest
    // into -1. A cycle starts out bipolar and is changed for unipolar. Mixing up the two folds
    // would move the resting level.
    EXPECT_EQ(QvModPreviewFold::euclid({1, 0, 0, 1}, true), (std::vector<float>{1, -1, -1, 1}));
    EXPECT_EQ(QvModPreviewFold::euclid({1, 0, 0, 1}, false), (std::vector<float>{1, 0, 0, 1}));
}

} // namespace
