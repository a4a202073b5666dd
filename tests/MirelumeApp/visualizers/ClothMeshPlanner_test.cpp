// The cloth mesh's planner without a GPU: the static line list, the record the vertex function
// reads, the ripples' ageing, cap and removal, where notes and the finger drop them, the breathing
// follower, and frames carrying non-finite numbers.
#include "visualizers/ClothMeshPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace {

using namespace MirelumeApp;

using app_test::kNaN;

VizFrameInput clothFrameAt(double time, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    return f;
}

// The time is always 1.0, so a sequence of these frames moves ripples on through dt alone.
VizFrameInput touching(float x, float y, float strength = 0.5f) {
    VizFrameInput f = clothFrameAt(1.0);
    f.touch.active = true;
    f.touch.uv = {x, y};
    f.touch.strength = strength;
    return f;
}

OrvaneKit::VizImpulse clothGrain(float amplitude) {
    OrvaneKit::VizImpulse g{};
    g.amplitude = amplitude;
    return g;
}

TEST(ClothMeshPlanner, TheLineListHoldsEveryLatticeEdgeOnceRowsFirst) {
    const auto indices = ClothMeshPlanner::lineIndices();
    // 96 by 72 vertices have 95 x 72 = 6,840 horizontal and 96 x 71 = 6,816 vertical edges, 13,656
    // together, and each takes two indices.
    ASSERT_EQ(indices.size(), 27312u);
    EXPECT_EQ(indices.size() * sizeof(std::uint16_t), 54624u);
    // index counts single entries, two per edge: row 1 starts at 2 x 95 = 190 and the vertical
    // edges at 2 x 6,840 = 13,680.
    struct At {
        std::size_t index;
        std::uint16_t a, b;
    } table[] = {
        {0, 0, 1},           // row 0's first horizontal segment
        {188, 94, 95},       // row 0's last
        {190, 96, 97},       // row 1's first
        {13678, 6910, 6911}, // row 71's last
        {13680, 0, 96},      // the first vertical pair
        {13872, 96, 192},    // row 1's first vertical pair
        {27310, 6815, 6911}, // the last
    };
    for (const auto& t : table) {
        EXPECT_EQ(indices[t.index], t.a) << t.index;
        EXPECT_EQ(indices[t.index + 1], t.b) << t.index;
    }
    // Little-endian 16-bit words: index 13,681 (vertex 96) is the bytes 0x60 0x00.
    unsigned char bytes[2];
    std::memcpy(bytes, &indices[13681], 2);
    EXPECT_EQ(bytes[0], 0x60);
    EXPECT_EQ(bytes[1], 0x00);
    std::set<std::pair<int, int>> edges;
    for (std::size_t i = 0; i < indices.size(); i += 2) {
        const int a = indices[i], b = indices[i + 1];
        ASSERT_LT(b, 96 * 72);
        // The test on a % 96 rejects a segment from the end of one row to the start of the next,
        // such as 95-96. Since b is the larger vertex, its bound of 6,912 covers a too.
        ASSERT_TRUE((b == a + 1 && a % 96 != 95) || b == a + 96) << a << "-" << b;
        edges.insert({a, b});
    }
    // The set drops repeats, so 13,656 distinct edges from as many pairs mean that none is doubled
    // and none is missing.
    EXPECT_EQ(edges.size(), 13656u);
}

TEST(ClothMeshPlanner, TheRecordIs64BytesAndBreathesWithTheSound) {
    EXPECT_EQ(offsetof(ClothU, time), 16u);
    EXPECT_EQ(offsetof(ClothU, amb), 20u);
    EXPECT_EQ(offsetof(ClothU, aspect), 40u);
    EXPECT_EQ(offsetof(ClothU, soundEnv), 44u);
    EXPECT_EQ(offsetof(ClothU, gridN), 48u);
    EXPECT_EQ(offsetof(ClothU, rippleCount), 56u);
    ClothMeshPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput loud = clothFrameAt(2.5);
    loud.impulses = {clothGrain(0.5f), clothGrain(0.5f)};
    const ClothU first = p.plan(loud).u;
    // The loudness is 0.5 + 0.5 = 1, and the follower goes from 0 to 0.06 in its first frame. The
    // swell is then 0.008 x (1 + 0.06) = 0.00848.
    EXPECT_FLOAT_EQ(first.soundEnv, 0.06f);
    EXPECT_FLOAT_EQ(first.amb, 0.008f * 1.06f);
    EXPECT_FLOAT_EQ(first.aspect, 1280.0f / 760.0f);
    EXPECT_EQ(first.time, 2.5f);
    EXPECT_EQ(first.lineCol, (std::array<float, 4>{0.45f, 0.8f, 1.0f, 1.0f}));
    EXPECT_EQ(first.gridN, 96u);
    EXPECT_EQ(first.gridM, 72u);
    EXPECT_EQ(first.ringFreq, 42.0f);
    // The follower reads at most 2, and a NaN grain adds nothing.
    loud.impulses = {clothGrain(1.5f), clothGrain(1.5f), clothGrain(kNaN)};
    // The finite grains add up to 3, which is held to 2. At 6 percent of the gap a frame, 200
    // frames leave less than 0.00001, well inside the tolerance.
    for (int i = 0; i < 200; ++i) p.plan(loud);
    EXPECT_NEAR(p.soundEnv(), 2.0f, 1e-4f);
    for (int i = 0; i < 400; ++i) p.plan(clothFrameAt(3.0));
    EXPECT_NEAR(p.plan(clothFrameAt(3.0)).u.amb, 0.008f, 1e-7f) << "silence settles to the ambient swell";
}

TEST(ClothMeshPlanner, RipplesAgeByTheFrameStepUpToASixtiethAndLeaveAfterTheirLife) {
    // aged is the age expected after one plan(). Long frames count as a sixtieth, so ripples slow
    // down instead of jumping, and a NaN or infinite dt counts as a sixtieth too.
    const struct {
        float dt, aged;
    } cases[] = {{1.0f / 120.0f, 1.0f / 120.0f},
                 {1.0f / 30.0f, 1.0f / 60.0f},
                 {kNaN, 1.0f / 60.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f / 60.0f}};
    for (const auto& c : cases) {
        ClothMeshPlanner p;
        p.spawn({0.5f, 0.5f}, 0.02f);
        const auto& plan = p.plan(clothFrameAt(1.0, c.dt));
        ASSERT_EQ(plan.ripples.size(), 1u);
        EXPECT_FLOAT_EQ(plan.ripples[0].age, c.aged) << c.dt;
    }
    ClothMeshPlanner p;
    p.spawn({0.5f, 0.5f}, 0.02f);
    // The dt of 0.1 is cut to a sixtieth, so these frames age the ripple to 1.483 s, not 8.9 s.
    for (int i = 0; i < 89; ++i) p.plan(clothFrameAt(1.0, 0.1f));
    EXPECT_EQ(p.rippleAge().size(), 1u) << "89 sixtieths is under 1.5 s";
    // Three more frames reach 1.533 s. Stopping at ninety would mean 1.5 on paper, where rounding
    // in the summed floats could decide either way.
    for (int i = 0; i < 3; ++i) p.plan(clothFrameAt(1.0, 0.1f));
    EXPECT_TRUE(p.rippleAge().empty());
    EXPECT_EQ(p.plan(clothFrameAt(1.0)).u.rippleCount, 0u);
}

TEST(ClothMeshPlanner, TheTwentyFirstRippleReplacesTheOldest) {
    ClothMeshPlanner p;
    // Planning after each spawn gives every ripple its own age. The oldest reaches a third of a
    // second, far from the end of its life, so only the cap can remove it.
    for (int i = 0; i < 20; ++i) {
        p.spawn({0.01f * static_cast<float>(i), 0.5f}, 0.02f);
        p.plan(clothFrameAt(1.0));
    }
    ASSERT_EQ(p.rippleAge().size(), 20u);
    p.spawn({0.9f, 0.9f}, 0.03f);
    ASSERT_EQ(p.rippleAge().size(), 20u);
    // The second spawn is now in front: the rest keep their order and the new ripple joins at the
    // back with age 0.
    EXPECT_EQ(p.rippleUV().front()[0], 0.01f) << "the first ripple gave way";
    EXPECT_EQ(p.rippleUV().back(), (std::array<float, 2>{0.9f, 0.9f}));
    EXPECT_EQ(p.rippleAge().back(), 0.0f);
    EXPECT_EQ(p.rippleAmp().back(), 0.03f);
    // Equal ages: the first of them goes.
    ClothMeshPlanner q;
    // No plan() runs between these spawns, which keeps all the ages at 0.
    for (int i = 0; i < 21; ++i) q.spawn({0.01f * static_cast<float>(i), 0.5f}, 0.02f);
    EXPECT_EQ(q.rippleUV().front()[0], 0.01f);
    EXPECT_EQ(q.plan(clothFrameAt(1.0)).u.rippleCount, 20u);
}

TEST(ClothMeshPlanner, TheFingerDropsARippleOnTouchDownAndEveryFourHundredthsOfTravel) {
    ClothMeshPlanner p;
    // Travel is measured from the last drop, not from the last frame. Going from 0.28 to 0.30 is a
    // move of 0.02, yet it drops a ripple, because 0.30 is 0.05 away from 0.25.
    struct Step {
        bool active;
        float x, y;
        std::size_t ripples; // after the frame
    } steps[] = {
        {true, 0.25f, 0.30f, 1},  // touch-down
        {true, 0.25f, 0.30f, 1},  // held still
        {true, 0.28f, 0.30f, 1},  // 0.03 away
        {true, 0.30f, 0.30f, 2},  // 0.05 from the last drop
        {true, 0.30f, 0.33f, 2},  // 0.03
        {false, 0.30f, 0.33f, 2}, // released
        {true, 0.30f, 0.33f, 3},  // touched again at the same place
    };
    // One planner plays the whole sequence. Seven frames last about 0.12 s, so no ripple expires
    // and the counts cannot fall.
    for (const auto& s : steps) {
        VizFrameInput f = touching(s.x, s.y, 0.4f);
        f.touch.active = s.active;
        p.plan(f);
        EXPECT_EQ(p.rippleAge().size(), s.ripples) << s.x << "," << s.y;
    }
    // The touch's y is turned over: 1 - 0.30 = 0.7.
    EXPECT_EQ(p.rippleUV()[0], (std::array<float, 2>{0.25f, 0.7f})) << "mesh v runs upward";
    EXPECT_FLOAT_EQ(p.rippleAmp()[0], 1.0f * 0.02f);
    // The first record as the vertex function reads it: u, v, age, amp.
    ClothMeshPlanner q;
    // Ageing runs before the finger's drop, so a ripple goes out with age 0 in the frame that
    // makes it, unlike one spawned ahead of plan().
    const auto& plan = q.plan(touching(0.25f, 0.3f, 0.4f));
    ASSERT_EQ(plan.ripples.size(), 1u);
    const std::uint8_t sent[16] = {0x00, 0x00, 0x80, 0x3e, 0x33, 0x33, 0x33, 0x3f,
                                   0x00, 0x00, 0x00, 0x00, 0x0a, 0xd7, 0xa3, 0x3c};
    EXPECT_EQ(std::memcmp(plan.ripples.data(), sent, sizeof sent), 0);
}

TEST(ClothMeshPlanner, NotesRippleAtAPlaceFromPitchWithAHashedHeight) {
    // The amp is 0.024 times a count factor and a velocity factor. Count gives 1.05 at 1 and 1.8
    // at both 4 and 9, so it has stopped growing by 4; velocity gives 0.6 at 0 and 1.1 at 1. The
    // first case is 0.024 x 1.05 x 1.1 = 0.02772.
    const struct {
        float midi, velocity;
        std::int64_t count;
        float u, amp;
    } cases[] = {{30, 1, 1, 0.08f, 0.02772f},
                 {90, 1, 1, 0.92f, 0.02772f},
                 {60, 1, 1, 0.5f, 0.02772f},
                 {60, 0, 1, 0.5f, 0.024f * 1.05f * 0.6f},
                 {60, 1, 4, 0.5f, 0.024f * 1.8f * 1.1f},
                 {60, 1, 9, 0.5f, 0.024f * 1.8f * 1.1f}};
    for (const auto& c : cases) {
        // A new planner makes each case its first note, and the height expected is the same at
        // every pitch, velocity and count.
        ClothMeshPlanner p;
        VizFrameInput f = clothFrameAt(0.0);
        f.noteOnsets = {{0, c.midi, c.velocity, c.count}};
        const auto& plan = p.plan(f);
        ASSERT_EQ(plan.ripples.size(), 1u);
        EXPECT_FLOAT_EQ(plan.ripples[0].u, c.u) << c.midi;
        EXPECT_NEAR(plan.ripples[0].v, 0.63569f, 0.004f) << "the first note's height";
        EXPECT_NEAR(plan.ripples[0].amp, c.amp, 1e-6f) << c.midi << " " << c.velocity << " " << c.count;
    }
    ClothMeshPlanner p;
    VizFrameInput f = clothFrameAt(0.0);
    f.noteOnsets = {{0, 60, 0.8f, 1}};
    for (int i = 0; i < 300; ++i) {
        // Each call plays the note again and adds a ripple at the back, so back() is the newest
        // even while the cap pushes out older ones.
        p.plan(f);
        const float v = p.rippleUV().back()[1];
        EXPECT_GE(v, 0.15f);
        EXPECT_LT(v, 0.85f);
    }
}

TEST(ClothMeshPlanner, NonFiniteNumbersNeitherDropRipplesNorStayInTheFollower) {
    ClothMeshPlanner p;
    VizFrameInput f = clothFrameAt(std::numeric_limits<double>::quiet_NaN(), kNaN);
    f.impulses = {clothGrain(kNaN), clothGrain(std::numeric_limits<float>::infinity())};
    // One note has no finite pitch and the other no finite velocity; either is enough to drop it.
    f.noteOnsets = {{0, kNaN, 1, 1}, {1, 60, kNaN, 1}};
    f.touch.active = true;
    f.touch.uv = {kNaN, 0.5f};
    const auto& plan = p.plan(f);
    EXPECT_TRUE(plan.ripples.empty());
    // Grains that are not finite add nothing, so the follower stays at exactly 0, and a NaN time
    // enters the record as 0.
    EXPECT_EQ(plan.u.soundEnv, 0.0f);
    EXPECT_EQ(plan.u.time, 0.0f);
    // A finite note beside a broken one still lands.
    f.noteOnsets.push_back({2, 48, 0.5f, 1});
    EXPECT_EQ(p.plan(f).ripples.size(), 1u);
    // This call plays the onset again, so ripples[0] is the one from the call before. Pitch 48 is
    // an octave below 60 and lands 0.25 to its left; on that slope 30 would fall at -0.125, which
    // is why the note test expects it held at 0.08.
    EXPECT_FLOAT_EQ(p.plan(f).ripples[0].u, 0.25f);
}

TEST(ClothMeshPlanner, ResetClearsRipplesTheFollowerAndTheFingersLastDrop) {
    ClothMeshPlanner p;
    VizFrameInput f = touching(0.5f, 0.5f);
    // The grain lifts the follower above 0, so the zero found later is the work of reset().
    f.impulses = {clothGrain(1.0f)};
    p.plan(f);
    ASSERT_EQ(p.rippleAge().size(), 1u);
    p.reset();
    EXPECT_TRUE(p.rippleAge().empty());
    EXPECT_EQ(p.soundEnv(), 0.0f);
    // The finger is where it was. A last drop kept across reset() would make the distance 0, and
    // no ripple would appear.
    p.plan(touching(0.5f, 0.5f));
    EXPECT_EQ(p.rippleAge().size(), 1u) << "the held finger drops again after a reset";
}

} // namespace
