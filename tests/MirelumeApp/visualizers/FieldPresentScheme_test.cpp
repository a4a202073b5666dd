// What the field-and-present skins share, without a GPU: the field edge by quality, the present
// head's aspect scale, the clamped step, pipeline keys, periodic angles, the voice energy, the
// breath follower, the springs and the texture (re)allocation rule with its `ultra` fallback.
#include "visualizers/FieldPresentScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

// Doubles, because the drawable sizes and times are doubles here; cases that take a float make
// their own NaN.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Below ultra the edge depends on quality alone. At ultra it is the longer side, cut to a whole
// number and held between 1024 and 2816. Infinity and NaN fall to the lower limit, while 1e300 is
// finite and goes to the upper one; it has to be limited before it becomes an int, which could not
// hold it.
TEST(FieldPresentScheme, FieldEdgeByQualityAndUltraDrawableSize) {
    struct Case {
        VizQuality quality;
        VizSize size;
        int edge;
    } cases[] = {
        {VizQuality::low, {1280, 760}, 256},      {VizQuality::medium, {1280, 760}, 384},
        {VizQuality::high, {1280, 760}, 640},     {VizQuality::ultra, {1280, 760}, 1280},
        {VizQuality::ultra, {3000, 1800}, 2816},  {VizQuality::ultra, {900, 600}, 1024},
        {VizQuality::ultra, {760, 1300.7}, 1300}, {VizQuality::ultra, {nan, nan}, 1024},
        {VizQuality::ultra, {inf, 10}, 1024},     {VizQuality::ultra, {1e300, 1}, 2816},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FP::fieldEdge(c.quality, c.size), c.edge) << c.size.width << " x " << c.size.height;
}

// The longer axis keeps 1 and the shorter gets the ratio of the sides, 760 / 1280 = 0.59375. The
// ratio does not go under 0.05, so 10 by 1000 gives 0.05 instead of 0.01, and NaN ends there as
// well. An empty drawable counts as square.
TEST(FieldPresentScheme, PresentHeadAspectScale) {
    struct Case {
        VizSize size;
        float x, y;
    } cases[] = {
        {{1600, 400}, 1.0f, 0.25f}, {{400, 1600}, 0.25f, 1.0f}, {{1280, 760}, 1.0f, 0.59375f},
        {{10, 1000}, 0.05f, 1.0f},  {{0, 0}, 1.0f, 1.0f},       {{nan, 500}, 0.05f, 1.0f},
        {{1000, 1000}, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const auto s = FP::aspectScale(FP::viewAspect(c.size));
        EXPECT_FLOAT_EQ(s[0], c.x) << c.size.width << " x " << c.size.height;
        EXPECT_FLOAT_EQ(s[1], c.y) << c.size.width << " x " << c.size.height;
    }
    EXPECT_EQ(FP::aspectScale(std::nanf("")), (std::array<float, 2>{0.05f, 1.0f}));
}

// Infinity gives 0 and not the cap of 0.05, so the test for finite numbers has to come before the
// clamp. The coral and basin planners differ: they count a NaN step as 1/30 s.
TEST(FieldPresentScheme, StepIsClampedAndNeverNegativeOrNaN) {
    struct Case {
        float dt, step;
    } cases[] = {
        {0.2f, 0.05f},
        {1.0f / 60.0f, 1.0f / 60.0f},
        {0.05f, 0.05f},
        {0.0f, 0.0f},
        {-0.1f, 0.0f},
        {std::nanf(""), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(FP::stepDt(c.dt), c.step) << c.dt;
}

TEST(FieldPresentScheme, KeysAreTheFragmentNamesLessTheirLastTwoCharacters) {
    EXPECT_EQ(FP::pipelineKey("mandala_field_f"), "mandala_field");
    EXPECT_EQ(FP::pipelineKey("newton_present_f"), "newton_present");
    // A name shorter than two characters must be caught first, because size() - 2 is unsigned and
    // would wrap round to a huge length.
    EXPECT_EQ(FP::pipelineKey("f"), "");
}

// The time has to be wrapped to the period as a double and only then narrowed. At 1000030 s floats
// are 0.0625 s apart, while the wrapped value, 1000030 - 8333 × 120 = 70, is exact. Zero and
// negative periods give 0, and so do two whole periods.
TEST(FieldPresentScheme, PeriodicAnglesKeepTheirPrecisionOverLongTimes) {
    struct Case {
        double time, period;
        float angle;
    } cases[] = {
        {30.0, 120.0, static_cast<float>(2.0 * 3.1415925 * 0.25)},
        {1000030.0, 120.0, static_cast<float>(2.0 * 3.1415925 * 70.0 / 120.0)},
        {5.0, 0.0, 0.0f},
        {5.0, -3.0, 0.0f},
        {nan, 120.0, 0.0f},
        {240.0, 120.0, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FP::periodicAngle(c.time, c.period), c.angle) << c.time;
}

// Each voice is limited to 0 to 1.2 first and the sum to 1.6 after that, so 0.5 and 2.0 make 0.5 +
// 1.2 = 1.7 and come out as 1.6. NaN and negative energies count as 0. The voice whose flag is
// false still adds its 0.3.
TEST(FieldPresentScheme, TotalVoiceEnergyClampsEachVoiceAndCapsTheSum) {
    using V = OrvaneKit::VizVoice;
    const float n = std::nanf("");
    struct Case {
        std::vector<V> voices;
        float total;
    } cases[] = {
        {{}, 0.0f},
        {{{0, 1, 60, 0.5f, true}}, 0.5f},
        {{{0, 1, 60, 0.5f, true}, {1, 1, 60, 2.0f, true}}, 1.6f},
        {{{0, 1, 60, -1.0f, true}, {1, 1, 60, n, true}, {2, 1, 60, 0.3f, false}}, 0.3f},
        {{{0, 1, 60, 3.0f, true}}, 1.2f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FP::totalVoiceEnergy(c.voices), c.total);
}

TEST(FieldPresentScheme, BreathFollowsWithItsTimeConstantAndSpringsAreSemiImplicit) {
    FP::BreathFollower breath;
    // From 0 the follower covers the share 1 - exp(-dt / 4.5) of the way to the target, which
    // makes the result independent of how the time is split into frames.
    breath.follow(1.1f, 0.05f, 4.5f);
    EXPECT_FLOAT_EQ(breath.env, 1.1f * (1.0f - std::exp(-0.05f / 4.5f)));
    EXPECT_FLOAT_EQ(breath.level(1.1f), breath.env / 1.1f);
    // Set by hand above the peak of 1.1 to show that level() stops at 1.
    breath.env = 5.0f;
    EXPECT_EQ(breath.level(1.1f), 1.0f);
    breath.follow(0.0f, 0.0f, 4.5f);
    EXPECT_EQ(breath.env, 5.0f) << "no time, no change";

    FP::Spring spring;
    // The velocity changes first, by (40 × 1 - 12 × 0) × 0.05 = 2, and the value then moves with
    // the new velocity, 2 × 0.05 = 0.1. Using the old velocity would leave the value at 0 after
    // this step.
    spring.step(1.0f, 40.0f, 12.0f, 0.05f);
    EXPECT_FLOAT_EQ(spring.velocity, 2.0f);
    EXPECT_FLOAT_EQ(spring.value, 0.1f);
    // Now the pull is 40 × 0.9 = 36 and the damping 12 × 2 = 24, so the velocity gains 0.6 and the
    // value 2.6 × 0.05 = 0.13.
    spring.step(1.0f, 40.0f, 12.0f, 0.05f);
    EXPECT_FLOAT_EQ(spring.velocity, 2.6f);
    EXPECT_FLOAT_EQ(spring.value, 0.23f);
}

// One object goes through all the steps, so their order matters: asked collects each edge
// requested from the makers, and ensure() returns true only when it has made new textures.
TEST(FieldPresentScheme, TexturesAreMadeOnlyWhenTheEdgeChangesAndUltraFallsBackOnce) {
    std::vector<int> asked;
    bool refuseLarge = false;
    // Reads refuseLarge by reference, so the same maker starts refusing edges over 640 once the
    // test sets the flag.
    const FP::TextureMaker make = [&](int edge) {
        asked.push_back(edge);
        return !(refuseLarge && edge > 640);
    };
    FP::FieldTextures t;
    EXPECT_TRUE(t.ensure(VizQuality::high, {1280, 760}, make));
    EXPECT_FALSE(t.ensure(VizQuality::high, {1920, 1080}, make)) << "the size does not matter below ultra";
    EXPECT_EQ(asked, (std::vector<int>{640}));
    EXPECT_EQ(t.current, 640);

    refuseLarge = true;
    EXPECT_TRUE(t.ensure(VizQuality::ultra, {1280, 760}, make));
    // The refused 1280 is followed at once by the edge of high quality, 640, within the same call.
    EXPECT_EQ(asked, (std::vector<int>{640, 1280, 640}));
    // The edge asked for is remembered apart from the edge in use. The next call compares against
    // the request; comparing 1280 with the 640 in use would make the textures again each frame.
    EXPECT_EQ(t.requested, 1280);
    EXPECT_EQ(t.current, 640);
    EXPECT_FALSE(t.ensure(VizQuality::ultra, {1280, 760}, make)) << "the fallback is not retried";
    EXPECT_EQ(asked.size(), 3u);

    // A failure below ultra holds nothing, and the next frame tries again.
    const FP::TextureMaker refuse = [&](int edge) {
        asked.push_back(edge);
        return false;
    };
    // Below ultra there is no second edge to try: the maker is asked once, for 384. The old 640
    // textures are not kept as a substitute.
    EXPECT_FALSE(t.ensure(VizQuality::medium, {1280, 760}, refuse));
    EXPECT_FALSE(t.held);
    EXPECT_EQ(t.current, 0);
    EXPECT_TRUE(t.ensure(VizQuality::medium, {1280, 760}, make));
    EXPECT_EQ(asked, (std::vector<int>{640, 1280, 640, 384, 384}));
    EXPECT_EQ(t.current, 384);
}

} // namespace
