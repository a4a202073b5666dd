// The tidepool's planner without a GPU: the particle count and when the fluid is seeded again, the
// uniform record's bytes, the grains' and notes' pushes with their lanes, the ball's radius, and
// broken telemetry.
#include "visualizers/TidepoolPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

// Time and step are independent here: the note lanes go by the time, while the fluid's step stays
// 1/60 s.
VizFrameInput tidepoolFrameAt(double time, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.quality = quality;
    return f;
}

OrvaneKit::VizImpulse tidepoolGrain(float amplitude, float pan) {
    OrvaneKit::VizImpulse g{};
    g.amplitude = amplitude;
    g.pan = pan;
    return g;
}

TEST(TidepoolPlanner, TheRecordPlacesStepTouchAndCountsWhereTheKernelsReadThem) {
    EXPECT_EQ(offsetof(TidepoolU, dt), 0u);
    EXPECT_EQ(offsetof(TidepoolU, cell), 4u);
    EXPECT_EQ(offsetof(TidepoolU, smoothing), 44u);
    EXPECT_EQ(offsetof(TidepoolU, touchUV), 64u);
    EXPECT_EQ(offsetof(TidepoolU, touchDelta), 72u);
    EXPECT_EQ(offsetof(TidepoolU, boundaryDensity), 108u);
    EXPECT_EQ(offsetof(TidepoolU, count), 112u);
    EXPECT_EQ(offsetof(TidepoolU, gridDim), 116u);
    EXPECT_EQ(offsetof(TidepoolU, impulseCount), 120u);
    // The grid has 48 cells a side, so 48 * 48 * 48 = 110592 cells, and at 4 bytes each the table
    // takes 442368 bytes. The pushes take 48 * 16 = 768 bytes.
    EXPECT_EQ(TidepoolPlanner::cellTableBytes, 442368u);
    EXPECT_EQ(TidepoolPlanner::impulseBytes, 768u);
    TidepoolPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = tidepoolFrameAt(3.5);
    f.touch = {true, {0.3f, 0.7f}, {0.01f, -0.02f}, 0.4f, 0.25f, 1};
    f.patch.brightness = 0.6f;
    const TidepoolU u = p.plan(f).u;
    EXPECT_EQ(u.dt, 1.0f / 60.0f);
    // A cell is 1/48 of the box, and its square 1/2304 is stored beside it. The smoothing length
    // 0.0177083 is 0.85 of a cell.
    EXPECT_EQ(u.cell, 1.0f / 48.0f);
    EXPECT_EQ(u.cell2, 1.0f / 2304.0f);
    EXPECT_EQ(u.one0 + u.one1 + u.one2, 3.0f);
    EXPECT_EQ(u.smoothing, 0.0177083f);
    EXPECT_NEAR(u.ballRadius, 0.0473684f, 1e-7f);
    EXPECT_FLOAT_EQ(u.aspect, 1280.0f / 760.0f);
    EXPECT_EQ(u.brightness, 0.6f);
    EXPECT_EQ(u.time, 3.5f);
    EXPECT_EQ(u.touchUV, (std::array<float, 2>{0.3f, 0.7f}));
    EXPECT_EQ(u.touchDelta, (std::array<float, 2>{0.01f, -0.02f}));
    // The same touch with broken numbers gives 0.5 in the last test, so an active pointer always
    // has some strength.
    EXPECT_EQ(u.touchStrength, 0.75f);
    EXPECT_EQ(u.count, 20000u);
    EXPECT_EQ(u.gridDim, 48u);
    EXPECT_EQ(u.impulseCount, 0u);
    // Without a pointer the strength drops to 0, a brightness as low as 0.005 is treated as off,
    // and a step of half a second is cut to 1/60 s so that one late frame cannot throw the fluid
    // about.
    f.touch.active = false;
    f.patch.brightness = 0.005f;
    f.dt = 0.5f;
    const TidepoolU idle = p.plan(f).u;
    EXPECT_EQ(idle.touchStrength, 0.0f);
    EXPECT_EQ(idle.brightness, 0.0f);
    EXPECT_EQ(idle.dt, 1.0f / 60.0f);
}

TEST(TidepoolPlanner, TheFluidIsSeededFirstAfterAResetAndWhenTheCountChanges) {
    TidepoolPlanner p;
    // The steps share one planner, so their order matters. What triggers a seed is a change of the
    // count, not of the quality: high and ultra both use 20000, so going from one to the other
    // keeps the fluid.
    const struct {
        VizQuality quality;
        bool reset;
        std::uint32_t count;
        bool seed;
    } steps[] = {{VizQuality::low, false, 9000, true},     {VizQuality::low, false, 9000, false},
                 {VizQuality::medium, false, 14000, true}, {VizQuality::high, false, 20000, true},
                 {VizQuality::ultra, false, 20000, false}, {VizQuality::ultra, true, 20000, true},
                 {VizQuality::ultra, false, 20000, false}};
    for (const auto& s : steps) {
        if (s.reset) p.reset();
        const TidepoolFramePlan& plan = p.plan(tidepoolFrameAt(1.0, s.quality));
        EXPECT_EQ(plan.u.count, s.count);
        EXPECT_EQ(plan.seed, s.seed) << s.count;
    }
    // This tells the planner that the requested seeding was not carried out, so the next plan asks
    // for it again although the count is unchanged.
    p.seedSkipped();
    EXPECT_TRUE(p.plan(tidepoolFrameAt(1.0, VizQuality::ultra)).seed);
}

TEST(TidepoolPlanner, LoudGrainsPushWhereTheirPanPointsUpTo48) {
    TidepoolPlanner p;
    VizFrameInput f = tidepoolFrameAt(1.0);
    f.impulses = {tidepoolGrain(0.001f, 0.0f), tidepoolGrain(0.5f, 0.0f), tidepoolGrain(0.8f, 1.0f)};
    const TidepoolFramePlan& plan = p.plan(f);
    ASSERT_EQ(plan.u.impulseCount, 2u) << "a grain at the floor pushes nothing";
    EXPECT_NEAR(plan.impulses[0].x, 0.4941406f, 1e-6f);
    EXPECT_NEAR(plan.impulses[0].y, 0.6938477f, 1e-6f);
    // A grain's push is 1.6 times its amplitude: 0.5 gives 0.8.
    EXPECT_EQ(plan.impulses[0].strength, 0.5f * 1.6f);
    EXPECT_EQ(plan.impulses[0].radius, 0.1f);
    EXPECT_GE(plan.impulses[1].x, 0.5f) << "panned right, it pushes in the right half";

    VizFrameInput busy = tidepoolFrameAt(2.0);
    // Fifty grains, all above the floor, with pans from -1 to 0.96: two more than there is room
    // for.
    for (int i = 0; i < 50; ++i)
        busy.impulses.push_back(tidepoolGrain(0.3f, -1.0f + 0.04f * static_cast<float>(i)));
    busy.noteOnsets = {{0, 60.0f, 1.0f, 1}};
    const TidepoolFramePlan& full = p.plan(busy);
    EXPECT_EQ(full.u.impulseCount, 48u);
    for (std::size_t k = 0; k < 48; ++k) {
        // A note's push has radius 0.12 and a grain's 0.1, so the radius tells that grains took
        // every place. Grains are placed before notes, and a crowded frame drops the note.
        EXPECT_EQ(full.impulses[k].radius, 0.1f) << "no room for the note: " << k;
        EXPECT_GE(full.impulses[k].x, 0.05f);
        EXPECT_LE(full.impulses[k].y, 0.95f);
    }
}

TEST(TidepoolPlanner, NotesPushAtTheirPitchInALaneThatLastsWhileTheyComeWithin0_6Seconds) {
    TidepoolPlanner p;
    VizFrameInput chord = tidepoolFrameAt(5.0);
    // The three onsets are merged into one with pitch 60 and velocity 0.5, and the number of notes
    // sets the number of pushes. They stand 0.05 apart around x = (60 - 36) / 48 = 0.5, each with
    // strength (0.6 * 0.5 + 0.9) * 1.6 = 1.92.
    chord.noteOnsets = {{0, 60.0f, 0.5f, 1}, {1, 64.0f, 0.4f, 1}, {2, 67.0f, 0.3f, 1}};
    // The coalesced onset is the loudest (MIDI 60) standing for three.
    const TidepoolFramePlan& first = p.plan(chord);
    ASSERT_EQ(first.u.impulseCount, 3u);
    // The lane is kept as a value, because later notes may move the planner to another one.
    const float lane = p.noteLaneY();
    EXPECT_GE(lane, 0.25f);
    EXPECT_LE(lane, 0.75f);
    const float xs[] = {0.45f, 0.5f, 0.55f};
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(first.impulses[j].x, xs[j], 1e-6f);
        EXPECT_EQ(first.impulses[j].y, lane);
        EXPECT_NEAR(first.impulses[j].strength, (0.6f * 0.5f + 0.9f) * 1.6f, 1e-6f);
        EXPECT_NEAR(first.impulses[j].radius, 0.12f, 1e-7f);
    }
    VizFrameInput soon = tidepoolFrameAt(5.5);
    soon.noteOnsets = {{0, 84.0f, 1.0f, 1}};
    const TidepoolFramePlan& second = p.plan(soon);
    ASSERT_EQ(second.u.impulseCount, 1u);
    EXPECT_EQ(second.impulses[0].y, lane) << "0.5 s later: the same lane";
    // A single note is not spread out. Pitch 84 is the top of the range and lands at 0.95, a
    // little inside the edge.
    EXPECT_EQ(second.impulses[0].x, 0.95f);
    // 6.2 is 0.7 s after the last note and 1.2 s after the first, past the 0.6 s limit either way.
    // Pitch 30 lies below the range and is held at 0.05.
    VizFrameInput later = tidepoolFrameAt(6.2);
    later.noteOnsets = {{0, 30.0f, 1.0f, 1}};
    const TidepoolFramePlan& third = p.plan(later);
    ASSERT_EQ(third.u.impulseCount, 1u);
    EXPECT_EQ(third.impulses[0].x, 0.05f);
    EXPECT_NE(third.impulses[0].y, lane) << "0.7 s later: a new lane";
    EXPECT_GE(third.impulses[0].y, 0.25f);
    EXPECT_LE(third.impulses[0].y, 0.75f);
}

TEST(TidepoolPlanner, TheBallsRadiusFollowsTheViewsHeightWithinItsBounds) {
    // The radius is 36 divided by the height: 36 / 760 = 0.0473684 and 36 / 1080 = 0.0333333. A
    // height of 200 would give 0.18 and is held at 0.075; 4000 would give 0.009 and is raised to
    // 0.01. A height that is not a number gets the upper bound.
    const struct {
        double height;
        float radius;
    } cases[] = {{760, 0.0473684f},
                 {1080, 0.0333333f},
                 {200, 0.075f},
                 {4000, 0.01f},
                 {std::numeric_limits<double>::quiet_NaN(), 0.075f}};
    for (const auto& c : cases) {
        TidepoolPlanner p;
        p.drawableSizeWillChange({1000, c.height});
        EXPECT_NEAR(p.ballRadius(), c.radius, 1e-7f) << c.height;
    }
}

TEST(TidepoolPlanner, BrokenTelemetryPushesNothingAndStepsNowhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TidepoolPlanner p;
    VizFrameInput f = tidepoolFrameAt(1.0);
    f.dt = -0.1f;
    // A grain without a usable amplitude is dropped, but one with only a broken pan still pushes.
    // It lands at 0.4941406, the same x as the centred grain in the test of the pans.
    f.impulses = {tidepoolGrain(nan, 0.0f), tidepoolGrain(0.5f, nan)};
    f.noteOnsets = {{0, nan, 1.0f, 1}};
    f.touch = {true, {nan, nan}, {nan, 0.0f}, nan, nan, 1};
    f.patch.brightness = nan;
    const TidepoolFramePlan& plan = p.plan(f);
    EXPECT_EQ(plan.u.dt, 0.0f);
    ASSERT_EQ(plan.u.impulseCount, 1u) << "only the grain with a broken pan, placed as if centred";
    EXPECT_NEAR(plan.impulses[0].x, 0.4941406f, 1e-6f);
    // The pointer stays active with its broken position read as 0, so no NaN gets into the record
    // that the kernels read.
    EXPECT_EQ(plan.u.touchUV, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(plan.u.touchStrength, 0.5f);
    EXPECT_EQ(plan.u.brightness, 0.0f);
    // A NaN passes through ordinary comparisons as false, so it is tested apart from the negative
    // step above.
    f.dt = nan;
    EXPECT_EQ(p.plan(f).u.dt, 0.0f);
}

} // namespace
