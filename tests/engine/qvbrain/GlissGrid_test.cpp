// The gliss grid: degrees, ridges, ladders and velocity across a strip.
#include "GlissGrid.h"
#include "QvbrainNonFinite.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvbrain::GlissGrid;
using qvbrain::GlissScale;
using qvbrain::RidgeDensity;

using qvbrain_test::kInf;
using qvbrain_test::kNaN;

// Checks how a grid turns a position from 0 to 1 into a degree, a ridge and a pitch. The pitches
// come either from a named scale above a root note or from a ladder, a list of pitches passed in,
// and the ridge count is the degree count times the ridges per note. This helper fixes root 48 and
// Dorian, so many expected numbers below follow from the steps 0, 2, 3, 5, 7, 9, 10. Positions
// outside the strip and NaN must still give a usable result.
GlissGrid dorian(int octaves, RidgeDensity density = RidgeDensity::Medium) {
    return GlissGrid(48, GlissScale::Dorian, octaves, density);
}

TEST(GlissGrid, RidgesPerNoteFollowDensity) {
    EXPECT_EQ(qvbrain::ridgesPerNote(RidgeDensity::Coarse), 4);
    EXPECT_EQ(qvbrain::ridgesPerNote(RidgeDensity::Medium), 8);
    EXPECT_EQ(qvbrain::ridgesPerNote(RidgeDensity::Fine), 16);
    // A value outside the enum gets the medium density.
    EXPECT_EQ(qvbrain::ridgesPerNote(static_cast<RidgeDensity>(7)), 8);
}

TEST(GlissGrid, NamedScaleDegreesAndRidges) {
    const GlissGrid grid = dorian(2);
    // Two octaves of seven degrees make 14, and eight ridges on each make 112.
    EXPECT_EQ(grid.degreeCount(), 14);
    EXPECT_EQ(grid.degreesPerRoot(), 7);
    EXPECT_EQ(grid.ridgeCount(), 112);

    const int expected[] = {48, 50, 51, 53, 55, 57, 58, 60, 62, 63, 65, 67, 69, 70, 72};
    for (int k = 0; k <= 14; ++k) EXPECT_EQ(grid.degreeMidi(k), expected[k]) << k;
    // Below the root the octave rounds down, not towards zero: degree -1 is the last step of the
    // octave below, 48 - 12 + 10 = 46, and -8 is one octave lower still, 34.
    EXPECT_EQ(grid.degreeMidi(-1), 46);
    EXPECT_EQ(grid.degreeMidi(-7), 36);
    EXPECT_EQ(grid.degreeMidi(-8), 34);
    EXPECT_EQ(grid.degreeMidiF(15), 74.0f);

    EXPECT_EQ(grid.degreeAt(1.0), 14);
    // The nearest degree is taken: 0.99 of 14 is 13.86, which gives 14. The upper root therefore
    // counts as reachable, although degreeCount is 14.
    EXPECT_EQ(grid.degreeAt(0.99), 14);
    EXPECT_EQ(grid.degreeAt(0.0), 0);
    EXPECT_EQ(grid.degreeAt(0.5), 7);
    EXPECT_EQ(grid.degreeAt(-3.0), 0);
    EXPECT_EQ(grid.degreeAt(kNaN), 0);

    // Unlike degrees, ridges stop at the last valid index, 111 of 112.
    EXPECT_EQ(grid.ridgeIndex(1.0), 111);
    EXPECT_EQ(grid.ridgeIndex(0.0), 0);
    EXPECT_EQ(grid.ridgeIndex(kNaN), 0);
    EXPECT_EQ(grid.pitchForRidge(8), 50);
    // Ridges 8 to 15 all belong to degree 1. Indices outside the grid are clamped before the
    // division.
    EXPECT_EQ(grid.pitchForRidge(15), 50);
    EXPECT_EQ(grid.pitchForRidge(-5), 48);
    EXPECT_EQ(grid.pitchForRidge(500), 70); // last ridge lies in degree 13
    EXPECT_EQ(grid.pitchForRidgeF(16), 51.0f);

    // True for the first ridge of any note, not just of the root: 16 opens degree 2, whose pitch
    // is 51.
    EXPECT_TRUE(grid.isRootRidge(16));
    EXPECT_FALSE(grid.isRootRidge(17));
    EXPECT_TRUE(grid.isRootDegree(7));
    EXPECT_TRUE(grid.isRootDegree(-7));
    EXPECT_TRUE(grid.isRootDegree(0));
    EXPECT_FALSE(grid.isRootDegree(-1));
}

TEST(GlissGrid, RootRidgesFollowDensity) {
    const GlissGrid coarse = dorian(2, RidgeDensity::Coarse);
    EXPECT_TRUE(coarse.isRootRidge(4));
    EXPECT_FALSE(coarse.isRootRidge(6));
    EXPECT_EQ(coarse.pitchForRidge(4), 50);
    const GlissGrid fine = dorian(2, RidgeDensity::Fine);
    // At 16 ridges per note, ridge 8 is only halfway through the first note.
    EXPECT_FALSE(fine.isRootRidge(8));
    EXPECT_EQ(fine.ridgeCount(), 224);
}

TEST(GlissGrid, EmptyAndNegativeGridsStayInRange) {
    for (int octaves : {0, -3}) {
        SCOPED_TRACE(octaves);
        const GlissGrid grid = dorian(octaves);
        // The counts are not clamped: -3 octaves give -21 degrees and -168 ridges. Lookups still
        // have to settle on the root, and -1 stands for no ridge.
        EXPECT_EQ(grid.degreeCount(), 7 * octaves);
        for (double x : {0.0, 0.5, 1.0}) EXPECT_EQ(grid.degreeAt(x), 0);
        EXPECT_EQ(grid.ridgeCount(), 8 * 7 * octaves);
        EXPECT_EQ(grid.ridgeIndex(0.7), -1);
        EXPECT_EQ(grid.pitchForRidge(3), 48);
        EXPECT_EQ(grid.thereminMidi(0.9, true), 48.0f);
    }
}

TEST(GlissGrid, HugeOctaveCountsDoNotOverflow) {
    const GlissGrid grid(60, GlissScale::Chromatic, std::numeric_limits<int>::max(), RidgeDensity::Fine);
    EXPECT_EQ(grid.degreeCount(), std::numeric_limits<int>::max());
    EXPECT_EQ(grid.ridgeCount(), std::numeric_limits<int>::max());
    EXPECT_EQ(grid.degreeAt(0.0), 0);
    // With chromatic steps the pitch is 60 plus the degree, so the lowest integer still fits in
    // the result while the highest would pass the limit and is held there.
    EXPECT_EQ(grid.degreeMidi(std::numeric_limits<int>::min()), -2147483588); // 64-bit exact
    EXPECT_EQ(grid.degreeMidi(std::numeric_limits<int>::max()), std::numeric_limits<int>::max()); // saturated
    EXPECT_GT(grid.ridgeIndex(1.0), 0);
}

TEST(GlissGrid, LadderReplacesTheNamedScale) {
    std::vector<float> ladder{60.0f, 61.5f, 63.0f};
    const GlissGrid grid(48, GlissScale::Dorian, 1, RidgeDensity::Medium, std::move(ladder));
    // Three pitches have two steps between them, so the count is one less than the ladder's size,
    // and degree 2 is its upper end.
    EXPECT_EQ(grid.degreeCount(), 2);
    EXPECT_EQ(grid.degreesPerRoot(), 2);
    EXPECT_EQ(grid.degreeMidiF(1), 61.5f);
    // A ladder does not repeat in octaves; degrees beyond either end stay on the end pitch.
    EXPECT_EQ(grid.degreeMidiF(5), 63.0f);
    EXPECT_EQ(grid.degreeMidiF(-4), 60.0f);
    EXPECT_EQ(grid.degreeMidi(1), 62);
    // This call still answers from the named scale: root 48 plus the Dorian step 2.
    EXPECT_EQ(grid.degreeMidiLegacy(1), 50);
    EXPECT_EQ(grid.degreeAt(0.5), 1);
    EXPECT_EQ(grid.ridgeCount(), 16);
    EXPECT_EQ(grid.pitchForRidgeF(9), 61.5f);
    EXPECT_EQ(grid.thereminMidi(1.0, true), 63.0f);
}

TEST(GlissGrid, LadderDegreesPerRootSplitOverOctaves) {
    std::vector<float> ladder(25);
    for (int i = 0; i < 25; ++i) ladder[static_cast<size_t>(i)] = 60.0f + static_cast<float>(i);
    // 24 steps over two octaves give 12. Zero octaves must not divide and keep all 24, and 24 / 50
    // would be 0, so it is raised to 1. The first two grids get copies because the last one takes
    // the vector.
    EXPECT_EQ(GlissGrid(60, GlissScale::Major, 2, RidgeDensity::Medium, std::vector<float>(ladder))
                  .degreesPerRoot(),
              12);
    EXPECT_EQ(GlissGrid(60, GlissScale::Major, 0, RidgeDensity::Medium, std::vector<float>(ladder))
                  .degreesPerRoot(),
              24);
    EXPECT_EQ(GlissGrid(60, GlissScale::Major, 50, RidgeDensity::Medium, std::move(ladder)).degreesPerRoot(),
              1);
}

TEST(GlissGrid, RoundingOfNegativeLadderHalvesIsAwayFromZero) {
    const GlissGrid grid(0, GlissScale::Major, 1, RidgeDensity::Medium,
                         std::vector<float>{-2.5f, -0.5f, 0.5f});
    // Adding a half and rounding down would give -2, 0 and 1 here instead.
    EXPECT_EQ(grid.degreeMidi(0), -3);
    EXPECT_EQ(grid.degreeMidi(1), -1);
    EXPECT_EQ(grid.degreeMidi(2), 1);
}

TEST(GlissGrid, ShortLadderIsIgnoredAndLeftWithTheCaller) {
    std::vector<float> one{70.0f};
    // A single pitch has no step to play, so the Dorian scale stays in use. std::move only permits
    // taking the vector; a constructor that took it by value would leave it empty.
    const GlissGrid grid(48, GlissScale::Dorian, 2, RidgeDensity::Medium, std::move(one));
    EXPECT_EQ(one.size(), 1u); // still the caller's: the grid must not take it
    EXPECT_TRUE(grid.ladder().empty());
    EXPECT_EQ(grid.degreeCount(), 14);
    EXPECT_EQ(grid.degreeMidiF(1), 50.0f);
}

TEST(GlissGrid, ContinuousMidiIgnoresScaleAndClampsPosition) {
    const GlissGrid grid = dorian(2);
    EXPECT_EQ(grid.continuousMidi(0.5), 60.0f);
    EXPECT_EQ(grid.continuousMidi(2.0), 72.0f);
    EXPECT_EQ(grid.continuousMidi(-1.0), 48.0f);
    EXPECT_EQ(grid.continuousMidi(kNaN), 48.0f);
    // The position spans 24 semitones: 48 + 2.4 = 50.4. With snapping, 0.1 of 14 degrees is 1.4,
    // so degree 1 is played.
    EXPECT_FLOAT_EQ(grid.thereminMidi(0.1, false), 50.4f);
    EXPECT_EQ(grid.thereminMidi(0.1, true), 50.0f); // degree 1
}

TEST(GlissGrid, VelocityGrowsWithMagnitudeAndSaturates) {
    // The sign is ignored, and huge or infinite input stops at 124. NaN has its own result, 30,
    // below the 35 given for no movement.
    const struct {
        double y;
        int velocity;
    } cases[] = {{0.0, 35},    {2.0, 48},     {-2.0, 48},  {0.15, 35},
                 {100.0, 124}, {-1e300, 124}, {kInf, 124}, {kNaN, 30}};
    for (const auto& c : cases) EXPECT_EQ(GlissGrid::velocity(c.y), c.velocity) << c.y;
}

} // namespace
