// The probe, hue and flow functions as (arguments, result) rows in their argument order; the flow
// rows are also the reference for the skin's shader code.
#include "OrvaneKit/Simulations/NewtonBasinsField.h"
#include "SimTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::Point2;
using OrvaneKit::RGB;
namespace Palette = OrvaneKit::NewtonBasinsPalette;
namespace Probe = OrvaneKit::NewtonBasinsProbe;
namespace Flow = OrvaneKit::NewtonBasinsFlow;

namespace {

using SimTestValues::kNaN;

// Compares the three channels separately, so a failure names the channel as well as the caller's
// label.
void expectRGB(const RGB& actual, const RGB& expected, float tolerance, const char* what) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
    }
}

TEST(NewtonBasinsPalette, Pages) {
    const auto& pages = Palette::pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (std::array<float, 5>{355, 210, 40, 160, 280}));
    EXPECT_EQ(pages[1], (std::array<float, 5>{200, 30, 350, 100, 250}));
    EXPECT_EQ(pages[2], (std::array<float, 5>{218, 224, 212, 230, 208}));
}

// hueDiff gives the signed short way round in degrees, target minus current: from 350 to 10 is
// +20, not -340. At exactly half a turn the sign of the plain difference is kept, hence 180 one
// way and -180 the other.
TEST(NewtonBasinsPalette, HueArithmetic) {
    const struct {
        float target, current, expected;
    } diffs[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, 180}, {0, 180, -180}, {725, 0, 5}, {-370, 0, -10}};
    for (const auto& row : diffs) {
        EXPECT_FLOAT_EQ(Palette::hueDiff(row.target, row.current), row.expected)
            << row.target << "," << row.current;
    }
    const struct {
        float current, target, dt, rate, expected;
    } eased[] = {
        {350, 10, 1, 1.6f, 370}, {350, 10, 0.25f, 1, 355}, {10, 350, 2, 1, -10}, {40, 40, 0.1f, 1.6f, 40}};
    // The hue moves by the short difference times dt * rate, with that factor capped at 1. A
    // quarter of the 20 degrees from 350 gives 355, and a full ease gives 370. The result isn't
    // wrapped, so callers must accept hues below 0 or above 360.
    for (const auto& row : eased) {
        EXPECT_FLOAT_EQ(Palette::easedHue(row.current, row.target, row.dt, row.rate), row.expected);
    }
    // An offset of 0.5 shifts the hue by 14 degrees, and the sign gives the direction.
    EXPECT_FLOAT_EQ(Palette::laneTarget(200, 0.5f), 214);
    EXPECT_FLOAT_EQ(Palette::laneTarget(355, -0.5f), 341);
    EXPECT_FLOAT_EQ(Palette::laneTarget(40, 0), 40);
}

// These are HSL conversions. With s 0.38 and l 0.5 the channels span 0.5 - 0.19 to 0.5 + 0.19. At
// hue 200 green lies two thirds of the way up: 0.31 + 0.38 * 2 / 3 = 0.5633.
TEST(NewtonBasinsPalette, Rgb) {
    const struct {
        float hue, s, l;
        RGB expected;
    } rows[] = {
        {0, 0.38f, 0.5f, {0.69f, 0.31f, 0.31f}},
        {90, 0.38f, 0.5f, {0.5f, 0.69f, 0.31f}},
        {200, 0.38f, 0.5f, {0.31f, 0.5633333f, 0.69f}},
        {300, 0.38f, 0.5f, {0.69f, 0.31f, 0.69f}},
        {359, 0.38f, 0.5f, {0.69f, 0.31f, 0.3163333f}},
        {120, 1, 0.25f, {0, 0.5f, 0}},
        {0, 0, 0.7f, {0.7f, 0.7f, 0.7f}},
    };
    for (const auto& row : rows) {
        expectRGB(Palette::rgb(row.hue, row.s, row.l), row.expected, 2e-6f, "rgb");
    }
    // Hues outside a single turn must give exactly the same colour, which the unwrapped results of
    // easedHue rely on.
    EXPECT_EQ(Palette::rgb(-10, 0.38f, 0.5f), Palette::rgb(350, 0.38f, 0.5f));
    EXPECT_EQ(Palette::rgb(720, 0.38f, 0.5f), Palette::rgb(0, 0.38f, 0.5f));
}

// The last argument is the number of samples per side, so 6 gives 36 and 24 gives 576. Samples
// that don't converge are left out, so the result can be shorter than the grid. Values can go down
// to -1, even for a root reached in the first step.
TEST(NewtonBasinsProbe, ConvergedSm) {
    const std::vector<Point2> one{{0.2f, -0.1f}};
    const auto single = Probe::convergedSm(one, 1.6f, 1, 6);
    ASSERT_EQ(single.size(), 36u); // one root: every sample lands on it in the first step
    for (float v : single) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 0.0f);
    }
    // No iterations, no roots or an empty grid each give an empty list.
    EXPECT_TRUE(Probe::convergedSm(one, 1.6f, 0, 6).empty());
    EXPECT_TRUE(Probe::convergedSm({}, 1.6f, 10, 6).empty());
    EXPECT_TRUE(Probe::convergedSm(one, 1.6f, 10, 0).empty());

    // Five roots: most samples converge within 32 steps, each count within the iterations taken.
    const std::vector<Point2> five{{0.8f, 0.1f}, {0.1f, 0.8f}, {-0.7f, 0.3f}, {-0.4f, -0.7f}, {0.5f, -0.6f}};
    const auto sm = Probe::convergedSm(five, 1.6f, 32, 24);
    EXPECT_GT(sm.size(), 24u * 24u / 2);
    EXPECT_LE(sm.size(), 24u * 24u);
    for (float v : sm) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 32.0f);
    }
    // Fewer iterations can only lose samples.
    EXPECT_LE(Probe::convergedSm(five, 1.6f, 3, 24).size(), sm.size());
}

// At least 24 values are needed; 23 give no window. The values go in unsorted, so the quantiles
// must not depend on input order.
TEST(NewtonBasinsProbe, BorderWindow) {
    std::vector<float> values;
    for (int i = 0; i < 23; ++i) {
        values.push_back(static_cast<float>(22 - i) * 0.5f); // 11 … 0, unsorted
    }
    EXPECT_FALSE(Probe::borderWindow(values, 0.1f, 0.9f, 0, 100, 0, 100).has_value());
    values.push_back(11.5f); // 24 values: 0, 0.5 … 11.5
    // A quantile q reads sorted entry floor(q * 23): 0.1 gives entry 2, value 1, and 0.9 gives
    // entry 20, value 10, hence span 9. The low end is clamped first and the span is measured from
    // it, then clamped too: raising lo to 3 leaves 10 - 3 = 7.
    const struct {
        float loQ, hiQ, loMin, loMax, spanMin, spanMax, lo, span;
    } rows[] = {
        {0.1f, 0.9f, 0, 100, 0, 100, 1.0f, 9.0f},    // indices 2 and 20
        {0.0f, 1.0f, 0, 100, 0, 100, 0.0f, 11.5f},   // extremes
        {0.1f, 0.9f, 3, 100, 0, 100, 3.0f, 7.0f},    // lo raised, span from the clamped lo
        {0.5f, 0.9f, 0, 2, 0, 100, 2.0f, 8.0f},      // lo capped
        {0.1f, 0.9f, 0, 100, 0, 4, 1.0f, 4.0f},      // span capped
        {0.5f, 0.1f, 0, 100, 0.5f, 100, 5.5f, 0.5f}, // inverted quantiles: span floored
        {-1, 2, 0, 100, 0, 100, 0.0f, 11.5f},        // quantiles clamped
        {kNaN, 0.9f, 0, 100, 0, 100, 0.0f, 10.0f},   // NaN quantile reads the first entry
    };
    for (const auto& row : rows) {
        const auto window =
            Probe::borderWindow(values, row.loQ, row.hiQ, row.loMin, row.loMax, row.spanMin, row.spanMax);
        // The window must exist before it is dereferenced below.
        ASSERT_TRUE(window.has_value());
        EXPECT_FLOAT_EQ(window->first, row.lo) << row.loQ << "/" << row.hiQ;
        EXPECT_FLOAT_EQ(window->second, row.span) << row.loQ << "/" << row.hiQ;
    }
}

// The direction has almost unit length: a weight of 2 gives 2 / 1.00001 = 1.99998. The first
// weight acts along it and the second a quarter turn anticlockwise. In the first row the speed is
// therefore about hypot(0.8, 0.5) = 0.943, and the cap 0.2 shortens that vector without turning
// it.
TEST(NewtonBasinsFlow, Velocity) {
    const std::vector<Point2> three{{-1, 0}, {1, 0.5f}, {0, -0.7f}};
    const std::vector<Point2> origin{{0, 0}};
    const struct {
        Point2 at;
        const std::vector<Point2>* roots;
        float toward, along, maxSpeed;
        Point2 expected;
    } rows[] = {
        {{0.3f, 0.4f}, &three, 0.8f, 0.5f, 10, {-0.8204185475394234f, 0.46572089781435033f}},
        {{0.3f, 0.4f}, &three, 0.8f, 0.5f, 0.2f, {-0.1739300895456732f, 0.09873360092002169f}},
        {{1, 0}, &origin, 2, 0, 10, {1.9999800001999979f, 0}},
        {{1, 0}, &origin, 0, 3, 10, {0, 2.9999700002999967f}},
        {{1, 0}, &origin, 2, 0, 1, {1, 0}},
    };
    for (const auto& row : rows) {
        const auto v = Flow::velocity(row.at, *row.roots, row.toward, row.along, row.maxSpeed);
        EXPECT_NEAR(v.x, row.expected.x, 2e-6f);
        EXPECT_NEAR(v.y, row.expected.y, 2e-6f);
    }
    // Midway between two roots the reciprocal sum vanishes.
    const std::vector<Point2> two{{-1, 0}, {1, 0}};
    EXPECT_EQ(Flow::velocity({0, 0}, two, 1, 1, 10), (Point2{0, 0}));
    // Without roots, or with a NaN coordinate, the velocity is exactly zero, so no NaN is passed
    // on to whatever the flow moves.
    EXPECT_EQ(Flow::velocity({0.3f, 0.2f}, {}, 1, 1, 10), (Point2{0, 0}));
    EXPECT_EQ(Flow::velocity({kNaN, 0}, two, 1, 1, 10), (Point2{0, 0}));
}

// Each channel becomes centre + amount * (centre - mean), held within the range of the neighbours
// and the centre. In the second row green goes from 0.6 to 0.7 and is cut back to 0.6, because the
// centre itself is the top of that range.
TEST(NewtonBasinsFlow, SharpenedHistory) {
    const std::vector<RGB> neighbors{{0.2f, 0.5f, 0.9f}, {0.4f, 0.5f, 0.7f}};
    const struct {
        RGB center;
        float amount;
        RGB expected;
    } rows[] = {
        {{0.3f, 0.5f, 0.8f}, 1.0f, {0.3f, 0.5f, 0.8f}},   // centre equals the mean
        {{0.35f, 0.6f, 0.75f}, 1.0f, {0.4f, 0.6f, 0.7f}}, // sharpened, then clamped to the range
        {{0.32f, 0.52f, 0.8f},
         0.5f,
         {0.33f, 0.52f, 0.8f}}, // green capped at the centre, the top of its range
        {{0.3f, 0.5f, 0.8f}, 0.0f, {0.3f, 0.5f, 0.8f}},
    };
    for (const auto& row : rows) {
        expectRGB(Flow::sharpenedHistory(row.center, neighbors, row.amount), row.expected, 1e-6f, "sharpen");
    }
    EXPECT_EQ(Flow::sharpenedHistory({0.1f, 0.2f, 0.3f}, {}, 5), (RGB{0.1f, 0.2f, 0.3f}));
    // Only red has a NaN neighbour, so red is the channel checked. A NaN written into the history
    // could be read back and spread on later passes.
    const std::vector<RGB> damaged{{kNaN, 0.5f, 0.5f}, {0.4f, 0.5f, 0.5f}};
    const auto out = Flow::sharpenedHistory({0.3f, 0.5f, 0.5f}, damaged, 1);
    EXPECT_FALSE(std::isnan(out[0]));
}

TEST(NewtonBasinsFlow, CompositeInkAndGrain) {
    const RGB wash{0.9f, 0.8f, 0.7f};
    EXPECT_EQ(Flow::compositeInk(wash, 0), wash);
    expectRGB(Flow::compositeInk(wash, 1), Flow::inkColor, 1e-7f, "full ink");
    expectRGB(Flow::compositeInk(wash, 2), Flow::inkColor, 1e-7f, "clamped ink");
    expectRGB(Flow::compositeInk(wash, 0.5f), {0.5f, 0.455f, 0.43f}, 1e-6f, "half ink");
    expectRGB(Flow::compositeInk(wash, -1), wash, 0, "negative ink");

    const struct {
        float luminance, edge, depth, gain, expected;
    } rows[] = {
        {0.9063f, 0, 1, 1, 0}, // bare paper, no edge
        {0, 0, 0.8f, 1, 0.6f}, // black wash: 0.75 x depth
        {0, 1, 0.8f, 4, 0.8f}, // with a strong edge it reaches depth
        {0.5f, 0.2f, 1, 2, 0.9899635088456326f},
        {0.8f, 0, 1, 1, 0.08372225859122027f},
        {1.2f, 0.5f, 0.5f, 1, 0.15f}, // brighter than paper: edge only
    };
    // Depth is the ceiling: black wash at gain 1 gives 0.75 * 0.8 = 0.6, while gain 4 with a full
    // edge stops at 0.8.
    for (const auto& row : rows) {
        EXPECT_NEAR(Flow::grainStrength(row.luminance, row.edge, row.depth, row.gain), row.expected, 1e-6f)
            << row.luminance;
    }
}

} // namespace
