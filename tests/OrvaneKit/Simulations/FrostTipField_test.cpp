// The frost field: fringe tips, fresh and growing crystals, the tip and segment limits with the
// draws they still take, melting, determinism and the guards against damaged input.
#include "OrvaneKit/Simulations/FrostTipField.h"
#include "SimTestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

using OrvaneKit::FrostSegment;
using OrvaneKit::FrostTipField;
using OrvaneKit::Point2;

namespace {

using SimTestValues::kInf;
using SimTestValues::kNaN;
using SimTestValues::kPi;
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::uint64_t kSeed = 0xF1A7E5ULL;

// Draws taken since `before`, from the generator's state (each draw adds the golden constant).
std::uint64_t drawsBetween(const FrostTipField& before, std::uint64_t stateBefore) {
    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
    // Finds the constant's inverse modulo 2^64 by Newton's method. An odd number is its own
    // inverse in the lowest 3 bits, and each round doubles the correct bits: 6, 12, 24, 48, 96.
    // Six rounds are thus more than the 64 bits need.
    std::uint64_t inverse = golden;
    for (int i = 0; i < 6; ++i) {
        inverse *= 2 - golden * inverse;
    }
    // The state has moved by the number of draws times the constant, modulo 2^64. Multiplying by
    // the inverse leaves the number of draws, even if the state wrapped around in between.
    return (before.generator().state - stateBefore) * inverse;
}

using SimTestValues::wrapped;

float distance(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Fills the field to its tip limit with fresh crystals spread over the middle (no frost yet).
void fillWithCrystals(FrostTipField& field) {
    // Nothing advances the field here, so no frost appears and each onset adds a whole crystal of
    // three tips. Going from 24 to 600 tips takes 192 onsets. That is more than the 13 by 13
    // pattern holds, so the row index wraps as well. The loop ends only because onsets keep adding
    // tips.
    for (int i = 0; field.tips().size() < FrostTipField::maxTips; ++i) {
        field.noteOnset(0.7f, {0.2f + 0.6f * static_cast<float>(i % 13) / 13.0f,
                               0.2f + 0.6f * static_cast<float>(i / 13 % 13) / 13.0f});
    }
}

TEST(FrostTipField, FreshFieldHasInwardFringeTips) {
    FrostTipField field(kSeed);
    ASSERT_EQ(field.tips().size(), 24u);
    EXPECT_EQ(field.now(), 0.0f);
    EXPECT_EQ(field.occupancyCoverage(), 0.0f);
    EXPECT_GT(field.fringeRespawnTimer(), 0.4f);
    EXPECT_LT(field.fringeRespawnTimer(), 0.8f);
    // This has to be a copy, since advance moves the tips and the segments are compared with the
    // positions from before the step.
    const auto before = field.tips();
    for (const auto& tip : before) {
        EXPECT_TRUE(tip.isFringe);
        EXPECT_EQ(tip.generation, 0);
        EXPECT_FLOAT_EQ(tip.energy0, 0.4f);
        // The inward normal of the border the tip starts 0.01 inside of.
        float inward = 0;
        if (tip.pos.y == 0.01f) {
            inward = kPi / 2;
        } else if (tip.pos.y == 0.99f) {
            inward = -kPi / 2;
        } else if (tip.pos.x == 0.01f) {
            inward = 0;
        } else {
            ASSERT_EQ(tip.pos.x, 0.99f);
            inward = kPi;
        }
        // Headings that differ by a full turn are the same, so the difference is wrapped before it
        // is measured against the 0.3 radian spread.
        EXPECT_LE(std::fabs(wrapped(tip.angle - inward)), 0.3f + 1e-6f);
    }
    const auto segments = field.advance(kFrame, 1.0f);
    ASSERT_EQ(segments.size(), 24u);
    // Visited from the end of the list.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The segments come in reverse list order: segment 0 belongs to tip 23 and segment 23 to
        // tip 0.
        const auto& tip = before[before.size() - 1 - i];
        EXPECT_EQ(segments[i].from, tip.pos);
        // At full drive a fresh fringe tip covers 0.35 * 0.03 / 60 = 0.000175 in one frame, so the
        // tolerance has to be far smaller than that.
        EXPECT_NEAR(distance(segments[i].from, segments[i].to), 0.35f * 0.03f * kFrame, 1e-7f);
        EXPECT_FLOAT_EQ(segments[i].width, 1.0f);
        EXPECT_EQ(segments[i].generation, 0);
    }
    EXPECT_GT(field.occupancyCoverage(), 0.0f);
}

TEST(FrostTipField, OnsetFarFromFrostStartsACrystal) {
    FrostTipField field(kSeed);
    const std::uint64_t state = field.generator().state;
    field.noteOnset(0.8f, {0.5f, 0.4f});
    // One draw for the angle, two for the primary, and for each side an offset, a spread and the
    // new tip's own two: 1 + 2 + 2 * 4 = 11.
    EXPECT_EQ(drawsBetween(field, state), 11u) << "the angle, the primary's two, four for each side";
    ASSERT_EQ(field.tips().size(), 27u);
    // New tips are appended after the 24 fringe tips, the primary at 24 and its sides at 25 and
    // 26.
    const auto& primary = field.tips()[24];
    EXPECT_EQ(primary.pos, (Point2{0.5f, 0.4f}));
    EXPECT_EQ(primary.generation, 0);
    EXPECT_FLOAT_EQ(primary.energy0, 1.12f);
    EXPECT_FLOAT_EQ(primary.branchWindowLeft, 3.2f);
    EXPECT_GE(primary.tau, 6.0f);
    EXPECT_LT(primary.tau, 10.0f);
    EXPECT_FALSE(primary.isFringe);
    // The side tips sit across the heading, one on each side.
    const Point2 across{-std::sin(primary.angle), std::cos(primary.angle)};
    float sides[2];
    for (int k = 0; k < 2; ++k) {
        const auto& side = field.tips()[25 + static_cast<std::size_t>(k)];
        EXPECT_EQ(side.generation, 1);
        EXPECT_FLOAT_EQ(side.width, 0.85f);
        EXPECT_EQ(side.branchWindowLeft, 0.0f);
        const float d = distance(side.pos, primary.pos);
        EXPECT_GE(d, 0.006f - 1e-6f);
        EXPECT_LE(d, 0.011f + 1e-6f);
        // The dot product with the unit vector across the heading gives a signed offset. Its sign
        // tells on which side of the primary the tip sits.
        sides[k] = (side.pos.x - primary.pos.x) * across.x + (side.pos.y - primary.pos.y) * across.y;
        const float spread = std::fabs(wrapped(side.angle - primary.angle));
        EXPECT_GE(spread, 0.06f - 1e-6f);
        EXPECT_LE(spread, 0.14f + 1e-6f);
    }
    // The product is negative only if the two offsets have opposite signs, so this holds whichever
    // side comes first.
    EXPECT_LT(sides[0] * sides[1], 0.0f);
    EXPECT_EQ(field.advance(kFrame, 1.0f).size(), 27u);

    // Side tips near a border are kept inside it.
    FrostTipField edge(kSeed);
    // The onset lies on the left border, where a side offset of up to 0.011 could put a tip at a
    // negative x. The loop starts at 25 because the limit of 0.01 is checked for the side tips and
    // not for the primary.
    edge.noteOnset(1.0f, {0.0f, 0.5f});
    for (std::size_t i = 25; i < 27; ++i) {
        EXPECT_GE(edge.tips()[i].pos.x, 0.01f);
    }
}

TEST(FrostTipField, OnsetNearFrostGrowsFromTheNearestFrozenCell) {
    FrostTipField field(kSeed);
    field.noteOnset(1.0f, {0.5f, 0.5f});
    // Half a second of growth leaves frost around the centre. The touch below is about 0.067 away
    // from the crystal's start, well within the search distance of 0.12.
    for (int i = 0; i < 30; ++i) {
        field.advance(kFrame, 1.0f);
    }
    const Point2 touch{0.56f, 0.47f};
    // The nearest frozen cell centre within 0.12, found the long way.
    const auto& grid = field.occupancy();
    float best = kInf;
    Point2 nearest;
    // The grid is stored row by row, with y choosing the row, and a value above zero means frost.
    // This plain scan of all 64 by 64 cells gives a result that doesn't depend on how the field
    // searches.
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            const Point2 c{(static_cast<float>(column) + 0.5f) / 64, (static_cast<float>(row) + 0.5f) / 64};
            if (grid[static_cast<std::size_t>(row * 64 + column)] > 0 && distance(c, touch) <= 0.12f &&
                distance(c, touch) < best) {
                best = distance(c, touch);
                nearest = c;
            }
        }
    }
    ASSERT_LT(best, kInf) << "the crystal left no frost near the touch";
    const std::size_t before = field.tips().size();
    const std::uint64_t state = field.generator().state;
    field.noteOnset(0.5f, touch);
    // Two heading jitters plus two draws for each of the two new tips. A fresh crystal would take
    // 11, so the count also shows which way the onset went.
    EXPECT_EQ(drawsBetween(field, state), 6u);
    ASSERT_EQ(field.tips().size(), before + 2);
    for (std::size_t i = before; i < before + 2; ++i) {
        const auto& tip = field.tips()[i];
        // The tips start at the centre of the frozen cell and not at the touch, so new growth
        // joins the frost already there.
        EXPECT_EQ(tip.pos, nearest);
        EXPECT_EQ(tip.generation, 0);
        EXPECT_FLOAT_EQ(tip.width, 1.0f);
        EXPECT_FLOAT_EQ(tip.energy0, 1.0f);
        // These tips get 0.45 of a primary tip's range for tau, so 2.7 to 4.5 instead of 6 to 10.
        EXPECT_GE(tip.tau, 6.0f * 0.45f);
        EXPECT_LT(tip.tau, 10.0f * 0.45f);
    }
    // Both head the same way give or take half a radian.
    EXPECT_LE(std::fabs(wrapped(field.tips()[before].angle - field.tips()[before + 1].angle)), 1.0f);
}

TEST(FrostTipField, TipLimitStillTakesTheDraws) {
    FrostTipField field(kSeed);
    fillWithCrystals(field);
    ASSERT_EQ(field.tips().size(), 600u);
    std::uint64_t state = field.generator().state;
    // The field hasn't advanced yet, so there is no frost and the onset takes the fresh crystal
    // path. At the limit the two draws of each of the three tips fall away, and 11 - 3 * 2 = 5
    // remain.
    field.noteOnset(0.9f, {0.5f, 0.5f});
    EXPECT_EQ(field.tips().size(), 600u);
    EXPECT_EQ(drawsBetween(field, state), 5u) << "the angle and both sides' offset and spread";

    // More than 512 tips move: 512 segments, yet every tip stamps the grid.
    const auto segments = field.advance(kFrame, 1.0f);
    // The segment limit cuts the returned list and not the simulation: the other 88 tips still
    // move and leave frost.
    EXPECT_EQ(segments.size(), 512u);
    ASSERT_EQ(field.tips().size(), 600u);
    for (const auto& tip : field.tips()) {
        // A cell stores the time of its latest stamp, so a tip that was processed in this step has
        // left the current time in its cell.
        EXPECT_EQ(field.occupancy()[FrostTipField::gridIndex(tip.pos)], field.now());
    }
    // Growing an existing crystal at the limit: the two jitters only.
    state = field.generator().state;
    // The step above stamped this tip's cell, so the onset finds frost and takes the growing path
    // instead of the fresh one.
    field.noteOnset(0.9f, field.tips()[100].pos);
    EXPECT_EQ(field.tips().size(), 600u);
    EXPECT_EQ(drawsBetween(field, state), 2u);
}

TEST(FrostTipField, BranchingStopsAtTheSecondGeneration) {
    FrostTipField field(kSeed);
    std::int64_t deepest = 0;
    std::size_t fringeMost = 0;
    for (int frame = 0; frame < 60 * 12; ++frame) {
        // An onset every 1.5 seconds, eight in all, keeps new crystals coming, with x varying
        // between 0.3 and 0.6.
        if (frame % 90 == 0) {
            field.noteOnset(0.9f, {0.3f + 0.05f * static_cast<float>(frame % 7), 0.6f});
        }
        for (const auto& s : field.advance(kFrame, 1.0f)) {
            deepest = std::max(deepest, s.generation);
        }
        fringeMost = std::max<std::size_t>(
            fringeMost, static_cast<std::size_t>(std::count_if(field.tips().begin(), field.tips().end(),
                                                               [](const auto& t) { return t.isFringe; })));
        ASSERT_LE(field.tips().size(), 600u);
    }
    // Equality checks both directions: branching does reach generation 2 and never goes beyond it.
    EXPECT_EQ(deepest, 2) << "generation-1 tips branch, generation-2 tips never do";
    EXPECT_EQ(fringeMost, 24u) << "the top-up never goes past 24 fringe tips";
}

TEST(FrostTipField, FringeIsToppedUpAsItsTipsDie) {
    FrostTipField field(kSeed);
    for (int frame = 0; frame < 60 * 30; ++frame) {
        field.advance(kFrame, 1.0f);
    }
    // Fringe tips live about 1.2 tau (7 to 12 s): all of the first ones are gone by now.
    const auto fringe =
        std::count_if(field.tips().begin(), field.tips().end(), [](const auto& t) { return t.isFringe; });
    // A dead fringe tip isn't necessarily replaced in the same frame, so the count may be a little
    // under 24 at the moment of the check.
    EXPECT_GE(fringe, 20);
    EXPECT_LE(fringe, 24);
    for (const auto& tip : field.tips()) {
        // After 30 seconds a surviving first tip would have an age of about 30, so this bound
        // proves that the tips counted above are replacements.
        EXPECT_LT(tip.age, 14.0f);
    }
}

TEST(FrostTipField, MeltClearsCellsButNotTips) {
    FrostTipField field(kSeed);
    field.noteOnset(1.0f, {0.5f, 0.5f});
    for (int i = 0; i < 120; ++i) {
        field.advance(kFrame, 1.0f);
    }
    // A copy taken before the melt, so that the comparison below can show that melting leaves the
    // tips untouched.
    const auto tips = field.tips();
    ASSERT_GT(field.occupancyCoverage(), 0.0f);
    const Point2 at{0.5f, 0.5f};
    field.meltTouch(at, 0.1f);
    std::size_t keptOutside = 0;
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            const Point2 c{(static_cast<float>(column) + 0.5f) / 64, (static_cast<float>(row) + 0.5f) / 64};
            const float value = field.occupancy()[static_cast<std::size_t>(row * 64 + column)];
            // The edge counts as melted: a cell whose centre is exactly at the radius has to be
            // cleared too.
            if (distance(c, at) <= 0.1f) {
                EXPECT_EQ(value, 0.0f);
            } else if (value > 0) {
                ++keptOutside;
            }
        }
    }
    EXPECT_GT(keptOutside, 0u) << "the fringe's frost along the borders stays";
    EXPECT_EQ(field.tips(), tips);
    // With the frost melted, a touch there starts a fresh crystal.
    field.noteOnset(1.0f, at);
    // Three new tips mean a fresh crystal, while growing from frost would add two. The old tips
    // are still there, so it is the frost in the grid that decides, not nearby tips.
    EXPECT_EQ(field.tips().size(), tips.size() + 3);
    // A large radius from far outside reaches every cell.
    field.meltTouch({1e3f, 0.5f}, 1e4f);
    EXPECT_EQ(field.occupancyCoverage(), 0.0f);
    field.meltTouch({1e20f, -1e20f}, 1e30f); // squared distances overflow: nothing to clear, no fault
    EXPECT_EQ(field.tips().size(), tips.size() + 3);
}

TEST(FrostTipField, DamagedInputDoesNothing) {
    FrostTipField field(kSeed);
    // One step first gives the grid some frost and the clock a time above zero, so the comparisons
    // below would notice a cleared grid or a reset clock.
    field.advance(kFrame, 1.0f);
    const auto tips = field.tips();
    const auto grid = field.occupancy();
    const auto state = field.generator().state;
    const float now = field.now();
    for (const auto& [velocity, at] : {std::pair{kNaN, Point2{0.5f, 0.5f}},
                                       {kInf, Point2{0.5f, 0.5f}},
                                       {0.5f, Point2{kNaN, 0.5f}},
                                       {0.5f, Point2{0.5f, -kInf}}}) {
        field.noteOnset(velocity, at);
    }
    for (const auto& [at, radius] : {std::pair{Point2{0.5f, 0.5f}, kNaN},
                                     {Point2{0.5f, 0.5f}, kInf},
                                     {Point2{kInf, 0.5f}, 0.5f},
                                     {Point2{0.5f, kNaN}, 0.5f}}) {
        field.meltTouch(at, radius);
    }
    // A time step that isn't finite or is negative is refused as a whole: no segments, no draws,
    // and neither the clock nor the tips move.
    for (float dt : {kNaN, kInf, -kInf, -0.01f}) {
        EXPECT_TRUE(field.advance(dt, 1.0f).empty());
    }
    EXPECT_EQ(field.tips(), tips);
    EXPECT_EQ(field.occupancy(), grid);
    EXPECT_EQ(field.generator().state, state);
    EXPECT_EQ(field.now(), now);

    // A damaged drive sends the moving tips out of the field instead of into the grid.
    const auto segments = field.advance(kFrame, kNaN);
    EXPECT_TRUE(segments.empty());
    // No fringe tip is added in this step either, as the respawn timer starts above 0.4 seconds
    // and just two frames have passed.
    EXPECT_TRUE(field.tips().empty());
    // A far-away onset lands its side tips in a corner; the primary tip dies in its first step.
    field.noteOnset(0.5f, {1e30f, -1e30f});
    ASSERT_EQ(field.tips().size(), 3u);
    // Side tips are clamped to 0.01 and 0.99 on each axis, so the huge x ends at 0.99 and the huge
    // negative y at 0.01.
    EXPECT_EQ(field.tips()[1].pos, (Point2{0.99f, 0.01f}));
    field.advance(kFrame, 1.0f);
    for (const auto& tip : field.tips()) {
        EXPECT_LE(tip.pos.x, 1.0f);
    }
}

// The same script of onsets, one melt and uneven time steps is played several times. Equal strokes
// need the same seed, the same starting state and the same calls in the same order.
TEST(FrostTipField, ResetReplaysTheSameStrokes) {
    auto play = [](FrostTipField& field) {
        std::vector<FrostSegment> all;
        for (int frame = 0; frame < 400; ++frame) {
            if (frame % 50 == 10) {
                field.noteOnset(0.3f + 0.001f * static_cast<float>(frame),
                                {0.3f, 0.2f + 0.001f * static_cast<float>(frame)});
            }
            if (frame == 200) {
                field.meltTouch({0.3f, 0.3f}, 0.08f);
            }
            // Steps of 1, 1.1 and 1.2 frames in turn show that a replay doesn't rely on a constant
            // frame time.
            const auto segments = field.advance(kFrame * (1.0f + 0.1f * static_cast<float>(frame % 3)), 0.6f);
            all.insert(all.end(), segments.begin(), segments.end());
        }
        return all;
    };
    FrostTipField field(kSeed);
    const auto first = play(field);
    // With at most 24 fringe tips over 400 frames, the fringe alone can draw no more than 9600
    // segments. Passing 10000 proves that the crystals take part in the comparison.
    ASSERT_GT(first.size(), 10000u);
    field.reset();
    EXPECT_EQ(field.tips().size(), 24u);
    EXPECT_EQ(field.occupancyCoverage(), 0.0f);
    EXPECT_EQ(field.now(), 0.0f);
    // This can match only if reset also puts the random generator back to its seed. Otherwise the
    // second run would go on with later draws.
    EXPECT_EQ(play(field), first);
    FrostTipField twin(kSeed);
    EXPECT_EQ(play(twin), first);
    FrostTipField other(kSeed + 1);
    // A different seed has to give different strokes, or the equal results above would say nothing
    // about the seed.
    EXPECT_NE(play(other), first);
}

} // namespace
