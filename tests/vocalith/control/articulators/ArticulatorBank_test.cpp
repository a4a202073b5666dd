/*
 * Checks how the bank pulls each articulator toward a blend of a gesture's value and the slot's
 * rest target, as a critically damped spring. A test fills one value, weight and rate factor per
 * slot, calls step repeatedly and reads back positions, velocities and rest targets. With jaw
 * coupling on, step also rewrites the tongue tip's rest target from the jaw and tongue body
 * positions of the step before, so the tests capture those first. Further cases cover limits,
 * non-finite input, very high rates and allocation.
 */
#include "control/articulators/ArticulatorBank.h"

#include "AllocationCounter.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vocalith {
namespace {

// About 1.33 ms, in seconds, to match natural frequencies given as 2π times a rate in hertz.
constexpr double kDt = 64.0 / 48000.0;
// The weight of the rest target in the blend. The expected targets below spell it out as 0.05, so
// they must change together with it.
constexpr double kPrior = 0.05;
using vocalith_test::kInf;
using vocalith_test::kNaN;

// Weight 0 marks a slot as having no gesture. The rate factor has to be set to 1 explicitly,
// because value initialisation would leave it at 0.
std::array<SlotOutput, kArticulatorCount> no_gestures() {
    std::array<SlotOutput, kArticulatorCount> in{};
    for (auto& s : in) s = {0.0, 0.0, 1.0};
    return in;
}

// Compares bit for bit, but only the moving state; rest targets are not looked at.
void expect_same_state(const ArticulatorBank& a, const ArticulatorBank& b) {
    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        EXPECT_EQ(a.position[m], b.position[m]) << kSlotNames[m];
        EXPECT_EQ(a.velocity[m], b.velocity[m]) << kSlotNames[m];
    }
}

TEST(ArticulatorBank, StartsAtNeutralWithTheTipPlacedByTheJaw) {
    ArticulatorBank bank;
    EXPECT_TRUE(bank.jawCoupling);
    EXPECT_NEAR(bank.position[Slot::ttX], 6.241412821929657, 1e-12);
    EXPECT_NEAR(bank.position[Slot::ttY], 6.810460479056529, 1e-12);
    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        // The tip's start comes from the jaw coupling rather than the neutral table, hence the two
        // literal values above.
        if (m != Slot::ttX && m != Slot::ttY) {
            EXPECT_EQ(bank.position[m], kArticulatorNeutral[m]) << m;
        }
        EXPECT_EQ(bank.restTarget[m], bank.position[m]) << m;
        EXPECT_EQ(bank.velocity[m], 0.0) << m;
        EXPECT_DOUBLE_EQ(bank.naturalFrequency[m], 2.0 * std::numbers::pi * kArticulatorLimits[m].rate) << m;
    }
}

TEST(ArticulatorBank, AtRestNothingMovesWhetherInputIsAbsentOrUnweighted) {
    const ArticulatorBank neutral;
    ArticulatorBank absent;
    ArticulatorBank unweighted;
    auto in = no_gestures();
    in[Slot::jaw] = {2.0, 0.0, 3.0};
    // Zero times NaN or infinity is still NaN, so an unweighted slot has to be left out of the
    // blend, not merely multiplied by its weight.
    in[Slot::tbX] = {kNaN, 0.0, kInf};
    for (int i = 0; i < 50; ++i) {
        absent.step(nullptr, kDt, kPrior);
        unweighted.step(in.data(), kDt, kPrior);
    }
    expect_same_state(absent, neutral);
    expect_same_state(unweighted, neutral);
}

// One step from rest moves a slot by v = dt·F²·(u − p): the blended target u and the
// (possibly sped-up) frequency F are both visible in it.
TEST(ArticulatorBank, BlendsClampsAndSpeedsUpPerSlot) {
    struct Case {
        const char* what;
        std::size_t slot;
        SlotOutput in;
        // The target after blending and clamping. The first row gives (0.145 + 4) / 1.05 = 3.948.
        // The velum follows its own rule, reaching the full 0.85 from weight 2 on with no share
        // left for the rest target.
        double target;
        // The slot's own rate times the rate factor, so the jaw's 10 Hz becomes 20 at factor 2.
        double hz;
    } cases[] = {
        {"prior weight holds back", Slot::tbX, {4.0, 1.0, 1.0}, (0.05 * 2.9 + 4.0) / 1.05, 12},
        {"heavier gesture", Slot::tbX, {4.0, 19.0, 1.0}, (0.05 * 2.9 + 19.0 * 4.0) / 19.05, 12},
        {"velum halfway at weight 1", Slot::velum, {0.85, 1.0, 1.0}, 0.35, 12},
        {"velum reaches value at 2", Slot::velum, {0.85, 2.0, 1.0}, 0.85, 12},
        {"velum reaches value above 2", Slot::velum, {0.85, 7.0, 1.0}, 0.85, 12},
        {"lipAp clamped", Slot::lipAp, {3.0, 1.0, 1.0}, 2.4, 11},
        {"larynx clamped", Slot::larynx, {-2.0, 1.0, 1.0}, -1.6, 8},
        {"rate factor doubles jaw", Slot::jaw, {2.0, 1.0, 2.0}, (0.05 * 0.6 + 2.0) / 1.05, 20},
        {"infinite value clamped", Slot::dorsum, {kInf, 1.0, 1.0}, 1.0, 9},
    };
    for (const Case& c : cases) {
        ArticulatorBank bank;
        auto in = no_gestures();
        in[c.slot] = c.in;
        const double p0 = bank.position[c.slot];
        bank.step(in.data(), kDt, kPrior);
        const double F = 2.0 * std::numbers::pi * c.hz;
        // A new bank has zero velocity, so no damping term appears. For the first row F is 75.4,
        // which makes v about 7.94 and moves the slot from 2.9 to about 2.9106. The position
        // already uses the new velocity; with the old one it would not move in this step.
        const double v = kDt * F * F * (c.target - p0);
        EXPECT_NEAR(bank.velocity[c.slot], v, 1e-9 * std::abs(v) + 1e-12) << c.what;
        EXPECT_NEAR(bank.position[c.slot], p0 + kDt * v, 1e-12) << c.what;
    }
}

TEST(ArticulatorBank, SettlesOnTheBlendedTargetWithoutOvershoot) {
    ArticulatorBank bank;
    auto in = no_gestures();
    in[Slot::tbX] = {4.0, 1.0, 1.0};
    const double target = (0.05 * 2.9 + 4.0) / 1.05;
    double highest = 0.0;
    for (int i = 0; i < 3000; ++i) {
        bank.step(in.data(), kDt, kPrior);
        highest = std::max(highest, bank.position[Slot::tbX]);
    }
    EXPECT_NEAR(bank.position[Slot::tbX], target, 1e-9);
    EXPECT_LE(highest, target + 1e-9); // critically damped
}

TEST(ArticulatorBank, ALingeringRateWithoutWeightDoesNotSpeedTheReturn) {
    ArticulatorBank pulled;
    auto in = no_gestures();
    in[Slot::jaw] = {2.0, 1.0, 1.0};
    for (int i = 0; i < 100; ++i) pulled.step(in.data(), kDt, kPrior);

    // Both copies inherit the same displaced position and velocity, so only the input can make
    // them differ.
    ArticulatorBank plain = pulled;
    ArticulatorBank lingering = pulled;
    // If the factor 3 still counted, the pull back to rest would be nine times as strong, since
    // the frequency enters squared.
    in[Slot::jaw] = {2.0, 0.0, 3.0};
    for (int i = 0; i < 20; ++i) {
        plain.step(nullptr, kDt, kPrior);
        lingering.step(in.data(), kDt, kPrior);
    }
    expect_same_state(lingering, plain);
}

TEST(ArticulatorBank, OpeningTheJawLowersTheTipRestTarget) {
    ArticulatorBank bank;
    const double restY = bank.restTarget[Slot::ttY];
    auto in = no_gestures();
    in[Slot::jaw] = {2.0, 5.0, 1.0};
    for (int i = 0; i < 1000; ++i) {
        // These must be read before step, which overwrites them.
        const double jaw = bank.position[Slot::jaw];
        const double tbX = bank.position[Slot::tbX];
        const double tbY = bank.position[Slot::tbY];
        bank.step(in.data(), kDt, kPrior);
        // The coupling reads the positions left by the previous step.
        const auto tip = ArticulatorBank::jaw_coupled_tip(jaw, tbX, tbY);
        ASSERT_EQ(bank.restTarget[Slot::ttX], tip.x);
        ASSERT_EQ(bank.restTarget[Slot::ttY], tip.y);
    }
    EXPECT_LT(bank.restTarget[Slot::ttY], restY - 0.5);
    EXPECT_LT(bank.position[Slot::ttY], restY - 0.5);
    EXPECT_NEAR(bank.position[Slot::ttY], bank.restTarget[Slot::ttY], 1e-6);
}

TEST(ArticulatorBank, TipFollowsTheTongueBodyDisplacement) {
    const auto neutral = ArticulatorBank::jaw_coupled_tip(0.6, 2.9, 6.85);
    const auto moved = ArticulatorBank::jaw_coupled_tip(0.6, 3.9, 7.85);
    EXPECT_NEAR(moved.x - neutral.x, 0.3, 1e-12);
    EXPECT_NEAR(moved.y - neutral.y, 0.35, 1e-12);
    // Jaw 0 means no rotation: the tip point is the pivot plus the jaw point.
    const auto closed = ArticulatorBank::jaw_coupled_tip(0.0, 2.9, 6.85);
    // The pivot is (-2.5, 10.5) and the jaw point (8.95, -3.15). The starting tip at jaw 0.6,
    // (6.2414, 6.8105), lies at the same distance of 9.488 from that pivot, as a rotation
    // requires.
    EXPECT_NEAR(closed.x, 8.95 - 2.5, 1e-12);
    EXPECT_NEAR(closed.y, -3.15 + 10.5, 1e-12);
}

TEST(ArticulatorBank, WithoutCouplingTheTipKeepsItsRestTarget) {
    ArticulatorBank bank;
    bank.jawCoupling = false;
    const double restX = bank.restTarget[Slot::ttX];
    auto in = no_gestures();
    in[Slot::jaw] = {2.0, 5.0, 1.0};
    for (int i = 0; i < 500; ++i) bank.step(in.data(), kDt, kPrior);
    EXPECT_EQ(bank.restTarget[Slot::ttX], restX);
}

TEST(ArticulatorBank, RestTargetWritesClampAndSkipBadValues) {
    // Finite values are clamped to the slot's limits, while non-finite ones leave the old target,
    // 0.6 for the jaw.
    struct Case {
        std::size_t slot;
        double value;
        double expected;
    } cases[] = {
        {Slot::lipAp, 1.0, 1.0}, {Slot::lipAp, 9.0, 2.4}, {Slot::larynx, -5.0, -1.6},
        {Slot::jaw, kNaN, 0.6},  {Slot::jaw, kInf, 0.6},  {Slot::jaw, -kInf, 0.6},
    };
    for (const Case& c : cases) {
        ArticulatorBank bank;
        bank.set_rest_target(c.slot, c.value);
        EXPECT_EQ(bank.restTarget[c.slot], c.expected) << kSlotNames[c.slot] << " " << c.value;
    }
    ArticulatorBank bank;
    const auto before = bank.restTarget;
    bank.set_rest_target(Slot::aspiration, 0.5); // a source control, not an articulator
    // An index beyond the last slot must be ignored, not written through.
    bank.set_rest_target(1000, 0.5);
    EXPECT_EQ(bank.restTarget, before);
}

TEST(ArticulatorBank, NonFiniteInputNeverPoisonsTheState) {
    ArticulatorBank bank;
    auto in = no_gestures();
    in[Slot::tbX] = {kNaN, 1.0, 1.0};
    in[Slot::jaw] = {1.0, kInf, 1.0};
    in[Slot::lipAp] = {1.0, 1.0, kInf};
    in[Slot::root] = {0.5, 1.0, 1e9};
    in[Slot::velum] = {kNaN, 3.0, kNaN};
    for (int i = 0; i < 200; ++i) bank.step(in.data(), kDt, kPrior);
    bank.step(nullptr, kNaN, kPrior);
    bank.step(nullptr, -1.0, kPrior);
    bank.step(in.data(), kDt, kNaN);
    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        EXPECT_TRUE(std::isfinite(bank.position[m])) << kSlotNames[m];
        EXPECT_TRUE(std::isfinite(bank.velocity[m])) << kSlotNames[m];
        // The limits bound the targets, so positions get half a unit of slack.
        EXPECT_GE(bank.position[m], kArticulatorLimits[m].minimum - 0.5) << kSlotNames[m];
        EXPECT_LE(bank.position[m], kArticulatorLimits[m].maximum + 0.5) << kSlotNames[m];
    }
}

TEST(ArticulatorBank, AHugeRateFactorStaysStableAndConverges) {
    ArticulatorBank bank;
    auto in = no_gestures();
    // At factor 50 each hertz of the slot's rate adds about 0.42 to kDt·F. Once that product
    // passes 1, the single-step formula used above would jump beyond the target, yet the slot must
    // stay bounded and settle.
    in[Slot::ttY] = {9.0, 1.0, 50.0};
    const double target = (0.05 * bank.restTarget[Slot::ttY] + 9.0) / 1.05;
    for (int i = 0; i < 400; ++i) {
        bank.step(in.data(), kDt, kPrior);
        ASSERT_LE(std::abs(bank.position[Slot::ttY] - target), 5.0) << i;
    }
    EXPECT_NEAR(bank.position[Slot::ttY], target, 1e-9);
}

TEST(ArticulatorBank, SteppingAllocatesNothing) {
    ArticulatorBank bank;
    auto in = no_gestures();
    in[Slot::jaw] = {2.0, 1.0, 2.0};
    // Opened after the bank and input exist, so only step and set_rest_target are counted.
    testing_support::AllocationScope scope;
    for (int i = 0; i < 100; ++i) bank.step(in.data(), kDt, kPrior);
    bank.set_rest_target(Slot::lipAp, 1.0);
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
} // namespace vocalith
