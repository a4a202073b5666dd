/*
 * Checks the numbers behind a Julia-set mandala: the path of the parameter c near the rim of the
 * Mandelbrot set's main cardioid, the escape values of a folded sample grid, the span chosen from
 * such values, and the palettes. The pieces fit in that order, since the orbit yields a point of
 * the kind the probe takes and the probe returns a list of floats like the one the span is picked
 * from. The tests do not chain them; each one feeds its function fixed inputs. Values that pass
 * through sine, cosine or logarithms are compared with a tolerance, while exact comparison is kept
 * for cases where both sides run the same arithmetic.
 */
#include "OrvaneKit/Simulations/RadialMandala.h"
#include "SimTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::OKLabColor;
using OrvaneKit::Point2;
using OrvaneKit::RadialMandalaPaletteCombo;
namespace Orbit = OrvaneKit::RadialMandalaOrbit;
namespace AutoRamp = OrvaneKit::RadialMandalaAutoRamp;
namespace MandalaPalette = OrvaneKit::RadialMandalaPalette;

namespace {

using SimTestValues::kPi;

// The phase has period 1 and rises to 1 at one half, then falls back, with eased ends. For 0.1 the
// triangle gives t = 0.2, and t * t * (3 - 2 * t) = 0.04 * 2.6 = 0.104. Negative phases wrap, so
// -0.25 acts as 0.75.
TEST(RadialMandalaOrbit, PingPong) {
    const struct {
        float x, expected;
    } rows[] = {{0, 0}, {0.25f, 0.5f},  {0.5f, 1}, {0.75f, 0.5f},
                {1, 0}, {-0.25f, 0.5f}, {3.5f, 1}, {0.1f, 0.104f}};
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(Orbit::pingPong(row.x), row.expected) << row.x;
    }
}

// The rim is e^(i t) / 2 - e^(2 i t) / 4. At angle 0 that is 1/2 - 1/4 = 0.25, the cusp, and at pi
// it is -1/2 - 1/4 = -0.75.
TEST(RadialMandalaOrbit, CardioidRimAndInside) {
    const auto cusp = Orbit::cardioidRim(0);
    EXPECT_EQ(cusp, (Point2{0.25f, 0}));
    const auto back = Orbit::cardioidRim(kPi);
    EXPECT_FLOAT_EQ(back.x, -0.75f);
    // The sine of a float pi is not quite zero, so y needs an absolute tolerance.
    EXPECT_NEAR(back.y, 0.0f, 1e-7f);

    // The points come in pairs on either side of the rim, such as -0.7 and -0.8 around -0.75. The
    // cusp itself counts as inside.
    const struct {
        Point2 p;
        bool inside;
    } rows[] = {{{0, 0}, true},      {{0.3f, 0}, false}, {{0.25f, 0}, true}, {{-0.7f, 0}, true},
                {{-0.8f, 0}, false}, {{0, 0.6f}, true},  {{0, 0.7f}, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(Orbit::isInsideMainCardioid(row.p), row.inside) << row.p.x << "," << row.p.y;
    }
}

// The arc phase goes through pingPong to choose an angle between arcLo and arcHi, and the depth
// then scales the rim point by 1 + depth. Depth swings as a sine: phase 0 is midway between its
// limits and phase 0.25 is at depthHi. In the second row the angle is 1 + 0.104 = 1.104 and the
// depth 0.05, so the rim point is multiplied by 1.05.
TEST(RadialMandalaOrbit, C) {
    const struct {
        float arc, depth, arcLo, arcHi, depthLo, depthHi;
        Point2 expected;
    } rows[] = {
        {0.25f, 0.25f, 0.5f, 2.5f, 0.0f, 0.1f, {0.3111533974823591f, 0.5098142404157665f}},
        {0.1f, 0.0f, 1.0f, 2.0f, 0.02f, 0.08f, {0.39243895241615423f, 0.25784499477597206f}},
        {0.6f, 0.75f, -1.0f, 1.0f, 0.05f, 0.05f, {0.3722380447508892f, 0.11119664063430083f}},
        {0.0f, 0.5f, 0.3f, 3.0f, 0.0f, 0.0f, {0.27133434083538344f, 0.00659948498191093f}},
    };
    for (const auto& row : rows) {
        const auto c = Orbit::c(row.arc, row.depth, row.arcLo, row.arcHi, row.depthLo, row.depthHi);
        EXPECT_NEAR(c.x, row.expected.x, 2e-6f);
        EXPECT_NEAR(c.y, row.expected.y, 2e-6f);
    }
    // No depth keeps c on the rim; a quarter depth phase at depthHi 0.1 is 10 % further out.
    const auto rim = Orbit::cardioidRim(1.2f);
    // Equal arc limits pin the angle at 1.2 whatever the arc phase is, and zero depth multiplies
    // by 1, so even exact equality holds.
    EXPECT_EQ(Orbit::c(0.5f, 0.3f, 1.2f, 1.2f, 0, 0), rim);
    const auto out = Orbit::c(0.5f, 0.25f, 1.2f, 1.2f, 0, 0.1f);
    EXPECT_FLOAT_EQ(out.x, rim.x * 1.1f);
    EXPECT_FLOAT_EQ(out.y, rim.y * 1.1f);
}

TEST(RadialMandalaAutoRamp, EscapedNu) {
    // A six-fold probe of c = (-0.4, 0.6), checked against a double-precision evaluation.
    const std::vector<float> expected{1.2654268902867158f, 1.570889515200094f,  2.1983339900327215f,
                                      0.8649774032813113f, 1.6378135644288414f, 2.4595504526826426f,
                                      2.4595504526826417f, 1.6378135644288414f, 0.8649774032813116f,
                                      2.198333990032721f,  1.570889515200094f,  1.2654268902867158f};
    // Samples that never escape leave no entry: the 4 by 4 grid has 16 points and only 12 values
    // come back. The list reads the same backwards, because with six folds a point and its
    // opposite through the centre fold to the same start.
    const auto nu = AutoRamp::escapedNu({-0.4f, 0.6f}, 6, 0.3f, 1.5f, 16, 8, 4);
    ASSERT_EQ(nu.size(), expected.size());
    for (std::size_t i = 0; i < nu.size(); ++i) {
        EXPECT_NEAR(nu[i], expected[i], 1e-4f) << i;
    }

    // With c = 0 and escape radius 2 the samples inside the unit circle never escape.
    const int edge = 8;
    // With c = 0 each step squares the distance from the origin, and folding does not change that
    // distance, so plain geometry predicts the count.
    int outside = 0;
    for (int i = 0; i < edge; ++i) {
        for (int j = 0; j < edge; ++j) {
            // Samples sit at cell centres, from -1.75 to 1.75 in steps of 0.5. None falls on the
            // unit circle itself, and the closest ones outside, at (0.75, 0.75), still escape
            // within the 10 iterations. That leaves 52 of 64.
            const float x = ((j + 0.5f) / edge - 0.5f) * 4.0f;
            const float y = ((i + 0.5f) / edge - 0.5f) * 4.0f;
            outside += x * x + y * y > 1.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(AutoRamp::escapedNu({0, 0}, 6, 0, 2, 4, 10, edge).size(), static_cast<std::size_t>(outside));
    // No iterations means nothing can escape, and an edge of zero means there is nothing to
    // sample; both give an empty list.
    EXPECT_TRUE(AutoRamp::escapedNu({0, 0}, 6, 0, 2, 4, 0, edge).empty());
    EXPECT_TRUE(AutoRamp::escapedNu({0, 0}, 6, 0, 2, 4, 10, 0).empty());
}

TEST(RadialMandalaAutoRamp, SingleWedgeOnlyMirrors) {
    // With one wedge (or fewer), a sample and its mirror image across the x axis (fold phase 0)
    // land on the same start point, so the probe is symmetric top to bottom.
    for (float folds : {1.0f, 0.0f, -3.0f}) {
        const auto nu = AutoRamp::escapedNu({-0.8f, 0.156f}, folds, 0, 1.6f, 16, 30, 6);
        const auto reference = AutoRamp::escapedNu({-0.8f, 0.156f}, 1, 0, 1.6f, 16, 30, 6);
        // Fold counts of zero and below must behave as one wedge. The arithmetic is then
        // identical, so the lists are compared exactly.
        EXPECT_EQ(nu, reference);
    }
}

// The span is an entry of the sorted values times the cell count, held between spanMin and
// spanMax. The entry's index is trunc((n - 1) * (1 - lit)), so a larger lit fraction picks a
// smaller value.
TEST(RadialMandalaAutoRamp, TargetSpan) {
    std::vector<float> values;
    for (int i = 0; i < 23; ++i) {
        values.push_back(static_cast<float>(23 - i)); // 23 … 1, unsorted on purpose
    }
    // Fewer than 24 values give no span; 23 is the last count refused.
    EXPECT_FALSE(AutoRamp::targetSpan(values, 1, 0.5f, 0, 100).has_value());
    values.push_back(0.5f); // 24 values: 0.5, 1 … 23
    // Sorted, the 24 values have 0.5 at index 0 and the value i at each later index i, so expected
    // results can be read off the index. A lit fraction of NaN acts like 1 and picks the smallest
    // value.
    const struct {
        float cellCount, lit, spanMin, spanMax, expected;
    } rows[] = {
        {1, 1, 0, 100, 0.5f},   // everything lit: the smallest value
        {1, 0, 0, 100, 23},     // nothing lit: the largest
        {1, 0.25f, 0, 100, 17}, // index trunc(23 * 0.75) = 17
        {2, 0.5f, 0, 100, 22},  // index 11 → 11, doubled
        {2, 0.5f, 0, 10, 10},   // capped
        {2, 0.5f, 30, 100, 30}, // floored
        {1, -2, 0, 100, 23},    // lit fraction clamped
        {1, std::numeric_limits<float>::quiet_NaN(), 0, 100, 0.5f},
    };
    for (const auto& row : rows) {
        const auto span = AutoRamp::targetSpan(values, row.cellCount, row.lit, row.spanMin, row.spanMax);
        // The optional is dereferenced next, so an empty one has to stop the test first.
        ASSERT_TRUE(span.has_value());
        EXPECT_FLOAT_EQ(*span, row.expected) << row.lit;
    }
}

TEST(RadialMandalaPalette, FourCombos) {
    const struct {
        const char* name;
        OKLabColor stops[5];
    } expected[] = {
        {"Sapphire Bloom",
         {{0.019999999552965164f, -0.006840401329100132f, -0.018793852999806404f},
          {0.3199999928474426f, -0.037622205913066864f, -0.1033661961555481f},
          {0.5799999833106995f, 0.04446261003613472f, -0.12216003239154816f},
          {0.8199999928474426f, 0.076604463160038f, -0.064278744161129f},
          {0.029999999329447746f, -0.003472962649539113f, -0.019696155562996864f}}},
        {"Amethyst Rose",
         {{0.019999999552965164f, 0.006840401794761419f, -0.018793851137161255f},
          {0.3400000035762787f, 0.04104240983724594f, -0.11276311427354813f},
          {0.6000000238418579f, 0.09958579391241074f, -0.08356235921382904f},
          {0.8600000143051147f, 0.056381553411483765f, -0.020521221682429314f},
          {0.029999999329447746f, 0.010000007227063179f, -0.017320504412055016f}}},
        {"Midnight Orchid",
         {{0.019999999552965164f, -0.001743114204145968f, -0.019923893734812737f},
          {0.30000001192092896f, -0.009587128646671772f, -0.10958141833543777f},
          {0.5600000023841858f, 0.08999025076627731f, -0.10724622756242752f},
          {0.8399999737739563f, 0.073723703622818f, -0.05162186175584793f},
          {0.029999999329447746f, 2.3849761054961505e-10f, -0.019999999552965164f}}},
        {"Twilight Iris",
         {{0.019999999552965164f, 0.0017431146698072553f, -0.019923893734812737f},
          {0.33000001311302185f, 0.010022910311818123f, -0.11456239223480225f},
          {0.6000000238418579f, 0.060000043362379074f, -0.1039230227470398f},
          {0.8799999952316284f, 0.0321393758058548f, -0.0383022241294384f},
          {0.029999999329447746f, 0.0034729724284261465f, -0.019696153700351715f}}},
    };
    const auto& combos = MandalaPalette::combos();
    ASSERT_EQ(combos.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(combos[i].name, expected[i].name);
        // The members are gathered in the order of the expected stops, so index k means the same
        // stop on both sides.
        const OKLabColor got[5] = {combos[i].stopNear, combos[i].stopMid, combos[i].stopHigh,
                                   combos[i].stopPeak, combos[i].interior};
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(got[k].l, expected[i].stops[k].l, 1e-7f) << i << "/" << k;
            EXPECT_NEAR(got[k].a, expected[i].stops[k].a, 1e-7f) << i << "/" << k;
            EXPECT_NEAR(got[k].b, expected[i].stops[k].b, 1e-7f) << i << "/" << k;
        }
    }
    // These can be worked out by hand: chroma 0.1 at -40 degrees gives 0.1 * cos(40) = 0.0766044
    // and -0.1 * sin(40) = -0.0642788.
    EXPECT_NEAR(combos[0].stopPeak.a, 0.0766044f, 1e-7f);
    EXPECT_NEAR(combos[0].stopPeak.b, -0.0642788f, 1e-7f);
}

// The second name takes over at exactly 0.5, while the colours are already mixed at 0.25. One stop
// is matched bit for bit with lerp and two others with plain averages, such as (0.0996 + 0.0900) /
// 2 for stopHigh.a.
TEST(RadialMandalaPalette, BlendTakesSecondNameAtHalfway) {
    const auto& a = MandalaPalette::combos()[1];
    const auto& b = MandalaPalette::combos()[2];
    const auto half = MandalaPalette::blend(a, b, 0.5f);
    EXPECT_EQ(half.name, b.name);
    EXPECT_EQ(MandalaPalette::blend(a, b, 0.25f).name, a.name);
    EXPECT_EQ(half.stopMid, OKLabColor::lerp(a.stopMid, b.stopMid, 0.5f));
    EXPECT_FLOAT_EQ(half.interior.l, (a.interior.l + b.interior.l) / 2);
    EXPECT_FLOAT_EQ(half.stopHigh.a, (a.stopHigh.a + b.stopHigh.a) / 2);
    EXPECT_EQ(MandalaPalette::blend(a, b, 1.0f).name, b.name);
}

} // namespace
