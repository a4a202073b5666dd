/*
 * Exercises the score that holds gestures and turns them into a value, a weight and a rate for
 * each slot at a given time. Gestures enter through add_all, evaluate blends those sounding at one
 * moment, release cuts a group short and prune drops those that are over. All of these work on one
 * stored list, whose order and size the tests read back. Adding, evaluating, pruning and releasing
 * are also run under an allocation counter, since they must not touch the heap.
 */
#include "control/score/GestureScore.h"

#include "AllocationCounter.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vocalith {
namespace {

using vocalith_test::kInf;
using vocalith_test::kNaN;
// 64 samples at 48 kHz, about 1.33 ms.
constexpr double kTick = 64.0 / 48000.0;

// A gesture rising over [onset - attack, onset], holding to releaseAt, falling for `release`.
Gesture make(double attack, double onset, double releaseAt, double release, double weight = 1.0) {
    Gesture g;
    g.attack = attack;
    g.onset = onset;
    g.releaseAt = releaseAt;
    g.release = release;
    g.weight = weight;
    return g;
}

// Takes and returns the gesture by value, so calls can be nested to target several slots with one
// gesture.
Gesture on(Gesture g, std::size_t slot, double target) {
    g.targets[slot] = target;
    return g;
}

Gesture in_group(Gesture g, double group, const char* name) {
    g.group = group;
    g.label = Label(name);
    return g;
}

// Score order is kept, and a gesture without a label shows up as "-".
std::vector<std::string> names(const GestureScore& s) {
    std::vector<std::string> out;
    for (const Gesture& g : s.gestures()) out.emplace_back(g.label ? g.label->view() : "-");
    return out;
}

TEST(GestureScore, WeightFollowsTheEnvelope) {
    GestureScore s;
    const Gesture g = on(make(0.1, 1.0, 2.0, 0.2, 2.0), Slot::jaw, 1.5);
    s.add_all({&g, 1});
    // The rise runs from 0.9 to 1.0 and the fall from 2.0 to 2.2. At 0.95 and 2.1 the envelope is
    // 0.5, which times the weight of 2.0 gives 1.0; at both outer ends it is 0.
    struct Case {
        double now, weight;
    } cases[] = {{0.95, 1.0}, {1.5, 2.0}, {2.1, 1.0}, {2.2, 0.0}, {0.9, 0.0}};
    for (const Case& c : cases) {
        const SlotOutputs out = s.evaluate(c.now);
        EXPECT_NEAR(out[Slot::jaw].weight, c.weight, 1e-12) << c.now;
        // The envelope scales the weight and not the target, so a lone gesture reports its full
        // 1.5 even halfway up its rise.
        EXPECT_EQ(out[Slot::jaw].value, c.weight > 0 ? 1.5 : 0.0) << c.now;
        EXPECT_EQ(out[Slot::jaw].rate, 1.0) << c.now;
    }
}

TEST(GestureScore, BlendsTargetsByWeightAndLeavesOtherSlotsUntouched) {
    GestureScore s;
    const Gesture gs[] = {on(make(0.0, 0.0, 5.0, 0.0, 1.0), Slot::tbX, 3.0),
                          on(on(make(0.0, 0.0, 5.0, 0.0, 3.0), Slot::tbX, 4.0), Slot::pitchHz, 220.0)};
    s.add_all(gs);
    const SlotOutputs out = s.evaluate(1.0);
    // Weighted mean: (1 * 3.0 + 3 * 4.0) / 4 = 3.75, with the two weights added up to 4.0. Only
    // the second gesture targets the pitch, so its 220.0 comes through unmixed.
    EXPECT_DOUBLE_EQ(out[Slot::tbX].value, 3.75);
    EXPECT_DOUBLE_EQ(out[Slot::tbX].weight, 4.0);
    EXPECT_DOUBLE_EQ(out[Slot::pitchHz].value, 220.0);
    EXPECT_DOUBLE_EQ(out[Slot::pitchHz].weight, 3.0);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        EXPECT_EQ(out[k].rate, 1.0) << k;
        if (k == Slot::tbX || k == Slot::pitchHz) continue;
        EXPECT_EQ(out[k].value, 0.0) << k;
        EXPECT_EQ(out[k].weight, 0.0) << k;
    }
}

TEST(GestureScore, ANegativeTotalWeightYieldsNoValue) {
    GestureScore s;
    const Gesture g = on(make(0.0, 0.0, 5.0, 0.0, -1.0), Slot::lipAp, 2.0);
    s.add_all({&g, 1});
    const SlotOutput out = s.evaluate(1.0)[Slot::lipAp];
    // Dividing -2.0 by -1.0 would give back 2.0; a total weight that is not positive yields 0
    // instead.
    EXPECT_EQ(out.value, 0.0);
    EXPECT_EQ(out.weight, -1.0); // reported as is; the bank ignores weights that are not positive
}

TEST(GestureScore, RateGestureLingersOnlyOnItsOwnSlots) {
    Gesture g = on(on(make(0.1, 1.0, 2.0, 0.2), Slot::jaw, 1.0), Slot::lipAp, 0.5); // end 2.2
    g.rate = 3.0;
    // The envelope ends at 2.2, and the linger keeps the rate in force until 2.7. The weight
    // ignores the linger, so the slot can have a raised rate with no pull on its value.
    g.linger = 0.5;
    GestureScore s;
    s.add_all({&g, 1});
    struct Case {
        double now, rate, weight;
    } cases[] = {
        {0.85, 1.0, 0.0}, // before start
        {0.9, 3.0, 0.0},  // at start: envelope 0 but not finished
        {1.5, 3.0, 1.0},  // sounding
        {2.5, 3.0, 0.0},  // faded, lingering
        {2.7, 3.0, 0.0},  // last instant of the linger
        {2.8, 1.0, 0.0},  // gone
    };
    for (const Case& c : cases) {
        const SlotOutputs out = s.evaluate(c.now);
        for (std::size_t k : {std::size_t{Slot::jaw}, std::size_t{Slot::lipAp}}) {
            EXPECT_EQ(out[k].rate, c.rate) << c.now << " slot " << k;
            EXPECT_NEAR(out[k].weight, c.weight, 1e-12) << c.now << " slot " << k;
        }
        EXPECT_EQ(out[Slot::tbX].rate, 1.0) << c.now;
    }
}

TEST(GestureScore, RatesTakeTheLargestAndNeverSlowDown) {
    struct Case {
        std::optional<double> a, b;
        double expected;
    } cases[] = {{0.5, std::nullopt, 1.0}, {2.0, 3.0, 3.0}, {0.0, std::nullopt, 1.0}, {kInf, 2.0, 2.0}};
    // The result starts from 1.0, so a rate of 0.5 changes nothing, and of 2.0 and 3.0 the larger
    // wins. An infinite rate is passed over, which leaves the other gesture's 2.0.
    for (const Case& c : cases) {
        Gesture a = on(make(0.0, 0.0, 1.0, 0.0), Slot::velum, 0.5);
        Gesture b = a;
        a.rate = c.a;
        b.rate = c.b;
        a.linger = 1.0;
        GestureScore s;
        const Gesture gs[] = {a, b};
        s.add_all(gs);
        EXPECT_EQ(s.evaluate(0.5)[Slot::velum].rate, c.expected);
    }
    // A zero rate is no rate gesture: no linger after the end.
    Gesture z = on(make(0.0, 0.0, 1.0, 0.0), Slot::velum, 0.5);
    z.rate = 0.0;
    z.linger = 5.0;
    GestureScore s;
    s.add_all({&z, 1});
    // 2.0 lies well inside a linger of 5 s after the end at 1.0, so the rate is back at 1.0 only
    // because zero does not count as a rate.
    EXPECT_EQ(s.evaluate(2.0)[Slot::velum].rate, 1.0);
}

TEST(GestureScore, NonFiniteGesturesNeverReachTheOutput) {
    const Gesture gs[] = {
        on(make(0.0, 0.0, 5.0, 0.0, kInf), Slot::jaw, 1.0),
        on(make(0.0, 0.0, 5.0, 0.0, 1.0), Slot::tbX, kInf),
        on(make(0.0, 0.0, 5.0, 0.0, 1.0), Slot::tbX, -kInf),
        on(make(0.0, 0.0, 5.0, 0.0, kNaN), Slot::tbY, 5.0),
        on(make(kNaN, kNaN, kNaN, kNaN, 1.0), Slot::ttX, 5.0),
    };
    // The pair of infinite targets on tbX matters because their sum would be NaN, which a check of
    // the sum for infinity alone would miss.
    GestureScore s;
    s.add_all(gs);
    // The query time may be NaN or infinite too, and the outputs must still be finite.
    for (double now : {1.0, kNaN, kInf}) {
        for (const SlotOutput& o : s.evaluate(now)) {
            EXPECT_TRUE(std::isfinite(o.value));
            EXPECT_TRUE(std::isfinite(o.weight));
            EXPECT_TRUE(std::isfinite(o.rate));
        }
    }
}

TEST(GestureScore, PrunesAtTenthOfSecondCrossingsAfterTheGrace) {
    const Gesture done = in_group(make(0.0, 0.5, 0.8, 0.2), 1, "done"); // keep-until 1.0
    const Gesture later = in_group(make(0.0, 5.0, 6.0, 0.0), 1, "later");
    const Gesture gs[] = {later, done, later};

    GestureScore s;
    s.add_all(gs);
    // Pruning happens only when the tick from now - dt to now crosses a multiple of 0.1. From 1.14
    // to 1.15 there is none; from 1.1905 to 1.2005 the tick crosses 1.2, and 1.2005 - 0.2 is past
    // the keep-until time of 1.0.
    s.prune(1.15, 0.01);   // no crossing
    s.prune(1.1005, 0.01); // crossing, but 1.1005 - 0.2 < 1.0
    EXPECT_EQ(s.size(), 3u);
    s.prune(1.2005, 0.01);
    EXPECT_EQ(names(s), (std::vector<std::string>{"later", "later"}));

    // Ticking like the engine: removed at the first crossing with now - 0.2 >= 1.0.
    GestureScore t;
    t.add_all(gs);
    double removedAt = -1.0;
    // The bound of 2000 ticks, about 2.7 s, ends the loop even if nothing is removed; removedAt
    // then stays negative and the assertion below reports it.
    for (int i = 0; i < 2000 && removedAt < 0.0; ++i) {
        const double now = i * kTick;
        t.prune(now, kTick);
        if (t.size() == 2) removedAt = now;
    }
    ASSERT_GT(removedAt, 0.0);
    EXPECT_GE(removedAt - 0.2, 1.0);
    EXPECT_LT(removedAt - kTick, 1.2); // the previous tick was before the crossing
}

TEST(GestureScore, FirstTickNeverPrunes) {
    // Over since -8.0, so the grace period has long passed. The first tick, from -kTick to 0,
    // reaches a multiple of 0.1 and still must not remove it.
    const Gesture old = make(0.0, -9.0, -8.0, 0.0);
    GestureScore s;
    s.add_all({&old, 1});
    s.prune(0.0, kTick);
    EXPECT_EQ(s.size(), 1u);
    // A NaN time removes nothing either.
    s.prune(kNaN, kTick);
    EXPECT_EQ(s.size(), 1u);
}

TEST(GestureScore, ReleaseCutsOnlyTheGroupAndKeepsOrder) {
    const Gesture gs[] = {
        in_group(make(0.1, 1.7, 3.0, 0.2), 100, "future"),   // starts at 1.6
        in_group(make(0.1, 1.0, 3.0, 0.2), 100, "holding"),  //
        in_group(make(0.1, 1.0, 3.0, 0.2), 101, "other"),    //
        in_group(make(0.1, 0.5, 1.4, 0.3), 100, "falling"),  // already falling at 1.5
        in_group(make(0.1, 1.6, 3.0, 0.2), 100, "at-start"), // starts exactly at 1.5
        in_group(make(0.1, 1.0, 3.0, 0.2), 100.5, "near"),   // groups match exactly
        make(0.1, 1.0, 3.0, 0.2),                            // no group
    };
    GestureScore s;
    s.add_all(gs);
    // Members of group 100 that have not begun are dropped, including the one starting exactly
    // now. The holding one gets releaseAt 1.5, while the falling one keeps 1.4, since a later
    // release would prolong it.
    s.release(100, 1.5);
    EXPECT_EQ(names(s), (std::vector<std::string>{"holding", "other", "falling", "near", "-"}));
    const auto kept = s.gestures();
    EXPECT_EQ(kept[0].releaseAt, 1.5);
    EXPECT_EQ(kept[0].onset, 1.0);
    EXPECT_EQ(kept[1].releaseAt, 3.0);
    EXPECT_EQ(kept[2].releaseAt, 1.4);
    EXPECT_EQ(kept[3].releaseAt, 3.0);
    EXPECT_EQ(kept[4].releaseAt, 3.0);
    EXPECT_DOUBLE_EQ(envelope(kept[0], 1.5), 1.0);
    // The 0.2 s fall now begins at 1.5, so 1.6 is its midpoint.
    EXPECT_NEAR(envelope(kept[0], 1.6), 0.5, 1e-12);
}

TEST(GestureScore, ReleaseWhileRisingFallsFromTheReachedLevel) {
    for (double fraction : {0.1, 0.25, 0.5, 0.9}) {
        const Gesture g = in_group(make(0.2, 2.0, 3.0, 0.4), 101, "rise"); // start 1.8
        GestureScore s;
        s.add_all({&g, 1});
        const double now = 1.8 + fraction * 0.2;
        const double before = envelope(s.gestures()[0], now);
        // Releasing during the rise moves releaseAt back in time until the falling curve passes
        // through the level already reached, so the strength does not jump. Halfway up, at 1.9,
        // the level is 0.5; the 0.4 s fall must then be half over, which puts releaseAt at 1.7.
        s.release(101, now);
        const Gesture& cut = s.gestures()[0];
        // The onset moves along with it, so no part of the rise or hold is left after the cut.
        EXPECT_EQ(cut.onset, cut.releaseAt) << fraction;
        EXPECT_LE(cut.releaseAt, now) << fraction;
        EXPECT_NEAR(envelope(cut, now), before, 1e-9) << fraction;
        EXPECT_LT(envelope(cut, now + 0.01), before) << fraction;
        if (fraction == 0.5) {
            EXPECT_NEAR(cut.releaseAt, now - 0.2, 1e-12); // r / 2 back
        }
    }
}

TEST(GestureScore, AddingBeyondCapacityKeepsTheFirstThatFit) {
    GestureScore s;
    // Leaves exactly four places free, so of the twenty extra gestures only those with onsets 0 to
    // 3 are taken.
    std::vector<Gesture> filler(GestureScore::kCapacity - 4, make(0.0, 0.0, 1.0, 0.0));
    s.add_all(filler);
    std::vector<Gesture> extra;
    for (int i = 0; i < 20; ++i) extra.push_back(in_group(make(0.0, i, i, 0.0), 7, "x"));
    {
        testing_support::AllocationScope scope;
        s.add_all(extra);
        s.add_all(extra); // already full: nothing happens
        EXPECT_EQ(scope.Count(), 0);
    }
    ASSERT_EQ(s.size(), GestureScore::kCapacity);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.gestures()[GestureScore::kCapacity - 4 + i].onset, i);
    }
}

TEST(GestureScore, RenderPathAllocatesNothingEvenAfterAMove) {
    GestureScore built;
    // The receiving score must still add without allocating, so its room has to survive the move.
    GestureScore s = std::move(built);
    std::vector<Gesture> plan;
    for (int i = 0; i < 4000; ++i) {
        // Spreads the gestures over slots 0 to 16 and groups 100 to 102, so blending and releasing
        // both meet mixed entries.
        plan.push_back(in_group(on(make(0.05, 0.1 * i, 0.1 * i + 0.2, 0.05), i % 17, 1.0), 100 + i % 3, "p"));
    }
    // Opened only after the plan is built, because the growth of that vector would be counted too.
    testing_support::AllocationScope scope;
    for (int k = 0; k < 4; ++k) s.add_all(plan);
    double now = 0.0;
    for (int i = 0; i < 500; ++i, now += kTick) {
        const SlotOutputs out = s.evaluate(now);
        EXPECT_TRUE(std::isfinite(out[0].value));
        s.prune(now, kTick);
        // Every 50 ticks one group is released: i = 0, 50 and 100 pick groups 100, 102 and 101, so
        // all three take their turn.
        if (i % 50 == 0) s.release(100 + i % 3, now);
    }
    EXPECT_EQ(scope.Count(), 0);
}

} // namespace
} // namespace vocalith
