// The Julia bloom's planner without a GPU: texture edges and their fallback, the frame's dt cap,
// taps stepping palettes and steering the walk, the weave's depth, the spring on c, the breath,
// the three records, resets, and frames carrying non-finite numbers.
#include "visualizers/JuliaBloomPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

using app_test::kNaN;
constexpr float kTwoPi = 6.28318530718f;

// Builds an allocator that reports success for both halves of the Allocation and, given a vector,
// appends the requested edge to it. The lambda holds the raw pointer, so the vector must outlive
// any call made through it.
JuliaBloomPlanner::Allocate succeeding(std::vector<int>* asked = nullptr) {
    return [asked](int edge) {
        if (asked) asked->push_back(edge);
        return JuliaBloomPlanner::Allocation{true, true};
    };
}

// Both calls use high quality, so the planner comes back with 640 textures and its size set, but
// with no frame planned yet. The first plan() on it is therefore the one that seeds the
// accumulation.
JuliaBloomPlanner madeJuliaPlanner(VizSize size = {1280, 760}) {
    JuliaBloomPlanner p;
    p.ensureTextures(VizQuality::high, succeeding());
    p.drawableSizeWillChange(size, VizQuality::high, succeeding());
    return p;
}

// The clock comes from k alone and is independent of dt. A test can thus stretch or zero the step
// while time still moves by sixtieths, or jump k without changing how far the walk and the fades
// advance.
VizFrameInput juliaFrameAt(int k, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

// Takes the frame by value, so the caller's copy stays untouched. The generation marks the
// gesture: frames sharing one count as the same touch being held.
VizFrameInput tapped(VizFrameInput f, std::uint32_t generation, float x) {
    f.touch.active = true;
    f.touch.generation = generation;
    f.touch.uv = {x, 0.5f};
    return f;
}

} // namespace

TEST(JuliaBloomPlanner, TextureEdgesByQualityAndTheUltraFallback) {
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::low, {1280, 760}), 256);
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::medium, {1280, 760}), 384);
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::high, {3000, 760}), 640);
    // Ultra follows the longer side of the drawable, held between 1024 and 2816: 3000 is cut to
    // 2816, 800 is raised to 1024 and 1500 passes as it is. A NaN size ends at the lower bound.
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::ultra, {3000, 1000}), 2816);
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::ultra, {600, 800}), 1024);
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::ultra, {1280, 1500}), 1500);
    EXPECT_EQ(JuliaBloomPlanner::textureEdge(VizQuality::ultra, {std::nan(""), std::nan("")}), 1024);

    std::vector<int> asked;
    JuliaBloomPlanner p = madeJuliaPlanner();
    EXPECT_EQ(p.fieldEdgeCurrent(), 640);
    // The first flag is false for 2816 alone, so the ultra request fails once and the retry at 640
    // succeeds. The requested edge stays 2816 while the current one reads 640, which is why the
    // two are checked separately.
    p.drawableSizeWillChange({3000, 1000}, VizQuality::ultra, [&asked](int edge) {
        asked.push_back(edge);
        return JuliaBloomPlanner::Allocation{edge != 2816, true};
    });
    EXPECT_EQ(asked, (std::vector<int>{2816, 640}));
    EXPECT_EQ(p.fieldEdgeCurrent(), 640);
    EXPECT_EQ(p.fieldEdgeRequested(), 2816);
    EXPECT_TRUE(p.plan(juliaFrameAt(0)).draw);

    // Below ultra a failure is kept: without a field texture nothing is drawn, and the next check
    // tries again.
    asked.clear();
    p.ensureTextures(VizQuality::low, [&asked](int edge) {
        asked.push_back(edge);
        return JuliaBloomPlanner::Allocation{false, false};
    });
    EXPECT_EQ(asked, (std::vector<int>{256}));
    EXPECT_FALSE(p.plan(juliaFrameAt(1)).draw);
    p.ensureTextures(VizQuality::low, succeeding(&asked));
    EXPECT_EQ(asked, (std::vector<int>{256, 256}));
    EXPECT_TRUE(p.plan(juliaFrameAt(2)).draw);
    EXPECT_EQ(p.fieldEdgeCurrent(), 256);
    p.ensureTextures(VizQuality::low, succeeding(&asked));
    EXPECT_EQ(asked.size(), 2u) << "an edge already made is not made again";
}

TEST(JuliaBloomPlanner, TheSeedAndTheRecordsAtTheEditorSize) {
    JuliaBloomPlanner p = madeJuliaPlanner();
    // Exact equality, because the seed is a stored constant. The two checks after it tie that
    // constant to the curve: 0.5 cos 1 is 0.27015 and 0.25 cos 2 is -0.10404, which gives 0.37419.
    EXPECT_EQ(p.c(), (std::array<float, 2>{0.37418786f, 0.19341113f}));
    EXPECT_NEAR(0.5f * std::cos(1.0f) - 0.25f * std::cos(2.0f), p.c()[0], 1e-6f) << "the cardioid at 1 rad";
    EXPECT_NEAR(0.5f * std::sin(1.0f) - 0.25f * std::sin(2.0f), p.c()[1], 1e-6f);
    EXPECT_EQ(p.depthAmount(), -0.05f);

    const JuliaFramePlan& plan = p.plan(juliaFrameAt(0));
    ASSERT_TRUE(plan.draw);
    EXPECT_TRUE(plan.seedAccum);
    EXPECT_EQ(plan.accumRead, 0);
    EXPECT_EQ(plan.accumWrite, 1);
    // Both weights scale with the frame's dt. At 1/60 s, keep loses a hundredth of dt, about
    // 0.0001667, and deposit is 0.009 / 60 = 0.00015.
    EXPECT_NEAR(plan.accum.keep, 0.9998333f, 1e-7f);
    EXPECT_NEAR(plan.accum.deposit, 0.00015f, 1e-9f);
    EXPECT_EQ(plan.accum.clamp, 2.2f);
    EXPECT_EQ(plan.field.iterations, 128.0f);
    EXPECT_EQ(plan.field.escapeRadius2, 256.0f);
    EXPECT_EQ(plan.field.planeHalfWidth, 1.15f);
    EXPECT_FLOAT_EQ(plan.field.exposure, 1.3f);
    EXPECT_EQ(plan.field.rampSpanIter, 44.0f);
    const auto& teal = OrvaneKit::JuliaBloomPalette::combos()[0];
    EXPECT_EQ(plan.field.colours[2],
              (std::array<float, 4>{teal.stopHigh.l, teal.stopHigh.a, teal.stopHigh.b, 0}));
    // The longer side keeps scale 1 and the shorter one gets the ratio, 760 / 1280 = 0.59375.
    EXPECT_EQ(plan.present.aspectScale, (std::array<float, 2>{1.0f, 0.59375f}));
    EXPECT_FLOAT_EQ(plan.present.blurRadius, 1.1f / 640.0f);
    EXPECT_EQ(plan.present.accumGain, 0.7f);
    EXPECT_EQ(plan.present.rotation, (std::array<float, 2>{0.0f, 1.0f}));
    EXPECT_EQ(plan.present.zoom, 1.0f);
    EXPECT_FALSE(p.plan(juliaFrameAt(1)).seedAccum);
    EXPECT_EQ(p.plan(juliaFrameAt(2)).accumRead, 0) << "the pair alternates";

    // Rotation and zoom swing turn with the frame time, taken modulo their periods in double.
    VizFrameInput late = juliaFrameAt(0);
    // A thousand whole turns of 130 s plus a quarter turn of 32.5 s. The whole turns must drop
    // out, leaving the sine at 1 and the cosine at 0.
    late.time = 130.0 * 1000 + 32.5;
    const auto& turned = p.plan(late).present;
    EXPECT_NEAR(turned.rotation[0], 1.0f, 1e-5f);
    EXPECT_NEAR(turned.rotation[1], 0.0f, 1e-5f);

    for (const auto& [quality, limit] :
         {std::pair{VizQuality::low, 56.0f}, std::pair{VizQuality::medium, 96.0f},
          std::pair{VizQuality::ultra, 192.0f}}) {
        // The iteration limit follows the quality carried by the frame, though the textures were
        // made at high.
        VizFrameInput f = juliaFrameAt(3);
        f.quality = quality;
        EXPECT_EQ(p.plan(f).field.iterations, limit);
    }

    // The true ratio here is 10 / 1000 = 0.01, so the expected 0.05 is the floor for a very thin
    // drawable.
    JuliaBloomPlanner narrow = madeJuliaPlanner({10, 1000});
    EXPECT_EQ(narrow.plan(juliaFrameAt(0)).present.aspectScale, (std::array<float, 2>{0.05f, 1.0f}));
}

TEST(JuliaBloomPlanner, ALongFrameAdvancesAsAFiftiethAndABrokenOneAsAThirtieth) {
    JuliaBloomPlanner p = madeJuliaPlanner();
    // The step of 0.2 s is cut to 0.05 s. The walk starts at phase 1 and takes 140 s for a full
    // turn, so this frame adds about 0.00224.
    p.plan(juliaFrameAt(0, 0.2f));
    EXPECT_FLOAT_EQ(p.autonomousPhase(), 1.0f + 0.05f * kTwoPi / 140.0f);
    EXPECT_FLOAT_EQ(p.plan(juliaFrameAt(1, 0.2f)).accum.deposit, 0.05f * 0.009f);

    JuliaBloomPlanner q = madeJuliaPlanner();
    VizFrameInput broken = juliaFrameAt(0, kNaN);
    broken.voices = {{0, 1, 60, kNaN, true}, {1, 1, 64, 0.5f, true}};
    // A NaN dt is replaced by 1/30 s, so thirty frames make one second and the phase ends near
    // 1.0449. The loop repeats the frame so that a NaN entering the spring or the envelope would
    // persist and show up in the checks below.
    for (int k = 0; k < 30; ++k) q.plan(broken);
    EXPECT_NEAR(q.autonomousPhase(), 1.0f + 30.0f / 30.0f * kTwoPi / 140.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(q.c()[0]) && std::isfinite(q.c()[1]));
    EXPECT_TRUE(std::isfinite(q.cVelocity()[0]) && std::isfinite(q.cVelocity()[1]));
    EXPECT_GT(q.breatheEnv(), 0.0f);
    EXPECT_TRUE(std::isfinite(q.breatheEnv())) << "the NaN voice was skipped";
}

TEST(JuliaBloomPlanner, TapsStepThePalettesAndSteerTheWalkHeldTouchesDoNothing) {
    JuliaBloomPlanner p = madeJuliaPlanner();
    VizTouchState tap;
    tap.active = true;
    tap.generation = 1;
    tap.uv = {0.75f, 0.3f};
    // Called directly, without plan(), to show that the phase and palette index change at once
    // while the fade to the new palette starts from 0.
    p.applyTapEvolution(tap);
    EXPECT_NEAR(p.autonomousPhase(), 4.5675831f, 0.002f);
    EXPECT_EQ(p.paletteIndexCurrent(), 1);
    EXPECT_EQ(p.paletteBlendT(), 0.0f);

    JuliaBloomPlanner q = madeJuliaPlanner();
    std::vector<int> seen;
    int k = 0;
    // Seven gestures against six palettes, so the index wraps from 5 to 0 and ends at 1. The held
    // frames also move the touch to x = 0.5, which must not count as a new tap.
    for (std::uint32_t g = 1; g <= 7; ++g) {
        q.plan(tapped(juliaFrameAt(k++), g, 0.1f * static_cast<float>(g)));
        seen.push_back(q.paletteIndexCurrent());
        // Held for three more frames, then lifted.
        for (int held = 0; held < 3; ++held) q.plan(tapped(juliaFrameAt(k++), g, 0.5f));
        q.plan(juliaFrameAt(k++));
        EXPECT_EQ(q.paletteIndexCurrent(), seen.back());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
    EXPECT_EQ(q.paletteIndexPrev(), 0);

    // The fade runs 1.4 s with a smoothstep weight: halfway in time is halfway in colour.
    JuliaBloomPlanner r = madeJuliaPlanner();
    // A zero dt starts the fade without advancing it. Then 35 steps of 0.02 s make 0.7 s, half of
    // 1.4 s, where smoothstep also gives 0.5. The sampling frame has zero dt too, so reading the
    // colour does not move the fade.
    r.plan(tapped(juliaFrameAt(0, 0.0f), 1, 0.5f));
    for (int i = 0; i < 35; ++i) r.plan(juliaFrameAt(1 + i, 0.02f));
    const auto& half = r.plan(juliaFrameAt(40, 0.0f)).field.colours[0];
    const auto& from = OrvaneKit::JuliaBloomPalette::combos()[0].stopNear;
    const auto& to = OrvaneKit::JuliaBloomPalette::combos()[1].stopNear;
    EXPECT_NEAR(half[1], 0.5f * (from.a + to.a), 1e-5f);
    // Another 0.8 s brings the fade to 1.5 s, past its end, so the blend must stop at exactly 1.
    for (int i = 0; i < 40; ++i) r.plan(juliaFrameAt(41 + i, 0.02f));
    EXPECT_EQ(r.paletteBlendT(), 1.0f);
    EXPECT_FLOAT_EQ(r.plan(juliaFrameAt(90)).field.colours[0][1], to.a);
}

TEST(JuliaBloomPlanner, TheWeaveStaysBetweenTheInsideAndOutsideDepths) {
    JuliaBloomPlanner p;
    EXPECT_FLOAT_EQ(p.weaveDepth(1, 1, 1), 0.14f);
    EXPECT_FLOAT_EQ(p.weaveDepth(-1, -1, -1), -0.05f);
    // Zero inputs land midway between the two limits: (0.14 - 0.05) / 2 = 0.045.
    EXPECT_FLOAT_EQ(p.weaveDepth(0, 0, 0), 0.045f);
    p.ensureTextures(VizQuality::high, succeeding());
    for (int k = 0; k < 2000; ++k) {
        // The clock jumps 50 / 60 s per frame while dt stays 0.05, so the depth is sampled over a
        // far longer span of frame time than the 100 s of summed steps.
        p.plan(juliaFrameAt(k * 50, 0.05f)); // 100 s
        ASSERT_GE(p.depthAmount(), -0.05f - 1e-6f);
        ASSERT_LE(p.depthAmount(), 0.14f + 1e-6f);
    }
}

TEST(JuliaBloomPlanner, TheSpringGlidesCTowardTheTappedAngleAndTheBreathSaturates) {
    JuliaBloomPlanner p = madeJuliaPlanner();
    p.plan(tapped(juliaFrameAt(0), 5, 0.5f)); // pi: the cardioid's far left
    // A copy, since later frames move c. At pi the target is -0.5 - 0.25 = -0.75 on the real axis,
    // while the seed is near 0.374. The first frame must still be close to the seed.
    const auto first = p.c();
    for (int k = 1; k < 120; ++k) p.plan(juliaFrameAt(k));
    EXPECT_LT(p.c()[0], -0.5f) << "c arrived near (-0.75, 0) after two seconds";
    EXPECT_GT(first[0], 0.3f) << "and did not jump there";

    JuliaBloomPlanner loud = madeJuliaPlanner();
    VizFrameInput f = juliaFrameAt(0, 0.05f);
    f.voices = {{0, 1, 60, 5.0f, true}, {1, 1, 64, 5.0f, true}};
    // At 0.05 s a frame this runs 100 s, long enough for the envelope to settle. Two voices of 5.0
    // count as 1.2 + 1.2 = 2.4, which the total limit brings down to 1.6.
    for (int k = 0; k < 2000; ++k) loud.plan(f);
    EXPECT_NEAR(loud.breatheEnv(), 1.6f, 1e-3f) << "each voice counts 1.2 at most, all 1.6";
    EXPECT_FLOAT_EQ(loud.plan(f).field.exposure, 1.3f * 1.035f) << "full breath";
}

TEST(JuliaBloomPlanner, ResetReseedsTheWalkAndTheAccumulation) {
    JuliaBloomPlanner p = madeJuliaPlanner();
    p.plan(tapped(juliaFrameAt(0), 3, 0.2f));
    for (int k = 1; k < 30; ++k) p.plan(juliaFrameAt(k));
    p.reset();
    EXPECT_EQ(p.c(), JuliaBloomPlanner::seededC);
    EXPECT_EQ(p.autonomousPhase(), 1.0f);
    EXPECT_EQ(p.paletteIndexCurrent(), 0);
    // A blend of 1 means no fade is under way, so the first palette shows in full after a reset.
    EXPECT_EQ(p.paletteBlendT(), 1.0f);
    EXPECT_TRUE(p.plan(juliaFrameAt(30)).seedAccum);
    p.reset();
    // Generation 3 is the same one tapped before the resets. Were it still remembered, this touch
    // would pass for a held one and the index would stay 0.
    p.plan(tapped(juliaFrameAt(31), 3, 0.2f));
    EXPECT_EQ(p.paletteIndexCurrent(), 1) << "the gesture last acted on is forgotten";
}
