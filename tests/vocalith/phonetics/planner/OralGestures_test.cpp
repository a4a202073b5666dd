/*
 * Checks how one phoneme record and its patch become timed tongue, lip and jaw gestures appended
 * to a caller's vector. The calls pass a label, a start time, an end time and a speed. The closure
 * comes first in the output and is shifted earlier than the span, while the supporting gestures
 * keep the span's own times. Slots a gesture leaves alone hold NaN, which is what the shared
 * helpers test to find the addressed ones.
 */
#include "phonetics/planner/OralGestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocationCounter.h"
#include "PlanTestSupport.h"
#include "phonetics/inventory/Inventory.h"

namespace {

using plan_test::addressed;
using vocalith::Gesture;
using vocalith::Slot;
using vocalith::inventory::Phoneme;
using vocalith::planner::oral_gestures_into;

Phoneme record(const char* symbol) {
    const auto r = vocalith::inventory::phoneme(symbol, 0, 0);
    EXPECT_TRUE(r) << symbol;
    return *r;
}

// With a speed of 1.55 the closure's rate comes out as 1.1925, so the argument is not copied
// straight through for a tongue-body stop. The three gestures split the slots between them: tbY
// closes at weight 40, the jaw follows at 2.2, and tbX is a hint at 0.25 that stronger neighbours
// can easily outweigh.
TEST(OralGestures, VelarStopDampsSpeedAndHoldsItsTongueBodyHintWeakly) {
    const Phoneme k = record("k");
    std::vector<Gesture> out;
    oral_gestures_into(k, k.patch, "k", out, 0.1, 0.2, 1.55);
    ASSERT_EQ(out.size(), 3u);

    const Gesture& closure = out[0];
    EXPECT_DOUBLE_EQ(*closure.rate, 1.1925);
    EXPECT_DOUBLE_EQ(*closure.linger, 0.045);
    EXPECT_FALSE(closure.group);
    EXPECT_DOUBLE_EQ(closure.onset, 0.1 - 0.024);
    EXPECT_DOUBLE_EQ(closure.releaseAt, 0.2 - 0.034);
    EXPECT_DOUBLE_EQ(closure.release, 0.03);
    EXPECT_DOUBLE_EQ(closure.weight, 40);
    EXPECT_EQ(addressed(closure), std::vector<std::size_t>{Slot::tbY});
    EXPECT_DOUBLE_EQ(closure.targets[Slot::tbY], 8.35);

    const Gesture& context = out[1];
    EXPECT_EQ(addressed(context), std::vector<std::size_t>{Slot::jaw});
    EXPECT_DOUBLE_EQ(context.targets[Slot::jaw], 0.7);
    EXPECT_DOUBLE_EQ(context.weight, 2.2);
    EXPECT_FALSE(context.rate);

    const Gesture& hint = out[2];
    EXPECT_EQ(addressed(hint), std::vector<std::size_t>{Slot::tbX});
    EXPECT_DOUBLE_EQ(hint.targets[Slot::tbX], 2.3);
    EXPECT_DOUBLE_EQ(hint.weight, 0.25);
    // Context and hint span exactly 0.1 to 0.2 with symmetric 0.05 ramps. The closure runs from
    // 0.076 to 0.166 instead.
    for (const Gesture* g : {&context, &hint}) {
        EXPECT_DOUBLE_EQ(g->onset, 0.1);
        EXPECT_DOUBLE_EQ(g->releaseAt, 0.2);
        EXPECT_DOUBLE_EQ(g->attack, 0.05);
        EXPECT_DOUBLE_EQ(g->release, 0.05);
        EXPECT_EQ(plan_test::label_of(*g), "k");
    }
}

// Lead is how far the onset precedes the start, trim how far the release precedes the end. The
// continuants "s" and "x" share a lead of 0.008 and no trim, yet "x" releases over 0.03 like "ɲ",
// so release time follows the articulator and not the manner.
TEST(OralGestures, LeadAndTrimFollowMannerAndArticulator) {
    struct Case {
        const char* symbol;
        double lead;
        double trim;
        double release;
    };
    // Continuants, tongue-body, lip and tip constrictions.
    for (const Case c :
         {Case{"s", 0.008, 0.0, 0.018}, Case{"ɲ", 0.024, 0.034, 0.03}, Case{"m", 0.022, 0.019, 0.018},
          Case{"t", 0.031, 0.02, 0.018}, Case{"x", 0.008, 0.0, 0.03}}) {
        const Phoneme r = record(c.symbol);
        std::vector<Gesture> out;
        oral_gestures_into(r, r.patch, c.symbol, out, 1.0, 1.5, 1.0);
        ASSERT_FALSE(out.empty());
        EXPECT_DOUBLE_EQ(out[0].onset, 1.0 - c.lead) << c.symbol;
        EXPECT_DOUBLE_EQ(out[0].releaseAt, 1.5 - c.trim) << c.symbol;
        EXPECT_DOUBLE_EQ(out[0].release, c.release) << c.symbol;
    }
}

// Trimming 0.02 from the end at 1.005 would release at 0.985, before the segment starts. The
// release is held at start plus 0.01 instead, which here lies past the segment's end.
TEST(OralGestures, ShortSpanStillHoldsTheClosureBriefly) {
    const Phoneme t = record("t");
    std::vector<Gesture> out;
    oral_gestures_into(t, t.patch, "t", out, 1.0, 1.005, 1.0);
    EXPECT_DOUBLE_EQ(out[0].releaseAt, 1.01);
}

TEST(OralGestures, AlveolarSupportOnlyWithoutOwnTongueBody) {
    std::vector<Gesture> out;
    const Phoneme t = record("t");
    oral_gestures_into(t, t.patch, "t", out, 0.015, 0.09, 1.55);
    // The tip closure carries the same label, so the support is picked out by the tbX slot, which
    // the closure does not address.
    const auto support = plan_test::on_slot(out, "t", Slot::tbX);
    ASSERT_EQ(support.size(), 1u);
    EXPECT_DOUBLE_EQ(support[0].targets[Slot::tbX], 3.2);
    EXPECT_DOUBLE_EQ(support[0].targets[Slot::tbY], 7.4);
    EXPECT_DOUBLE_EQ(support[0].weight, 1.2);
    EXPECT_DOUBLE_EQ(support[0].onset, 0.015);
    EXPECT_DOUBLE_EQ(support[0].releaseAt, 0.09);

    // "ɫ" carries its own tongue body (and is a lateral); "l" is a lateral too: no support.
    for (const char* s : {"ɫ", "l"}) {
        const Phoneme r = record(s);
        std::vector<Gesture> g;
        oral_gestures_into(r, r.patch, s, g, 0, 0.1, 1.3);
        // Weight 1.2 serves as the mark of the support gesture, so changing that weight in the
        // planner would make this check pass without testing anything.
        for (const Gesture& x : g) EXPECT_NE(x.weight, 1.2) << s;
    }
}

TEST(OralGestures, GlottalRecordMakesNothingAndLabelsAreCut) {
    const Phoneme h = record("h");
    std::vector<Gesture> out;
    oral_gestures_into(h, h.patch, "h", out, 0, 0.1, 1.0);
    EXPECT_TRUE(out.empty());

    // The vector is still empty after "h", so the single gesture counted below belongs to "p".
    const Phoneme p = record("p");
    // 23 ASCII bytes then a two-byte character that would straddle the 24-byte limit.
    oral_gestures_into(p, p.patch, "abcdefghijklmnopqrstuvwθ", out, 0, 0.1, 1.0);
    // A cut at exactly 24 bytes would keep half of "θ" and leave invalid UTF-8, so the whole
    // character is dropped and 23 bytes remain.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(plan_test::label_of(out[0]), "abcdefghijklmnopqrstuvw");
}

TEST(OralGestures, AppendingIntoReservedStorageAllocatesNothing) {
    // The beat sounds call this while rendering.
    const Phoneme k = record("k");
    const Phoneme ts = record("ts");
    std::vector<Gesture> out;
    out.reserve(16);
    // Counting starts after the records are fetched and the vector has room, so it covers the two
    // calls alone. They append three gestures for "k" and two for "ts", well inside the 16
    // reserved; growth past the capacity would allocate.
    testing_support::AllocationScope scope;
    oral_gestures_into(k, k.patch, "k", out, 0.0, 0.1, 1.55);
    oral_gestures_into(ts, ts.patch, "ts", out, 0.1, 0.2, 2.0);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(out.size(), 5u);
}

} // namespace
