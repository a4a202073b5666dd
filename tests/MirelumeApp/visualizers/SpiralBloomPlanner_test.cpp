// The spiral bloom's planner without a GPU: the seeded state, a touch's kick of c, its palette
// rotation and zoom kick (the hash values of generation 1 and the bounds over many generations),
// the sparkle, the spring that carries c, the records byte by byte, replays and resets.
#include "visualizers/SpiralBloomPlanner.h"
#include "viz/FieldPresentPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

using viz_test::kMake;

// Time comes from the frame index and dt is set on its own, so a test can change the step without
// moving the clock that the slow rotations read.
VizFrameInput spiralFrameAt(int k, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

// The generation number is what tells one touch from the next, so tests choose it to get a known
// kick or to repeat an old one.
VizTouchState press(std::uint32_t generation) {
    VizTouchState t;
    t.active = true;
    t.generation = generation;
    return t;
}

// Gives the planner its size before anything else, so the tests can apply touches or sparkles
// directly without planning a frame first.
SpiralBloomPlanner sizedSpiralPlanner() {
    SpiralBloomPlanner p;
    p.drawableSizeWillChange({1280, 760}, VizQuality::high, kMake);
    return p;
}

using viz_test::read;

TEST(SpiralBloomPlanner, SeedingRestsAtTheAnchorInTheOceanPalette) {
    SpiralBloomPlanner p = sizedSpiralPlanner();
    EXPECT_EQ(p.cCurrent(), (OrvaneKit::Point2{-0.7269f, 0.1889f}));
    EXPECT_EQ(p.cVelocity(), (OrvaneKit::Point2{0, 0}));
    EXPECT_EQ(SpiralPalette::candidates()[static_cast<std::size_t>(p.paletteIndex())].name, "deepOceanTide");
    // a = C cos h, b = C sin h.
    const auto& ocean = SpiralPalette::candidates()[1];
    // The colour is given as lightness, chroma and hue and stored as l, a and b. Chroma 0.155 at
    // -145 degrees gives a near -0.127 and b near -0.089.
    EXPECT_FLOAT_EQ(ocean.stopMid.l, 0.42f);
    EXPECT_NEAR(ocean.stopMid.a, 0.155 * std::cos(-145.0 * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(ocean.stopMid.b, 0.155 * std::sin(-145.0 * M_PI / 180.0), 1e-6);
}

TEST(SpiralBloomPlanner, TheFirstTouchKicksCRotatesThePaletteAndKicksTheZoom) {
    SpiralBloomPlanner p = sizedSpiralPlanner();
    // One touch sets everything checked below, and each value is hashed from its generation, which
    // is why exact numbers can be expected for generation 1.
    p.applyTapPerturbation(press(1));
    EXPECT_NEAR(p.lastKick().theta, 1.3219079f, 2e-6f);
    EXPECT_NEAR(p.lastKick().radius, 0.0065190f, 2e-7f);
    // The offset is the kick in Cartesian form: 0.006519 times the cosine of 1.3219 gives 0.0016,
    // and times the sine gives 0.0063.
    EXPECT_NEAR(p.tapOffset().x, 0.0016058f, 2e-7f);
    EXPECT_NEAR(p.tapOffset().y, 0.0063181f, 2e-7f);
    EXPECT_EQ(SpiralPalette::candidates()[static_cast<std::size_t>(p.paletteIndex())].name, "auroraViolet");
    EXPECT_NEAR(p.tapZoomKick(), 0.0478809f, 2e-7f);

    // Held: nothing more; released and pressed again with the same generation: nothing either.
    p.applyTapPerturbation(press(1));
    VizTouchState released;
    p.applyTapPerturbation(released);
    p.applyTapPerturbation(press(1));
    // An unchanged zoom kick and palette show that a press counts as new by its generation and not
    // by the change from released to pressed.
    EXPECT_NEAR(p.tapZoomKick(), 0.0478809f, 2e-7f);
    EXPECT_EQ(p.paletteIndex(), 2);
}

TEST(SpiralBloomPlanner, KicksStayInTheirBoundsAndARotationAlwaysChangesThePalette) {
    SpiralBloomPlanner p = sizedSpiralPlanner();
    int rotations = 0;
    // Each generation is pressed without a release in between, which still counts as a new touch
    // because the number changed.
    for (std::uint32_t g = 1; g <= 3000; ++g) {
        const int before = p.paletteIndex();
        p.applyTapPerturbation(press(g));
        // The lower bound comes to about 0.00166, so even the weakest touch moves c by something.
        EXPECT_GE(p.lastKick().radius, 0.0095f * 0.5f * 0.35f - 1e-7f) << g;
        EXPECT_LE(p.lastKick().radius, 0.0152f + 1e-7f) << g;
        // After any number of touches the offset is only as long as the latest kick, so a kick
        // replaces the one before it. If they added up, c could wander away from the anchor.
        EXPECT_NEAR(std::hypot(p.tapOffset().x, p.tapOffset().y), p.lastKick().radius, 1e-6f);
        // The zoom kick may go either way, so its size is checked without the sign. It keeps at
        // least 0.015, which rules out a kick too small to matter.
        EXPECT_GE(std::fabs(p.tapZoomKick()), 0.015f - 1e-7f);
        EXPECT_LE(std::fabs(p.tapZoomKick()), 0.05f + 1e-7f);
        // Repeats the planner's own draw to know which touches should rotate. The constants have
        // to match the planner's, or the two branches below would expect the wrong thing.
        const bool rotates = SpiralBloomPlanner::touchHash(g, 2.718282f, 1017.029f) < 0.35f;
        if (rotates) {
            ++rotations;
            EXPECT_NE(p.paletteIndex(), before) << g;
        } else {
            EXPECT_EQ(p.paletteIndex(), before) << g;
        }
    }
    // A chance of 0.35 over 3000 touches gives about 1050 rotations. The bounds are wide because
    // the hash is fixed and only a badly skewed one should fail.
    EXPECT_GT(rotations, 700);
    EXPECT_LT(rotations, 1400);
}

TEST(SpiralBloomPlanner, OnsetsSparkleAndDecay) {
    // The expected values show the rule: 0.55 times the strongest velocity, capped at 1.
    // Velocities 0.5 and 1 together give 0.55 and not 0.825, a start of 0.8 stops at 1, velocity 3
    // counts as 1, and an onset with a NaN note or velocity adds nothing.
    struct Case {
        std::vector<VizNoteOnset> onsets;
        float start;
        float expected; // before the frame's decay
    } cases[] = {
        {{{0, 60, 1.0f, 1}}, 0.0f, 0.55f},
        {{{0, 60, 0.5f, 1}, {1, 64, 1.0f, 1}}, 0.0f, 0.55f},
        {{{0, 60, 1.0f, 1}}, 0.8f, 1.0f},
        {{{0, 60, 3.0f, 1}}, 0.0f, 0.55f},
        {{{0, std::nanf(""), 1.0f, 1}}, 0.0f, 0.0f},
        {{{0, 60, std::nanf(""), 1}}, 0.2f, 0.2f},
        {{}, 0.3f, 0.3f},
    };
    const float dt = 1.0f / 60.0f;
    for (const auto& c : cases) {
        // The loop below climbs to the start level in steps of at most 0.55, so 0.8 takes one of
        // 0.55 and one of 0.25. A step of zero seconds means no decay in between.
        SpiralBloomPlanner p = sizedSpiralPlanner();
        // Reach the start level with onsets that take no time.
        while (p.starSparkleEnv() < c.start - 1e-6f)
            p.updateStarSparkle({{0, 60, std::min(1.0f, (c.start - p.starSparkleEnv()) / 0.55f), 1}}, 0.0f);
        ASSERT_NEAR(p.starSparkleEnv(), c.start, 1e-6f);
        p.updateStarSparkle(c.onsets, dt);
        // Decay is applied after the onsets, in the same call. One frame of 1/60 s keeps about 90
        // percent, so 0.55 ends near 0.496.
        EXPECT_NEAR(p.starSparkleEnv(), c.expected * std::exp(-dt / 0.16f), 1e-6f);
    }
}

TEST(SpiralBloomPlanner, CFollowsTheKickOnItsSpringWithoutOvershootingFar) {
    SpiralBloomPlanner p = sizedSpiralPlanner();
    VizFrameInput f = spiralFrameAt(0);
    // Only the first frame carries the touch. The following 119 frames have none, so any later
    // movement of c comes from the spring and the stored offset.
    f.touch = press(1);
    p.plan(f, kMake);
    const auto anchor = p.style().cAnchor;
    float peak = 0;
    for (int k = 1; k < 120; ++k) {
        p.plan(spiralFrameAt(k), kMake);
        peak = std::max(peak, std::hypot(p.cCurrent().x - anchor.x, p.cCurrent().y - anchor.y));
    }
    EXPECT_GT(peak, 0.005f) << "c went out towards the kick";
    // The limit adds up to about 0.0143, a little over twice the kick, which leaves room for other
    // motion of c besides the spring.
    EXPECT_LT(peak, 0.0065190f + 0.0048f + 0.003f) << "and did not overshoot far";
}

TEST(SpiralBloomPlanner, RecordsByteByByteAndThePlansTwoPasses) {
    SpiralBloomPlanner p = sizedSpiralPlanner();
    VizFrameInput f = spiralFrameAt(30);
    // A sounding voice and an onset are there so that breath and sparkle can take part in the
    // values below.
    f.voices = {{0, 1, 60, 0.9f, true}};
    f.noteOnsets = {{0, 60, 0.8f, 1}};
    const VizFramePlan& plan = p.plan(f, kMake);
    ASSERT_EQ(plan.passes.size(), 2u);
    EXPECT_EQ(plan.passes[0].target, "field");
    EXPECT_EQ(plan.passes[0].draws[0].pipeline, "spiral_field");
    EXPECT_EQ(plan.passes[1].draws[0].pipeline, "spiral_present");
    const auto& fu = plan.passes[0].draws[0].bindings[0].bytes;
    // Eight floats take 32 bytes, and six colours of 16 bytes each fill the rest up to 128.
    ASSERT_EQ(fu.size(), 128u);
    // The envelope is read after planning, so it holds the same level that went into the record.
    const float breath = std::clamp(p.breatheEnv() / 1.1f, 0.0f, 1.0f);
    EXPECT_EQ(read<float>(fu, 0), p.cCurrent().x);
    EXPECT_EQ(read<float>(fu, 4), p.cCurrent().y);
    EXPECT_EQ(read<float>(fu, 8), 128.0f);
    EXPECT_EQ(read<float>(fu, 12), 256.0f);
    EXPECT_EQ(read<float>(fu, 16), 1.2f);
    EXPECT_FLOAT_EQ(read<float>(fu, 20), 1.25f * (1.0f + 0.035f * breath));
    EXPECT_EQ(read<float>(fu, 24), 9.0f);
    EXPECT_EQ(read<float>(fu, 28), 40.0f);
    const auto& ocean = SpiralPalette::candidates()[1];
    const OrvaneKit::OKLabColor stops[] = {ocean.stopNear, ocean.stopMid,  ocean.stopHigh,
                                           ocean.stopPeak, ocean.interior, ocean.glow};
    // Colour i starts at byte 32 + 16 * i, and its fourth float is padding that must be zero. The
    // last one ends exactly at byte 128.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(read<float>(fu, 32 + 16 * i), stops[i].l);
        EXPECT_EQ(read<float>(fu, 36 + 16 * i), stops[i].a);
        EXPECT_EQ(read<float>(fu, 40 + 16 * i), stops[i].b);
        EXPECT_EQ(read<float>(fu, 44 + 16 * i), 0.0f);
    }
    const auto& pu = plan.passes[1].draws[0].bindings[0].bytes;
    ASSERT_EQ(pu.size(), 32u);
    EXPECT_EQ(read<float>(pu, 0), 1.0f);
    // This is the drawable's height over its width, 760 / 1280.
    EXPECT_EQ(read<float>(pu, 4), 0.59375f);
    // The picture turns once in 78 seconds, so at 0.5 s the angle is about 0.040 radians. Pi is
    // written with the same short digits in both angles here.
    const float rotation = static_cast<float>(2.0 * 3.1415925 * (0.5 / 78.0));
    EXPECT_FLOAT_EQ(read<float>(pu, 8), std::sin(rotation));
    EXPECT_FLOAT_EQ(read<float>(pu, 12), std::cos(rotation));
    // The zoom swings with a period of 42 seconds. At 0.5 s its sine is about 0.075, which widens
    // the zoom by about 0.0026 before breath is added.
    const float zoomAngle = static_cast<float>(2.0 * 3.1415925 * (0.5 / 42.0));
    EXPECT_FLOAT_EQ(read<float>(pu, 16), 1.0f + std::sin(zoomAngle) * (0.035f + 0.012f * breath));
    // Velocity 0.8 gives 0.44, and one frame of decay leaves about 0.40. Checking this first makes
    // sure that the sparkle term in the next line isn't zero.
    EXPECT_GT(p.starSparkleEnv(), 0.3f);
    EXPECT_FLOAT_EQ(read<float>(pu, 20), 1.4f * (1.0f + 0.05f * breath + 0.16f * p.starSparkleEnv()));
    EXPECT_EQ(read<float>(pu, 24), 1.0f / 640.0f);
    EXPECT_EQ(read<float>(pu, 28), 1.0f / 640.0f);
}

TEST(SpiralBloomPlanner, ReplaysPlanTheSameBytesAndAResetReseeds) {
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 40; ++k) {
        VizFrameInput f = spiralFrameAt(k);
        // Two frames share generation 4, so the sequence holds a single kick followed by a held
        // touch.
        if (k == 5 || k == 6) f.touch = press(4);
        if (k % 9 == 0) f.noteOnsets = {{k % 4, 60.0f + static_cast<float>(k), 0.7f, 1}};
        // The level climbs to 1.17 by the last frame, so the replay also covers a voice above 1.
        f.voices = {{0, 1, 60, 0.03f * static_cast<float>(k), true}};
        frames.push_back(f);
    }
    SpiralBloomPlanner a = sizedSpiralPlanner(), b = sizedSpiralPlanner();
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), b.plan(f, kMake));
    // A reset must also forget the last touch generation. Otherwise the press with generation 4
    // would be ignored in the replay and the plans would drift from those of the new planner.
    a.reset();
    EXPECT_EQ(a.cCurrent(), a.style().cAnchor);
    EXPECT_EQ(a.paletteIndex(), 1);
    EXPECT_EQ(a.tapZoomKick(), 0.0f);
    SpiralBloomPlanner fresh = sizedSpiralPlanner();
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), fresh.plan(f, kMake));
}

} // namespace
