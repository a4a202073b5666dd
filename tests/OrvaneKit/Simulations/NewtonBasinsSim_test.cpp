/*
 * Checks a seeded simulation of moving roots that note onsets, energies and a pointer disturb.
 * Onsets make a root hop, shift its pitch offset, add a shock to a fixed ring and, when strong
 * enough, start an encounter that draws two roots together until they collide. step() then moves
 * time, roots, shocks and encounters forward, so most tests set up onsets or a drag, step, and
 * read the state back. Random values come from one generator in a fixed order, which lets tests
 * compare whole simulations or exact draws. The last test runs a full call sequence against
 * separately computed numbers.
 */
#include "OrvaneKit/Simulations/NewtonBasinsSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::Mulberry32;
using OrvaneKit::NewtonBasinsShock;
using OrvaneKit::NewtonBasinsSim;
using OrvaneKit::NewtonBasinsSimConfig;
using OrvaneKit::Point2;

namespace {

float length(Point2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float separation(Point2 p, Point2 q) { return length({p.x - q.x, p.y - q.y}); }

// Stands for a step that brings no energy values for the roots.
const std::vector<float> kNoEnergy;

// Encounters far in the future, so a test sees only what it starts itself.
NewtonBasinsSimConfig quietConfig() {
    NewtonBasinsSimConfig config;
    // Equal bounds make the interval 1e6 s whatever the generator draws. Only the schedule is
    // silenced: a strong onset can still start an encounter.
    config.encounterIntervalMin = 1e6f;
    config.encounterIntervalMax = 1e6f;
    return config;
}

// Each draw advances the state, so the outputs must be read in this order. unit() is compared
// exactly, so a change in the conversion to float shows up as well as one in the integer steps.
TEST(Mulberry32, RawOutputsAndUnitDraws) {
    const struct {
        std::uint32_t seed;
        std::uint32_t outputs[4];
    } rows[] = {
        {1, {0xa087eaf3u, 0x00b349c9u, 0x8706c4ebu, 0xfb2627fdu}},
        {12345, {0xfacf78c5u, 0x4e875100u, 0x7bf4e2f2u, 0xd1642650u}},
    };
    for (const auto& row : rows) {
        Mulberry32 g{row.seed};
        for (auto expected : row.outputs) {
            EXPECT_EQ(g.next(), expected) << row.seed;
        }
    }
    Mulberry32 g{7};
    for (float expected : {0.011704753153026104f, 0.06195825710892677f, 0.9769076108932495f}) {
        EXPECT_EQ(g.unit(), expected);
    }
}

// Drawn values are compared exactly: one draw added, dropped or moved would shift every later
// value, and the encounter time comes after 55 others. The positions are computed from the drawn
// values, so they get a tolerance.
TEST(NewtonBasinsSim, InitialisationFollowsTheDrawOrder) {
    const NewtonBasinsSim sim(NewtonBasinsSimConfig{}, 1);
    EXPECT_EQ(sim, NewtonBasinsSim(NewtonBasinsSimConfig{}, 0)); // seed 0 counts as 1
    ASSERT_EQ(sim.roots().size(), 5u);
    const auto& root = sim.roots()[0];
    EXPECT_EQ(root.angle, 0.013723522424697876f);
    EXPECT_EQ(root.angleSpeed, 0.07794755697250366f);
    EXPECT_EQ(root.baseRadius, 0.9051376581192017f);
    EXPECT_EQ(root.epiRadius, 0.13463252782821655f);
    EXPECT_NEAR(root.position.x, 0.7847894076111822f, 1e-6f);
    EXPECT_NEAR(root.position.y, 0.07294173175542638f, 1e-6f);
    EXPECT_EQ(sim.nextEncounterTime(), 31.93037223815918f); // the 56th draw
    for (float energy : sim.displayEnergies()) {
        EXPECT_EQ(energy, 0.14f);
    }
    for (const auto& shock : sim.shocks()) {
        // A free slot has age -1, amplitude 0 and position zero.
        EXPECT_EQ(shock, (NewtonBasinsShock{{0, 0}, -1, 0}));
    }
    EXPECT_EQ(sim.shocks().size(), 8u);
    EXPECT_EQ(sim.time(), 0.0f);
    EXPECT_EQ(sim.collisionCount(), 0);
    EXPECT_FALSE(sim.lastCollisionPair().has_value());
    EXPECT_FALSE(sim.capturedRootIndex().has_value());
}

TEST(NewtonBasinsSim, SameSeedSameCallsStayIdentical) {
    NewtonBasinsSim a(NewtonBasinsSimConfig{}, 99);
    NewtonBasinsSim b(NewtonBasinsSimConfig{}, 99);
    const std::vector<float> energies{0.2f, 0.9f, 0.0f, 0.5f, 1.0f};
    // 1200 steps of 1/30 s make 40 s, with an onset every 37 steps on changing roots, pitches and
    // chord sizes.
    for (int i = 0; i < 1200; ++i) {
        if (i % 37 == 0) {
            a.noteOnset(i % 5, 60.0f + static_cast<float>(i % 12), 0.9f, 1 + i % 3);
            b.noteOnset(i % 5, 60.0f + static_cast<float>(i % 12), 0.9f, 1 + i % 3);
        }
        a.step(1.0f / 30.0f, energies);
        b.step(1.0f / 30.0f, energies);
    }
    EXPECT_EQ(a, b);
    EXPECT_GT(a.collisionCount(), 0); // 40 s of strong onsets and scheduled encounters
    EXPECT_NE(a, NewtonBasinsSim(NewtonBasinsSimConfig{}, 98));
}

// With five roots the valid indices are 0 to 4. Any other index must leave the whole state equal
// to the copy, so it may not take a shock slot either.
TEST(NewtonBasinsSim, OnsetOutsideTheRootsIsIgnored) {
    NewtonBasinsSim sim(NewtonBasinsSimConfig{}, 3);
    sim.step(0.05f, kNoEnergy);
    const NewtonBasinsSim before = sim;
    for (std::int64_t index : {5, -1, 1000}) {
        sim.noteOnset(index, 60, 1, 1);
    }
    EXPECT_EQ(sim, before);
}

TEST(NewtonBasinsSim, GlissandoOnsetsHopLessAndNeverStartAnEncounter) {
    NewtonBasinsSim sim(quietConfig(), 3);
    sim.step(0.5f, kNoEnergy);
    sim.noteOnset(0, 60, 0.2f, 1); // too soft for an encounter
    sim.step(0.1f, kNoEnergy);
    sim.noteOnset(1, 62, 1.0f, 1); // 0.1 s later: a glissando
    EXPECT_FALSE(sim.encounterRunning());
    // The velocity factor is 1.3 at velocity 1 and 0.95 at 0.5, which fits 0.6 + 0.7 * velocity. A
    // fresh root has no earlier hop, so the target's length is the hop itself.
    EXPECT_NEAR(length(sim.roots()[1].hopTarget), 0.032f * 1.3f, 1e-6f);
    EXPECT_FLOAT_EQ(sim.shocks()[1].amp, 1.0f * 0.3f);
    EXPECT_EQ(sim.shocks()[1].age, 0.0f);

    sim.step(0.2f, kNoEnergy);
    sim.noteOnset(2, 64, 1.0f, 1); // 0.2 s later: a strong onset of its own
    EXPECT_TRUE(sim.encounterRunning());
    EXPECT_FLOAT_EQ(sim.shocks()[2].amp, 0.6f);
}

// The factor grows by 0.15 for each note beyond the first, and sizes below 1 count as 1. A chord
// of three gives 0.075 * 0.95 * 1.3, about 0.0926.
TEST(NewtonBasinsSim, ChordSizeScalesTheHop) {
    const struct {
        std::int64_t chordSize;
        float factor;
    } rows[] = {{0, 1.0f}, {1, 1.0f}, {2, 1.15f}, {3, 1.3f}, {-4, 1.0f}};
    for (const auto& row : rows) {
        NewtonBasinsSim sim(quietConfig(), 11);
        sim.noteOnset(0, 60, 0.5f, row.chordSize);
        EXPECT_NEAR(length(sim.roots()[0].hopTarget), 0.075f * 0.95f * row.factor, 1e-6f) << row.chordSize;
    }
}

// The bound applies to x and y separately, so the target stays in a square, and its length can
// reach about 0.48 on the diagonal.
TEST(NewtonBasinsSim, HopTargetIsBoundedPerComponent) {
    NewtonBasinsSim sim(quietConfig(), 11);
    for (int i = 0; i < 200; ++i) {
        sim.noteOnset(0, 60, 1, 8);
        sim.step(0.2f, kNoEnergy);
    }
    const auto target = sim.roots()[0].hopTarget;
    EXPECT_LE(std::fabs(target.x), 0.34f);
    EXPECT_LE(std::fabs(target.y), 0.34f);
}

TEST(NewtonBasinsSim, PitchOffsetTargets) {
    // The target is the remainder of midi / 12, divided by 12, minus 0.5: 71 leaves 11 and gives
    // about 0.417. The remainder keeps its sign, so -6 gives -0.5 - 0.5 = -1, below the range of
    // ordinary notes.
    const struct {
        float midi, target;
    } rows[] = {
        {60, -0.5f}, {66, 0.0f}, {71, 11.0f / 12.0f - 0.5f}, {61.5f, 1.5f / 12.0f - 0.5f}, {-6, -1.0f}};
    for (const auto& row : rows) {
        NewtonBasinsSim sim(quietConfig(), 4);
        sim.noteOnset(2, row.midi, 0.5f, 1);
        EXPECT_FLOAT_EQ(sim.roots()[2].pitchOffsetTarget, row.target) << row.midi;
        // The eased share is 1.6 * dt, here 0.4. For the 1 s step below it would be 1.6, which is
        // capped at 1 so the offset doesn't overshoot.
        sim.step(0.25f, kNoEnergy); // eases 0.4 of the way
        EXPECT_FLOAT_EQ(sim.pitchOffsets()[2], row.target * 0.4f) << row.midi;
        sim.step(1.0f, kNoEnergy); // a full ease lands on it
        EXPECT_FLOAT_EQ(sim.pitchOffsets()[2], row.target) << row.midi;
    }
}

TEST(NewtonBasinsSim, NinthShockOverwritesSlotZero) {
    NewtonBasinsSim sim(quietConfig(), 5);
    // The first onset has none before it, so it isn't a glissando. With no step in between, all
    // the later ones follow at a gap of 0 s and are.
    sim.noteOnset(0, 60, 0.0f, 1); // amp 0.4 * 0.6
    for (int i = 1; i < 8; ++i) {
        sim.noteOnset(i % 5, 60, 0.0f, 1); // glissandi: 0.4 * 0.3
    }
    EXPECT_FLOAT_EQ(sim.shocks()[0].amp, 0.24f);
    // The eight slots are full, so this goes to slot 0: amplitude 1 * 0.3 replaces 0.24, while
    // slot 1 keeps 0.12. Since no step has run, the shock still sits exactly on root 3.
    sim.noteOnset(3, 60, 1.0f, 1);
    EXPECT_FLOAT_EQ(sim.shocks()[0].amp, 0.3f);
    EXPECT_EQ(sim.shocks()[0].position, sim.rootPositions()[3]);
    EXPECT_FLOAT_EQ(sim.shocks()[1].amp, 0.12f);
}

TEST(NewtonBasinsSim, ShocksAgeAndAreFreedPastTheirLife) {
    NewtonBasinsSim sim(quietConfig(), 5);
    sim.noteOnset(1, 60, 0.5f, 1);
    float age = 0.0f;
    for (int i = 0; i < 40; ++i) {
        sim.step(0.1f, kNoEnergy);
        // Summed in float just as the simulation does, so both carry the same rounding and the
        // ages can be compared exactly.
        age += 0.1f;
        if (age > 2.2f) {
            EXPECT_EQ(sim.shocks()[0].age, -1.0f) << i;
            break;
        }
        EXPECT_EQ(sim.shocks()[0].age, age) << i;
    }
    sim.step(0.1f, kNoEnergy);
    EXPECT_EQ(sim.shocks()[0].age, -1.0f); // free slots stay free
}

// With no pull and a near distance of 0, only the timeout of 6 s can end the approach. The
// collision adds a shock for each partner and a third between them.
TEST(NewtonBasinsSim, ApproachCollidesAtTheTimeoutWithThreeShocks) {
    auto config = quietConfig();
    config.rootCount = 2;
    config.encounterPull = 0; // the partners never come near
    config.encounterNearDist = 0;
    NewtonBasinsSim sim(config, 8);
    sim.noteOnset(0, 60, 1.0f, 1);
    ASSERT_TRUE(sim.encounterRunning());
    const float d = 0.05f;
    float before = 0;
    // The time bound ends the loop if no collision ever comes; the assertion after it then reports
    // that.
    while (sim.collisionCount() == 0 && sim.time() < 10) {
        before = sim.time();
        sim.step(d, kNoEnergy);
    }
    ASSERT_EQ(sim.collisionCount(), 1);
    // The encounter began at time 0, so the step that passes 6 s is the one that collides.
    EXPECT_LE(before, 6.0f);
    EXPECT_GT(sim.time(), 6.0f);
    EXPECT_EQ(sim.lastCollisionTime(), sim.time());
    EXPECT_EQ(sim.lastCollisionPair(), (NewtonBasinsSim::Pair{0, 1}));
    const auto shocks = sim.shocks();
    // Slot 0 holds the shock of the onset that started the encounter, so the collision fills slots
    // 1 to 3.
    EXPECT_EQ(shocks[1].amp, 1.15f);
    EXPECT_EQ(shocks[2].amp, 1.15f);
    EXPECT_EQ(shocks[3].amp, 0.7f);
    // The echo starts 0.16 s late; the step that spawned it has already aged it once.
    EXPECT_EQ(shocks[3].age, -0.16f + d);
    // Shocks are aged after the collision within the same step, so new ones already read one step
    // instead of 0.
    EXPECT_EQ(shocks[1].age, d);
    for (const auto& root : sim.roots()) {
        // A tolerance of 0 asks for exactly 1: the surge hasn't begun to decay in the step that
        // set it.
        EXPECT_NEAR(root.surge, 1.0f, 0.0f);
        EXPECT_NEAR(length(root.encVel), 1.1f, 1e-5f);
    }
    const float midX = (sim.roots()[0].position.x + sim.roots()[1].position.x) / 2;
    EXPECT_NEAR(shocks[3].position.x, midX, 1e-6f);
    // The echo runs once its delay is over.
    for (int i = 0; i < 3; ++i) {
        // The echo's age goes from -0.11 to about 0.04 in three steps. A negative age above -1
        // means waiting, while -1 itself marks a free slot, so code that looks for free slots must
        // tell the two apart.
        sim.step(d, kNoEnergy);
    }
    EXPECT_GE(sim.shocks()[3].age, 0.0f);

    // No new encounter from a strong onset inside the cooldown, even once the pair has relaxed.
    for (int i = 0; i < 80; ++i) {
        sim.step(d, kNoEnergy);
    }
    // This is about 4.15 s after the collision. The onset is strong and no glissando, so only the
    // cooldown keeps an encounter from starting.
    sim.noteOnset(1, 60, 1.0f, 1);
    EXPECT_FALSE(sim.encounterRunning());
}

TEST(NewtonBasinsSim, NearPartnersCollide) {
    auto config = quietConfig();
    config.rootCount = 3;
    config.encounterPull = 5; // strong enough to close most of the gap
    NewtonBasinsSim sim(config, 21);
    sim.noteOnset(2, 60, 1.0f, 1);
    for (int i = 0; i < 120 && sim.collisionCount() == 0; ++i) {
        sim.step(0.05f, kNoEnergy);
    }
    ASSERT_EQ(sim.collisionCount(), 1);
    EXPECT_LT(sim.time(), 6.0f); // the pull brought them together before the timeout
    ASSERT_TRUE(sim.lastCollisionPair().has_value());
    // The pair lists the struck root first, then its partner.
    EXPECT_EQ(sim.lastCollisionPair()->first, 2);
}

// An interval of 0 makes an encounter due at every step, and each onset is strong as well. With a
// single root there is no partner, so neither path may start one.
TEST(NewtonBasinsSim, ScheduledEncountersNeedTwoRoots) {
    auto config = NewtonBasinsSimConfig{};
    config.encounterIntervalMin = 0;
    config.encounterIntervalMax = 0;
    config.rootCount = 1;
    NewtonBasinsSim single(config, 2);
    for (int i = 0; i < 400; ++i) {
        single.noteOnset(0, 60, 1.0f, 1);
        single.step(0.25f, kNoEnergy);
        EXPECT_FALSE(single.encounterRunning());
    }
    EXPECT_EQ(single.collisionCount(), 0);
    EXPECT_EQ(single.shocks()[0].amp, 0.6f);
}

// Zero, negative and NaN steps all count as no time passing. Positions, shocks and time are
// compared one by one rather than the whole state, as the energies passed here aren't part of the
// claim.
TEST(NewtonBasinsSim, ZeroNegativeOrNaNStepsMoveNothing) {
    NewtonBasinsSim sim(quietConfig(), 6);
    sim.noteOnset(1, 60, 0.5f, 1);
    sim.step(0.05f, kNoEnergy);
    const NewtonBasinsSim before = sim;
    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        sim.step(dt, std::vector<float>{1, 1, 1, 1, 1});
        EXPECT_EQ(sim.rootPositions(), before.rootPositions());
        EXPECT_EQ(sim.shocks(), before.shocks());
        EXPECT_EQ(sim.time(), before.time());
    }
}

// The schedule is checked even when no time passes: interval 0 makes the first encounter due at
// time 0. The running encounter then must not pull the roots during another zero step.
TEST(NewtonBasinsSim, DueEncounterStartsOnAZeroStep) {
    auto config = NewtonBasinsSimConfig{};
    config.encounterIntervalMin = 0;
    config.encounterIntervalMax = 0;
    NewtonBasinsSim sim(config, 6);
    sim.step(0.0f, kNoEnergy);
    EXPECT_TRUE(sim.encounterRunning());
    const auto positions = sim.rootPositions();
    sim.step(0.0f, kNoEnergy);
    EXPECT_EQ(sim.rootPositions(), positions);
}

TEST(NewtonBasinsSim, DraggedRootFollowsThePointerAndReturns) {
    NewtonBasinsSim sim(quietConfig(), 12);
    sim.step(0.05f, kNoEnergy);
    const Point2 near = sim.rootPositions()[2];
    // The pointer goes down 0.01 from root 2, and the returned index is that of the captured root.
    EXPECT_EQ(sim.beginDrag({near.x + 0.01f, near.y}), 2);
    EXPECT_EQ(sim.capturedRootIndex(), 2);
    sim.updateDrag({0.1f, 0.2f});
    for (int i = 0; i < 200; ++i) {
        sim.step(0.05f, kNoEnergy);
    }
    // Ten seconds bring the root to the pointer, but not exactly onto it, hence the tolerance of
    // 0.03.
    EXPECT_LT(separation(sim.rootPositions()[2], {0.1f, 0.2f}), 0.03f);
    sim.endDrag();
    EXPECT_FALSE(sim.capturedRootIndex().has_value());
    sim.updateDrag({5, 5}); // ignored without a captured root
    for (int i = 0; i < 200; ++i) {
        sim.step(0.05f, kNoEnergy);
    }
    // Release doesn't snap the root back; its drag offset shrinks towards zero over the following
    // steps.
    EXPECT_LT(length(sim.roots()[2].drag), 1e-3f);
}

TEST(NewtonBasinsSim, EnergiesDriveTheGlowAndTheJourney) {
    NewtonBasinsSim sim(quietConfig(), 13);
    const std::vector<float> loud{1, 1, 1, 1, 1, 1, 1}; // extra entries still count in the mean
    for (int i = 0; i < 100; ++i) {
        sim.step(0.1f, loud);
    }
    for (float e : sim.displayEnergies()) {
        EXPECT_GE(e, 0.84f);
        EXPECT_LE(e, 1.0f);
    }
    EXPECT_NEAR(sim.currentJourneySpeedMultiplier(), 2.45f, 1e-4f);
    // Three entries for five roots, with a NaN, a negative and a value above 1. The glow must stay
    // between 0.04 and 1 for every root, including those without an entry.
    const std::vector<float> damaged{std::numeric_limits<float>::quiet_NaN(), -5, 7};
    for (int i = 0; i < 200; ++i) {
        sim.step(0.1f, damaged);
    }
    for (float e : sim.displayEnergies()) {
        EXPECT_TRUE(e >= 0.04f && e <= 1.0f) << e;
    }
    const NewtonBasinsSimConfig c;
    // The multiplier runs from 0.55 at energy 0 to 2.45 at energy 1, and energies outside that
    // range are clamped to its ends.
    EXPECT_FLOAT_EQ(NewtonBasinsSim::journeySpeedMultiplier(0, c), 0.55f);
    EXPECT_FLOAT_EQ(NewtonBasinsSim::journeySpeedMultiplier(1, c), 2.45f);
    EXPECT_FLOAT_EQ(NewtonBasinsSim::journeySpeedMultiplier(3, c), 2.45f);
    EXPECT_FLOAT_EQ(NewtonBasinsSim::journeySpeedMultiplier(-1, c), 0.55f);
}

TEST(NewtonBasinsSim, NonFiniteOnsetsFromADamagedTakeKeepTheRootFinite) {
    NewtonBasinsSim sim(quietConfig(), 14);
    sim.noteOnset(0, 66, 0.5f, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    sim.step(0.5f, kNoEnergy);
    // A NaN pitch must leave the earlier target alone, because easing towards NaN would make the
    // offset NaN for good. The infinite pitch further down must be ignored in the same way.
    sim.noteOnset(0, nan, nan, 1);
    sim.step(0.5f, kNoEnergy);
    sim.noteOnset(0, inf, 1, 1);
    for (int i = 0; i < 30; ++i) {
        sim.step(0.1f, kNoEnergy);
    }
    const auto& root = sim.roots()[0];
    EXPECT_TRUE(std::isfinite(root.position.x) && std::isfinite(root.position.y));
    EXPECT_TRUE(std::isfinite(root.hopTarget.x) && std::isfinite(root.hopTarget.y));
    EXPECT_EQ(root.pitchOffsetTarget, 0.0f); // still note 66's
    EXPECT_TRUE(std::isfinite(sim.pitchOffsets()[0]));
    // The base amplitude is 0.4 + 0.6 * velocity, so velocity 0 leaves 0.4, times 0.6 for an
    // ordinary onset. The shock has outlived its 2.2 s by now, but freeing a slot leaves its
    // amplitude readable.
    EXPECT_FLOAT_EQ(sim.shocks()[1].amp, 0.4f * 0.6f); // the NaN velocity counted as 0
}

// Each point of a pair that is too close moves by half the shortfall: 0.05 apart with a minimum of
// 0.07 means 0.01 each. Coincident points have no direction to part in and stay where they are.
TEST(NewtonBasinsSim, Separate) {
    struct Row {
        const char* name;
        std::vector<Point2> points;
        std::vector<Point2> expected;
    };
    const std::vector<Row> rows{
        {"one point", {{0.1f, 0.1f}}, {{0.1f, 0.1f}}},
        {"coincident", {{0.3f, 0.3f}, {0.3f, 0.3f}}, {{0.3f, 0.3f}, {0.3f, 0.3f}}},
        {"0.05 apart", {{0, 0}, {0.05f, 0}}, {{-0.01f, 0}, {0.06f, 0}}},
        {"far enough", {{0, 0}, {0, 0.5f}}, {{0, 0}, {0, 0.5f}}},
    };
    for (const auto& row : rows) {
        auto points = row.points;
        NewtonBasinsSim::separate(points, 0.07f);
        ASSERT_EQ(points.size(), row.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, row.expected[i].x, 1e-7f) << row.name;
            EXPECT_NEAR(points[i].y, row.expected[i].y, 1e-7f) << row.name;
        }
    }
    // These lie 0.05 apart on a slant (0.03 and 0.04), so the push has to follow the line between
    // them, not one axis.
    std::vector<Point2> pair{{0.2f, 0.4f}, {0.23f, 0.44f}};
    NewtonBasinsSim::separate(pair, 0.07f);
    EXPECT_NEAR(separation(pair[0], pair[1]), 0.07f, 1e-6f);
}

// A negative root count becomes 0 and an empty shock pool becomes 1, so the ring has a slot to
// write to. With no roots, drags, onsets and steps must all pass without reading one.
TEST(NewtonBasinsSim, ConfigurationsOutsideThePreconditionsAreRaised) {
    auto config = NewtonBasinsSimConfig{};
    config.rootCount = -3;
    config.shockPool = 0;
    NewtonBasinsSim sim(config, 1);
    EXPECT_EQ(sim.config().rootCount, 0);
    EXPECT_EQ(sim.config().shockPool, 1);
    EXPECT_EQ(sim.shocks().size(), 1u);
    // With no roots the call still returns 0, so the returned index alone doesn't show that a root
    // was captured.
    EXPECT_EQ(sim.beginDrag({0.5f, 0.5f}), 0);
    sim.noteOnset(0, 60, 1, 1);
    sim.step(0.05f, std::vector<float>{1});
    EXPECT_TRUE(sim.rootPositions().empty());

    auto onePool = NewtonBasinsSimConfig{};
    onePool.shockPool = 1;
    NewtonBasinsSim small(onePool, 1);
    small.noteOnset(0, 60, 1, 1);
    // The pool's only slot is overwritten. No time has passed since the first onset, so this is a
    // glissando: 0.4 * 0.3 = 0.12.
    small.noteOnset(1, 60, 0, 1);
    EXPECT_EQ(small.shocks().size(), 1u);
    EXPECT_FLOAT_EQ(small.shocks()[0].amp, 0.12f);
}

} // namespace

namespace {

// One second of frames with a strong onset (which draws roots 1 and 0 into a collision) and a soft
// one, against an independent double-precision evaluation of the same rules.
TEST(NewtonBasinsSim, CallSequenceMatchesReferenceEvaluation) {
    NewtonBasinsSim sim(NewtonBasinsSimConfig{}, 7);
    const std::vector<float> energies{0.3f, 0.8f, 0.0f, 0.55f, 1.0f};
    for (int k = 0; k < 30; ++k) {
        // Onsets come before the step of their frame, at 5/30 and 12/30 s. The gap of 0.233 s is
        // long enough that the second isn't a glissando.
        if (k == 5) {
            sim.noteOnset(1, 64, 0.9f, 2);
        }
        if (k == 12) {
            sim.noteOnset(3, 59.5f, 0.3f, 1);
        }
        sim.step(1.0f / 30.0f, energies);
    }
    EXPECT_NEAR(sim.time(), 1.0f, 1e-5f);
    EXPECT_EQ(sim.collisionCount(), 1);
    EXPECT_NEAR(sim.lastCollisionTime(), 0.9f, 1e-5f);
    EXPECT_EQ(sim.lastCollisionPair(), (NewtonBasinsSim::Pair{1, 0}));

    const Point2 positions[] = {{0.4855375f, 0.1576227f},
                                {0.4257767f, 0.4591120f},
                                {-0.4535778f, 0.3592679f},
                                {-0.1126803f, -0.4074258f},
                                {0.5739637f, -0.9008278f}};
    const float display[] = {0.7110225f, 1.0f, 0.1709865f, 0.4137460f, 0.7768352f};
    // Pitch 64 aims at 4 / 12 - 0.5 = -0.1667. Its 25 steps each ease by 1.6 / 30 of the
    // remainder, which covers about 0.746 of the way: -0.1243.
    const float pitch[] = {0.0f, -0.1243242f, 0.0f, 0.2874385f, 0.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(sim.rootPositions()[i].x, positions[i].x, 1e-4f) << i;
        EXPECT_NEAR(sim.rootPositions()[i].y, positions[i].y, 1e-4f) << i;
        EXPECT_NEAR(sim.displayEnergies()[i], display[i], 1e-4f) << i;
        EXPECT_NEAR(sim.pitchOffsets()[i], pitch[i], 1e-4f) << i;
    }
    // Slots are in order of creation: two onsets, two collision shocks, the echo, then free ones.
    // The first amplitude is (0.4 + 0.6 * 0.9) * 0.6 = 0.564. The collision at 0.9 s has aged
    // through four steps, its own included, giving 0.1333, and the echo stands at -0.16 + 0.1333 =
    // -0.0267.
    const NewtonBasinsShock shocks[] = {
        {{0.3698484f, 0.5362686f}, 0.8333333f, 0.564f},
        {{-0.0780132f, -0.2987996f}, 0.6f, 0.348f},
        {{0.4395660f, 0.3896773f}, 0.1333333f, 1.15f},
        {{0.4629177f, 0.2386199f}, 0.1333333f, 1.15f},
        {{0.4512419f, 0.3141486f}, -0.0266667f, 0.7f},
        {{0, 0}, -1, 0},
        {{0, 0}, -1, 0},
        {{0, 0}, -1, 0},
    };
    const auto ring = sim.shocks();
    ASSERT_EQ(ring.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(ring[i].position.x, shocks[i].position.x, 1e-4f) << i;
        EXPECT_NEAR(ring[i].position.y, shocks[i].position.y, 1e-4f) << i;
        EXPECT_NEAR(ring[i].age, shocks[i].age, 1e-5f) << i;
        EXPECT_NEAR(ring[i].amp, shocks[i].amp, 1e-6f) << i;
    }
}

} // namespace
