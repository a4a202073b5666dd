// Lung drive smoothing and the pitch glide, tick by tick.
#include "voice/human_voice/LungDrive.h"
#include "voice/human_voice/PitchGlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith {
namespace {

constexpr double kControlDt = 64.0 / 48000.0;
// Internal samples per tick at twice the 48 kHz output rate.
constexpr double kBlock = 128.0;

TEST(LungDrive, GateRisesWithA25msTimeConstantAndRampsAcrossTheBlock) {
    LungDrive l;
    // An empty request means that no gesture holds the lungs, which leaves the gate in charge.
    l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock);
    const double k = 1.0 - std::exp(-kControlDt / 0.025);
    EXPECT_NEAR(l.drive, k, 1e-15);
    // tick() moves the drive at once but gives the pressure only a slope, about 407 / 128 = 3.18
    // per sample. advance() must then run once per internal sample to get there without a step in
    // the sound.
    EXPECT_NEAR(l.step * kBlock, k * 8.0 * 980.665, 1e-9);
    for (int i = 0; i < 128; ++i) l.advance();
    EXPECT_NEAR(l.subglottal, k * 7845.32, 1e-6);
    for (int t = 0; t < 2000; ++t) {
        l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock);
        for (int i = 0; i < 128; ++i) l.advance();
    }
    // After 2000 blocks the summed ramps must still meet the target, with no rounding drift.
    EXPECT_NEAR(l.subglottal, 7845.32, 1e-6);
}

TEST(LungDrive, ClosedGateDecaysWithA70msTimeConstant) {
    LungDrive l;
    l.drive = 1.0;
    l.tick(std::nullopt, 0.0, 8.0, kControlDt, kBlock);
    EXPECT_NEAR(l.drive, std::exp(-kControlDt / 0.07), 1e-15);
}

TEST(LungDrive, BreathingInOverridesTheGate) {
    LungDrive l;
    // 200 ticks are 0.27 s. advance() is not called, so this checks the drive and the slope alone.
    for (int t = 0; t < 200; ++t) l.tick(LungDriveRequest{-0.5, 1.0}, 1.0, 8.0, kControlDt, kBlock);
    EXPECT_LT(l.drive, -0.45);
    EXPECT_LT(l.step, 0.0);
}

TEST(LungDrive, AfterAStrongGestureTheDriveFallsFastForTheHoldThenSlowly) {
    LungDrive l;
    for (int t = 0; t < 400; ++t) l.tick(LungDriveRequest{1.5, 1.0}, 1.0, 8.0, kControlDt, kBlock);
    EXPECT_NEAR(l.drive, 1.5, 1e-6);
    double elapsed = 0.0;
    double before = l.drive;
    // While the hold lasts: 20 ms towards the gate.
    while (elapsed + kControlDt < LungDrive::kHoldSeconds - 1e-9) {
        l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock);
        elapsed += kControlDt;
        // The distance to the gate shrinks by exp(-1/15) = 0.936 per tick, from 0.5 to 0.468 in
        // the first.
        EXPECT_NEAR(l.drive - 1.0, (before - 1.0) * std::exp(-kControlDt / 0.02), 1e-12);
        before = l.drive;
    }
    // The rate is not checked on this tick, where the hold expires. From the next one the factor
    // is 0.981.
    l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock); // hold runs out
    before = l.drive;
    l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock);
    EXPECT_NEAR(l.drive - 1.0, (before - 1.0) * std::exp(-kControlDt / 0.07), 1e-12);
}

TEST(LungDrive, UndefinedGateOrPressureDoesNotStickTheDrive) {
    LungDrive l;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    l.tick(std::nullopt, nan, 8.0, kControlDt, kBlock);
    EXPECT_TRUE(std::isfinite(l.drive));
    l.tick(std::nullopt, 1.0, nan, kControlDt, kBlock);
    // The pressure is a running sum, so a single NaN step added here would stay in it for good.
    l.advance();
    l.tick(std::nullopt, 1.0, 8.0, kControlDt, kBlock);
    EXPECT_TRUE(std::isfinite(l.subglottal));
    EXPECT_TRUE(std::isfinite(l.step));
    EXPECT_GT(l.step, 0.0);
}

TEST(PitchGlide, GlidesExponentiallyInLogFrequency) {
    const double k = 1.0 - std::exp(-kControlDt / 0.03);
    // Equal shares of the remaining interval, not of the difference in Hz: k = 0.043 of an octave
    // takes 110 to about 113.4 Hz.
    EXPECT_NEAR(glide_fundamental(110.0, 220.0, kOverrideGlide, kControlDt), 110.0 * std::pow(2.0, k), 1e-12);
    // A glide time below 2 ms counts as 2 ms.
    EXPECT_DOUBLE_EQ(glide_fundamental(110.0, 220.0, 0.0, kControlDt),
                     110.0 * std::pow(2.0, 1.0 - std::exp(-kControlDt / kMinimumGlide)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero has no logarithm, so an unusable target leaves the pitch where it is.
    EXPECT_EQ(glide_fundamental(110.0, 0.0, 0.06, kControlDt), 110.0);
    EXPECT_EQ(glide_fundamental(110.0, nan, 0.06, kControlDt), 110.0);
    // An undefined glide time also holds the pitch, and is not raised to the 2 ms minimum.
    EXPECT_EQ(glide_fundamental(110.0, 220.0, nan, kControlDt), 110.0);
}

} // namespace
} // namespace vocalith
