// The harmonic filaments' planner without a GPU: shapes from pitch classes, when a slot leaves a
// ghost and how ghosts fade, drift and overflow, the parallel-mode bed, the draw list and its
// 96-byte records, and frames that carry impossible values.
#include "visualizers/FilamentsPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizVoice;

// Time and dt are separate: the orbit reads time, while fading and drifting read dt. Tests that
// jump ahead in time therefore still age ghosts by 1/60 s per call.
VizFrameInput filamentsFrameAt(double time, std::vector<VizVoice> voices = {}) {
    VizFrameInput f;
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    f.voices = std::move(voices);
    return f;
}

// The size must be given before the first plan, as the records carry the aspect 1280 / 760 that
// comes from it.
FilamentsPlanner planner() {
    FilamentsPlanner p;
    p.drawableSizeWillChange({1280, 760});
    return p;
}

// The note is rounded before its class is taken, so 59.5 counts as 60. Note -3 must land in class
// 9 like 69, which a plain % would not do, as it gives -3 for a negative number.
TEST(FilamentsPlanner, EachPitchClassPicksItsWindingsAndPetals) {
    struct Case {
        float note;
        float windA, windB, petals;
    };
    for (const Case c : {Case{60, 2, 3, 3}, Case{64, 3, 4, 3}, Case{67, 3, 5, 6}, Case{71, 4, 3, 6},
                         Case{59.5f, 2, 3, 3}, Case{69, 2, 3, 4}, Case{-3, 2, 3, 4}}) {
        SCOPED_TRACE(c.note);
        const FilamentShape s = FilamentsPlanner::shapeFor(c.note, 0);
        EXPECT_EQ(s.windA, c.windA);
        EXPECT_EQ(s.windB, c.windB);
        EXPECT_EQ(s.petals, c.petals);
    }
    // The generation turns repeated notes: 0.37 per step of generation mod 17, plus 0.2 per class.
    EXPECT_FLOAT_EQ(FilamentsPlanner::shapeFor(64, 20).phase, 0.37f * 3 + 0.2f * 4);
}

// A changed generation on a slot marks a new note. Ten frames at 0.3 of the remaining way bring
// the strand to 0.9 × (1 - 0.7^10), about 0.875, well over the 0.06 a ghost needs.
TEST(FilamentsPlanner, ANewNoteOnABrightSlotLeavesAGhostOfTheOldStrand) {
    auto p = planner();
    p.plan(filamentsFrameAt(0, {{1, 5, 60, 0.9f, true}}));
    EXPECT_TRUE(p.ghosts().empty()) << "the first note on a slot leaves none";
    for (int k = 1; k < 10; ++k) p.plan(filamentsFrameAt(k / 60.0, {{1, 5, 60, 0.9f, true}}));
    // A copy, because the next plan() overwrites the slot with the new note's shape.
    const FilamentAgent before = p.agents()[1];
    EXPECT_GT(before.energy, 0.85f);
    p.plan(filamentsFrameAt(10 / 60.0, {{1, 6, 67, 0.9f, true}}));
    ASSERT_EQ(p.ghosts().size(), 1u);
    const FilamentGhost& g = p.ghosts()[0];
    EXPECT_EQ(g.shape, before.shape);
    EXPECT_EQ(g.color, p.style().tints[1]);
    EXPECT_FLOAT_EQ(g.spin, -0.13f);
    // Born at its orbit place with the old energy, then one frame of fading and drifting.
    const auto born = p.orbitAnchor(1, before.shape.phase, 10 / 60.0f);
    const float dt = 1.0f / 60.0f;
    EXPECT_FLOAT_EQ(g.energy, before.energy * std::exp(-dt / 1.6f));
    // Sideways drift is in proportion to the distance from the middle, so ghosts spread outwards,
    // while the vertical drift is the same for all.
    EXPECT_FLOAT_EQ(g.anchor[0], born[0] + born[0] * 0.05f * dt);
    EXPECT_FLOAT_EQ(g.anchor[1], born[1] - 0.045f * dt);
    EXPECT_EQ(p.agents()[1].shape, FilamentsPlanner::shapeFor(67, 6));
}

// One attack step covers 0.3 of the way, so a note held for a single frame needs a voice energy
// above 0.06 / 0.3 = 0.2 to leave a ghost.
TEST(FilamentsPlanner, AQuickSecondNoteOnADimStrandLeavesNoGhost) {
    auto p = planner();
    p.plan(filamentsFrameAt(0, {{0, 1, 60, 0.19f, true}})); // 0.057 after one frame: not above 0.06
    EXPECT_NEAR(p.agents()[0].energy, 0.057f, 1e-6f);
    p.plan(filamentsFrameAt(1 / 60.0, {{0, 2, 62, 0.9f, true}}));
    EXPECT_TRUE(p.ghosts().empty());
}

// Twelve notes, 60 to 71, replace each other on one slot and leave eleven ghosts, 60 to 70. Ten
// are kept, so the ghost of 60 goes and the list runs from 61 with generation 2 to 70 with
// generation 11; 71 is still the live strand.
TEST(FilamentsPlanner, GhostsFadeOutAndTheEleventhPushesOutTheOldest) {
    auto p = planner();
    std::uint32_t generation = 1;
    for (int n = 0; n < 12; ++n) {
        for (int k = 0; k < 3; ++k)
            p.plan(filamentsFrameAt(0.1 * n + k / 60.0,
                                    {{2, generation, 60.0f + static_cast<float>(n), 1.0f, true}}));
        ++generation;
    }
    ASSERT_EQ(p.ghosts().size(), 10u);
    EXPECT_EQ(p.ghosts().front().shape, FilamentsPlanner::shapeFor(61, 2)) << "the oldest is gone";
    EXPECT_EQ(p.ghosts().back().shape, FilamentsPlanner::shapeFor(70, 11));
    // Without voices the ghosts fade below 0.02 (about 1.6 × ln(energy / 0.02) s) and go.
    int frames = 0;
    // The limit of 1000 frames, about 17 s, ends the loop if a ghost should fail to fade.
    while (!p.ghosts().empty() && frames < 1000) {
        p.plan(filamentsFrameAt(2 + frames / 60.0));
        ++frames;
    }
    EXPECT_TRUE(p.ghosts().empty());
    // About 6.3 s, counted from an energy of 1. The last ghost starts that bright because the
    // strand's energy carries over from note to note; three attack steps from 0 would reach only
    // 0.657 and fade in about 5.6 s, outside the tolerance.
    EXPECT_NEAR(frames / 60.0, 1.6 * std::log(1.0 / 0.02), 0.2);
}

// Ageing is capped at 1/30 s per frame, so at 1/15 s a ghost loses half of what the real time
// would take and does not vanish in a stall.
TEST(FilamentsPlanner, ALongFrameAgesGhostsByAThirtiethOnly) {
    auto p = planner();
    for (int k = 0; k < 5; ++k) p.plan(filamentsFrameAt(k / 60.0, {{0, 1, 60, 1.0f, true}}));
    p.plan(filamentsFrameAt(5 / 60.0, {{0, 2, 64, 1.0f, true}}));
    const float energy = p.ghosts().at(0).energy;
    VizFrameInput slow = filamentsFrameAt(0.2);
    slow.dt = 1.0f / 15.0f;
    p.plan(slow);
    EXPECT_FLOAT_EQ(p.ghosts()[0].energy, energy * std::exp(-(1.0f / 30.0f) / 1.6f));
}

TEST(FilamentsPlanner, ParallelModeFadesInTheBedFromTheFirstFrame) {
    auto p = planner();
    VizFrameInput f = filamentsFrameAt(0);
    f.patch.parallelMode = 1;
    const auto& first = p.plan(f);
    // The bed covers 0.04 of the way to 0.6 in each frame, 0.024 at first, and after n frames
    // stands at 0.6 × (1 - 0.96^n), about 0.522 for 50.
    EXPECT_NEAR(p.bedEnergy(), 0.024f, 1e-7f);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(first[0].alpha, 0.28f * 0.024f);
    EXPECT_FLOAT_EQ(first[1].alpha, 0.85f * 0.024f);
    EXPECT_FLOAT_EQ(first[0].radius, 0.78f);
    for (int n = 2; n <= 50; ++n) p.plan(f);
    EXPECT_NEAR(p.bedEnergy(), 0.6f * (1.0f - std::pow(0.96f, 50.0f)), 1e-5f);
    f.patch.parallelMode = 0;
    // Fading out uses the same 0.96 per frame, so 200 frames leave about 0.00015, too little to be
    // listed.
    for (int n = 0; n < 200; ++n) p.plan(f);
    EXPECT_TRUE(p.plan(f).empty()) << "the bed fades out of the list again";
}

// The voices are passed with slot 3 before slot 0, but the list follows the slot number. Entries
// come in pairs, the broad line at even indices and the core at odd ones, so the eight entries are
// the bed, the ghost of slot 3's old note, slot 0 and slot 3.
TEST(FilamentsPlanner, TheDrawListIsBedGhostsThenLiveSlotsEachBroadThenCore) {
    auto p = planner();
    for (int k = 0; k < 5; ++k) p.plan(filamentsFrameAt(k / 60.0, {{3, 1, 60, 1.0f, true}}));
    VizFrameInput f =
        filamentsFrameAt(5 / 60.0, {{3, 2, 71, 1.0f, true}, {0, 9, 64, 0.5f, true}, {7, 3, 60, 1, true}});
    f.patch.parallelMode = 2;
    f.touch.active = true;
    f.touch.uv = {0.25f, 0.75f};
    const auto draws = p.plan(f);
    ASSERT_EQ(draws.size(), 8u) << "bed, one ghost, slots 0 and 3; slot 7 is ignored";
    EXPECT_FLOAT_EQ(draws[0].radius, 0.78f);
    EXPECT_EQ(draws[0].touchActive, 1.0f);
    EXPECT_EQ(draws[2].touchActive, 0.0f) << "ghosts never bend";
    EXPECT_EQ(draws[2].tint[0], 0.55f);
    EXPECT_EQ(draws[4].tint[0], 0.45f); // slot 0
    EXPECT_EQ(draws[6].tint[0], 0.55f); // slot 3
    EXPECT_EQ(draws[6].windA, 4.0f);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_FLOAT_EQ(draws[i].width, i % 2 == 0 ? 0.04f : 0.01f) << i;
        EXPECT_EQ(draws[i].samples, 180u);
    }
    // The record byte for byte where the vertex stage reads it.
    const FilamentU& u = draws[4];
    std::uint8_t bytes[96];
    // Copied out as bytes so the offsets can be read as floats without breaking the aliasing
    // rules. A field that moves in the struct fails here even if its name and value stay right.
    std::memcpy(bytes, &u, 96);
    const auto at = [&](std::size_t offset) {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    // The touch goes from 0..1 to -1..1 with y turned over: 2 × 0.25 - 1 = -0.5 and 1 - 2 × 0.75 =
    // -0.5.
    EXPECT_EQ(at(24), -0.5f);
    EXPECT_EQ(at(28), -0.5f);
    const float radius = 0.16f + 0.2f * 0.15f; // energy 0.5 after one attack step of 0.3
    EXPECT_FLOAT_EQ(at(32), radius);
    EXPECT_FLOAT_EQ(at(60), 0.04f);
    EXPECT_FLOAT_EQ(at(64), 0.28f * 0.15f);
    EXPECT_FLOAT_EQ(at(68), 5 / 60.0f);
    EXPECT_FLOAT_EQ(at(72), 1280.0f / 760.0f);
    EXPECT_EQ(at(76), 1.0f);
    std::uint32_t samples;
    std::memcpy(&samples, bytes + 80, 4);
    EXPECT_EQ(samples, 180u);
    // The tail after the sample count must be written as zeros, not left with whatever was in
    // memory.
    for (std::size_t i = 84; i < 96; ++i) EXPECT_EQ(bytes[i], 0) << i;
    const auto anchor = p.orbitAnchor(0, FilamentsPlanner::shapeFor(64, 9).phase, 5 / 60.0f);
    EXPECT_EQ(at(16), anchor[0]);
    EXPECT_EQ(at(20), anchor[1]);
}

// Thirty is two entries each for the bed, ten ghosts and four slots. Fifteen rounds of new notes
// on all four slots keep the ghost list full. The last frame has no voices, and the slots are
// still listed because their energy falls gradually.
TEST(FilamentsPlanner, AtMostThirtyDraws) {
    auto p = planner();
    std::uint32_t generation = 1;
    for (int n = 0; n < 15; ++n) {
        for (int k = 0; k < 3; ++k) {
            std::vector<VizVoice> voices;
            for (std::int64_t s = 0; s < 4; ++s)
                voices.push_back(
                    {s, generation + static_cast<std::uint32_t>(s), 60.0f + static_cast<float>(n), 1, true});
            VizFrameInput f = filamentsFrameAt(0.05 * n + k / 60.0, voices);
            f.patch.parallelMode = 1;
            p.plan(f);
        }
        generation += 4;
    }
    VizFrameInput f = filamentsFrameAt(1.0, {});
    f.patch.parallelMode = 1;
    EXPECT_EQ(p.plan(f).size(), FilamentsPlanner::maxDraws);
    // Two vertices for each of the 180 samples.
    EXPECT_EQ(p.verticesPerDraw(), 360u);
}

// A NaN note or energy leaves its slot exactly as if no voice had come, while slot 2 in the same
// frame takes its normal first step, 0.9 × 0.3 = 0.27.
TEST(FilamentsPlanner, VoicesWithImpossibleValuesAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto p = planner();
    p.plan(filamentsFrameAt(0, {{0, 1, nan, 0.9f, true}, {1, 1, 60, nan, true}, {2, 1, 60, 0.9f, true}}));
    EXPECT_EQ(p.agents()[0], FilamentAgent{});
    EXPECT_EQ(p.agents()[1], FilamentAgent{});
    EXPECT_NEAR(p.agents()[2].energy, 0.27f, 1e-6f);
    VizFrameInput f = filamentsFrameAt(1.0 / 60.0, {{2, 2, 64, 0.9f, true}});
    // An infinite dt taken as it is would drive the drifting anchor to infinity, so it has to be
    // replaced before the new ghost ages.
    f.dt = std::numeric_limits<float>::infinity();
    p.plan(f);
    ASSERT_EQ(p.ghosts().size(), 1u);
    EXPECT_TRUE(std::isfinite(p.ghosts()[0].energy));
    EXPECT_TRUE(std::isfinite(p.ghosts()[0].anchor[1]));
}

// The frames before the reset bring up all three kinds of state: a live strand, the ghost of its
// first note, and a bed that has begun to show.
TEST(FilamentsPlanner, AResetForgetsEverySlotGhostAndTheBed) {
    auto p = planner();
    VizFrameInput f = filamentsFrameAt(0, {{0, 1, 60, 1, true}});
    f.patch.parallelMode = 1;
    for (int k = 0; k < 5; ++k) p.plan(f);
    p.plan(filamentsFrameAt(0.1, {{0, 2, 62, 1, true}}));
    p.reset();
    EXPECT_TRUE(p.ghosts().empty());
    EXPECT_EQ(p.bedEnergy(), 0.0f);
    for (const auto& a : p.agents()) EXPECT_EQ(a, FilamentAgent{});
}

} // namespace
