/*
 * Compares the resonator's lookup tables with the formulas they stand for. Some tests pin single
 * entries, others check relations that have to hold between tables or between neighbouring
 * entries, such as a shared cutoff, a rising curve or plateaus joined by even ramps. The tables
 * are only read, so the tests can run in any order.
 */
#include "reson/Tables.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using std::numbers::pi;

TEST(ResonTables, ClosedFormTablesHitTheirAnchorPoints) {
    struct Case {
        const char* name;
        float value;
        double expected;
    };
    const Case cases[] = {
        {"exp_decades[0]", reson::lut_exp_decades[0], 1.0},
        {"exp_decades[64]", reson::lut_exp_decades[64], 10.0},
        {"exp_decades[256]", reson::lut_exp_decades[256], 10000.0},
        {"filter_shift[0]", reson::lut_filter_shift[0], 0.25},
        {"filter_shift[12]", reson::lut_filter_shift[12], std::atan(0.5) / pi},
        {"approx_svf_g[0]", reson::lut_approx_svf_g[0], 0.0},
        {"approx_svf_g[256]", reson::lut_approx_svf_g[256], std::tan(pi * 0.497)},
        {"approx_svf_r[0]", reson::lut_approx_svf_r[0], 100.0},
        {"approx_svf_r[128]", reson::lut_approx_svf_r[128], 1.0 / 1.01},
        {"approx_svf_h[0]", reson::lut_approx_svf_h[0], 1.0},
        {"approx_svf_gain[0]", reson::lut_approx_svf_gain[0], 1.0},
        {"sine[0]", reson::lut_sine[0], 0.0},
        {"sine[1024]", reson::lut_sine[1024], 1.0},
        {"sine[3072]", reson::lut_sine[3072], -1.0},
        {"sine[5120]", reson::lut_sine[5120], 1.0},
    };
    // The tolerance is relative for large entries and absolute for small ones: 10000 may be off by
    // 0.01, while values up to 1, the negative one included, get 1e-6.
    for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-6 * std::max(1.0, c.expected)) << c.name;
}

TEST(ResonTables, ExciterFilterTablesShareOneCutoff) {
    for (std::size_t i = 0; i < 257; ++i) {
        // With a damping term of 2 the denominator is 1 + 2g + g * g = (1 + g)^2, so h is the
        // square of the gain entry.
        const double g = reson::lut_approx_svf_g[i];
        ASSERT_NEAR(reson::lut_approx_svf_h[i], 1.0 / (1.0 + 2.0 * g + g * g), 1e-6) << i;
        ASSERT_NEAR(reson::lut_approx_svf_gain[i], 1.0 / (1.0 + g), 1e-6) << i;
    }
}

TEST(ResonTables, SineTableReadsTheCosineAQuarterCycleOn) {
    // Steps of 7 end exactly on 4095, so the highest index read is 5119. The table has to run a
    // quarter cycle past 4096 for this offset to work without wrapping.
    for (std::size_t i = 0; i < 4096; i += 7)
        ASSERT_NEAR(reson::lut_sine[i + 1024], std::cos(2.0 * pi * i / 4096.0), 1e-6) << i;
}

TEST(ResonTables, StiffnessCurve) {
    // Compressed below a quarter, exactly harmonic up to 0.3, then rising to 2.
    EXPECT_FLOAT_EQ(reson::lut_stiffness[0], -0.0625f);
    // Entry 32 is a structure of 32 / 256 = 0.125, and (0.125 - 0.25) * 0.25 = -0.03125.
    EXPECT_FLOAT_EQ(reson::lut_stiffness[32], -0.03125f);
    // Entry 76 is 0.297 and entry 77 is 0.301, so 77 is the first one past 0.3.
    for (std::size_t i = 64; i <= 76; ++i) EXPECT_EQ(reson::lut_stiffness[i], 0.0f) << i;
    EXPECT_GT(reson::lut_stiffness[77], 0.0f);
    const double s = 200.0 / 256.0;
    EXPECT_NEAR(reson::lut_stiffness[200], 0.01 * std::pow(10.0, 2.005 * (s - 0.3) / 0.6) - 0.01, 1e-6);
    // The formula above would give about 2.11 here, so the end of the curve is held at 2 instead.
    EXPECT_EQ(reson::lut_stiffness[255], 2.0f);
    EXPECT_EQ(reson::lut_stiffness[256], 2.0f);
    for (std::size_t i = 1; i < 257; ++i)
        ASSERT_GE(reson::lut_stiffness[i], reson::lut_stiffness[i - 1]) << i;
}

TEST(ResonTables, FmRatioStepsHoldEachRatioForThreeEntries) {
    const double s = std::pow(2.0, 16.0 / 1200.0);
    // The ratios have to stay in ascending order, because the search below only moves forward
    // through the table.
    const double ratios[] = {0.5,
                             0.5 * s,
                             std::sqrt(2.0) / 2,
                             pi / 4,
                             1.0,
                             s,
                             std::sqrt(2.0),
                             pi / 2,
                             7.0 / 4,
                             2.0,
                             2.0 * s,
                             9.0 / 4,
                             11.0 / 4,
                             2 * std::sqrt(2.0),
                             3.0,
                             pi,
                             2 * std::sqrt(3.0),
                             4.0,
                             3 * std::sqrt(2.0),
                             3 * pi / 2,
                             5.0,
                             4 * std::sqrt(2.0),
                             8.0};
    const auto& table = reson::lut_fm_ratio_steps;
    ASSERT_EQ(table.size(), 129u);
    EXPECT_EQ(table[127], table[128]);

    std::size_t searchFrom = 0;
    for (double ratio : ratios) {
        // The table holds semitones, so 0.5 becomes -12 and 8 becomes 36. The match is exact,
        // which needs the same rounding to float.
        const float semitones = static_cast<float>(12.0 * std::log2(ratio));
        std::size_t first = searchFrom;
        while (first < table.size() && table[first] != semitones) ++first;
        // A ratio that isn't found leaves first at 129; stopping here keeps the two reads below
        // inside the table.
        ASSERT_LT(first + 2, table.size()) << "ratio " << ratio << " missing";
        EXPECT_EQ(table[first + 1], semitones) << ratio;
        EXPECT_EQ(table[first + 2], semitones) << ratio;
        // Entry 128 repeats entry 127, so the last ratio may have a further equal entry there.
        if (first + 3 < 128) {
            EXPECT_NE(table[first + 3], semitones) << ratio; // exactly three
        }
        searchFrom = first + 3;
    }
    EXPECT_EQ(table[0], -12.0f);
    EXPECT_EQ(table[128], 36.0f);
    for (std::size_t i = 1; i < table.size(); ++i) ASSERT_GE(table[i], table[i - 1]) << i;
}

TEST(ResonTables, FmRatioStepsRampInEqualStepsBetweenPlateaus) {
    const auto& table = reson::lut_fm_ratio_steps;
    std::size_t i = 0;
    while (i + 1 < 128) {
        // Skip the plateau, then measure the ramp up to the next one.
        while (i + 1 < 128 && table[i + 1] == table[i]) ++i;
        // The ramp is measured from the last entry of one plateau to the first entry of the next.
        const std::size_t start = i;
        while (i + 1 < 128 && table[i + 1] != table[i]) ++i;
        // On the final plateau i equals start and this is 0 / 0, but the loop below then runs no
        // times and the value goes unused.
        const float step = (table[i] - table[start]) / static_cast<float>(i - start);
        for (std::size_t k = start + 1; k <= i; ++k)
            EXPECT_NEAR(table[k] - table[k - 1], step, 1e-4f) << "ramp from entry " << start;
    }
}

} // namespace
