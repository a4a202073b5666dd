// The Chladni dust's planner without a GPU: grain counts and reseeding, the settling after a
// seeding, the impacts thrown by rises in loudness (and none by a steady cloud), where impacts,
// the finger and notes scatter, the record the kernels read, and frames with non-finite numbers.
#include "visualizers/ChladniDustPlanner.h"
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
// Warmup is compared with this value, so one plan() after a seeding must add exactly one such
// step.
constexpr float kStep = 1.0f / 60.0f;

VizFrameInput dustFrameAt(double time, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = kStep;
    f.quality = quality;
    return f;
}

OrvaneKit::VizImpulse dustGrain(float amplitude, float pan = 0) {
    OrvaneKit::VizImpulse g{};
    g.amplitude = amplitude;
    g.pan = pan;
    return g;
}

// Plays silent frames until the settling is over.
void settle(ChladniDustPlanner& p, double& t) {
    // t is taken by reference, so the caller's clock carries on from the settling. Eighty steps
    // make 1.33 s, which has to reach the style's warmupTime.
    for (int i = 0; i < 80; ++i) p.plan(dustFrameAt(t += kStep));
    // A failed ASSERT leaves only this helper; the calling test would go on with a planner that is
    // still settling.
    ASSERT_GE(p.warmup(), p.style().warmupTime);
}

TEST(ChladniDustPlanner, CountsFollowQualityAndAChangeReseedsAndRestartsTheSettling) {
    ChladniDustPlanner p;
    // seed is the seedCount expected on the first frame of the step, nullopt where the quality is
    // unchanged and nothing may be seeded again.
    struct Step {
        VizQuality quality;
        std::optional<std::uint32_t> seed;
        int frames;
    } steps[] = {{VizQuality::high, 40000u, 1},  {VizQuality::high, std::nullopt, 90},
                 {VizQuality::low, 12000u, 1},   {VizQuality::medium, 24000u, 1},
                 {VizQuality::ultra, 80000u, 1}, {VizQuality::ultra, std::nullopt, 1}};
    double t = 0;
    // The 90 frames of the second step take the planner past its settling before the quality drops
    // to low, so finding warmup back at one step shows a real restart.
    for (const auto& s : steps) {
        for (int i = 0; i < s.frames; ++i) {
            const auto& plan = p.plan(dustFrameAt(t += kStep, s.quality));
            if (i == 0) {
                EXPECT_EQ(plan.seedCount, s.seed);
            }
            EXPECT_EQ(plan.count, ChladniDustPlanner::particleCount(s.quality));
            EXPECT_EQ(plan.u.count, plan.count);
        }
        if (s.seed) {
            EXPECT_FLOAT_EQ(p.warmup(), kStep) << "the settling starts again";
        }
    }
    // This fits the largest count: 80,000 grains of 16 bytes each.
    EXPECT_EQ(ChladniDustPlanner::particleBytes, 1280000u);
    // The quality stays at ultra from here on, so a new seedCount can come only from reset() and
    // then from seedSkipped().
    p.reset();
    EXPECT_EQ(p.plan(dustFrameAt(t += kStep, VizQuality::ultra)).seedCount,
              std::optional<std::uint32_t>(80000u));
    p.seedSkipped();
    EXPECT_EQ(p.plan(dustFrameAt(t += kStep, VizQuality::ultra)).seedCount,
              std::optional<std::uint32_t>(80000u));
}

TEST(ChladniDustPlanner, WhileSettlingAHeldFingerWritesOneRecordAFrameAndNothingElse) {
    ChladniDustPlanner p;
    double t = 0;
    // Seventy frames end at about 1.17 s, still inside the settling, while the 80 of settle() must
    // get past it. A new warmupTime has to fit between the two.
    for (int i = 0; i < 70; ++i) {
        VizFrameInput f = dustFrameAt(t += kStep);
        // A cloud that jumps about and a note every frame: nothing of it scatters yet.
        f.impulses = {dustGrain(i % 2 == 0 ? 2.0f : 0.0f)};
        f.noteOnsets = {{0, 60, 1, 1}};
        f.touch.active = true;
        f.touch.uv = {0.3f, 0.6f};
        f.touch.strength = 0.5f;
        const auto& plan = p.plan(f);
        ASSERT_EQ(plan.scatter.size(), 1u) << i;
        // The fields run x, y, amp, radius. The finger's place passes through unchanged, and its
        // strength of 0.5 gives amp 0.125.
        EXPECT_EQ(plan.scatter[0], (ChladniScatter{0.3f, 0.6f, 2.5f * 0.05f, 0.05f}));
    }
    // Rises held back by the settling are not counted either.
    EXPECT_EQ(p.impactCounter(), 0u);
}

TEST(ChladniDustPlanner, ASteadyLoudCloudStopsThrowingImpactsOnceTheFollowerCaughtUp) {
    // Loud from the start: the follower sits on it through the settling, so nothing is thrown.
    {
        ChladniDustPlanner p;
        double t = 0;
        // 300 frames are 5 s, far longer than the settling, so a lagging follower would still
        // throw here.
        for (int i = 0; i < 300; ++i) {
            VizFrameInput f = dustFrameAt(t += kStep);
            f.impulses = {dustGrain(1.0f), dustGrain(0.8f)};
            EXPECT_TRUE(p.plan(f).scatter.empty()) << i;
        }
    }
    // Loud after a silent settling: impacts while the follower climbs, then none.
    ChladniDustPlanner p;
    double t = 0;
    settle(p, t);
    int early = 0, late = 0;
    // The first 100 frames, 1.67 s, may throw and the other 300 may not, which bounds the time the
    // follower has to catch up.
    for (int i = 0; i < 400; ++i) {
        VizFrameInput f = dustFrameAt(t += kStep);
        f.impulses = {dustGrain(1.0f), dustGrain(1.0f)};
        const std::size_t n = p.plan(f).scatter.size();
        EXPECT_LE(n, 2u);
        (i < 100 ? early : late) += static_cast<int>(n);
    }
    // More than two in total means that several frames threw, since one frame holds two at most.
    EXPECT_GT(early, 2);
    EXPECT_EQ(late, 0);
}

TEST(ChladniDustPlanner, ImpactsLandInThePansHalfAtMostTwoAFrame) {
    ChladniDustPlanner p;
    double t = 0;
    settle(p, t);
    // One long frame owes many impacts; two are thrown.
    VizFrameInput f = dustFrameAt(t += kStep);
    f.dt = 0.5f;
    // The strength comes from the louder grain alone: 1.6 is held to 1, which gives amp 0.05 x 1.5
    // = 0.075.
    f.impulses = {dustGrain(0.4f, 0.0f), dustGrain(1.6f, 0.0f)};
    const auto& first = p.plan(f).scatter;
    ASSERT_EQ(first.size(), 2u);
    // The place of the very first impact is pinned, so the settling before it has to be silent; an
    // earlier impact would take its turn.
    EXPECT_NEAR(first[0].x, 0.49414f, 0.004f);
    EXPECT_NEAR(first[0].y, 0.69385f, 0.004f);
    EXPECT_FLOAT_EQ(first[0].amp, 0.05f * 1.5f) << "the loudest grain's amplitude, at most 1";
    EXPECT_EQ(first[0].radius, 0.12f);
    EXPECT_GT(p.impactAccum(), 1.0f) << "the rest is owed to later frames";
    // A grain panned hard right sends them into the right half.
    for (int i = 0; i < 20; ++i) {
        VizFrameInput g = dustFrameAt(t += kStep);
        g.dt = 0.5f;
        g.impulses = {dustGrain(2.0f, 1.0f)};
        for (const auto& r : p.plan(g).scatter) {
            EXPECT_GE(r.x, 0.5f);
            EXPECT_LE(r.x, 0.95f);
        }
    }
}

TEST(ChladniDustPlanner, NotesScatterAtAPlaceFromPitchWithAHashedHeight) {
    const struct {
        float midi;
        float x;
    } cases[] = {{20, 0.05f}, {60, 0.5f}, {100, 0.95f}};
    // Each pitch gets a new planner, so its note is the first one. The settling has to come before
    // buildScatter(), because until then only the finger scatters.
    for (const auto& c : cases) {
        ChladniDustPlanner p;
        double t = 0;
        settle(p, t);
        VizFrameInput f = dustFrameAt(0.0);
        f.noteOnsets = {{0, c.midi, 1, 1}};
        const auto& scatter = p.buildScatter(f);
        ASSERT_EQ(scatter.size(), 1u);
        EXPECT_FLOAT_EQ(scatter[0].x, c.x);
        // A note scales the same 0.05 and 0.12 that impacts use: amp 1.2 x 0.05 x 1.05 = 0.063 and
        // radius 0.6 x 0.12 = 0.072.
        EXPECT_FLOAT_EQ(scatter[0].amp, 1.2f * 0.05f * 1.05f);
        EXPECT_FLOAT_EQ(scatter[0].radius, 0.6f * 0.12f);
        if (c.midi == 60) {
            EXPECT_NEAR(scatter[0].y, 0.31641f, 0.004f);
        }
    }
    ChladniDustPlanner p;
    double t = 0;
    settle(p, t);
    for (int i = 0; i < 300; ++i) {
        VizFrameInput f = dustFrameAt(t += kStep);
        // Pitch repeats every 60 frames, velocity every 100 and count every 5, so all 300 frames
        // carry a different mix. Velocity is 0 at frames 0, 100 and 200, and such a note must
        // still scatter.
        f.noteOnsets = {
            {0, 30.0f + static_cast<float>(i % 60), 0.01f * static_cast<float>(i % 100), 1 + i % 5}};
        const auto& scatter = p.plan(f).scatter;
        ASSERT_EQ(scatter.size(), 1u);
        EXPECT_GE(scatter[0].y, 0.25f);
        EXPECT_LE(scatter[0].y, 0.75f);
    }
}

TEST(ChladniDustPlanner, TheRecordCarriesTheSettlingPatchAndDriftingModes) {
    // The four modes take 16 bytes, so 48 + 16 = 64 puts flow right behind them and count at 68. A
    // field moved on one side only would still compile and be read wrongly.
    EXPECT_EQ(offsetof(ChladniU, modes), 48u);
    EXPECT_EQ(offsetof(ChladniU, flow), 64u);
    EXPECT_EQ(offsetof(ChladniU, count), 68u);
    ChladniDustPlanner p;
    p.drawableSizeWillChange({1280, 760});
    // This planner has not settled, so seek is 0.004, five times the 0.0008 expected after the
    // settling. A frame time of 0 becomes 9.0 in the record.
    const ChladniU u = p.uniforms(dustFrameAt(0.0), 40000);
    EXPECT_FLOAT_EQ(u.time, 9.0f);
    EXPECT_FLOAT_EQ(u.seek, 0.004f);
    EXPECT_FLOAT_EQ(u.damping, 0.85f);
    EXPECT_FLOAT_EQ(u.turbulence, 0.009f);
    EXPECT_FLOAT_EQ(u.flow, 0.0018f);
    EXPECT_FLOAT_EQ(u.brightness, 0.5f);
    EXPECT_FLOAT_EQ(u.aspect, 1280.0f / 760.0f);
    EXPECT_EQ(u.pointSize, 0.0058f);
    EXPECT_EQ(u.mixA, 0.9f);
    // The first mode is 3.2 + 1.2 x sin(0.54) = 3.81696. The structure check at the end expects
    // the same drift on a base of 6.0.
    const float modes[] = {3.8169632f, 3.9196937f, 4.1762333f, 3.2449744f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(u.modes[static_cast<std::size_t>(i)], modes[i], 1e-6f) << i;
    EXPECT_EQ(u.count, 40000u);
    EXPECT_EQ(u.reserved, 0u);
    std::uint8_t bytes[sizeof(ChladniU)];
    std::memcpy(bytes, &u, sizeof u);
    // The comparison runs four bytes past the count, and those have to be zero as well.
    const std::uint8_t tail[8] = {0x40, 0x9c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes + 68, tail, sizeof tail), 0) << "the count as a little-endian UInt32 at 68";
    // Loudness adds flow and turbulence; after the settling the pull is the style's.
    double t = 0;
    settle(p, t);
    VizFrameInput loud = dustFrameAt(0.0);
    loud.impulses = {dustGrain(1.5f), dustGrain(1.5f)};
    const ChladniU later = p.uniforms(loud, 40000);
    EXPECT_FLOAT_EQ(later.seek, 0.0008f);
    EXPECT_FLOAT_EQ(later.flow, 0.0018f * 1.4f);
    // Only the 0.007 part grows with loudness: 0.0112 + 0.002 = 0.0132, against 0.007 + 0.002 =
    // 0.009 in the silent record.
    EXPECT_FLOAT_EQ(later.turbulence, 0.007f * 1.6f + 0.002f);
    VizFrameInput damped = dustFrameAt(0.0);
    damped.patch.damping = 1.0f;
    damped.patch.structure = 1.0f;
    // Patch damping of 1 lowers the record's value, from 0.85 with the default patch to 0.8.
    EXPECT_FLOAT_EQ(p.uniforms(damped, 1).damping, 0.8f);
    EXPECT_NEAR(p.uniforms(damped, 1).modes[0], 6.0f + 1.2f * std::sin(0.54f), 1e-5f);
}

TEST(ChladniDustPlanner, NonFiniteNumbersStayOutOfTheFollowerAndTheRecords) {
    ChladniDustPlanner p;
    double t = 0;
    // During the settling impacts and notes are held back, so the bad numbers would hardly reach
    // the scatter records.
    settle(p, t);
    VizFrameInput f = dustFrameAt(t += kStep);
    f.dt = kNaN;
    f.impulses = {dustGrain(kNaN), dustGrain(1.0f, kNaN), dustGrain(std::numeric_limits<float>::infinity())};
    f.noteOnsets = {{0, kNaN, 1, 1}};
    f.touch.active = true;
    f.touch.uv = {0.5f, kNaN};
    // A follower feeds its last value into the next, so a NaN that got in once would stay.
    // Repeating the frame lets it show.
    for (int i = 0; i < 10; ++i) {
        const auto& plan = p.plan(f);
        EXPECT_TRUE(std::isfinite(p.energyEnv()));
        EXPECT_TRUE(std::isfinite(p.impactAccum()));
        EXPECT_TRUE(std::isfinite(plan.u.turbulence));
        // One sum covers all four fields, because a NaN or infinity in any of them makes the sum
        // non-finite.
        for (const auto& r : plan.scatter) EXPECT_TRUE(std::isfinite(r.x + r.y + r.amp + r.radius));
    }
    // The grain with a NaN pan counts toward the loudness but does not choose the side.
    EXPECT_GT(p.energyEnv(), 0.0f);
}

TEST(ChladniDustPlanner, TheImpactCounterSurvivesAReset) {
    ChladniDustPlanner p;
    double t = 0;
    settle(p, t);
    VizFrameInput f = dustFrameAt(t += kStep);
    f.dt = 0.5f;
    f.impulses = {dustGrain(2.0f)};
    p.plan(f);
    const std::uint32_t thrown = p.impactCounter();
    // With a count of 0 the last check would pass even if reset() cleared the counter.
    ASSERT_GT(thrown, 0u);
    p.reset();
    EXPECT_EQ(p.energyEnv(), 0.0f);
    EXPECT_EQ(p.warmup(), 0.0f);
    EXPECT_EQ(p.impactCounter(), thrown);
}

} // namespace
