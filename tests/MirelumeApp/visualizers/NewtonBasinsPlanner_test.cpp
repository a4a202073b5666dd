// The Newton basins' planner without a GPU: the seeded simulation and border window, plane
// positions, taps and drags, onsets on their roots, the voices' energies, hue easing, the ink's
// clearing and decay over the ping-pong pair, the three records byte by byte, replays and resets.
#include "visualizers/NewtonBasinsPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "OrvaneKit/Simulations/NewtonBasinsField.h"
#include "viz/FieldPresentPlans.h"

namespace {

using namespace MirelumeApp;
using OrvaneKit::Point2;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

using viz_test::kMake;

// The time comes from k at 60 Hz whatever dt is, so a test can vary the step without moving the
// clock. The size matches sizedPlanner's default.
VizFrameInput newtonFrameAt(int k, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = dt;
    f.drawableSize = {1600, 800};
    return f;
}

// The size is announced before anything else, because plane positions depend on the aspect and the
// call also makes the pair of ink textures.
NewtonBasinsPlanner sizedPlanner(VizSize size = {1600, 800}) {
    NewtonBasinsPlanner p;
    p.drawableSizeWillChange(size, VizQuality::high, kMake);
    return p;
}

// The planner must use this same configuration and seed, since the tests compare whole simulations
// for equality.
OrvaneKit::NewtonBasinsSim freshSim() {
    return OrvaneKit::NewtonBasinsSim(OrvaneKit::NewtonBasinsSimConfig{}, 20260716);
}

using viz_test::read;

// The record is the first binding of the pass's first draw. The checked at() throws when a pass
// has no draw, as a clearing pass does. The result refers into the pass, so the plan must outlive
// it.
const std::vector<std::uint8_t>& recordOf(const VizPlanPass& pass) {
    return pass.draws.at(0).bindings.at(0).bytes;
}

TEST(NewtonBasinsPlanner, SeedingStartsTheSimulationFromItsConstantSeed) {
    NewtonBasinsPlanner p = sizedPlanner();
    EXPECT_EQ(p.sim(), freshSim());
    EXPECT_EQ(p.pageIndex(), 0);
    EXPECT_EQ(p.hues(), OrvaneKit::NewtonBasinsPalette::pages()[0]);
    EXPECT_TRUE(p.needsFlowSeed());
    const auto window = OrvaneKit::NewtonBasinsProbe::borderWindow(
        OrvaneKit::NewtonBasinsProbe::convergedSm(freshSim().rootPositions(), 1.6f, 34, 20), 0.3f, 0.985f,
        1.5f, 8, 8, 22);
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(p.borderLo(), window->first);
    EXPECT_EQ(p.borderSpan(), window->second);
}

// The longer side spans -1.6 to 1.6 and the shorter one is scaled by the ratio of the sides: 1600
// x 800 gives 1.6 by 0.8, with y pointing up. For 10 x 1000 the ratio 0.01 would give 0.016, but
// 0.08 is expected, which is a ratio held at 0.05. A NaN coordinate counts as 0, the left edge.
TEST(NewtonBasinsPlanner, PlanePositionsFollowTheViewsAspect) {
    struct Case {
        VizSize size;
        VizFloatPair uv;
        Point2 plane;
    } cases[] = {
        {{1600, 800}, {1.0f, 0.5f}, {1.6f, 0.0f}},           {{1600, 800}, {0.5f, 0.0f}, {0.0f, 0.8f}},
        {{800, 1600}, {0.0f, 1.0f}, {-0.8f, -1.6f}},         {{10, 1000}, {1.0f, 0.5f}, {0.08f, 0.0f}},
        {{1600, 800}, {std::nanf(""), 0.5f}, {-1.6f, 0.0f}},
    };
    for (const auto& c : cases) {
        NewtonBasinsPlanner p = sizedPlanner(c.size);
        const Point2 at = p.planePosition(c.uv);
        EXPECT_FLOAT_EQ(at.x, c.plane.x) << c.size.width;
        // An absolute tolerance, because a relative one is almost exact equality where the
        // expected y is 0.
        EXPECT_NEAR(at.y, c.plane.y, 1e-6f) << c.size.width;
    }
}

TEST(NewtonBasinsPlanner, ATapTurnsThePageAndAPressDragsTheNearestRoot) {
    NewtonBasinsPlanner p = sizedPlanner();
    VizTouchState t;
    t.active = true;
    t.generation = 1;
    t.uv = {0.5f, 0.5f};
    p.applyTouch(t, 1.0);
    EXPECT_TRUE(p.sim().capturedRootIndex().has_value());
    t.active = false;
    // Released after 0.1 s without travel, this press is a tap. It had captured a root all the
    // same, so the release must both turn the page and free the root.
    p.applyTouch(t, 1.1);
    EXPECT_EQ(p.pageIndex(), 1);
    EXPECT_FALSE(p.sim().capturedRootIndex().has_value());
    // The hues glide towards the new page at rate 1.6 per second.
    const auto before = p.hues();
    // One step covers 1.6 * 0.1 = 0.16 of the remaining hue difference, a linear share and not 1 -
    // exp(-0.16), which is about 0.148. The target is the page's hue plus 28 times the root's
    // pitch offset.
    p.easeHues(0.1f);
    const auto& page = OrvaneKit::NewtonBasinsPalette::pages()[1];
    const auto offsets = p.sim().pitchOffsets();
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(p.hues()[i], before[i] + OrvaneKit::NewtonBasinsPalette::hueDiff(
                                                     page[i] + 28.0f * offsets[i], before[i]) *
                                                     0.16f);

    // Grab the root nearest the point, drag it for half a second, let go: the page stays.
    const Point2 root2 = p.sim().rootPositions()[2];
    t = {};
    t.active = true;
    t.generation = 2;
    // The inverse of planePosition for 1600 x 800, with y flipped: a root at (0.8, 0.4) is pressed
    // at (0.75, 0.25).
    t.uv = {root2.x / 3.2f + 0.5f, -root2.y / 1.6f + 0.5f};
    p.applyTouch(t, 2.0);
    EXPECT_EQ(p.sim().capturedRootIndex(), std::optional<std::int64_t>(2));
    for (int k = 1; k <= 30; ++k) {
        t.delta = {0.002f, 0.0f};
        t.uv.first += 0.002f;
        p.applyTouch(t, 2.0 + k / 60.0);
    }
    // Thirty moves of 0.002 add up to 0.06; the tolerance allows for rounding in the running sum.
    // It is read before the release, while the drag is still under way.
    EXPECT_NEAR(p.touchMovedUV(), 0.06f, 1e-5f);
    t.active = false;
    p.applyTouch(t, 2.5);
    EXPECT_EQ(p.pageIndex(), 1);
    EXPECT_FALSE(p.sim().capturedRootIndex().has_value());

    // Short but travelling: no tap either.
    t = {};
    t.active = true;
    t.generation = 3;
    p.applyTouch(t, 3.0);
    // This press lasts 0.1 s, like the tap above, so the travel of 0.04 alone must rule it out.
    t.delta = {0.04f, 0.0f};
    p.applyTouch(t, 3.05);
    t.active = false;
    p.applyTouch(t, 3.1);
    EXPECT_EQ(p.pageIndex(), 1);
}

// Slots wrap over the five roots, so slot 7 drives root 2. A NaN note must leave the simulation
// untouched, while a NaN velocity still strikes with 0. The expected simulation receives the same
// calls in the same order, since the effects accumulate.
TEST(NewtonBasinsPlanner, OnsetsDriveTheirSlotsRootAndNonFiniteNotesAreSkipped) {
    NewtonBasinsPlanner p = sizedPlanner();
    p.applyOnsets({{7, 62.0f, 0.9f, 2}});
    OrvaneKit::NewtonBasinsSim expected = freshSim();
    expected.noteOnset(2, 62.0f, 0.9f, 2);
    EXPECT_EQ(p.sim(), expected);
    p.applyOnsets({{1, std::nanf(""), 0.9f, 1}});
    EXPECT_EQ(p.sim(), expected);
    p.applyOnsets({{3, 50.0f, std::nanf(""), 1}});
    expected.noteOnset(3, 50.0f, 0.0f, 1);
    EXPECT_EQ(p.sim(), expected);
}

// Energies are clamped to 0…1 and NaN counts as 0. The mean runs over all the voices given, even
// those without a root of their own: 1.5 and 0.4 give (1 + 0.4) / 2 = 0.7, and NaN with 0.6 in
// slot -1 gives 0.3. An empty list gives 0 and no division by zero.
TEST(NewtonBasinsPlanner, VoicesMapToTheirRootsAndTheLastRootTakesTheMean) {
    using V = OrvaneKit::VizVoice;
    using E = std::array<float, 5>;
    struct Case {
        std::vector<V> voices;
        E energies;
    } cases[] = {
        {{}, {0, 0, 0, 0, 0}},
        {{{1, 1, 60, 0.8f, true}}, {0, 0.8f, 0, 0, 0.8f}},
        {{{0, 1, 60, 1.5f, true}, {4, 1, 60, 0.4f, true}}, {1.0f, 0, 0, 0, 0.7f}},
        {{{3, 1, 60, std::nanf(""), true}, {-1, 1, 60, 0.6f, true}}, {0, 0, 0, 0, 0.3f}},
    };
    for (const auto& c : cases) EXPECT_EQ(NewtonBasinsPlanner::mappedVoiceEnergies(c.voices), c.energies);
}

TEST(NewtonBasinsPlanner, TheInkIsClearedAndUndecayedAfterAResetOrANewPair) {
    NewtonBasinsPlanner p = sizedPlanner();
    // Counted from the end, because the two clearing passes come and go at the front while the ink
    // pass stays just before the present pass. It returns a reference, so the plan passed in must
    // be a named one.
    auto flowOf = [](const VizFramePlan& plan) -> const VizPlanPass& {
        return plan.passes[plan.passes.size() - 2];
    };
    const VizFramePlan first = p.plan(newtonFrameAt(0), kMake);
    ASSERT_EQ(first.passes.size(), 5u);
    EXPECT_EQ(first.passes[0].target, "field");
    EXPECT_EQ(first.passes[1].target, "flow0");
    EXPECT_EQ(first.passes[1].load, VizPlanLoad::clear);
    EXPECT_EQ(first.passes[1].clearColor, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(first.passes[1].draws.empty());
    EXPECT_EQ(first.passes[2].target, "flow1");
    EXPECT_EQ(flowOf(first).target, "flow1");
    EXPECT_EQ(flowOf(first).draws[0].bindings[1],
              VizPlanBinding::ofTexture(VizPlanStage::fragment, 0, "field"));
    EXPECT_EQ(flowOf(first).draws[0].bindings[2],
              VizPlanBinding::ofTexture(VizPlanStage::fragment, 1, "flow0"));
    // A decay of 0 at byte 212 keeps nothing of the previous ink on a frame that starts from
    // cleared textures.
    EXPECT_EQ(read<float>(recordOf(flowOf(first)), 212), 0.0f);
    const auto& present = first.passes.back().draws[0].bindings;
    EXPECT_EQ(present[1], VizPlanBinding::ofTexture(VizPlanStage::fragment, 0, "flow1"));
    EXPECT_EQ(present[2], VizPlanBinding::ofTexture(VizPlanStage::fragment, 1, "field"));

    // Without the two clears three passes remain, and the target swaps: the first frame read flow0
    // and wrote flow1, so this one writes flow0.
    const VizFramePlan second = p.plan(newtonFrameAt(1), kMake);
    ASSERT_EQ(second.passes.size(), 3u);
    EXPECT_EQ(flowOf(second).target, "flow0");
    EXPECT_FLOAT_EQ(read<float>(recordOf(flowOf(second)), 212), p.inkDecay(1.0f / 60.0f));
    EXPECT_GT(p.inkDecay(1.0f / 60.0f), 0.9f);

    p.reset();
    EXPECT_EQ(p.plan(newtonFrameAt(2), kMake).passes.size(), 5u);
    p.plan(newtonFrameAt(3), kMake);
    // The size is the same and only the quality differs, which is enough to make a new pair and so
    // to clear it again.
    p.drawableSizeWillChange({1600, 800}, VizQuality::medium, kMake);
    const VizFramePlan afterNewPair = p.plan(newtonFrameAt(4, 1.0f / 60.0f), kMake);
    EXPECT_EQ(afterNewPair.passes.size(), 2u + 3u);
    EXPECT_EQ(read<float>(recordOf(flowOf(afterNewPair)), 212), 0.0f);
    EXPECT_EQ(flowOf(afterNewPair).target, "flow1") << "a new pair starts from its first texture";
}

TEST(NewtonBasinsPlanner, RecordsByteByByte) {
    NewtonBasinsPlanner p = sizedPlanner();
    VizFrameInput f = newtonFrameAt(90);
    f.noteOnsets = {{0, 60, 1.0f, 1}};
    f.voices = {{0, 1, 60, 0.9f, true}};
    const VizFramePlan& plan = p.plan(f, kMake);
    const auto& fu = recordOf(plan.passes[0]);
    ASSERT_EQ(fu.size(), 320u);
    // Read after plan(), which advances the simulation; values taken before it would belong to an
    // earlier state than the record.
    const auto roots = p.sim().rootPositions();
    const auto energies = p.sim().displayEnergies();
    // Five 16-byte root entries fill bytes 0 to 79 and five colours bytes 80 to 159, so root 3 is
    // at 48 and its colour at 128.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read<float>(fu, 16 * i), roots[i].x);
        EXPECT_EQ(read<float>(fu, 16 * i + 4), roots[i].y);
        EXPECT_EQ(read<float>(fu, 16 * i + 8), energies[i]);
        const auto rgb = OrvaneKit::NewtonBasinsPalette::rgb(p.hues()[i], 0.38f, 0.5f);
        EXPECT_EQ(read<float>(fu, 80 + 16 * i), rgb[0]);
        EXPECT_EQ(read<float>(fu, 80 + 16 * i + 8), rgb[2]);
        EXPECT_EQ(read<float>(fu, 80 + 16 * i + 12), 0.0f);
    }
    const auto shocks = p.sim().shocks();
    ASSERT_EQ(shocks.size(), 8u);
    // Eight shocks of 16 bytes run from 160 to 287, which puts the single values at 288.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read<float>(fu, 160 + 16 * i), shocks[i].position.x);
        EXPECT_EQ(read<float>(fu, 160 + 16 * i + 8), shocks[i].age);
        EXPECT_EQ(read<float>(fu, 160 + 16 * i + 12), shocks[i].amp);
    }
    EXPECT_EQ(read<float>(fu, 288), 1.5f);
    EXPECT_EQ(read<float>(fu, 292), 1.6f);
    EXPECT_EQ(read<float>(fu, 296), 34.0f);
    EXPECT_EQ(read<float>(fu, 300), p.borderLo());
    EXPECT_EQ(read<float>(fu, 304), p.borderSpan());
    EXPECT_EQ(read<float>(fu, 308), 0.012f);
    EXPECT_EQ(read<std::uint64_t>(fu, 312), 0u);

    // The ink record has the same roots and shocks, but its third root float is 0 where the field
    // record has the energy. It has no colours, so the shocks start at 80 and the twelve floats at
    // 208, ending at 256.
    const auto& flow = recordOf(plan.passes[plan.passes.size() - 2]);
    ASSERT_EQ(flow.size(), 256u);
    EXPECT_EQ(read<float>(flow, 0), roots[0].x);
    EXPECT_EQ(read<float>(flow, 8), 0.0f);
    EXPECT_EQ(read<float>(flow, 80 + 8), shocks[0].age);
    const float speed = p.sim().currentJourneySpeedMultiplier();
    // The second value is the ink decay, 0 because this is the planner's first frame. Two others
    // are scaled by the journey speed, which is also read after plan().
    const float expected[] = {1.0f / 60.0f, 0.0f, 1.6f, 0.055f * speed, 0.075f * speed, 0.35f,
                              0.5f,         0.3f, 0.6f, 1.0f / 640.0f,  220.0f,         0.0f};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(read<float>(flow, 208 + 4 * i), expected[i]) << 208 + 4 * i;

    const auto& pu = recordOf(plan.passes.back());
    ASSERT_EQ(pu.size(), 32u);
    const float present[] = {1.0f, 0.5f, 0.8f / 640.0f, 220.0f, 0.16f, 12.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(read<float>(pu, 4 * i), present[i]) << 4 * i;
}

TEST(NewtonBasinsPlanner, ReplaysPlanTheSameBytesAndAResetRestartsTheSimulation) {
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 60; ++k) {
        VizFrameInput f = newtonFrameAt(k);
        // Onsets fall on frames 0, 11, 22, 33, 44 and 55 with slots 0, 5, 4, 3, 2 and 1, so slot 5
        // also exercises the wrap to root 0.
        if (k % 11 == 0) f.noteOnsets = {{k % 6, 55.0f + static_cast<float>(k % 12), 0.9f, 1}};
        f.voices = {{k % 4, 1, 60, 0.01f * static_cast<float>(k), true}};
        // One press held for 15 frames, moving 0.01 each, far beyond the 0.04 that already rules
        // out a tap.
        if (k >= 20 && k < 35) {
            f.touch.active = true;
            f.touch.generation = 5;
            f.touch.uv = {0.3f + 0.01f * static_cast<float>(k - 20), 0.4f};
            f.touch.delta = {0.01f, 0.0f};
        }
        frames.push_back(f);
    }
    NewtonBasinsPlanner a = sizedPlanner(), b = sizedPlanner();
    // Whole plans are compared on every frame, so state shared between planners or any dependence
    // on the real clock would show as a difference.
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), b.plan(f, kMake));
    a.reset();
    EXPECT_EQ(a.sim(), freshSim());
    NewtonBasinsPlanner fresh = sizedPlanner();
    // The same touch generation comes round again after the reset and must act as it does on a new
    // planner. Hues, page or ink left over from the first run would also show here.
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), fresh.plan(f, kMake));
}

} // namespace
