#include "sources/syrinx/SyrinxCycle.h"
#include "sources/syrinx/SyrinxTable.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith {
namespace {

using vocalith_test::kNaN;
constexpr std::size_t kLast = kSyrinxGridSize - 1;

TEST(SyrinxTable, AxesSpanTheParameterRangesEvenly) {
    const SyrinxTable& t = syrinx_table();
    EXPECT_EQ(t.alphas[0], 0.07);
    EXPECT_EQ(t.alphas[1], 0.11416666666666667);
    EXPECT_EQ(t.alphas[kLast], 0.6000000000000001);
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) EXPECT_NEAR(t.betas[j], 0.1 * double(j + 1), 1e-15);
    EXPECT_EQ(t.betas[0], 0.1);
    EXPECT_EQ(t.betas[kLast], 1.3);
}

// Reference values of the limit cycle, rounded to three decimals.
TEST(SyrinxTable, MatchesTheReferenceCycles) {
    struct Case {
        std::size_t row, col; // β index, α index
        double T, lo, hi;     // NaN where no reference is given
    } cases[] = {
        {12, 12, 4.337, -0.997, 0.644},
        {12, 0, 5.296, -0.361, 0.316},
        {0, 12, 6.098, -1.195, 0.719},
        {0, 1, 17.204, -0.616, 0.622},
        {1, 0, 13.114, kNaN, kNaN},
        {0, 0, 17.204, -0.616, 0.622}, // resting point, filled from its right neighbour
    };
    const SyrinxTable& t = syrinx_table();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "beta " << t.betas[c.row] << " alpha " << t.alphas[c.col]);
        EXPECT_NEAR(t.T[c.row][c.col], c.T, 0.0015);
        if (!std::isnan(c.lo)) {
            EXPECT_NEAR(t.lo[c.row][c.col], c.lo, 0.0015);
        }
        if (!std::isnan(c.hi)) {
            EXPECT_NEAR(t.hi[c.row][c.col], c.hi, 0.0015);
        }
    }
}

TEST(SyrinxTable, OnlyTheLowestCornerRests) {
    const RawTable raw = measure_syrinx_table();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            const bool rests = (j == 0 && i == 0);
            EXPECT_EQ(raw.T[j][i].has_value(), !rests) << j << "," << i;
            EXPECT_EQ(raw.lo[j][i].has_value(), !rests) << j << "," << i;
            EXPECT_EQ(raw.hi[j][i].has_value(), !rests) << j << "," << i;
        }
    }
    EXPECT_FALSE(measure_syrinx_cycle(0.07, 0.1).has_value());
}

TEST(SyrinxTable, PeriodFallsWithBothParametersAndExtremesAreOrdered) {
    const SyrinxTable& t = syrinx_table();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            SCOPED_TRACE(::testing::Message() << j << "," << i);
            EXPECT_LT(t.lo[j][i], t.hi[j][i]);
            EXPECT_GT(t.T[j][i], 0.0);
            if (j == 0 && i <= 1) continue; // the filled corner equals its right neighbour
            if (i > 0) {
                EXPECT_LT(t.T[j][i], t.T[j][i - 1]);
            }
            if (j > 0) {
                EXPECT_LT(t.T[j][i], t.T[j - 1][i]);
            }
        }
    }
}

TEST(SyrinxTable, TheSharedTableIsBuiltOnce) { EXPECT_EQ(&syrinx_table(), &syrinx_table()); }

RawTable complete_raw(double value) {
    RawTable raw;
    raw.alphas = syrinx_alphas();
    raw.betas = syrinx_betas();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            raw.T[j][i] = value + double(j * 100 + i);
            raw.lo[j][i] = -value - double(j * 100 + i);
            raw.hi[j][i] = value + 0.5 + double(j * 100 + i);
        }
    }
    return raw;
}

TEST(SyrinxTableFill, KeepsEveryMeasuredCell) {
    const RawTable raw = complete_raw(1.0);
    const SyrinxTable t = fill_syrinx_table(raw);
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            EXPECT_EQ(t.T[j][i], *raw.T[j][i]);
            EXPECT_EQ(t.lo[j][i], *raw.lo[j][i]);
            EXPECT_EQ(t.hi[j][i], *raw.hi[j][i]);
        }
    }
    EXPECT_EQ(t.alphas, raw.alphas);
    EXPECT_EQ(t.betas, raw.betas);
}

TEST(SyrinxTableFill, FillsFromTheRightThenBelowThenDefaults) {
    RawTable raw = complete_raw(1.0);
    // A run of missing cells ending at a present one: all copy it, extremes included.
    raw.T[3][2] = std::nullopt;
    raw.T[3][3] = std::numeric_limits<double>::infinity();
    raw.lo[3][2] = 99.0; // replaced along with its missing period
    // Last column: the period comes from the cell below, the extremes default to -1 and 1.
    raw.T[5][kLast] = std::nullopt;
    // Last column with the cell below missing too: 10.0, and the same for that cell below, whose own
    // neighbour below (in the row that is missing entirely) is not yet filled.
    raw.T[7][kLast] = kNaN;
    raw.T[8][kLast] = std::nullopt;
    // Last row, last column: nothing below.
    raw.T[kLast][kLast] = std::nullopt;
    // A whole row missing: it all copies the filled last column.
    for (auto& cell : raw.T[9]) cell = std::nullopt;

    const SyrinxTable t = fill_syrinx_table(raw);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(t.T[3][i], 1.0 + 304.0) << i;
        EXPECT_EQ(t.lo[3][i], -1.0 - 304.0) << i;
        EXPECT_EQ(t.hi[3][i], 1.5 + 304.0) << i;
    }
    EXPECT_EQ(t.T[5][kLast], 1.0 + 612.0);
    EXPECT_EQ(t.lo[5][kLast], -1.0);
    EXPECT_EQ(t.hi[5][kLast], 1.0);
    EXPECT_EQ(t.T[7][kLast], 10.0);
    EXPECT_EQ(t.T[8][kLast], 10.0);
    EXPECT_EQ(t.T[kLast][kLast], 10.0);
    EXPECT_EQ(t.lo[kLast][kLast], -1.0);
    EXPECT_EQ(t.hi[kLast][kLast], 1.0);
    EXPECT_EQ(t.T[kLast][kLast - 1], *raw.T[kLast][kLast - 1]);
    for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
        EXPECT_EQ(t.T[9][i], 1.0 + 1012.0) << i;
        EXPECT_EQ(t.lo[9][i], -1.0) << i;
        EXPECT_EQ(t.hi[9][i], 1.0) << i;
    }
}

TEST(SyrinxTableFill, MissingExtremesBesideAMeasuredPeriodAreFilledToo) {
    RawTable raw = complete_raw(1.0);
    raw.lo[2][4] = std::nullopt;
    raw.hi[2][kLast] = kNaN;
    const SyrinxTable t = fill_syrinx_table(raw);
    EXPECT_EQ(t.T[2][4], *raw.T[2][4]);
    EXPECT_EQ(t.lo[2][4], *raw.lo[2][5]);
    EXPECT_EQ(t.hi[2][4], *raw.hi[2][4]);
    EXPECT_EQ(t.hi[2][kLast], 1.0);
}

TEST(SyrinxBilinear, ReturnsGridValuesAtTheNodes) {
    const SyrinxTable& t = syrinx_table();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            // The last node sits just inside the clamped index, so allow a small blend there.
            const double tol = (i == kLast || j == kLast) ? 2e-3 : 1e-9;
            EXPECT_NEAR(bilinear(t, t.T, t.alphas[i], t.betas[j]), t.T[j][i], tol) << j << "," << i;
        }
    }
}

TEST(SyrinxBilinear, InterpolatesAPlaneExactlyAndClampsOutside) {
    SyrinxTable t;
    t.alphas = syrinx_alphas();
    t.betas = syrinx_betas();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j)
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) t.T[j][i] = 2.0 * double(i) + 3.0 * double(j);
    const double da = t.alphas[1] - t.alphas[0];
    struct Case {
        double alpha, beta, expected;
    } cases[] = {
        {t.alphas[0] + 2.25 * da, 0.1 + 0.1 * 4.5, 2.0 * 2.25 + 3.0 * 4.5},
        {t.alphas[0] + 7.75 * da, 0.1 + 0.1 * 0.25, 2.0 * 7.75 + 3.0 * 0.25},
        {-5.0, -5.0, 0.0},                         // clamped to the first node
        {5.0, 5.0, 2.0 * 11.9999 + 3.0 * 11.9999}, // clamped just inside the last
        {std::numeric_limits<double>::infinity(), 0.1, 2.0 * 11.9999},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(bilinear(t, t.T, c.alpha, c.beta), c.expected, 1e-9) << c.alpha << "," << c.beta;
    }
    EXPECT_TRUE(std::isnan(bilinear(t, t.T, kNaN, 0.5)));
    EXPECT_TRUE(std::isnan(bilinear(t, t.T, 0.3, kNaN)));
}

TEST(SyrinxBilinear, LowestTensionNeverReachesTheFirstRow) {
    // β = 0.2 is row index 1 exactly: the first row, home of the only filled cell, gets no weight.
    SyrinxTable t = syrinx_table();
    for (double& cell : t.T[0]) cell = kNaN;
    for (double alpha : {0.09, 0.2, 0.35, 0.6}) {
        const double v = bilinear(t, t.T, alpha, 0.2);
        EXPECT_TRUE(std::isfinite(v)) << alpha;
        EXPECT_EQ(v, bilinear(syrinx_table(), syrinx_table().T, alpha, 0.2)) << alpha;
    }
}

} // namespace
} // namespace vocalith
