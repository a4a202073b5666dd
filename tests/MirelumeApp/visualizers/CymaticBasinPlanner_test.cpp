// The liquid basin's planner without a GPU: grid sizes, the heads' drop rates and the per-frame
// cap, silent frames, the accent drop's shared line, the finger's press and wake, the records for
// the neutral patch, the step count and frames carrying non-finite numbers.
#include "visualizers/CymaticBasinPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
using BasinKind = BasinPass::Kind;

// The unnamed zero between position and pan is a field these tests do not use. Pan and position
// default to the centre.
OrvaneKit::VizHead basinHead(std::int64_t slot, bool active, float pan = 0.0f, float position = 0.5f) {
    return {slot, active, position, 0.0f, pan};
}

// Quality is left at its default, since the tests that depend on it pass it to targetGrid() or
// gridChange() directly.
VizFrameInput basinFrameAt(double time, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

CymaticBasinPlanner madeBasinPlanner() {
    CymaticBasinPlanner p;
    p.allocated(CymaticBasinPlanner::initialGrid);
    return p;
}

// Long sides are 128, 192, 256 and 384 from low to ultra, and the aspect gives the other side: 256
// × 760 / 1280 = 152. At low quality 1920 by 1080 would give 72, so the floor of 96 applies. An
// empty drawable gives a square.
TEST(CymaticBasinPlanner, GridFollowsQualityAndAspect) {
    struct Case {
        VizQuality quality;
        VizSize size;
        CoralGrid grid;
    } cases[] = {
        {VizQuality::high, {1280, 760}, {256, 152}}, {VizQuality::ultra, {1920, 1080}, {384, 216}},
        {VizQuality::low, {1920, 1080}, {128, 96}},  {VizQuality::medium, {600, 800}, {144, 192}},
        {VizQuality::high, {0, 0}, {256, 256}},
    };
    for (const auto& c : cases) EXPECT_EQ(CymaticBasinPlanner::targetGrid(c.quality, c.size), c.grid);
}

// One second owes 60 steps, but 4 run and no more than 4 stay owed. NaN counts as 1/30 s, hence 2
// steps, and negative time owes none.
TEST(CymaticBasinPlanner, StepsRunAtSixtyPerSecondCappedAtFour) {
    struct Case {
        float dt;
        int steps;
    } cases[] = {{1.0f / 60.0f, 1}, {1.0f / 15.0f, 4}, {1.0f, 4}, {std::nanf(""), 2}, {-1.0f, 0}};
    for (const auto& c : cases) {
        CymaticBasinPlanner p = madeBasinPlanner();
        EXPECT_EQ(p.takeSteps(c.dt), c.steps) << c.dt;
        EXPECT_LE(p.stepAccumulator(), 4.0f);
    }
}

// An active head earns 1.2 drops a second, 0.02 per frame at 1/60 s, and releases one when the sum
// reaches 1, at frame 50. The range 49 to 51 leaves room for rounding in fifty float additions.
TEST(CymaticBasinPlanner, AnActiveHeadWithoutGrainsDropsAboutOncePerFiftyFrames) {
    CymaticBasinPlanner p = madeBasinPlanner();
    int firstDrop = -1;
    for (int k = 1; k <= 60 && firstDrop < 0; ++k) {
        VizFrameInput f = basinFrameAt(k / 60.0);
        f.heads = {basinHead(1, true, -0.6f, 0.25f)};
        const auto stamps = p.buildStamps(f);
        if (!stamps.empty()) {
            firstDrop = k;
            ASSERT_EQ(stamps.size(), 1u);
            EXPECT_EQ(stamps[0].hue, 0.5f);
            // 0.07 is the strength without grains; the next test shows what grains add to it.
            EXPECT_NEAR(stamps[0].strength, 0.07f, 1e-6f);
            EXPECT_NEAR(stamps[0].radius, 0.06f + 0.02f * 0.7f, 1e-6f);
            // The pan places it within ±0.09 of 0.2; the position pulls it 60 % of the way.
            EXPECT_NEAR(stamps[0].centre[0], 0.2f, 0.09f + 1e-5f);
            // The height is 0.6 × position plus a scatter of up to 0.4, so position 0.25 gives
            // 0.15 to 0.55.
            EXPECT_GE(stamps[0].centre[1], 0.6f * 0.25f);
            EXPECT_LE(stamps[0].centre[1], 0.4f + 0.6f * 0.25f);
        }
    }
    EXPECT_GE(firstDrop, 49);
    EXPECT_LE(firstDrop, 51);
}

// Heads are served in slot order, each until it owes less than one drop, and the cap of three
// covers them all together. Head 0 gets both of its drops, head 1 one of two and head 2 none,
// which leaves 0, 1 and 2 owed for later frames.
TEST(CymaticBasinPlanner, AtMostThreeHeadDropsAFrameAndTheRestAreOwed) {
    CymaticBasinPlanner p = madeBasinPlanner();
    VizFrameInput f = basinFrameAt(1.0, 0.0f);
    f.heads = {basinHead(0, true), basinHead(1, true), basinHead(2, true)};
    // Two drops owed per head: 10 grains of amplitude 0.2 per head make 1.2 + 4 × 2 = 9.2 per
    // second, over 0.2174 s that is two.
    f.dt = 2.0f / 9.2f;
    for (std::int64_t h = 0; h < 3; ++h)
        for (int i = 0; i < 10; ++i) {
            OrvaneKit::VizImpulse g{};
            g.amplitude = 0.2f;
            g.head = h;
            f.impulses.push_back(g);
        }
    const auto stamps = p.buildStamps(f);
    ASSERT_EQ(stamps.size(), 3u);
    // The hue shows whose drop it is: 0.05 for head 0, 0.5 for head 1.
    EXPECT_EQ(stamps[0].hue, 0.05f);
    EXPECT_EQ(stamps[1].hue, 0.05f);
    EXPECT_EQ(stamps[2].hue, 0.5f);
    // Ten grains of 0.2 add 0.22 × 0.2, so strength follows the level of the grains and not their
    // sum of 2. The sum drives the rate instead.
    EXPECT_NEAR(stamps[0].strength, 0.07f + 0.22f * 0.2f, 1e-6f);
    EXPECT_NEAR(p.impactAccum()[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p.impactAccum()[1], 1.0f, 1e-4f);
    EXPECT_NEAR(p.impactAccum()[2], 2.0f, 1e-4f);
    // Counts drops made, not drops owed: six were due and three were stamped.
    EXPECT_EQ(p.impactCounter(), 3u);
}

// The first frame leaves 0.02 owed to heads 0 and 2. Once no head is active the sums go to exactly
// zero, so an old remainder cannot bring the first drop forward when sound returns.
TEST(CymaticBasinPlanner, ASilentFrameWritesNothingAndForgetsWhatWasOwed) {
    CymaticBasinPlanner p = madeBasinPlanner();
    VizFrameInput f = basinFrameAt(0.5);
    f.heads = {basinHead(0, true), basinHead(2, true)};
    p.buildStamps(f);
    ASSERT_GT(p.impactAccum()[0], 0.0f);
    // Slot 7 is active but lies outside the three counted slots, so the frame still counts as
    // silent.
    f.heads = {basinHead(0, false), basinHead(2, false), basinHead(7, true)};
    EXPECT_TRUE(p.buildStamps(f).empty());
    EXPECT_EQ(p.impactAccum(), (std::array<float, 3>{0, 0, 0}));
}

// The shared line is state in the planner, so the calls must run in time order. The note at 0.8 s
// comes 0.3 s after the first and keeps its height; the one at 1.5 s comes 0.7 s after that and
// gets a new one. Only the height is shared, while x follows the pitch.
TEST(CymaticBasinPlanner, AccentNotesCloseTogetherShareTheirLine) {
    CymaticBasinPlanner p = madeBasinPlanner();
    // Captures the planner by reference so that all four calls act on the same accent state.
    const auto accent = [&](double t, float midi) {
        VizFrameInput f = basinFrameAt(t);
        f.noteOnsets.push_back({0, midi, 1.0f, 2});
        const auto stamps = p.buildStamps(f);
        EXPECT_EQ(stamps.size(), 1u);
        // ASSERT macros cannot be used in a lambda that returns a value, so an empty list is
        // reported by the EXPECT above and answered with a default stamp instead of reading past
        // the end.
        return stamps.empty() ? BasinStamp{} : stamps[0];
    };
    const BasinStamp first = accent(0.5, 60.0f);
    EXPECT_NEAR(first.centre[1], 0.59453f, 0.004f);
    EXPECT_NEAR(first.centre[0], 0.5f, 1e-6f);
    EXPECT_NEAR(first.strength, 0.32f, 1e-6f);
    // An accent has the head drop's radius of 0.074 made 1.4 times larger, 0.1036.
    EXPECT_NEAR(first.radius, (0.06f + 0.014f) * 1.4f, 1e-6f);
    EXPECT_EQ(accent(0.8, 72.0f).centre[1], first.centre[1]);
    const BasinStamp third = accent(1.5, 72.0f);
    EXPECT_NE(third.centre[1], first.centre[1]);
    // Note 20 is low enough to be held at the left limit of 0.08.
    EXPECT_NEAR(accent(2.5, 20.0f).centre[0], 0.08f, 1e-6f);
}

// A movement of 0.00005 is under the threshold and leaves only the press. The larger one adds a
// second stamp, always after the press.
TEST(CymaticBasinPlanner, TheFingerPressesAndAMovingFingerLeavesAWake) {
    struct Case {
        const char* what;
        VizFloatPair delta;
        std::size_t count;
    } cases[] = {{"still", {0.0f, 0.00005f}, 1}, {"moving", {0.02f, -0.01f}, 2}};
    for (const auto& c : cases) {
        CymaticBasinPlanner p = madeBasinPlanner();
        VizFrameInput f = basinFrameAt(1.0);
        f.touch.active = true;
        f.touch.uv = {0.45f, 0.4f};
        f.touch.delta = c.delta;
        f.touch.strength = 0.5f;
        const auto stamps = p.buildStamps(f);
        ASSERT_EQ(stamps.size(), c.count) << c.what;
        EXPECT_EQ(stamps[0].centre, (std::array<float, 2>{0.45f, 0.4f}));
        EXPECT_NEAR(stamps[0].strength, 0.34f, 1e-6f);
        EXPECT_EQ(stamps[0].radius, 0.1f);
        if (c.count == 2) {
            // The wake trails the finger by twice its movement: 0.45 - 2 × 0.02 = 0.41 and 0.4 + 2
            // × 0.01 = 0.42.
            EXPECT_NEAR(stamps[1].centre[0], 0.41f, 1e-6f);
            EXPECT_NEAR(stamps[1].centre[1], 0.42f, 1e-6f);
            // The movement's length is the root of 0.0004 + 0.0001, about 0.0224, so the strength
            // is about 0.214.
            EXPECT_NEAR(stamps[1].strength, 0.08f + 6.0f * std::sqrt(0.0005f), 1e-6f);
            EXPECT_EQ(stamps[1].radius, 0.07f);
            // The push is three times the movement and points the way the finger goes, opposite to
            // the wake's offset.
            EXPECT_NEAR(stamps[1].push[0], 0.06f, 1e-6f);
            EXPECT_NEAR(stamps[1].push[1], -0.03f, 1e-6f);
        }
    }
}

// Values copied straight from constants are compared exactly; those that come out of arithmetic
// get the float tolerance.
TEST(CymaticBasinPlanner, RecordsForTheNeutralPatch) {
    CymaticBasinPlanner p = madeBasinPlanner();
    const VizFrameInput f = basinFrameAt(3.0);
    const BasinStepU step = p.stepUniforms(f);
    EXPECT_FLOAT_EQ(step.damping, 0.96f);
    EXPECT_EQ(step.waveSpeed2, 0.22f);
    EXPECT_EQ(step.clampLimit, 6.0f);
    EXPECT_EQ(step.time, 3.0f);
    EXPECT_EQ(step.forcingAmp, 0.0011f);
    const BasinPresentU present = p.presentUniforms(f);
    EXPECT_FLOAT_EQ(present.specPower, 22.0f);
    EXPECT_FLOAT_EQ(present.velocityGlow, 3.12f);
    // The width of the initial grid, since no other grid has been allocated here.
    EXPECT_EQ(present.texel[0], 1.0f / 256.0f);
    EXPECT_EQ(present.hueB, (std::array<float, 4>{0.20f, 0.62f, 0.92f, 1}));
    EXPECT_EQ(present.lightDir, (std::array<float, 4>{0.55f, 0.65f, 0, 0}));
}

// Each bad number spoils only its own item: head 0 earns nothing, the note and the touch leave no
// stamp, and head 1 goes on as usual.
TEST(CymaticBasinPlanner, NonFiniteFieldsAreSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CymaticBasinPlanner p = madeBasinPlanner();
    VizFrameInput f = basinFrameAt(1.0, nan);
    f.heads = {basinHead(0, true, nan), basinHead(1, true)};
    f.noteOnsets.push_back({0, nan, 1.0f, 1});
    f.touch.active = true;
    f.touch.uv = {nan, 0.5f};
    // Forty frames of 1.2 / 30 = 0.04 make 1.6, enough for one drop, so the remainder of 0.6 shows
    // that counting and releasing both still work.
    for (int k = 0; k < 40; ++k) p.buildStamps(f);
    EXPECT_EQ(p.impactAccum()[0], 0.0f);
    EXPECT_TRUE(std::isfinite(p.impactAccum()[1]));
    EXPECT_NEAR(p.impactAccum()[1], 40 * 1.2f / 30.0f - 1.0f, 1e-3f); // dt counted as 1/30 s
    // Still the starting height: a skipped note must not pick a new accent line.
    EXPECT_EQ(p.accentY(), 0.475f);
}

// Unlike the coral planner, this one does not resample; a new grid starts from a fresh seed. With
// 1/30 s two steps run, so the touch frame is seed, stamp, step, step and ends in texture 1.
TEST(CymaticBasinPlanner, EveryNewPairIsSeededAndPassesAlternate) {
    CymaticBasinPlanner p = madeBasinPlanner();
    VizFrameInput f = basinFrameAt(0.1, 1.0f / 30.0f);
    f.touch.active = true;
    auto plan = p.plan(f);
    ASSERT_EQ(plan.passes.size(), 4u);
    EXPECT_EQ(plan.passes[0], (BasinPass{BasinKind::seed, BasinPass::none, 0}));
    EXPECT_EQ(plan.passes[1], (BasinPass{BasinKind::stamp, 0, 1}));
    EXPECT_EQ(plan.passes[2], (BasinPass{BasinKind::step, 1, 0}));
    EXPECT_EQ(plan.passes[3], (BasinPass{BasinKind::step, 0, 1}));
    EXPECT_EQ(plan.presentTexture, 1);
    const auto change = p.gridChange(VizQuality::low, {1280, 760});
    ASSERT_TRUE(change);
    p.allocated(*change);
    // Without the touch there are no stamps and so no stamp pass, only the seed and the steps.
    f.touch.active = false;
    plan = p.plan(f);
    EXPECT_EQ(plan.passes.front(), (BasinPass{BasinKind::seed, BasinPass::none, 0}));
    // A reset reseeds the current texture and keeps the drop state.
    const std::uint32_t counter = p.impactCounter();
    const auto& quiet = p.plan(f);
    EXPECT_NE(quiet.passes.front().kind, BasinKind::seed);
    // Kept as a plain number, so planning the next frame cannot change what it is compared with.
    const int shown = quiet.presentTexture;
    p.reset();
    // The reset makes no new textures, so the seed must go into the texture that is current and
    // not back to 0.
    EXPECT_EQ(p.plan(f).passes.front(), (BasinPass{BasinKind::seed, BasinPass::none, shown}));
    EXPECT_EQ(p.impactCounter(), counter);
}

} // namespace
