/*
 * Checks animation curves as plain functions of elapsed time, through progress and finished, and
 * checks the animator that plays them into a callback. The animator tests create a ManualDriver
 * first and move time with advance, so values arrive at chosen moments without real waiting. The
 * callback stores what it receives, and the assertions read that store after each step.
 */
#include "kit/model/KitAnimation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using MirelumeApp::AnimationCurve;
using MirelumeApp::KitAnimator;

TEST(KitAnimation, EaseOutRunsOnTheMainQueueClockAndEndsExactlyAtTheTarget) {
    foundation::ManualDriver driver;
    KitAnimator animator;
    std::vector<double> seen;
    // Starting an animation delivers nothing by itself; the first value comes once the clock
    // moves.
    animator.animate(0.0, 1.0, AnimationCurve::easeOut(0.2), [&](double v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());
    driver.advance(0.1);
    // This has to be an ASSERT, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    // Halfway in time an ease-out is well past halfway in value.
    EXPECT_GT(seen.back(), 0.8);
    EXPECT_LT(seen.back(), 1.0);
    // The total is now 0.3 s, past the 0.2 s duration. The exact comparison requires the last
    // value to be the target itself, not a close approximation.
    driver.advance(0.2);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_FALSE(animator.running());
}

TEST(KitAnimation, SpringOvershootsAtLightDampingAndSettles) {
    const auto spring = AnimationCurve::spring(0.25, 0.5);
    double peak = 0;
    // Samples the first second every 5 ms; a peak above 1.05 means the spring passes its target by
    // more than 5 percent.
    for (double t = 0; t < 1.0; t += 0.005) peak = std::max(peak, spring.progress(t));
    EXPECT_GT(peak, 1.05);
    EXPECT_TRUE(spring.finished(2.0));
    // The reset spring of knobs and faders barely overshoots and comes to rest within a second.
    const auto reset = AnimationCurve::spring();
    EXPECT_NEAR(reset.progress(1.0), 1.0, 1e-3);
    EXPECT_TRUE(reset.finished(1.0));
    EXPECT_FALSE(reset.finished(0.05));
}

TEST(KitAnimation, ReduceMotionMakesTheChangeImmediate) {
    foundation::ManualDriver driver;
    KitAnimator animator;
    std::vector<double> seen;
    // The trailing true asks for reduced motion. The target 0.8 then arrives once, inside the call
    // and without any advance, even though the curve is a repeating one.
    animator.animate(
        0.2, 0.8, AnimationCurve::linearRepeat(1.0), [&](double v) { seen.push_back(v); }, true);
    EXPECT_EQ(seen, (std::vector<double>{0.8}));
    EXPECT_FALSE(animator.running());
}

TEST(KitAnimation, LinearRepeatWrapsUntilStopped) {
    foundation::ManualDriver driver;
    KitAnimator animator;
    // Starts outside the 0 to 1 range, so a callback that did not run cannot pass for a real
    // value.
    double last = -1;
    animator.animate(0.0, 1.0, AnimationCurve::linearRepeat(0.5), [&](double v) { last = v; });
    driver.advance(0.76);
    EXPECT_NEAR(last, 0.5, 0.05); // 0.75 s into 0.5 s periods
    animator.stop();
    driver.advance(0.5);
    EXPECT_NEAR(last, 0.5, 0.05);
}

TEST(KitAnimation, EaseInOutIsSlowAtBothEndsAndHalfwayAtHalfTime) {
    const auto curve = AnimationCurve::easeInOut(0.35);
    EXPECT_DOUBLE_EQ(curve.progress(0.175), 0.5);
    // 0.035 s is a tenth of the duration. A linear curve would be at 0.1 there, and the bound asks
    // for less than half of that.
    EXPECT_LT(curve.progress(0.035), 0.1 / 2) << "slow start";
    EXPECT_GT(curve.progress(0.315), 1.0 - 0.1 / 2) << "slow end";
    EXPECT_EQ(curve.progress(0.35), 1.0);
    EXPECT_TRUE(curve.finished(0.35));
    EXPECT_FALSE(curve.finished(0.34));
    double last = 0;
    for (double t = 0; t <= 0.35; t += 0.01) {
        EXPECT_GE(curve.progress(t), last);
        last = curve.progress(t);
    }
}

} // namespace

// The using declarations in the unnamed namespace above still apply here, because its names stay
// visible in the rest of the file.
TEST(KitAnimation, EaseInOutIsSymmetricAndEndsAtItsDuration) {
    const AnimationCurve c = AnimationCurve::easeInOut(0.18);
    EXPECT_EQ(c.progress(0), 0.0);
    EXPECT_NEAR(c.progress(0.09), 0.5, 1e-12);
    // Slow at both ends: the first tenth moves as little as the last.
    EXPECT_NEAR(c.progress(0.018), 1.0 - c.progress(0.162), 1e-12);
    // The right side is 0.1, the progress a linear curve would have made by then.
    EXPECT_LT(c.progress(0.018), 0.018 / 0.18);
    EXPECT_FALSE(c.finished(0.17));
    EXPECT_TRUE(c.finished(0.18));
    EXPECT_EQ(c.progress(0.2), 1.0);
}
