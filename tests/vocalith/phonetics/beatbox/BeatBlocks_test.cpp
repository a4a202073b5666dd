/*
 * Checks the building steps from which beat sounds are put together as a flat list of gestures. A
 * step either appends gestures to the list or reworks those from a given index to the end, so a
 * caller notes the list size before it adds a block and passes that index on. Gestures before the
 * index must stay untouched. NaN lengths and attacks pass through unchanged instead of being
 * replaced by a limit.
 */
#include "phonetics/beatbox/BeatBlocks.h"

#include "control/articulators/ControlVector.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vocalith::beatbox {
namespace {

using vocalith_test::kNaN;

Gesture weighted(double weight, double attack = 0.03) {
    Gesture g;
    g.weight = weight;
    g.attack = attack;
    g.release = 0.05;
    return g;
}

// Weight tells a constriction from a supporting move: 40 and above is sharpened, 39.9 is not. The
// first gesture is heavy enough but lies before index 1.
TEST(BeatBlocks, SharpenTouchesOnlyTheBlocksConstrictions) {
    std::vector<Gesture> out = {weighted(40), weighted(40), weighted(39.9), weighted(60)};
    sharpen(out, 1, 3.5, 0.01);
    EXPECT_FALSE(out[0].rate.has_value()); // before the block
    EXPECT_EQ(out[0].release, 0.05);
    EXPECT_EQ(out[1].rate, 3.5);
    EXPECT_EQ(out[1].release, 0.01);
    EXPECT_FALSE(out[2].rate.has_value());
    EXPECT_EQ(out[3].rate, 3.5);
}

// The cap is 0.008 s and only ever lowers a value.
TEST(BeatBlocks, AttackCapLowersLongAttacksOnlyAndKeepsNaN) {
    std::vector<Gesture> out = {weighted(1, 0.05), weighted(1, 0.05), weighted(1, 0.004), weighted(1, kNaN)};
    cap_attacks(out, 1);
    EXPECT_EQ(out[0].attack, 0.05);
    EXPECT_EQ(out[1].attack, 0.008);
    EXPECT_EQ(out[2].attack, 0.004);
    EXPECT_TRUE(std::isnan(out[3].attack));
}

TEST(BeatBlocks, DroppingTongueBodyMovesKeepsTheOrderOfTheRest) {
    std::vector<Gesture> out(5);
    // The weights serve as name tags, so the survivors 0, 1 and 3 show both what was removed and
    // that the order held. Only tbX counts as a tongue body move here; the tbY gesture stays.
    for (std::size_t i = 0; i < out.size(); ++i) out[i].weight = static_cast<double>(i);
    out[0].targets[Slot::tbX] = 3.0; // before the block: kept
    out[2].targets[Slot::tbX] = 3.2;
    out[3].targets[Slot::tbY] = 7.4;
    out[4].targets[Slot::tbX] = 2.0;
    drop_tongue_body_moves(out, 1);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].weight, 0.0);
    EXPECT_EQ(out[1].weight, 1.0);
    EXPECT_EQ(out[2].weight, 3.0);
}

TEST(BeatBlocks, BlowPushesBreathAndLetsTheHissOutlastIt) {
    std::vector<Gesture> out;
    blow(-0.03, 0.2, 1.5, 0.4, 0.09, Label("x"), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].targets[Slot::aspiration], 0.4);
    EXPECT_DOUBLE_EQ(out[0].onset, -0.03);
    // The hiss is held until the push has died away and a little longer: 0.2 + 0.09 + 0.02.
    EXPECT_DOUBLE_EQ(out[0].releaseAt, 0.31);
    EXPECT_EQ(out[0].attack, 0.02);
    EXPECT_EQ(out[0].release, 0.03);
    EXPECT_EQ(out[0].weight, 6.0);
    EXPECT_EQ(out[1].targets[Slot::lungDrive], 1.5);
    // The push leads the hiss by 0.01 s, so there is breath when the hiss begins.
    EXPECT_DOUBLE_EQ(out[1].onset, -0.04);
    EXPECT_EQ(out[1].releaseAt, 0.2);
    EXPECT_EQ(out[1].attack, 0.02);
    EXPECT_EQ(out[1].release, 0.09);
    EXPECT_EQ(out[1].weight, 1.0);
    for (const Gesture& g : out) {
        EXPECT_EQ(g.label->view(), "x");
        EXPECT_FALSE(g.rate.has_value());
    }
}

TEST(BeatBlocks, ConsonantAppliesTheChangesAndSkipsUnknownSymbols) {
    std::vector<Gesture> out;
    consonant("Q", {}, Label("B"), out, -0.075, 0.0, 2.0, 0, 0);
    EXPECT_TRUE(out.empty());

    // A change to a slot the consonant already uses replaces its target, while a change to another
    // slot, here the jaw, is appended as a gesture of its own.
    consonant("p", {{Slot::lipAp, -0.08}, {Slot::jaw, 0.3}}, Label("B"), out, -0.075, 0.0, 2.0, 0, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].targets[Slot::lipAp], -0.08);
    EXPECT_EQ(out[0].rate, 2.0);
    EXPECT_EQ(out[1].targets[Slot::jaw], 0.3);
    EXPECT_EQ(out[1].label->view(), "B");
}

TEST(BeatBlocks, LengthClampKeepsNaN) {
    EXPECT_EQ(clamp_length(0.01, 0.09, 0.26), 0.09);
    EXPECT_EQ(clamp_length(0.5, 0.09, 0.26), 0.26);
    EXPECT_EQ(clamp_length(0.16, 0.09, 0.26), 0.16);
    EXPECT_TRUE(std::isnan(clamp_length(kNaN, 0.09, 0.26)));
}

} // namespace
} // namespace vocalith::beatbox
