// The fireflies' planner without a GPU: ambient counts and reseeding, the note flies' place, size,
// glow, replacement and removal, the finger's trail, the swarm's record, the beat clock under a
// frozen patch, and replays with one seed.
#include "visualizers/FirefliesPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

// Time and dt are set apart from each other, so a test can jump the clock by seconds while each
// step still claims a sixtieth. Fields not set here keep their defaults.
VizFrameInput firefliesFrameAt(double time, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.quality = quality;
    return f;
}

TEST(FirefliesPlanner, TheSwarmRecordIs92BytesWithTheTouchAndCountWhereTheKernelsReadThem) {
    // Size and offsets are pinned in bytes because the kernels read this record as raw memory: a
    // field added, widened or moved ahead of count would shift what they read without any compile
    // error here.
    EXPECT_EQ(sizeof(FirefliesU), 92u);
    EXPECT_EQ(offsetof(FirefliesU, touchU), 52u);
    EXPECT_EQ(offsetof(FirefliesU, touchV), 56u);
    EXPECT_EQ(offsetof(FirefliesU, count), 84u);
    FirefliesPlanner p(7);
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = firefliesFrameAt(1.0);
    f.touch.uv = {0.25f, 0.3f};
    const FirefliesU u = p.plan(f).u;
    EXPECT_EQ(u.count, 1000u);
    EXPECT_EQ(u.touchU, 0.25f);
    EXPECT_EQ(u.touchV, 0.3f);
    EXPECT_FLOAT_EQ(u.aspect, 1280.0f / 760.0f);
    // The record holds the sine of the wander angle, not the angle: 0.69813168 rad is 40 degrees.
    EXPECT_FLOAT_EQ(u.wanderSin, std::sin(0.69813168f));
    EXPECT_EQ(u.touchScatterGain, -1.6f);
}

TEST(FirefliesPlanner, AmbientCountsFollowQualityAndAChangeReseeds) {
    FirefliesPlanner p(7);
    struct Step {
        VizQuality quality;
        // An empty seed means the swarm already on the GPU is kept; a number asks for that many
        // fireflies to be seeded anew.
        std::optional<std::uint32_t> seed;
    } steps[] = {{VizQuality::high, 1000u},  {VizQuality::high, std::nullopt},
                 {VizQuality::low, 500u},    {VizQuality::low, std::nullopt},
                 {VizQuality::medium, 700u}, {VizQuality::ultra, 2000u},
                 {VizQuality::high, 1000u}};
    double t = 0;
    // The list returns to high at the end to show that the count is compared with the last
    // frame's, not with the counts seen so far: high was seeded before and is seeded again.
    for (const auto& s : steps) {
        const auto& plan = p.plan(firefliesFrameAt(t += 1.0 / 60.0, s.quality));
        EXPECT_EQ(plan.seedCount, s.seed);
        EXPECT_EQ(plan.u.count, FirefliesPlanner::ambientCount(s.quality));
    }
    // The quality is still high, so without the reset this next frame would ask for no seed.
    p.reset();
    EXPECT_EQ(p.plan(firefliesFrameAt(t + 0.1)).seedCount, std::optional<std::uint32_t>(1000u));
}

TEST(FirefliesPlanner, NoteFliesSpawnByPitchAndGrowWithVelocityAndChord) {
    struct Case {
        VizNoteOnset onset;
        float size;
    } cases[] = {{{0, 60.0f, 1.0f, 1}, 24.0f},
                 {{0, 60.0f, 1.0f, 2}, 29.0f},
                 {{0, 60.0f, 1.0f, 3}, 30.0f},
                 {{0, 60.0f, 0.0f, 1}, 10.0f}};
    // Each case gets a new planner with the same seed, so only the onset differs. Full velocity
    // gives 24 against 10 at zero; a second note in the chord adds 5, while a third adds just 1
    // more, to 30.
    for (const auto& c : cases) {
        FirefliesPlanner p(7);
        p.spawnNoteFly(c.onset, firefliesFrameAt(0.0));
        ASSERT_EQ(p.noteFlies().size(), 1u);
        EXPECT_EQ(p.noteFlies()[0].size, c.size) << c.onset.count;
        const auto drift = p.noteFlies()[0].drift;
        // Larger flies drift more slowly: size 24 gives 0.01 / 1.48, about 0.0068, and size 10
        // gives 0.01 / 1.2, about 0.0083. Only the speed is checked, not the direction.
        EXPECT_NEAR(std::hypot(drift[0], drift[1]), 0.01f / (1.0f + 0.02f * c.size), 1e-7f);
    }
    FirefliesPlanner p(7);
    p.spawnNoteFly({0, 60.0f, 1.0f, 1}, firefliesFrameAt(0.0));
    EXPECT_NEAR(p.noteFlies()[0].pos[0], 0.33789f, 0.004f);
    EXPECT_NEAR(p.noteFlies()[0].pos[1], 0.92578f, 0.004f);
}

TEST(FirefliesPlanner, AThirteenthOnsetReplacesTheDimmestFly) {
    FirefliesPlanner p(7);
    VizFrameInput f = firefliesFrameAt(10.0);
    // Twelve voices sounding, one in slot 5 quieter than the rest.
    for (std::int64_t s = 0; s < 12; ++s)
        f.voices.push_back({s, static_cast<std::uint32_t>(s + 1), 60.0f, s == 5 ? 0.2f : 0.9f, true});
    // An onset carries a slot but no generation, so the voices must be in the frame before the
    // flies are spawned from it.
    for (std::int64_t s = 0; s < 12; ++s) p.spawnNoteFly({s, 50.0f + static_cast<float>(s), 0.8f, 1}, f);
    ASSERT_EQ(p.noteFlies().size(), 12u);
    // While its voice sounds, a fly glows with that voice's energy, which makes the one in slot 5
    // the dimmest at 0.2 against 0.9.
    EXPECT_FLOAT_EQ(p.glow(p.noteFlies()[5], f), 0.2f);
    f.voices.push_back({12, 1, 70.0f, 1.0f, true});
    p.spawnNoteFly({12, 70.0f, 1.0f, 1}, f);
    ASSERT_EQ(p.noteFlies().size(), 12u);
    // The new fly takes over the dimmest one's place in the list, so the others keep their
    // positions and the size stays at twelve.
    EXPECT_EQ(p.noteFlies()[5].slot, 12);
    // A reused slot (a new generation) drops the fly back to its ember.
    VizFrameInput later = firefliesFrameAt(10.0);
    // Fly 0 was spawned under generation 1, so generation 99 in the same slot is another note. The
    // frame's time equals the fly's birth, so the ember has not faded yet and reads its full 0.35.
    later.voices = {{0, 99, 60.0f, 1.0f, true}};
    EXPECT_FLOAT_EQ(p.glow(p.noteFlies()[0], later), 0.35f);
}

TEST(FirefliesPlanner, EmbersAreRemovedOnceFaintAndOld) {
    FirefliesPlanner p(7);
    p.spawnNoteFly({0, 60.0f, 1.0f, 1}, firefliesFrameAt(0.0));
    // No voice sounds in these frames, so the fly is an ember of 0.35 e^(-age/15). At 44 s that is
    // about 0.019. The age comes from the frame's time; the dt passed in stays one sixtieth.
    p.updateNoteFlies(1.0f / 60.0f, firefliesFrameAt(44.0));
    EXPECT_EQ(p.noteFlies().size(), 1u) << "bright enough still";
    p.updateNoteFlies(1.0f / 60.0f, firefliesFrameAt(66.0));
    EXPECT_EQ(p.noteFlies().size(), 1u) << "0.35 e^-4.4 is just above 0.004";
    // At 68 s the ember is 0.35 e^-4.53, about 0.0038, and so under the 0.004 limit that it still
    // cleared at 66 s.
    p.updateNoteFlies(1.0f / 60.0f, firefliesFrameAt(68.0));
    EXPECT_TRUE(p.noteFlies().empty());
}

TEST(FirefliesPlanner, TheTrailFollowsAMovingFingerOnly) {
    FirefliesPlanner p(7);
    VizFrameInput f = firefliesFrameAt(1.0);
    f.touch.active = true;
    f.touch.uv = {0.5f, 0.5f};
    p.updateTouchTrail(f);
    EXPECT_EQ(p.trailDots().size(), 1u);
    f.touch.uv = {0.51f, 0.5f};
    p.updateTouchTrail(f);
    EXPECT_EQ(p.trailDots().size(), 1u) << "0.01 is under the gap";
    f.touch.uv = {0.52f, 0.5f};
    // The gap is measured from the last dot at 0.50, not from the finger's last position: this
    // step is only 0.01, yet the finger is now 0.02 from the dot.
    p.updateTouchTrail(f);
    EXPECT_EQ(p.trailDots().size(), 2u);
    f.touch.active = false;
    // The frame with the finger up has to be seen by the planner: it ends the stroke, so the next
    // touch drops a dot although the finger has not moved.
    p.updateTouchTrail(f);
    f.touch.active = true;
    p.updateTouchTrail(f);
    EXPECT_EQ(p.trailDots().size(), 3u) << "a new touch starts a dot at once";
    // The three dots were born at 1.0 and are now 1.4 s old. The finger has moved 0.08, so the one
    // dot left is the new one.
    f.time = 2.4;
    f.touch.uv = {0.6f, 0.5f};
    p.updateTouchTrail(f);
    ASSERT_EQ(p.trailDots().size(), 1u) << "dots older than 1.3 s are gone";
    EXPECT_EQ(p.trailDots()[0].birth, 2.4f);
}

TEST(FirefliesPlanner, AFrozenPatchKeepsTheBeatConfidentAndTheFingerScatterRises) {
    FirefliesPlanner p(7);
    VizFrameInput f = firefliesFrameAt(0.5);
    f.patch.freeze = true;
    f.touch.active = true;
    const auto& plan = p.plan(f);
    EXPECT_GE(plan.u.beatConfidence, 0.3f);
    // The strength eases from 0 toward 1 with a time constant of 0.12 s, so one 60 Hz frame brings
    // it to about 0.13.
    EXPECT_NEAR(plan.u.touchScatterStrength, 1.0f - std::exp(-(1.0f / 60.0f) / 0.12f), 1e-6f);
    f.patch.freeze = false;
    f.time = 0.6;
    EXPECT_LT(p.plan(f).u.beatConfidence, 0.3f);
}

TEST(FirefliesPlanner, NonFiniteFramesLeaveTheStateFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FirefliesPlanner p(7);
    VizFrameInput f = firefliesFrameAt(std::numeric_limits<double>::quiet_NaN());
    f.dt = nan;
    f.noteOnsets = {{0, nan, 1.0f, 1}};
    f.touch.active = true;
    f.touch.uv = {nan, 0.5f};
    const auto& plan = p.plan(f);
    // The broken onset and the touch are dropped whole; a valid v beside a NaN u is not enough for
    // a dot.
    EXPECT_TRUE(p.noteFlies().empty());
    EXPECT_TRUE(p.trailDots().empty());
    EXPECT_TRUE(std::isfinite(plan.u.touchScatterStrength));
    EXPECT_TRUE(std::isfinite(plan.u.time));
    EXPECT_TRUE(std::isfinite(p.beatClock().phase()));
}

TEST(FirefliesPlanner, OneSeedAndOneRunWriteTheSameInstances) {
    FirefliesPlanner a(42), b(42);
    for (int k = 0; k < 120; ++k) {
        VizFrameInput f = firefliesFrameAt(k / 60.0);
        // An onset every fifteenth frame gives eight in the run, and the finger is down for frames
        // 31 to 59, so notes, trail and swarm all take part in the comparison.
        if (k % 15 == 0) f.noteOnsets.push_back({k % 4, 48.0f + static_cast<float>(k % 20), 0.7f, 1});
        f.touch.active = k > 30 && k < 60;
        f.touch.uv = {0.2f + 0.01f * static_cast<float>(k % 30), 0.4f};
        // The whole plan is compared at every frame, so a failure stops at the first frame where
        // the two part.
        ASSERT_EQ(a.plan(f), b.plan(f)) << k;
    }
    // Two plans without any flies would also be equal, so this makes sure the run had something to
    // compare.
    EXPECT_FALSE(a.noteFlies().empty());
}

} // namespace

namespace {

// A seed that could not be dispatched is tried again; a frame that drew nothing leaves the
// instance buffers' rotation where it was.
TEST(FirefliesPlanner, SkippedSeedsRetryAndSkippedDrawsKeepTheRotation) {
    FirefliesPlanner p(7);
    VizFrameInput f = firefliesFrameAt(0.1);
    f.touch.active = true;
    f.touch.uv = {0.3f, 0.3f};
    EXPECT_TRUE(p.plan(f).seedCount.has_value());
    // Both reports concern the plan just made and have to come before the next one.
    p.seedSkipped();
    p.drawSkipped();
    f.time = 0.2;
    f.touch.uv = {0.4f, 0.3f};
    const auto& plan = p.plan(f);
    EXPECT_EQ(plan.seedCount, std::optional<std::uint32_t>(1000u));
    // The finger moves 0.1 a frame, so every frame has a new dot to draw. The skipped draw hands
    // buffer 0 out again, and the draw that did happen moves the next frame on to 1.
    EXPECT_EQ(plan.trailBuffer, 0);
    f.time = 0.3;
    f.touch.uv = {0.5f, 0.3f};
    EXPECT_EQ(p.plan(f).trailBuffer, 1);
}

} // namespace
