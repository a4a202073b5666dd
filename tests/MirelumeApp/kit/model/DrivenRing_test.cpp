// Driven rings, the host follower and the movement dot stepped on the fake main-queue clock.
#include "kit/model/DrivenRing.h"

#include "foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvaneModTarget;
using OrvaneKit::OrvaneParamAddress;

// The driver supplies the time, so nothing here waits for real seconds. env() hands out the same
// tracker and box each time, which is how a value written by a test reaches the next step.
struct RingBench {
    foundation::ManualDriver driver;
    std::shared_ptr<MovementValuesBox> box = std::make_shared<MovementValuesBox>();
    std::shared_ptr<OrvaneKit::ExternalAutomationTracker> tracker =
        std::make_shared<OrvaneKit::ExternalAutomationTracker>();
    std::function<std::pair<float, float>(OrvaneParamAddress)> range;
    DrivenEnvironment env() const { return {tracker, box, range}; }
};

// Each step covers 45% of the way to the target and half of the way to full fade. For 0.8 the norm
// goes 0.36, then 0.36 + 0.45 * 0.44 = 0.558; the fade goes 0.5, then 0.75.
TEST(DrivenRing, MovementRisesFollowsAndFades) {
    RingBench b;
    DrivenRingInputs in{DrivenRingSource::movement(OrvaneModTarget::cloudSize), 48, 3, 3.36, false, {}};
    DrivenRingSmoother s;
    b.box->values[OrvaneModTarget::cloudSize] = 0.8f;
    auto [n1, f1] = s.step(in, b.env());
    EXPECT_NEAR(n1, 0.36, 1e-6);
    EXPECT_NEAR(f1, 0.5, 1e-9);
    auto [n2, f2] = s.step(in, b.env());
    EXPECT_NEAR(n2, 0.558, 1e-6);
    EXPECT_NEAR(f2, 0.75, 1e-9);
    while (s.fade < 1.0 - 1e-12) s.step(in, b.env());
    // Set to exactly 1 so that the number of fading steps below can be counted.
    s.fade = 1.0;
    const double held = s.norm;
    b.box->values.clear();
    int ticks = 0;
    double before = s.fade;
    while (s.fade > 0) {
        s.step(in, b.env());
        ++ticks;
        if (s.fade > 0) {
            EXPECT_NEAR(s.fade, before * 0.9, 1e-12);
        }
        before = s.fade;
        // While fading out the position is frozen, compared exactly: the arc disappears where it
        // stood and doesn't slide back to 0.
        EXPECT_EQ(s.norm, held);
        ASSERT_LT(ticks, 100);
    }
    // The fade shrinks by a tenth per step and is cut to 0 once it is tiny: 0.9 to the 52nd, about
    // 0.0042, still counts, while the 53rd, about 0.0038, becomes 0. Without such a cut the ring
    // would stay engaged for a very long time.
    EXPECT_EQ(ticks, 53);
    EXPECT_FALSE(s.engaged);
}

// The position function's result is clamped to 0...1 before smoothing: 0.5 * 4 = 2 counts as 1,
// and one step gives 0.45. A result below 0 still fades the ring in at position 0, since a value
// is present. An infinite result is not clamped but treated as no value, so the fade stays 0 too.
TEST(DrivenRing, RingPositionAndMissingValues) {
    struct Case {
        const char* what;
        float boxValue; // NaN: no entry
        std::function<float(float)> position;
        double norm;
        double fade;
    } cases[] = {
        {"mapped beyond the top", 0.5f, [](float v) { return v * 4; }, 0.45, 0.5},
        {"mapped below the bottom", 0.5f, [](float) { return -3.0f; }, 0.0, 0.5},
        {"no value", std::numeric_limits<float>::quiet_NaN(), {}, 0.0, 0.0},
        {"mapping gives no number", 0.5f, [](float) { return std::numeric_limits<float>::infinity(); }, 0.0,
         0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RingBench b;
        if (!std::isnan(c.boxValue)) b.box->values[OrvaneModTarget::cloudSize] = c.boxValue;
        DrivenRingInputs in{
            DrivenRingSource::movement(OrvaneModTarget::cloudSize), 48, 3, 3.36, false, c.position};
        DrivenRingSmoother s;
        const auto [n, f] = s.step(in, b.env());
        EXPECT_NEAR(n, c.norm, 1e-9);
        EXPECT_NEAR(f, c.fade, 1e-9);
        EXPECT_TRUE(std::isfinite(n));
    }
    // A box holding a value that is not a number counts as no value.
    RingBench b;
    b.box->values[OrvaneModTarget::cloudSize] = std::numeric_limits<float>::quiet_NaN();
    DrivenRingSmoother s;
    s.step({DrivenRingSource::movement(OrvaneModTarget::cloudSize), 48, 3, 3.36, false, {}}, b.env());
    EXPECT_EQ(s.norm, 0.0);
    EXPECT_EQ(s.fade, 0.0);
}

// A write counts in full up to 1.5 s, by half at 2 s and not at all from 2.5 s. Age affects the
// fade but not the position: 1.5 in the range 0 to 2 is 0.75, and one step gives 0.75 * 0.45 even
// for the 3 s case.
TEST(DrivenRing, AutomationPresenceByAge) {
    struct Case {
        const char* what;
        OrvaneParamAddress address;
        double age;
        double presence; // the fade after one step is half of it
    } cases[] = {
        {"fresh", OrvaneParamAddress::resonatorBrightness, 0.0, 1.0},
        {"just under 1.5 s", OrvaneParamAddress::resonatorBrightness, 1.49, 1.0},
        {"2 s old", OrvaneParamAddress::resonatorBrightness, 2.0, 0.5},
        {"2.5 s old", OrvaneParamAddress::resonatorBrightness, 2.5, 0.0},
        {"3 s old", OrvaneParamAddress::resonatorBrightness, 3.0, 0.0},
        // The heads, the voice width and the tamers lie above address 63: tracked like the rest.
        {"a head's address", OrvaneParamAddress::head1Pan, 0.0, 1.0},
        {"the voice width", OrvaneParamAddress::voiceWidth, 1.49, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RingBench b;
        b.range = [](OrvaneParamAddress) { return std::pair{0.0f, 2.0f}; };
        b.tracker->record(static_cast<std::uint64_t>(c.address), 1.5f);
        b.driver.advance(c.age);
        DrivenRingInputs in{DrivenRingSource::automation(c.address), 48, 3, 3.36, false, {}};
        DrivenRingSmoother s;
        s.step(in, b.env());
        EXPECT_NEAR(s.fade, c.presence * 0.5, 1e-6);
        EXPECT_NEAR(s.norm, 0.75 * 0.45, 1e-6);
    }
}

TEST(DrivenRing, EmptyRangeAndNoTracker) {
    RingBench b;
    b.range = [](OrvaneParamAddress) { return std::pair{1.0f, 1.0f}; };
    // The tracker is keyed by the address as a plain number; 2 is the brightness address read
    // below, as 3 is the damping address in the follower's test.
    b.tracker->record(2, 5.0f);
    DrivenRingInputs in{
        DrivenRingSource::automation(OrvaneParamAddress::resonatorBrightness), 48, 3, 3.36, false, {}};
    DrivenRingSmoother s;
    // A range of no width can't place the value, so the target is 0: the norm falls from 0.5 to
    // 0.5 * 0.55 = 0.275. The write is still recent, so the fade rises all the same.
    s.norm = 0.5;
    s.step(in, b.env());
    EXPECT_NEAR(s.norm, 0.5 * 0.55, 1e-12); // towards the target 0
    EXPECT_EQ(s.fade, 0.5);

    // A write that is not a number counts as no write.
    b.tracker->record(2, std::numeric_limits<float>::quiet_NaN());
    // A new smoother, because the one above has already faded in and would hide whether this write
    // was ignored.
    DrivenRingSmoother nan;
    nan.step(in, b.env());
    EXPECT_EQ(nan.fade, 0.0);
    EXPECT_EQ(nan.norm, 0.0);

    DrivenRingSmoother none;
    none.step(in, {nullptr, b.box, b.range});
    EXPECT_EQ(none.fade, 0.0);
    EXPECT_FALSE(none.engaged);
}

// Follows one ring through its two rates. The idle second gives ticks at 0.25, 0.5, 0.75 and 1, so
// 5 draws with the first. The next idle tick finds the value, and from then on the timer runs at
// 30 a second, which takes the count from 6 to about 36; one tick of slack allows for where the
// fast ticks fall.
TEST(DrivenRing, TimelineRatesAndSuppression) {
    RingBench b;
    DrivenRing ring;
    ring.inputs = {DrivenRingSource::movement(OrvaneModTarget::cloudSize), 48, 3, 3.36, false, {}};
    ring.environment = [&] { return b.env(); };
    int draws = 0;
    ring.drawn = [&] { ++draws; };
    ring.start();
    b.driver.runPending();
    EXPECT_EQ(draws, 1); // the first tick at once
    b.driver.advance(1.0);
    EXPECT_EQ(draws, 5); // idle: every 0.25 s
    EXPECT_EQ(ring.period(), DrivenRing::idlePeriod);

    b.box->values[OrvaneModTarget::cloudSize] = 0.8f;
    b.driver.advance(0.25);
    EXPECT_EQ(draws, 6);
    EXPECT_TRUE(ring.engaged());
    b.driver.advance(1.0);
    EXPECT_NEAR(draws, 36, 1); // engaged: 30 a second

    ring.inputs.suppressed = true; // hidden while dragged, still stepping
    const double normBefore = ring.smoother().norm;
    b.driver.advance(0.1);
    EXPECT_EQ(ring.geometry().arcOpacity, 0.0);
    EXPECT_EQ(ring.geometry().glowOpacity, 0.0);
    // Strictly greater still holds after a second of ticks, because each step leaves 55% of the
    // distance and so approaches 0.8 without landing on it. Stepping had to go on while the
    // opacities were 0.
    EXPECT_GT(ring.smoother().norm, normBefore);
    ring.inputs.suppressed = false;
    EXPECT_NEAR(ring.geometry().arcOpacity, ring.smoother().fade, 1e-12);

    const auto g = ring.geometry();
    EXPECT_NEAR(g.frame, 56.56, 1e-9);
    EXPECT_DOUBLE_EQ(g.arcWidth, 2.0);
    EXPECT_DOUBLE_EQ(g.glowWidth, 9.0);
    EXPECT_NEAR(g.glowOpacity, ring.smoother().fade * 0.75 * 0.22, 1e-12);

    // Once the value is gone and the fade has run out, the ring drops back to the idle rate.
    b.box->values.clear();
    // Long enough for the fade: 53 steps at 30 a second take about 1.8 s, and the timer is back at
    // the idle period before the next second is counted.
    b.driver.advance(3.0);
    EXPECT_FALSE(ring.engaged());
    const int idleDraws = draws;
    b.driver.advance(1.0);
    EXPECT_EQ(draws - idleDraws, 4);
}

TEST(HostParamFollower, AppliesTheLastWriteWhileItDiffers) {
    RingBench b;
    // Damping gets a range of no width for the second follower below; the other addresses span 0
    // to 4.
    b.range = [](OrvaneParamAddress a) {
        return a == OrvaneParamAddress::resonatorDamping ? std::pair{2.0f, 2.0f} : std::pair{0.0f, 4.0f};
    };
    float value = 0.2f;
    std::vector<float> applied;
    HostParamFollower f;
    f.address = OrvaneParamAddress::resonatorBrightness;
    f.current = [&] { return value; };
    f.apply = [&](float v) { applied.push_back(v); }; // a binding that refuses the value
    f.environment = [&] { return b.env(); };
    f.start();
    b.driver.advance(1.0);
    EXPECT_TRUE(applied.empty()); // no write yet
    b.tracker->record(2, 3.0f);
    b.driver.advance(0.5);
    // The follower looks every 0.25 s, so half a second gives two calls, each with 3 / 4 = 0.75.
    // As the binding leaves the value at 0.2, the difference remains and the call is repeated; 10
    // more seconds add 40, which makes the 42 below.
    EXPECT_EQ(applied, (std::vector<float>{0.75f, 0.75f}));
    b.driver.advance(10.0); // the write's age plays no part
    EXPECT_EQ(applied.size(), 42u);
    f.apply = [&](float v) {
        value = v;
        applied.push_back(v);
    };
    applied.clear();
    b.driver.advance(1.0);
    EXPECT_EQ(applied.size(), 1u); // once taken, nothing more

    HostParamFollower empty;
    empty.address = OrvaneParamAddress::resonatorDamping;
    empty.current = [] { return 0.5f; };
    std::vector<float> got;
    empty.apply = [&](float v) { got.push_back(v); };
    empty.environment = [&] { return b.env(); };
    b.tracker->record(3, 7.0f);
    // tick() is called by hand, without start(). The empty range turns the write into 0, which
    // differs from 0.5 and is applied. The result is true here and false once there is no tracker.
    EXPECT_TRUE(empty.tick());
    EXPECT_EQ(got, std::vector<float>{0.0f});
    empty.environment = [&] { return DrivenEnvironment{nullptr, b.box, b.range}; };
    EXPECT_FALSE(empty.tick());
}

// The opacity runs from 0.35 for a value of 0 to 0.8 for 1, and a missing value looks like 0. A
// change starts a transition at the tick that notices it: at t0 the dot still shows 0.8, halfway
// through it is (0.8 + 0.35) / 2 = 0.575.
TEST(MovementDot, OpacityFollowsTheBox) {
    RingBench b;
    MovementDotModel dot;
    dot.param = OrvaneModTarget::cloudSize;
    dot.box = [&] { return b.box; };
    int changes = 0;
    dot.changed = [&] { ++changes; };
    b.driver.advance(1.0);
    EXPECT_EQ(changes, 0); // inactive: no timer
    b.box->values[OrvaneModTarget::cloudSize] = 1.0f;
    dot.setActive(true);
    b.driver.runPending();
    EXPECT_NEAR(dot.opacity(b.driver.nowSeconds()), 0.8, 1e-12);
    b.box->values[OrvaneModTarget::cloudSize] = 0.0f;
    b.driver.advance(0.125);
    const double t0 = b.driver.nowSeconds();
    EXPECT_NEAR(dot.opacity(t0), 0.8, 1e-9);
    EXPECT_NEAR(dot.opacity(t0 + 0.0625), 0.575, 1e-9); // linear over 0.125 s
    EXPECT_NEAR(dot.opacity(t0 + 0.125), 0.35, 1e-9);
    b.box->values.clear();
    b.driver.advance(0.5);
    EXPECT_NEAR(dot.opacity(b.driver.nowSeconds()), 0.35, 1e-9);
    const int before = changes;
    dot.setActive(false);
    b.driver.advance(1.0);
    // Switching off reports one change itself; the second that follows adds none, so the timer has
    // really stopped.
    EXPECT_EQ(changes, before + 1);
}

} // namespace
