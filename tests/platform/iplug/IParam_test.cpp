/*
 * Checks how a parameter turns plain values into normalised ones and back, and how it constrains,
 * stores and displays them. Integer parameters clamp and then round, while real ones only clamp.
 * Non-finite input gives the default, so NaN never gets stored.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "iplug/IParam.h"

using iplug::IParam;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(IParam, IntegerParameterRoundsHalvesAwayFromZeroAndMapsThroughTheRange) {
    IParam p;
    p.InitInt("Polyphony", 4, 1, 4);
    EXPECT_EQ(p.Type(), IParam::EType::kInt);
    EXPECT_EQ(p.FromNormalized(0.55), 3.0); // 1 + 0.55 * 3 = 2.65
    EXPECT_EQ(p.ToNormalized(4), 1.0);
    EXPECT_EQ(p.ToNormalized(1), 0.0);
    EXPECT_EQ(p.Constrain(2.5), 3.0);
    EXPECT_EQ(p.Constrain(1.5), 2.0);
    EXPECT_EQ(p.Constrain(2.49), 2.0);
    EXPECT_EQ(p.Constrain(kNaN), 4.0);
    EXPECT_EQ(p.Constrain(kInf), 4.0);
    // Negative infinity gives the default 4 and not the minimum 1, unlike the finite -1e300 below.
    EXPECT_EQ(p.Constrain(-kInf), 4.0);
    EXPECT_EQ(p.Constrain(1e300), 4.0) << "huge values clamp before any rounding";
    EXPECT_EQ(p.Constrain(-1e300), 1.0);
    EXPECT_EQ(p.GetDefault(), 4.0);
    EXPECT_EQ(p.GetDefault(true), 1.0);
    EXPECT_EQ(p.GetDisplay(3.0), "3");
    EXPECT_STREQ(p.GetLabel(), "");

    IParam neg;
    neg.InitInt("Offset", 0, -5, 5);
    EXPECT_EQ(neg.Constrain(-2.5), -3.0) << "halves round away from zero below zero too";
    // The rounded value is shown without a minus sign, so no "-0" appears.
    EXPECT_EQ(neg.GetDisplay(-0.2), "0");
}

TEST(IParam, RealParameterOnlyClampsAndShowsTheStepsDecimals) {
    IParam p;
    p.InitDouble("Time", 10.0, 0.0, 200.0, 0.1, "ms");
    EXPECT_EQ(p.Constrain(250.0), 200.0);
    // The step of 0.1 does not snap the value; it only sets the decimals, which is why the display
    // below shows 12.3.
    EXPECT_EQ(p.Constrain(12.34), 12.34);
    EXPECT_EQ(p.Constrain(-1.0), 0.0);
    EXPECT_EQ(p.GetDisplay(12.34), "12.3");
    EXPECT_STREQ(p.GetLabel(), "ms");
    EXPECT_EQ(p.DisplayDecimals(), 1);

    IParam fine;
    fine.InitDouble("Mix", 0.5, 0.0, 1.0, 0.001);
    EXPECT_EQ(fine.GetDisplay(0.12345), "0.123");
    EXPECT_EQ(fine.DisplayDecimals(), 3);

    IParam shaped;
    shaped.InitDouble("Rate", 0.75, 0.25, 4.0, 0.001);
    // (0.75 - 0.25) / (4.0 - 0.25) = 0.5 / 3.75, about 0.1333.
    EXPECT_NEAR(shaped.GetDefault(true), 0.1333333, 1e-7);
    EXPECT_EQ(shaped.ToNormalized(10.0), 1.0);
    EXPECT_EQ(shaped.FromNormalized(-3.0), 0.25);
    EXPECT_EQ(shaped.FromNormalized(kNaN), 0.75);
    EXPECT_EQ(shaped.ToNormalized(kNaN), shaped.GetDefault(true));
}

TEST(IParam, ValuesAreStoredConstrainedAndZeroWidthRangesNormaliseToZero) {
    IParam p;
    p.InitDouble("Level", 0.8, 0.0, 1.0, 0.001);
    EXPECT_EQ(p.Value(), 0.8);
    p.Set(kNaN);
    EXPECT_EQ(p.Value(), 0.8);
    p.Set(3.0);
    EXPECT_EQ(p.Value(), 1.0);
    p.SetNormalized(0.25);
    EXPECT_EQ(p.Value(), 0.25);

    IParam flat;
    flat.InitDouble("Fixed", 2.0, 2.0, 2.0, 0.001);
    // The range is 0 wide, so dividing by it would give no usable number; 0 is the fixed answer,
    // and the way back gives the only value in the range.
    EXPECT_EQ(flat.ToNormalized(2.0), 0.0);
    EXPECT_EQ(flat.FromNormalized(0.7), 2.0);

    IParam outside;
    outside.InitInt("Steps", 99, 0, 8);
    EXPECT_EQ(outside.GetDefault(), 8.0) << "a default outside the range is constrained";
}
