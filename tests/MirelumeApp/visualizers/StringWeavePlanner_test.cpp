// The guilloche spiral planned without a device: taps, drags and flings, the endless zoom's two
// layers, the globes' alphas, and the vertex buffer's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "visualizers/StringWeavePlanner.h"

using namespace MirelumeApp;
using pen::FigureU;
using pen::Vec2;

namespace {

// Feeds the spiral planner made-up frames and reads both its state and the frame plan it returns,
// so no graphics device is needed. The drawable size is given once, then each call of plan carries
// on from the last: a press is known as tap, drag or fling only when a frame without a touch
// follows. The planner moves by dt alone, so a frame with dt 0 handles input while rotation, zoom
// and fades stand still. Exact values can therefore be compared after a tap, and equal frames must
// give equal plans.
VizFrameInput weaveFrame(float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

VizFrameInput weaveTouching(float x, float y, float dt = 1.0f / 60.0f) {
    VizFrameInput f = weaveFrame(dt);
    f.touch.active = true;
    f.touch.uv = {x, y};
    f.touch.strength = 1;
    return f;
}

StringWeavePlanner sizedWeave() {
    StringWeavePlanner p;
    p.drawableSizeWillChange({1280, 760});
    return p;
}

// A press held for a frame and released in place, with frames of dt 0 so no clock moves.
void weaveTap(StringWeavePlanner& p) {
    p.plan(weaveTouching(0.7f, 0.6f, 0));
    p.plan(weaveTouching(0.7f, 0.6f, 0));
    p.plan(weaveFrame(0));
}

} // namespace

TEST(StringWeavePlanner, ATapMovesToTheNextFigureNudgesAndFlashes) {
    auto p = sizedWeave();
    for (int k = 0; k < 5; ++k) weaveTap(p);
    EXPECT_EQ(p.figureIndex(), 5);
    const float before = p.rotationAngle();
    weaveTap(p);
    EXPECT_EQ(p.figureIndex(), 0) << "figure 5 wraps to figure 0";
    // The frames have dt 0, so the figure's own turning adds nothing and the nudge is exactly 0.3
    // rad.
    EXPECT_FLOAT_EQ(p.rotationAngle(), before + 0.3f);
    EXPECT_EQ(p.tapFlashEnv(), 1.0f);
    EXPECT_EQ(p.spinVelocity(), 0.0f);
    // Moving 0.03 or more is a drag, not a tap.
    p.plan(weaveTouching(0.7f, 0.6f, 0));
    // Moves by 0.04, so the release leaves the figure as it was.
    p.plan(weaveTouching(0.7f, 0.64f, 0));
    p.plan(weaveFrame(0));
    EXPECT_EQ(p.figureIndex(), 0);
}

TEST(StringWeavePlanner, AFlingSpinsAtMostSixRadiansASecondAndStopsBelowTheThreshold) {
    auto p = sizedWeave();
    // Round the centre at radius 0.3, 0.2 rad a frame at 60 frames a second: 12 rad/s.
    for (int k = 0; k < 40; ++k) {
        const float a = 0.2f * static_cast<float>(k);
        // The minus sign on the sine makes the drag count as a positive angular velocity.
        p.plan(weaveTouching(0.5f + 0.3f * std::cos(a), 0.5f - 0.3f * std::sin(a)));
    }
    EXPECT_GT(p.dragAngularVelocity(), 11.0f);
    p.plan(weaveFrame());
    const float dt = 1.0f / 60.0f;
    // The limit and the first frame of decay both act on the release frame: 6 × exp(−1/84) is
    // about 5.93.
    EXPECT_FLOAT_EQ(p.spinVelocity(), 6.0f * std::exp(-dt / 1.4f)) << "limited at release, then decaying";
    float last = p.spinVelocity();
    for (int k = 0; k < 60; ++k) p.plan(weaveFrame());
    EXPECT_NEAR(p.spinVelocity(), last * std::exp(-1.0f / 1.4f), 1e-4f) << "about 51 % lost per second";
    // From 6 rad/s the decay reaches 0.002 after about 11 s, well within the 20 s allowed. last
    // keeps the speed before the final frame, from which the next check works out what it would
    // have become.
    for (int k = 0; k < 60 * 20 && p.spinVelocity() != 0.0f; ++k) {
        last = p.spinVelocity();
        p.plan(weaveFrame());
    }
    EXPECT_EQ(p.spinVelocity(), 0.0f);
    EXPECT_LT(last * std::exp(-dt / 1.4f), 0.002f) << "it stopped only once below the threshold";
    // A new press stops a spin at once.
    for (int k = 0; k < 40; ++k) {
        const float a = 0.2f * static_cast<float>(k);
        p.plan(weaveTouching(0.5f + 0.3f * std::cos(a), 0.5f - 0.3f * std::sin(a)));
    }
    p.plan(weaveFrame());
    ASSERT_GT(p.spinVelocity(), 1.0f);
    p.plan(weaveTouching(0.9f, 0.9f));
    EXPECT_EQ(p.spinVelocity(), 0.0f);
}

TEST(StringWeavePlanner, ADragInsideTheDeadZoneTurnsNothing) {
    auto p = sizedWeave();
    // The figure turns by itself once in 210 s; this is its share of a frame at 60 frames a
    // second.
    const float self = 2.0f * std::numbers::pi_v<float> / 210.0f / 60.0f;
    float expected = 0;
    for (int k = 0; k < 40; ++k) {
        const float a = 0.3f * static_cast<float>(k);
        // A radius of 0.06 lies within the dead zone round the centre, where a small movement
        // would mean a large angle; the fling test uses 0.3.
        p.plan(weaveTouching(0.5f + 0.06f * std::cos(a), 0.5f - 0.06f * std::sin(a)));
        expected += self;
    }
    EXPECT_NEAR(p.rotationAngle(), expected, 1e-5f) << "only the figure's own turning";
    EXPECT_EQ(p.dragAngularVelocity(), 0.0f);
}

TEST(StringWeavePlanner, HalfwayThroughAnOctaveBothLayersShowAtEqualWeight) {
    auto p = sizedWeave();
    // 160 × 0.05 s = 8 s, half of the 16 s an octave takes.
    for (int k = 0; k < 160; ++k) p.plan(weaveFrame(0.05f));
    EXPECT_NEAR(p.zoomPhase(), 0.5f, 1e-4f);
    // The scales are 1.5 × 2^0.5 = 2.121 and 1.5 × 2^−0.5 = 1.061, one octave apart. The squares
    // of the two weights add up to 1.
    EXPECT_NEAR(p.layers()[0][0], 1.5f * std::numbers::sqrt2_v<float>, 1e-3f);
    EXPECT_NEAR(p.layers()[1][0], 1.5f / std::numbers::sqrt2_v<float>, 1e-3f);
    EXPECT_NEAR(p.layers()[0][1], 0.7071068f, 1e-4f);
    EXPECT_NEAR(p.layers()[1][1], 0.7071068f, 1e-4f);
    // A frame longer than 0.05 s advances the zoom by 0.05 s only.
    auto q = sizedWeave();
    q.plan(weaveFrame(1.0f));
    // A full second counts as 0.05 s, so a stalled frame cannot make the zoom jump.
    EXPECT_FLOAT_EQ(q.zoomPhase(), 0.05f / 16.0f);
}

TEST(StringWeavePlanner, GlobesGlowWithVoicesFlashWithOnsetsAndRestAtTheBaseAlpha) {
    auto p = sizedWeave();
    VizFrameInput f = weaveFrame();
    // With five globes, 7 wraps to globe 2, and −3 in the onset below wraps to the same one.
    f.voices = {{7, 1, 60, 3.0f, true}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.globeAlpha()[2], 0.045f + 0.14f);
    EXPECT_FLOAT_EQ(p.globeAlpha()[0], 0.045f);
    // Clears the voice, so the second frame carries an onset alone.
    f.voices.clear();
    f.noteOnsets = {{-3, 60, 0.8f, 1}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.globeFlash()[2], 0.8f) << "slot -3 lands on globe 2";

    auto quiet = sizedWeave();
    const VizFramePlan& plan = quiet.plan(weaveFrame());
    const float w0 = quiet.layers()[0][1];
    int globes = 0;
    for (const auto& d : plan.passes.at(0).draws) {
        const FigureU r = pen::recordOf<FigureU>(d);
        // The offset skips the centre, the 360 string ends and the 900 glow points, 1261 vertices
        // of 8 bytes. Without it, a single-vertex draw from before the globes could be counted.
        if (d.vertexCount == 1 && d.bindings[0].offset >= (2 * 180 + 1 + 180 * 5) * 8) {
            ++globes;
            EXPECT_FLOAT_EQ(r.alpha, 0.045f * w0);
            // 0.7037037 is 760 / 1080, so the point size follows the height of the drawable.
            EXPECT_FLOAT_EQ(r.size, 3.4f * 11.0f * 0.7037037f);
        }
    }
    EXPECT_EQ(globes, 5) << "layer 1 is still too faint to draw its globes";
}

TEST(StringWeavePlanner, TheVertexBufferHoldsCentreStringsGlowPointsAndGlobes) {
    auto p = sizedWeave();
    const VizFramePlan& plan = p.plan(weaveFrame());
    const auto* vbuf = plan.buffer("vbuf");
    ASSERT_TRUE(vbuf);
    // 12368 / 8 = 1546 vertices: 1 for the centre, 360 string ends, 900 glow points and 285 for
    // the globes.
    ASSERT_EQ(vbuf->bytes.size(), 12368u);
    std::vector<Vec2> v(vbuf->bytes.size() / 8);
    // Copies the bytes into real Vec2 values, which avoids reading a byte buffer through a pointer
    // of another type.
    std::memcpy(v.data(), vbuf->bytes.data(), vbuf->bytes.size());
    // Computed after plan, with the rotation that frame ended on, so the points match the buffer
    // exactly.
    const auto pts =
        StringWeavePlanner::spiralPoints(StringWeavePlanner::figures[0], p.rotationAngle(), p.style());
    ASSERT_EQ(pts.size(), 180u);
    EXPECT_EQ(v[0], (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(std::hypot(pts[0][0], pts[0][1]), 0.02f);
    for (int j = 0; j < 180; ++j) {
        ASSERT_EQ(v[static_cast<std::size_t>(1 + 2 * j)], pts[static_cast<std::size_t>(j)]);
        // String j joins point j to point 71j mod 180, for example 3 to 213 − 180 = 33. As 71 and
        // 180 share no factor, each point is the far end of exactly one string.
        ASSERT_EQ(v[static_cast<std::size_t>(2 + 2 * j)], pts[static_cast<std::size_t>((71 * j) % 180)]);
        ASSERT_EQ(v[static_cast<std::size_t>(361 + 5 * j)], pts[static_cast<std::size_t>(j)]);
        // The last of the string's five glow points. It is compared with a tolerance, while the
        // first must equal its point exactly.
        const Vec2 end = v[static_cast<std::size_t>(361 + 5 * j + 4)],
                   b = pts[static_cast<std::size_t>((71 * j) % 180)];
        ASSERT_NEAR(end[0], b[0], 1e-6f);
        ASSERT_NEAR(end[1], b[1], 1e-6f);
    }
    const auto& d = plan.passes.at(0).draws;
    const float ps = 0.7037037f, aspect = 1280.0f / 760.0f;
    const auto [scale0, weight0] = p.layers()[0];
    EXPECT_EQ(pen::recordOf<FigureU>(d[0]),
              (FigureU{{0.3f, 0.92f, 0.9f, 1.0f}, aspect, 0.42f * weight0, 2.4f * 11.0f * ps, scale0}));
    // The glow points begin after the centre and the 2 × 180 string ends; five on each of 180
    // strings make 900.
    EXPECT_EQ(d[1].bindings[0].offset, 361u * 8u);
    EXPECT_EQ(d[1].vertexCount, 900);
    EXPECT_EQ(pen::recordOf<FigureU>(d[1]).alpha, 0.16f * weight0);
    EXPECT_EQ(d[2].pipeline, "string_weave_core");
    EXPECT_EQ(d[2].primitive, VizPlanPrimitive::line);
    // Skips only the centre, 8 bytes, and then takes the string ends in pairs as lines.
    EXPECT_EQ(d[2].bindings[0].offset, 8u);
    EXPECT_EQ(d[2].vertexCount, 360);
    EXPECT_EQ(pen::recordOf<FigureU>(d[2]).alpha, 0.5f * weight0);
}

TEST(StringWeavePlanner, NonFiniteTouchesCountAsZeroAndTheSameFramesPlanTheSameBytes) {
    auto p = sizedWeave();
    VizFrameInput f = weaveTouching(NAN, INFINITY);
    f.touch.strength = NAN;
    p.plan(f);
    // The release after the broken press is planned too, since a bad value kept from the touch
    // could still reach the rotation here.
    p.plan(weaveFrame());
    EXPECT_TRUE(std::isfinite(p.rotationAngle()));
    for (float a : p.globeAlpha()) EXPECT_TRUE(std::isfinite(a));
    auto a = sizedWeave(), b = sizedWeave();
    for (int k = 0; k < 30; ++k) {
        VizFrameInput g = k < 10 ? weaveTouching(0.5f + 0.3f * std::cos(0.1f * k), 0.4f) : weaveFrame();
        // Slots 7, 14, 21 and 28 lie beyond the five globes, so the wrapping is part of the
        // replay.
        if (k % 7 == 0) g.noteOnsets.push_back({k, 60, 0.5f, 1});
        // Compares whole plans frame by frame, so the first difference is reported with its k.
        ASSERT_EQ(a.plan(g), b.plan(g)) << k;
    }
    a.reset();
    EXPECT_EQ(a.figureIndex(), 0);
    EXPECT_EQ(a.zoomPhase(), 0.0f);
    EXPECT_EQ(a.spinVelocity(), 0.0f);
}
