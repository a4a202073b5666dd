// The aurora loom's planner without a GPU: fibre counts, the fibre record, head and note gusts,
// the wind and note-gust followers, the wake steps at different frame rates with the drag's
// impulse, the reset, and frames carrying non-finite numbers.
#include "visualizers/AuroraLoomPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

using app_test::kNaN;

// Time and dt are set separately, and many tests hold time still: the followers and the wake
// advance by dt alone.
VizFrameInput frameAt(double time, float dt = 1.0f / 60.0f, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.quality = quality;
    return f;
}

OrvaneKit::VizHead head(std::int64_t slot, float pan, bool active = true) {
    return {slot, active, 0.5f, 0.2f, pan};
}

// Value initialisation zeroes the other fields, so amplitude is the one thing that can move the
// wind.
OrvaneKit::VizImpulse grain(float amplitude) {
    OrvaneKit::VizImpulse g{};
    g.amplitude = amplitude;
    return g;
}

TEST(AuroraLoomPlanner, FibresFollowQualityAsStripsOf82Vertices) {
    const struct {
        VizQuality quality;
        std::uint32_t fibers;
    } cases[] = {
        {VizQuality::low, 180}, {VizQuality::medium, 280}, {VizQuality::high, 400}, {VizQuality::ultra, 400}};
    // One planner serves all four cases, so the count must also follow a quality change between
    // frames.
    AuroraLoomPlanner p;
    for (const auto& c : cases) {
        const auto& plan = p.plan(frameAt(1.0, 1.0f / 60.0f, c.quality));
        EXPECT_EQ(plan.u.fibers, c.fibers);
        // Forty segments have 41 cross lines with two vertices each: 2 · 41 = 82.
        EXPECT_EQ(plan.vertexCount, 82);
    }
}

TEST(AuroraLoomPlanner, TheFibreRecordIs112BytesWithTheNeutralPatchAndTheTouch) {
    // The shader reads this record by position, so a field that moves would be read as another
    // one. wakeColumns at 108 is the last four bytes of the 112.
    EXPECT_EQ(offsetof(LoomU, time), 48u);
    EXPECT_EQ(offsetof(LoomU, aspect), 76u);
    EXPECT_EQ(offsetof(LoomU, touchY), 84u);
    EXPECT_EQ(offsetof(LoomU, wakeGain), 92u);
    EXPECT_EQ(offsetof(LoomU, segments), 96u);
    EXPECT_EQ(offsetof(LoomU, wakeColumns), 108u);
    EXPECT_EQ(offsetof(LoomWakeU, inject), 20u);
    EXPECT_EQ(offsetof(LoomWakeU, columns), 28u);
    AuroraLoomPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = frameAt(2.0);
    f.touch.uv = {0.25f, 0.3f};
    f.touch.strength = 0.4f;
    LoomU u = p.plan(f).u;
    EXPECT_FLOAT_EQ(u.turbulence, 0.16f);
    EXPECT_FLOAT_EQ(u.brightness, 1.0f);
    // 1280 / 760 ≈ 1.6842105, taken from the drawable size set before the frame.
    EXPECT_NEAR(u.aspect, 1.6842105f, 1e-6f);
    EXPECT_EQ(u.touchX, 0.25f);
    // The vertical touch position is flipped, 1 − 0.3 = 0.7, while the horizontal one passes
    // unchanged.
    EXPECT_FLOAT_EQ(u.touchY, 0.7f);
    EXPECT_EQ(u.touchStrength, 0.0f) << "an idle touch pushes nothing";
    EXPECT_EQ(u.segments, 40u);
    EXPECT_EQ(u.wakeColumns, 256u);
    EXPECT_EQ(u.colorMid, (std::array<float, 4>{0.1f, 0.72f, 0.46f, 1}));
    f.touch.active = true;
    // The input strength is still 0.4; setting the active flag alone takes the result from 0 to
    // 0.9.
    EXPECT_FLOAT_EQ(p.plan(f).u.touchStrength, 0.9f);
}

TEST(AuroraLoomPlanner, HeadsAndTheNoteBlowGustsWhereTheirPanAndPitchSay) {
    AuroraLoomPlanner p;
    VizFrameInput f = frameAt(1.0);
    f.heads = {head(0, 0.0f), head(-1, 0.5f), head(1, 1.0f, false), head(2, -1.0f), head(3, kNaN)};
    const auto& gusts = p.plan(f).gusts;
    ASSERT_EQ(gusts.size(), 2u) << "a slot below 0, an idle head and a NaN pan blow nothing";
    EXPECT_EQ(gusts[0], (LoomGust{0.5f, 0.5f, 0.5f, 0.07f}));
    // Comparing raw bytes also catches a changed field order or padding, which comparing two
    // LoomGust values would miss.
    const std::uint8_t sent[16] = {0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x3f,
                                   0x00, 0x00, 0x00, 0x3f, 0x29, 0x5c, 0x8f, 0x3d};
    EXPECT_EQ(std::memcmp(&gusts[0], sent, sizeof sent), 0) << "the record's bytes as the kernel reads them";
    // Pan maps to x as (pan + 1) / 2, so −1 would give 0, but x is held at 0.02 or more.
    EXPECT_EQ(gusts[1].x, 0.02f);

    // The expected positions fit (midi − 36) / 48 held within 0.05 to 0.95: 60 gives 0.5, 38.4
    // gives 0.05 exactly, and 30 would give −0.125 and is raised to 0.05.
    const struct {
        float midi, velocity;
        std::int64_t count;
        float x, strength;
    } notes[] = {{60, 1, 1, 0.5f, 0.945f},    {30, 1, 1, 0.05f, 0.945f}, {38.4f, 1, 2, 0.05f, 1.17f},
                 {81.6f, 1, 4, 0.95f, 1.62f}, {100, 1, 9, 0.95f, 1.62f}, {60, 0, 1, 0.5f, 1.05f * 0.55f}};
    for (const auto& n : notes) {
        // A fresh planner for each note, since a gust left from the previous one would hide a
        // weaker strength.
        AuroraLoomPlanner q;
        VizFrameInput g = frameAt(1.0);
        g.noteOnsets = {{0, n.midi, n.velocity, n.count}};
        const auto& plan = q.plan(g);
        ASSERT_EQ(plan.gusts.size(), 1u);
        EXPECT_NEAR(plan.gusts[0].x, n.x, 1e-6f) << n.midi;
        // The strengths fit (0.55 + 0.35 · velocity) · (0.8 + 0.25 · count), with the count held
        // at 4. Velocity 1 and count 2 give 0.9 · 1.3 = 1.17, and counts 4 and 9 both give 1.62.
        EXPECT_NEAR(plan.gusts[0].strength, n.strength, 1e-6f) << n.midi;
        EXPECT_FLOAT_EQ(plan.gusts[0].radius, 0.056f);
        EXPECT_EQ(plan.u.gustCount, 1u);
    }
    // Thirty-two heads fill the buffer: the note's gust is dropped.
    AuroraLoomPlanner full;
    VizFrameInput crowd = frameAt(1.0);
    for (std::int64_t s = 0; s < 40; ++s) crowd.heads.push_back(head(s, 0.0f));
    crowd.noteOnsets = {{0, 60, 1, 1}};
    const auto& plan = full.plan(crowd);
    EXPECT_EQ(plan.gusts.size(), 32u);
    // 0.5 is a head's strength; the note's would have been 0.945.
    EXPECT_EQ(plan.gusts.back().strength, 0.5f);
    EXPECT_EQ(plan.u.gustCount, 32u);
}

TEST(AuroraLoomPlanner, TheNoteGustDecaysAndTheWindFollowsPerThirtiethOfASecond) {
    AuroraLoomPlanner p;
    VizFrameInput f = frameAt(1.0);
    f.noteOnsets = {{0, 60, 1, 1}};
    p.plan(f);
    ASSERT_FLOAT_EQ(p.noteGustAmp(), 0.945f);
    VizFrameInput loud = frameAt(1.0);
    loud.impulses = {grain(1.5f), grain(1.5f)};
    p.plan(loud);
    // The gust keeps 0.88 per thirtieth of a second. A frame of 1/60 s is half of that, so the
    // factor is √0.88 ≈ 0.9380832.
    EXPECT_NEAR(p.noteGustAmp(), 0.945f * 0.9380832f, 1e-6f);
    // The grains sum to 3 and are cut to 2. The wind moves 8 % of the way per thirtieth, hence 1 −
    // √0.92 ≈ 0.0408337 in this frame.
    EXPECT_NEAR(p.windEnv(), 2.0f * 0.0408337f, 1e-6f) << "the wind reads at most 2";
    // A weaker note does not lower the gust but moves it.
    VizFrameInput soft = frameAt(1.0);
    soft.noteOnsets = {{0, 84, 0.1f, 1}};
    p.plan(soft);
    // The old gust has decayed to 0.945 · 0.88 ≈ 0.83, still above the soft note's own strength of
    // about 0.61, so the larger value stays. The position is taken from the new note regardless.
    EXPECT_NEAR(p.noteGustAmp(), 0.945f * 0.9380832f * 0.9380832f, 1e-6f);
    EXPECT_FLOAT_EQ(p.noteGustX(), 0.95f);
    // Ten seconds of silent frames.
    for (int i = 0; i < 600; ++i) p.plan(frameAt(1.0));
    EXPECT_LT(p.windEnv(), 1e-6f) << "without grains the wind dies down";
    EXPECT_TRUE(p.plan(frameAt(1.0)).gusts.empty()) << "a faint note gust is not sent";
}

TEST(AuroraLoomPlanner, TheWakeStepsAtThirtyASecondAndOnlyTheFirstStepCarriesTheDrag) {
    // 60 frames per second: a step every other frame.
    {
        AuroraLoomPlanner p;
        int steps = 0;
        for (int k = 0; k < 60; ++k) {
            const std::size_t n = p.plan(frameAt(k / 60.0)).wakeSteps.size();
            // Each frame adds half a step, so the frames with odd k complete one.
            EXPECT_EQ(n, static_cast<std::size_t>(k % 2)) << k;
            steps += static_cast<int>(n);
        }
        EXPECT_EQ(steps, 30);
    }
    // 15 frames per second with a long drag: two steps, the first with the clamped impulse.
    AuroraLoomPlanner p;
    for (int k = 0; k < 6; ++k) {
        VizFrameInput f = frameAt(k / 15.0, 1.0f / 15.0f);
        f.touch.active = true;
        f.touch.uv = {0.4f, 0.5f};
        // The drag is scaled by 2.2 and limited to 0.9. Here 0.6 would give 1.32 and is cut, while
        // −0.1 gives −0.22 and passes with its sign.
        f.touch.delta = {k % 2 == 0 ? 0.6f : -0.1f, 0.0f};
        const auto& steps = p.plan(f).wakeSteps;
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].inject, k % 2 == 0 ? 0.9f : -0.1f * 2.2f) << k;
        // The second step gets nothing, otherwise one drag would push the wake twice.
        EXPECT_EQ(steps[1].inject, 0.0f);
        EXPECT_EQ(steps[0].injectX, 0.4f);
        EXPECT_EQ(steps[0].columns, 256u);
        EXPECT_EQ(p.pendingInject(), 0.0f);
    }
    // At 60 Hz the drag of a frame without a step waits for the next step; a release drops it.
    VizFrameInput drag = frameAt(0.0);
    drag.touch.active = true;
    drag.touch.delta = {0.05f, 0.0f};
    AuroraLoomPlanner q;
    EXPECT_TRUE(q.plan(drag).wakeSteps.empty());
    const auto& next = q.plan(drag).wakeSteps;
    ASSERT_EQ(next.size(), 1u);
    // Both frames' drags of 0.05 were added up before this step.
    EXPECT_FLOAT_EQ(next[0].inject, 0.1f * 2.2f);
    // Leaves a drag waiting, which the released frame below must discard although a step falls due
    // in it.
    EXPECT_TRUE(q.plan(drag).wakeSteps.empty());
    VizFrameInput released = frameAt(0.0);
    EXPECT_EQ(q.plan(released).wakeSteps.at(0).inject, 0.0f);
    // A frame of a whole second runs three steps and carries no more than the cap.
    AuroraLoomPlanner slow;
    EXPECT_EQ(slow.plan(frameAt(0.0, 1.0f)).wakeSteps.size(), 3u);
    // One second is worth thirty steps, but three run and three are kept; the rest is dropped. The
    // next frame, with dt 0, spends those three.
    EXPECT_FLOAT_EQ(slow.wakeAccumulator(), 3.0f);
    EXPECT_EQ(slow.plan(frameAt(0.0, 0.0f)).wakeSteps.size(), 3u);
}

TEST(AuroraLoomPlanner, AResetZeroesTheWakeNextFrameAndRestartsWindAndGust) {
    AuroraLoomPlanner p;
    EXPECT_TRUE(p.plan(frameAt(0.0)).clearWake);
    // Tells the planner that the wake has been zeroed. Without this call it keeps asking for the
    // clear, as the last check shows.
    p.wakeClearDone();
    VizFrameInput f = frameAt(0.1);
    f.impulses = {grain(1.0f)};
    f.noteOnsets = {{0, 60, 1, 1}};
    EXPECT_FALSE(p.plan(f).clearWake);
    // Makes sure there is wind to lose, or the zero after the reset would prove nothing.
    ASSERT_GT(p.windEnv(), 0.0f);
    p.reset();
    EXPECT_EQ(p.windEnv(), 0.0f);
    EXPECT_EQ(p.noteGustAmp(), 0.0f);
    EXPECT_EQ(p.wakeAccumulator(), 0.0f);
    const auto& plan = p.plan(frameAt(0.2));
    EXPECT_TRUE(plan.clearWake);
    EXPECT_TRUE(plan.gusts.empty());
    EXPECT_EQ(plan.u.wind, 0.0f);
    EXPECT_TRUE(p.plan(frameAt(0.3)).clearWake) << "until a blit has zeroed it";
}

TEST(AuroraLoomPlanner, NonFiniteNumbersStayOutOfTheWindTheGustAndTheWake) {
    AuroraLoomPlanner p;
    VizFrameInput f = frameAt(std::numeric_limits<double>::infinity(), kNaN);
    f.impulses = {grain(kNaN), grain(0.5f)};
    f.noteOnsets = {{0, 60, kNaN, 1}};
    f.heads = {head(0, std::numeric_limits<float>::infinity())};
    f.touch.active = true;
    f.touch.delta = {kNaN, 0.0f};
    // Repeated because a follower feeds on its own last value: one NaN let in would stay in every
    // later frame.
    for (int i = 0; i < 5; ++i) {
        const auto& plan = p.plan(f);
        EXPECT_TRUE(std::isfinite(plan.u.wind));
        EXPECT_EQ(plan.u.time, 0.0f);
        EXPECT_TRUE(plan.gusts.empty());
        for (const auto& s : plan.wakeSteps) EXPECT_EQ(s.inject, 0.0f);
    }
    EXPECT_GT(p.windEnv(), 0.0f) << "the finite grain still blows";
    EXPECT_EQ(p.noteGustAmp(), 0.0f);
    // With dt read as 1/30 s each frame earns one whole step, so there is no frame without one.
    EXPECT_EQ(p.plan(f).wakeSteps.size(), 1u) << "a NaN frame step counts as a thirtieth";
}

} // namespace
