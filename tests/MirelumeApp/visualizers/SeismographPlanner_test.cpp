// The seismograph planned without a device: the paper's rules and ticks, onsets, energies and the
// pens' dynamics, the chart's scrolling, the touch glow and the draw list with its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "visualizers/SeismographPlanner.h"

using namespace MirelumeApp;
using pen::BeamU;
using pen::Vec2;

namespace {

// Checks SeismographPlanner without a GPU by feeding it frames and reading its pens, draw records
// and buffer bytes. Onsets kick a pen's spring and voices set its energy; plan() turns these into
// a pen height, writes it to that pen's history at 112 columns a second and lays the four
// histories out newest first in penBuf. The time drives the tremor while dt drives the springs and
// columns, so the tests pass the two separately.
VizFrameInput seismographFrameAt(double time, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

} // namespace

TEST(SeismographPlanner, ThePaperHasItsRulesDividersAndNineTicksAtMost) {
    EXPECT_EQ(SeismographPlanner::maxTicks, 9);
    const auto r = SeismographPlanner::rules();
    const float lanes[] = {0.72f, 0.24f, -0.24f, -0.72f};
    // Each lane owns six vertices, three lines of two: below the centre, on it and above it.
    for (int l = 0; l < 4; ++l) {
        EXPECT_FLOAT_EQ(r[6 * l][1], lanes[l] - 0.105f);
        EXPECT_FLOAT_EQ(r[6 * l + 2][1], lanes[l]);
        EXPECT_FLOAT_EQ(r[6 * l + 4][1], lanes[l] + 0.105f);
        // Even vertices are the left ends; odd ones are the right ends at 0.8, the writing edge.
        for (int v = 0; v < 6; ++v) EXPECT_EQ(r[6 * l + v][0], v % 2 ? 0.8f : -0.95f);
    }
    // The inner dividers lie halfway between neighbouring lanes, for example (0.72 + 0.24) / 2 =
    // 0.48.
    const float dividers[] = {0.95f, -0.95f, 0.48f, 0.0f, -0.48f};
    for (int d = 0; d < 5; ++d) {
        EXPECT_FLOAT_EQ(r[24 + 2 * d][1], dividers[d]);
        EXPECT_EQ(r[24 + 2 * d][1], r[25 + 2 * d][1]);
    }
    const auto specs = SeismographPlanner::buffers();
    ASSERT_EQ(specs.size(), 3u);
    // The sizes follow from 8-byte points: 4 pens × 560 columns give 17920, 24 + 10 rule vertices
    // give 272, and 9 ticks × 2 ends give 144.
    EXPECT_EQ(specs[0].bytes, 17920u);
    EXPECT_EQ(specs[1].bytes, 272u);
    EXPECT_EQ(specs[2].bytes, 144u);
    EXPECT_EQ(std::memcmp(specs[1].initial.data(), r.data(), 272), 0);

    SeismographPlanner p;
    const VizFramePlan& plan = p.plan(seismographFrameAt(0.0, 0.0f));
    // Ticks 1, 2, 4, 5 are minor, 0 and 3 divisions; 6 is past the left edge.
    EXPECT_EQ(p.minorTicks(), 4);
    EXPECT_EQ(p.divisionTicks(), 2);
    const auto& d = plan.passes.at(0).draws;
    EXPECT_EQ(d[0].vertexCount, 24);
    EXPECT_EQ(pen::recordOf<BeamU>(d[0]), (BeamU{{0.3f, 0.55f, 0.62f, 1.0f}, 0.045f, 1.0f, 0, 0}));
    EXPECT_EQ(d[1].vertexStart, 24);
    EXPECT_EQ(d[1].vertexCount, 10);
    EXPECT_EQ(pen::recordOf<BeamU>(d[1]).alpha, 0.1f);
    EXPECT_EQ(d[2].bindings[0].name, "tickBuf");
    // Minor ticks are packed first, 4 × 2 vertices, so the divisions start at vertex 8 and one
    // draw covers each kind.
    EXPECT_EQ(d[2].vertexCount, 8);
    EXPECT_EQ(d[3].vertexStart, 8);
    EXPECT_EQ(d[3].vertexCount, 4);
    EXPECT_EQ(pen::recordOf<BeamU>(d[3]).alpha, 0.09f);
    Vec2 tick;
    std::memcpy(&tick, plan.buffer("tickBuf")->bytes.data() + 8 * 8, 8);
    EXPECT_EQ(tick, (Vec2{0.8f, 0.95f})) << "the first division tick is at the writing edge";
}

TEST(SeismographPlanner, OnsetsKickTheirSlotsPenAndVoicesSetItsEnergy) {
    struct Case {
        std::int64_t slot;
        float velocity;
        int pen;
        float kick;
    };
    // Velocity 0 still kicks with 2.45, and 2 is held to the 7 of velocity 1; NaN counts as 0.
    // Slots −1 and 4 have no pen, so all four pens must stay at 0.
    const Case cases[] = {{2, 1.0f, 2, 7.0f},  {0, 0.0f, 0, 2.45f},  {3, 2.0f, 3, 7.0f},
                          {4, 1.0f, -1, 0.0f}, {-1, 1.0f, -1, 0.0f}, {1, NAN, 1, 2.45f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        SeismographPlanner p;
        // Called without plan(), so the spring has not yet turned the kick into movement.
        p.applyOnsets({{c.slot, 60, c.velocity, 1}});
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p.pens()[static_cast<std::size_t>(i)].kickVel, i == c.pen ? c.kick : 0.0f);
    }
    SeismographPlanner twice;
    twice.applyOnsets({{1, 60, 1.0f, 1}, {1, 62, 1.0f, 1}});
    EXPECT_FLOAT_EQ(twice.pens()[1].kickVel, 14.0f) << "onsets in one frame add up";

    SeismographPlanner p;
    VizFrameInput f = seismographFrameAt(1.0);
    f.voices = {{1, 1, 60, 0.9f, true}, {1, 2, 64, 0.3f, true}, {7, 1, 60, 1.0f, true}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.pens()[1].previousEnergy, 0.3f) << "the later voice of a slot";
    // One frame of 1/60 s takes the baseline 0.78 of the way from 0 to the energy, here to 0.234.
    EXPECT_FLOAT_EQ(p.pens()[1].baseline, 0.3f * 0.78f);
    EXPECT_EQ(p.pens()[0].previousEnergy, 0.0f);
}

TEST(SeismographPlanner, DtZeroWritesNoColumnAndHoldsTheSpringWhileTheTremorFollowsTime) {
    SeismographPlanner p;
    p.applyOnsets({{0, 60, 1.0f, 1}});
    p.plan(seismographFrameAt(0.5));
    // A copy, because later plan() calls change the pens.
    const auto pen0 = p.pens()[0];
    const float accum = p.accum();
    // A spring at rest would pass the hold checks below whatever dt did, so it must be moving
    // first.
    ASSERT_NE(pen0.kickPos, 0.0f);
    for (const float dt : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(dt);
        p.plan(seismographFrameAt(0.9, dt));
        EXPECT_EQ(p.accum(), accum);
        EXPECT_EQ(p.pens()[0].writeIndex, pen0.writeIndex);
        EXPECT_EQ(p.pens()[0].kickPos, pen0.kickPos);
        EXPECT_EQ(p.pens()[0].kickVel, pen0.kickVel);
    }
    EXPECT_NE(p.pens()[0].currentY, pen0.currentY) << "the tremor moved with the time";
    // A long frame counts as 0.05 s: 5.6 columns.
    SeismographPlanner q;
    // 0.05 × 112 = 5.6: five whole columns are written and 0.6 stays in accum.
    q.plan(seismographFrameAt(1.0, 1.0f));
    EXPECT_EQ(q.pens()[0].writeIndex, 5);
    EXPECT_NEAR(q.accum(), 0.6f, 1e-5f);
}

TEST(SeismographPlanner, SilenceDrawsTheLanesWithATinyTremor) {
    SeismographPlanner p;
    // Two seconds write about 224 of the 560 columns. The others still hold the lane centre they
    // started with.
    for (int k = 0; k < 120; ++k) p.plan(seismographFrameAt(k / 60.0));
    for (const auto& pn : p.pens())
        for (float y : pn.history) ASSERT_NEAR(y, pn.laneCenter, 0.0014f);
}

TEST(SeismographPlanner, AHeldVoiceSettlesUnderTheGainControl) {
    SeismographPlanner p;
    VizFrameInput f = seismographFrameAt(0);
    f.voices = {{0, 1, 60, 0.5f, true}};
    for (int k = 0; k < 60 * 20; ++k) {
        // The time advances with the frames, so the tremor keeps running and the last check needs
        // its tolerance.
        f.time = k / 60.0;
        p.plan(f);
    }
    const auto& pn = p.pens()[0];
    EXPECT_NEAR(pn.baseline, 0.5f, 1e-6f);
    EXPECT_NEAR(pn.sustainEnvelope, 0.5f, 1e-3f);
    // 1.3 × 0.5 / 1.33 = 0.489, its tanh is 0.453, and half of that is 0.227. The pen's height is
    // then 0.72 + 0.21 × tanh(0.227), about 0.767.
    const float shaped = std::tanh(1.3f * 0.5f / (1.0f + 0.15f * 2.2f)) * 0.5f;
    EXPECT_NEAR(shaped, 0.23f, 0.005f);
    // Within the tremor of a baseline of 0.5: 0.625 × 1.6 × 0.05 × (0.12 + 0.45) before the lane scaling.
    EXPECT_NEAR(pn.currentY, 0.72f + 0.21f * std::tanh(shaped), 0.21f * 0.03f);
}

TEST(SeismographPlanner, ATouchNearALaneMakesItsPenGlow) {
    SeismographPlanner p;
    VizFrameInput f = seismographFrameAt(0.2);
    f.touch.active = true;
    f.touch.uv = {0.5f, 0.0f};
    f.touch.strength = 1.0f;
    const VizFramePlan& plan = p.plan(f);
    EXPECT_FLOAT_EQ(p.glow()[0], 1.0f + 0.35f * 0.9231163f);
    EXPECT_LT(p.glow()[3], 1.02f) << "the bottom pen barely changes";
    // Pen 0's chart halo, chart line, arm glow, arm line and head, after the paper's four draws.
    const auto& d = plan.passes.at(0).draws;
    // Draws 4 + 5i to 8 + 5i belong to pen i, 24 draws in all, so d[9] begins pen 1.
    ASSERT_EQ(d.size(), 4u + 4u * 5u);
    const float g = p.glow()[0], ps = 0.7037037f;
    const pen::Color c{0.55f, 0.92f, 1.0f, 1.0f};
    // The glow scales alpha only; the point size stays a plain multiple of ps.
    EXPECT_EQ(pen::recordOf<BeamU>(d[4]), (BeamU{c, 0.16f * g, 6.0f * ps, 0, 0}));
    EXPECT_EQ(d[4].primitive, VizPlanPrimitive::point);
    EXPECT_EQ(d[4].vertexCount, 560);
    EXPECT_EQ(pen::recordOf<BeamU>(d[5]), (BeamU{c, 0.85f * g, 1.0f, 0, 0}));
    EXPECT_EQ(d[5].primitive, VizPlanPrimitive::lineStrip);
    EXPECT_EQ(pen::recordOf<BeamU>(d[6]), (BeamU{c, 0.3f * g, 8.0f * ps, 0, 0}));
    // The arm and head carry their points inside the draw: two of 8 bytes for the arm, one for the
    // head.
    EXPECT_EQ(d[6].bindings[0].kind, VizPlanBinding::Kind::bytes);
    EXPECT_EQ(d[6].bindings[0].bytes.size(), 16u);
    EXPECT_EQ(d[7].primitive, VizPlanPrimitive::line);
    EXPECT_EQ(d[8].bindings[0].bytes.size(), 8u);
    EXPECT_EQ(d[9].bindings[0].offset, 560u * 8u) << "pen 1's chart";
    Vec2 arm[2];
    std::memcpy(arm, d[6].bindings[0].bytes.data(), 16);
    EXPECT_EQ(arm[0], (Vec2{0.95f, 0.72f}));
    // 560 columns have 559 gaps across 0.8 − (−0.95) = 1.75. One frame of 1/60 s leaves accum at
    // 112 / 60 − 1 = 0.867, so the arm's tip has slid left by that part of a column.
    const float w = 1.75f / 559.0f;
    EXPECT_FLOAT_EQ(arm[1][0], 0.8f - p.accum() * w);
    f.touch.active = false;
    p.plan(f);
    // The glow ends with the touch, in the very next frame, without a tail.
    EXPECT_EQ(p.glow()[0], 1.0f);
}

TEST(SeismographPlanner, TheChartScrollsNewestAtTheWritingEdgeAndResetFlattensIt) {
    SeismographPlanner p;
    p.applyOnsets({{3, 60, 1.0f, 1}});
    const VizFramePlan* plan = nullptr;
    for (int k = 0; k < 30; ++k) plan = &p.plan(seismographFrameAt(k / 60.0));
    const auto& pn = p.pens()[3];
    Vec2 newest, next;
    // Pen 3's chart begins after three blocks of 560 points, at byte 13440, and runs from newest
    // to oldest.
    std::memcpy(&newest, plan->buffer("penBuf")->bytes.data() + 3 * 560 * 8, 8);
    std::memcpy(&next, plan->buffer("penBuf")->bytes.data() + (3 * 560 + 1) * 8, 8);
    const float w = 1.75f / 559.0f;
    EXPECT_FLOAT_EQ(newest[0], 0.8f - p.accum() * w);
    EXPECT_NEAR(newest[0] - next[0], w, 1e-6f);
    // The last column written is at writeIndex − 1, a valid index here because about 56 of the 560
    // columns are filled.
    EXPECT_EQ(newest[1], pn.history[static_cast<std::size_t>(pn.writeIndex - 1)]);
    EXPECT_NEAR(pn.writeIndex, 56, 1) << "112 columns a second for half a second";
    SeismographPlanner a, b;
    a.applyOnsets({{3, 60, 1.0f, 1}});
    b.applyOnsets({{3, 60, 1.0f, 1}});
    for (int k = 0; k < 30; ++k)
        ASSERT_EQ(a.plan(seismographFrameAt(k / 60.0)), b.plan(seismographFrameAt(k / 60.0))) << k;
    p.reset();
    EXPECT_EQ(p.accum(), 0.0f);
    for (const auto& q : p.pens()) {
        EXPECT_EQ(q.writeIndex, 0);
        EXPECT_EQ(q.kickVel, 0.0f);
        for (float y : q.history) ASSERT_EQ(y, q.laneCenter);
    }
}
