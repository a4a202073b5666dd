// The tidal glass's planner without a GPU: the seeded masses, how many move at each quality, the
// walls, the pointer's pull and push, the note's kick, the swell, the record's bytes, broken
// telemetry and replays.
#include "visualizers/TidalGlassPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

// The step is 1/60 s whatever time is passed, so a test can jump in time without changing how far
// the masses move.
VizFrameInput glassFrameAt(double time, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.quality = quality;
    return f;
}

OrvaneKit::VizImpulse glassImpulse(float amplitude) {
    OrvaneKit::VizImpulse i{};
    i.amplitude = amplitude;
    return i;
}

TEST(TidalGlassPlanner, TheRecordPlacesColoursAspectThresholdAndCountWhereTheShaderReadsThem) {
    // The shader reads this record by byte offset, so moving a field would break the picture
    // without a compile error. Five colours of 16 bytes fill bytes 0 to 79, and the single numbers
    // start at 80.
    EXPECT_EQ(offsetof(TidalU, bodyCol), 0u);
    EXPECT_EQ(offsetof(TidalU, specCol), 16u);
    EXPECT_EQ(offsetof(TidalU, rimCol), 32u);
    EXPECT_EQ(offsetof(TidalU, glowCol), 48u);
    EXPECT_EQ(offsetof(TidalU, bgCol), 64u);
    EXPECT_EQ(offsetof(TidalU, aspect), 80u);
    EXPECT_EQ(offsetof(TidalU, iso), 84u);
    EXPECT_EQ(offsetof(TidalU, brightness), 108u);
    EXPECT_EQ(offsetof(TidalU, count), 112u);
    EXPECT_EQ(TidalGlassPlanner::massBytes, 384u);
    TidalGlassPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = glassFrameAt(0);
    // Brightness above 1 is cut to 1, as checked below.
    f.patch.brightness = 1.7f;
    const TidalU u = p.plan(f).u;
    EXPECT_FLOAT_EQ(u.aspect, 1280.0f / 760.0f);
    EXPECT_EQ(u.iso, 1.1f);
    EXPECT_EQ(u.brightness, 1.0f);
    EXPECT_EQ(u.bgCol, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST(TidalGlassPlanner, TheFirstFrameSeedsEveryMassFromTheFixedHash) {
    TidalGlassPlanner p;
    EXPECT_FALSE(p.seeded());
    VizFrameInput still = glassFrameAt(0);
    still.dt = 0; // seed without moving; the frame's damping still applies once
    p.plan(still);
    ASSERT_TRUE(p.seeded());
    const auto& m = p.masses()[0];
    // The position is exactly the seeded one, since the step is 0, but the velocity has already
    // lost 0.8 percent: 0.0128906 * 0.992 is about 0.0127875.
    EXPECT_NEAR(m.pos[0], 0.6546875f, 1e-6f);
    EXPECT_NEAR(m.pos[1], 0.5515625f, 1e-6f);
    EXPECT_NEAR(m.vel[0], 0.0128906f * 0.992f, 1e-6f);
    EXPECT_NEAR(m.vel[1], 0.0042969f * 0.992f, 1e-6f);
    EXPECT_NEAR(m.baseR, 0.1072266f, 1e-6f);
    // Seeds lie between 0.2 and 0.8 in both directions, well inside the walls at 0.08 and 0.92, so
    // no mass starts by bouncing. Taking the smaller and the larger coordinate checks x and y at
    // once.
    for (const auto& mass : p.masses()) {
        EXPECT_GE(mass.baseR, 0.10f);
        EXPECT_LE(mass.baseR, 0.15f);
        EXPECT_GE(std::min(mass.pos[0], mass.pos[1]), 0.2f);
        EXPECT_LE(std::max(mass.pos[0], mass.pos[1]), 0.8f);
    }
}

TEST(TidalGlassPlanner, OnlyTheQualitysMassesMoveAndAreWritten) {
    const struct {
        VizQuality quality;
        std::uint32_t count;
    } cases[] = {
        {VizQuality::low, 8}, {VizQuality::medium, 12}, {VizQuality::high, 16}, {VizQuality::ultra, 16}};
    for (const auto& c : cases) {
        TidalGlassPlanner p;
        VizFrameInput still = glassFrameAt(0, c.quality);
        still.dt = 0;
        p.plan(still);
        // This must be a copy, not a reference, or the comparison below would set the masses
        // against themselves.
        const auto before = p.masses();
        const TidalFramePlan& plan = p.plan(glassFrameAt(1.0 / 60.0, c.quality));
        EXPECT_EQ(plan.u.count, c.count);
        // Both sides are truth values, so this checks two things: masses below the count must have
        // changed, and those from the count on must be untouched. At low quality 0 to 7 move while
        // 8 and up keep their seeded state.
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i] != p.masses()[i], i < c.count) << i;
        // Only the first count entries of the plan are compared, as the rest is not meant to be
        // drawn.
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(plan.masses[i].x, p.masses()[i].pos[0]);
            EXPECT_EQ(plan.masses[i].radius, p.masses()[i].baseR) << "no sound, no swell";
        }
    }
}

TEST(TidalGlassPlanner, AMassMeetingAWallIsPutBackMovingInward) {
    TidalGlassPlanner p;
    double time = 0;
    bool metRight = false;
    // Up to ten seconds of frames, ending early once a mass has reached the right wall.
    for (int k = 0; k < 600 && !metRight; ++k) {
        VizFrameInput f = glassFrameAt(time += 1.0 / 60.0);
        f.touch.active = true; // a resting pointer far right pulls every mass into the wall
        f.touch.uv = {1.0f, 0.5f};
        p.plan(f);
        for (const auto& m : p.masses()) {
            EXPECT_LE(m.pos[0], 0.92f);
            EXPECT_GE(m.pos[0], 0.08f);
            // Exact equality works because a mass that overshoots is set to the wall's own value.
            // In that same frame its velocity must already point left, or it would press against
            // the wall again.
            if (m.pos[0] == 0.92f) {
                EXPECT_LT(m.vel[0], 0.0f);
                metRight = true;
            }
        }
    }
    // Without this the test would pass even if no mass had ever reached the wall.
    EXPECT_TRUE(metRight);
}

TEST(TidalGlassPlanner, ASlowPointerAttractsAndAFastOneRepels) {
    // The two speeds straddle the limit: 1.0 itself still attracts, and just above it the force
    // turns round.
    for (const float speed : {1.0f, 1.01f}) {
        TidalGlassPlanner p;
        VizFrameInput still = glassFrameAt(0);
        still.dt = 0;
        p.plan(still);
        const auto before = p.masses();
        // Without the pointer, for comparison.
        TidalGlassPlanner free;
        // The twin goes through the same two frames, so seeds, damping and all other forces match,
        // and the difference in velocity comes from the pointer alone.
        free.plan(still);
        free.plan(glassFrameAt(1.0 / 60.0));
        VizFrameInput f = glassFrameAt(1.0 / 60.0);
        f.touch.active = true;
        f.touch.uv = {0.5f, 0.5f};
        f.touch.speed = speed;
        p.plan(f);
        for (std::size_t i = 0; i < 16; ++i) {
            // The product is positive when the pointer changed the velocity in its own direction.
            // Mass 0 sits at x = 0.6547, so the way to the pointer is -0.1547; attraction makes
            // the velocity change negative too, and the product positive.
            const float toward = (0.5f - before[i].pos[0]) * (p.masses()[i].vel[0] - free.masses()[i].vel[0]);
            if (speed <= 1.0f)
                EXPECT_GT(toward, 0.0f) << i;
            else
                EXPECT_LT(toward, 0.0f) << i;
        }
    }
}

TEST(TidalGlassPlanner, ANoteKicksTheMassNearestItsPitchOutwardFromTheCentre) {
    const struct {
        float note;
        float target;
    } cases[] = {{20, 0.05f}, {36, 0.05f}, {60, 0.5f}, {84, 0.95f}, {100, 0.95f}};
    // Pitches beyond 36 and 84 aim at the same places as those ends, 0.05 and 0.95, so very low
    // and very high notes still find a mass.
    for (const auto& c : cases) {
        TidalGlassPlanner p, plain;
        VizFrameInput still = glassFrameAt(0);
        still.dt = 0;
        p.plan(still);
        plain.plan(still);
        const auto seeded = p.masses();
        // The nearest mass is chosen by x alone, whatever its height. The strict comparison keeps
        // the lower index on a tie.
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < 16; ++i)
            if (std::abs(seeded[i].pos[0] - c.target) < std::abs(seeded[nearest].pos[0] - c.target))
                nearest = i;
        VizFrameInput f = glassFrameAt(0);
        f.dt = 0; // nothing moves but the kick
        // The plain planner must run before the note is added to the shared frame. Both are then
        // damped equally often, and only the kick tells them apart.
        plain.plan(f);
        f.noteOnsets = {{0, c.note, 1.0f, 2}};
        p.plan(f);
        for (std::size_t i = 0; i < 16; ++i) {
            const auto& m = p.masses()[i];
            const auto& without = plain.masses()[i];
            if (i != nearest) {
                // Exact equality: a note must not disturb any other mass, not even by rounding.
                EXPECT_EQ(m.vel, without.vel) << c.note << " mass " << i;
                continue;
            }
            const float dx = seeded[i].pos[0] - 0.5f, dy = seeded[i].pos[1] - 0.5f;
            const float len = std::sqrt(dx * dx + dy * dy);
            // Velocity 1 and an onset standing for two notes give 1 * (0.25 * 2 + 0.8) = 1.3, so
            // the kick has length 0.06 * 1.3 = 0.078. It shows up in full, without the factor
            // 0.992, so it is added after the frame's damping.
            const float gain = 1.0f * (0.25f * 2.0f + 0.8f);
            EXPECT_NEAR(m.vel[0] - without.vel[0], 0.06f * dx / len * gain, 1e-6f) << c.note;
            EXPECT_NEAR(m.vel[1] - without.vel[1], 0.06f * dy / len * gain, 1e-6f) << c.note;
        }
    }
}

TEST(TidalGlassPlanner, TheSwellRisesWithTheGrainsAndLoses12PercentAFrameInSilence) {
    TidalGlassPlanner p;
    VizFrameInput loud = glassFrameAt(0);
    loud.impulses = {glassImpulse(1.5f), glassImpulse(1.5f)}; // capped at 2
    p.plan(loud);
    // The swell moves 12 percent of the way to the level each frame: from 0 towards 2 that is
    // 0.24.
    EXPECT_NEAR(p.swell(), 0.24f, 1e-6f);
    const float radius0 = p.masses()[0].baseR;
    // The second loud frame lifts the swell to 0.24 + 0.12 * (2 - 0.24) = 0.4512. The radius
    // already uses this new value, so it is baseR times about 1.158, while baseR itself stays as
    // seeded.
    const float radius = p.plan(loud).masses[0].radius;
    EXPECT_NEAR(radius, radius0 * (1.0f + p.swell() * 0.35f), 1e-6f);
    float last = p.swell();
    for (int k = 0; k < 5; ++k) {
        // The time jumps by 0.1 s but the loss stays at 12 percent, so it is counted per frame and
        // not by the clock.
        p.plan(glassFrameAt(0.1 * k));
        EXPECT_NEAR(p.swell(), last * 0.88f, 1e-6f);
        last = p.swell();
    }
}

TEST(TidalGlassPlanner, BrokenStepsAndTelemetryKeepEveryMassFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TidalGlassPlanner p;
    VizFrameInput f = glassFrameAt(0.5);
    // Even a first frame with a negative step seeds the masses; it just does not move them.
    f.dt = -0.5f;
    p.plan(f);
    const auto seeded = p.masses();
    f.dt = nan;
    p.plan(f);
    // Only positions are compared, because damping still changes the velocities in frames without
    // a usable step.
    for (std::size_t i = 0; i < seeded.size(); ++i)
        EXPECT_EQ(p.masses()[i].pos, seeded[i].pos) << "a step backwards or a broken one moves nothing";
    // The step is a good one here, so the masses do move, and a NaN from the pointer, the note or
    // the grain would reach their positions. Once in the state it would stay there for every later
    // frame.
    VizFrameInput broken = glassFrameAt(1.0);
    broken.impulses = {glassImpulse(nan)};
    broken.touch.active = true;
    broken.touch.uv = {nan, 0.5f};
    broken.touch.speed = nan;
    broken.noteOnsets = {{0, nan, nan, 1}};
    broken.patch.brightness = nan;
    const TidalFramePlan& plan = p.plan(broken);
    EXPECT_TRUE(std::isfinite(p.swell()));
    for (std::size_t i = 0; i < 16; ++i) {
        for (const float v : {plan.masses[i].x, plan.masses[i].y, plan.masses[i].radius})
            EXPECT_TRUE(std::isfinite(v)) << i;
    }
    EXPECT_EQ(plan.u.brightness, 0.0f);
}

TEST(TidalGlassPlanner, TheSameFramesGiveTheSameMassesAndResetReseeds) {
    // One second with grains every seventh frame, a note at frame 30 and a pointer from frame 41,
    // so that each input takes part in the comparison.
    const auto run = [](TidalGlassPlanner& p) {
        std::vector<TidalMass> out;
        for (int k = 0; k < 60; ++k) {
            VizFrameInput f = glassFrameAt(k / 60.0);
            if (k % 7 == 0) f.impulses = {glassImpulse(0.4f)};
            if (k == 30) f.noteOnsets = {{1, 72, 0.8f, 1}};
            f.touch.active = k > 40;
            f.touch.uv = {0.3f, 0.6f};
            const TidalFramePlan& plan = p.plan(f);
            // The masses are copied out in each frame before the next plan, so a difference in any
            // single frame shows, not just one at the end.
            out.insert(out.end(), plan.masses.begin(), plan.masses.begin() + plan.u.count);
        }
        return out;
    };
    TidalGlassPlanner a, b;
    const auto first = run(a);
    EXPECT_EQ(first, run(b));
    a.reset();
    EXPECT_FALSE(a.seeded());
    EXPECT_EQ(a.swell(), 0.0f);
    // A reset has to clear everything the frames depend on. Anything left over from the first run
    // would make this replay drift from it.
    EXPECT_EQ(run(a), first);
}

} // namespace
