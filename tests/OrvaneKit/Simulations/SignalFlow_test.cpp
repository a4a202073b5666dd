// The signal-flow skin's geometry and its light streaks.
#include "OrvaneKit/Simulations/SignalFlowLayout.h"
#include "SimTestValues.h"
#include "OrvaneKit/Simulations/SignalFlowPulses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using OrvaneKit::NodeID;
using OrvaneKit::Point2;
using OrvaneKit::SignalFlowLayout;
using OrvaneKit::SignalFlowPulses;
using OrvaneKit::Streak;
using OrvaneKit::WireID;

namespace {

using SimTestValues::kNaN;

// Compares the two axes separately, so the tolerance bounds each coordinate and not the
// straight-line distance. A NaN coordinate fails here, because EXPECT_NEAR needs a difference it
// can compare.
void expectNear(Point2 actual, Point2 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The unit is the smaller of width and height over the design's own size, and the space left over
// is split evenly on both sides. The square shows both steps: 580 / 1160 gives 0.5, the design is
// then 325 high, and (580 - 325) / 2 moves everything down by 127.5.
TEST(SignalFlowLayout, ChoosesScalesAndCentresTheDesign) {
    const struct {
        const char* name;
        Point2 size;
        bool chain;
        float unit;
        bool landscape;
        std::size_t nodeCount;
        // One node stands for the whole layout in each row: its centre shows scale and offset
        // together, while its radius shows the scale alone.
        NodeID probe;
        Point2 probeCenter;
        float probeRadius;
    } rows[] = {
        {"design size", {1160, 650}, false, 1.0f, true, 9, NodeID::bell, {180, 238}, 44},
        {"wide: centred horizontally", {2320, 650}, false, 1.0f, true, 9, NodeID::bell, {760, 238}, 44},
        {"square takes classic landscape",
         {580, 580},
         false,
         0.5f,
         true,
         9,
         NodeID::out,
         {554, 125 + 127.5f},
         10},
        {"portrait", {650, 1160}, false, 1.0f, false, 9, NodeID::out, {325, 1010}, 22},
        {"portrait halved", {325, 580}, false, 0.5f, false, 9, NodeID::touch, {220, 60}, 12},
        {"exciter chain", {1160, 650}, true, 1.0f, true, 14, NodeID::slotB, {170, 330}, 28},
        {"exciter chain on a portrait area stays landscape, centred vertically",
         {600, 900},
         true,
         0.5172414f,
         true,
         14,
         NodeID::notes,
         {60 * 0.5172414f, 250 * 0.5172414f + 281.89655f},
         26 * 0.5172414f},
        {"NaN size is not landscape", {kNaN, 100}, false, kNaN, false, 9, NodeID::bell, {kNaN, kNaN}, kNaN},
    };
    for (const auto& row : rows) {
        const SignalFlowLayout layout(row.size, row.chain);
        EXPECT_EQ(layout.exciterChain, row.chain) << row.name;
        EXPECT_EQ(layout.landscape, row.landscape) << row.name;
        // Fatal, unlike the checks around it, so a wrong node set ends the test before the probe
        // is looked up and its numbers are compared.
        ASSERT_EQ(layout.nodes.size(), row.nodeCount) << row.name;
        const auto& node = layout.nodes.at(row.probe);
        // NaN compares unequal even to itself, so the float checks below could not pass for this
        // row. Its remaining point is that the node set is still complete and the orientation test
        // comes out false.
        if (std::isnan(row.unit)) {
            EXPECT_TRUE(std::isnan(layout.unit)) << row.name;
            continue;
        }
        EXPECT_FLOAT_EQ(layout.unit, row.unit) << row.name;
        EXPECT_NEAR(node.center.x, row.probeCenter.x, 1e-4f) << row.name;
        EXPECT_NEAR(node.center.y, row.probeCenter.y, 1e-4f) << row.name;
        EXPECT_FLOAT_EQ(node.radius, row.probeRadius) << row.name;
    }
    // The vertical offset of the letterboxed exciter-chain design.
    const SignalFlowLayout letterboxed({600, 900}, true);
    // The first point of mixToEnv sits at y = 250 in design units, so taking off 250 units leaves
    // just the offset: 650 * 0.5172414 is 336.207, and (900 - 336.207) / 2 is 281.897.
    EXPECT_NEAR(letterboxed.wires.at(WireID::mixToEnv).points[0].y - 250 * letterboxed.unit, 281.89655f,
                1e-4f);
}

// The static wire sets and the wires a layout really builds have to agree, since code may take its
// ids from one and look up points in the other.
TEST(SignalFlowLayout, WireSetsMatchTheDesigns) {
    const auto& classic = SignalFlowLayout::classicWires();
    const auto& chain = SignalFlowLayout::chainWires();
    // Ties the classic set to the order of allWireIDs: its first ten entries are the classic
    // wires, so inserting or moving an id near the front breaks this.
    EXPECT_EQ(classic, (std::set<WireID>(OrvaneKit::allWireIDs.begin(), OrvaneKit::allWireIDs.begin() + 10)));
    EXPECT_EQ(chain.size(), 17u);
    EXPECT_FALSE(chain.contains(WireID::bellToA));
    // The portrait size is here because orientation moves the wires without changing which ones
    // exist. Only the chain flag picks the set.
    for (const auto& [size, isChain] :
         {std::pair{Point2{1160, 650}, false}, {Point2{650, 1160}, false}, {Point2{1160, 650}, true}}) {
        const SignalFlowLayout layout(size, isChain);
        std::set<WireID> ids;
        for (const auto& [id, wire] : layout.wires) {
            ids.insert(id);
            // Two points are the least that make a segment, so every wire has a first and a last
            // point to travel between.
            EXPECT_GE(wire.points.size(), 2u);
        }
        // Comparing whole sets catches a wire too many as well as one missing.
        EXPECT_EQ(ids, isChain ? chain : classic);
        EXPECT_EQ(layout.nodes.contains(NodeID::bell), !isChain);
    }
    EXPECT_EQ(OrvaneKit::allNodeIDs.size(), 15u);
    EXPECT_EQ(OrvaneKit::allWireIDs.size(), 18u);
}

// Lengths are in scaled view units, not design units. Halving the area turns 550 into 275, while
// doubling only the width keeps 550 and moves the start from x = 402 to 982, by half of the extra
// 1160.
TEST(SignalFlowLayout, WirePointsAndLengths) {
    const struct {
        const char* name;
        Point2 size;
        bool chain;
        WireID wire;
        Point2 first;
        float length;
    } rows[] = {
        {"classic fbUp", {1160, 650}, false, WireID::fbUp, {402, 560}, 550},
        {"classic fbUp, wide", {2320, 650}, false, WireID::fbUp, {982, 560}, 550},
        {"classic fbUp, half size", {580, 325}, false, WireID::fbUp, {201, 280}, 275},
        {"portrait fbUp", {650, 1160}, false, WireID::fbUp, {466, 950}, 386 + 800 + 74.21590f},
        {"chain busToFilter", {1160, 650}, true, WireID::busToFilter, {198, 158}, 404},
        {"chain fbToB", {1160, 650}, true, WireID::fbToB, {580, 519}, 32},
    };
    for (const auto& row : rows) {
        const SignalFlowLayout layout(row.size, row.chain);
        const auto& wire = layout.wires.at(row.wire);
        expectNear(wire.points.front(), row.first, 1e-4f, row.name);
        EXPECT_NEAR(wire.length, row.length, 1e-3f) << row.name;
        // Exact equality on purpose: the stored length must be what length() gives for the final,
        // scaled points. Scaling a design length instead could differ in the last bits.
        EXPECT_EQ(wire.length, SignalFlowLayout::length(wire.points)) << row.name;
    }
    const SignalFlowLayout layout({1160, 650}, false);
    // From (402, 560) the answer fits 256 to the left and then 44 up, which together make 300, so
    // the walk has turned a corner on the way.
    expectNear(SignalFlowLayout::point(layout.wires.at(WireID::fbUp).points, 300), {146, 516}, 1e-4f,
               "fbUp at 300");
}

TEST(SignalFlowLayout, PointAlongAndLengthOfPolylines) {
    // The segments measure 5, 0 and 6, which makes 11 in all. The repeated corner is there because
    // interpolating inside a zero-length segment would divide by zero.
    const std::vector<Point2> path{{0, 0}, {3, 4}, {3, 4}, {3, 10}};
    const struct {
        const char* name;
        std::vector<Point2> points;
        float distance;
        Point2 expected;
    } rows[] = {
        {"no points", {}, 5, {0, 0}},
        {"one point", {{7, 8}}, 5, {7, 8}},
        {"negative gives the first", path, -2, {0, 0}},
        {"NaN gives the first", path, kNaN, {0, 0}},
        {"inside the first segment", path, 2.5f, {1.5f, 2}},
        {"on a corner", path, 5, {3, 4}},
        {"after a zero-length segment", path, 7, {3, 6}},
        {"at the end", path, 11, {3, 10}},
        {"beyond the end gives the last", path, 1e30f, {3, 10}},
        {"zero-length first segment gives its start", {{1, 1}, {1, 1}, {3, 1}}, 0, {1, 1}},
    };
    for (const auto& row : rows) {
        // Distance 7 shows the walk: 5 goes on the first segment, nothing on the repeated point,
        // and the last 2 lead from (3, 4) to (3, 6). Distances outside the path are held to its
        // ends, and an empty path gives the origin.
        expectNear(SignalFlowLayout::point(row.points, row.distance), row.expected, 1e-6f, row.name);
    }
    EXPECT_EQ(SignalFlowLayout::length(std::vector<Point2>{}), 0.0f);
    EXPECT_EQ(SignalFlowLayout::length(std::vector<Point2>{{4, 4}}), 0.0f);
    EXPECT_EQ(SignalFlowLayout::length(path), 11.0f);
}

// ---- pulses

struct Expected {
    WireID wire;
    double born;
    // Defaults to false so that rows for ordinary streaks can leave it out.
    bool isFeedback = false;
};

// Order counts, since streaks are compared index by index. The fatal size check protects the
// indexing, but it returns only from this helper, so the calling test carries on with its next
// case.
void expectStreaks(const std::vector<Streak>& actual, const std::vector<Expected>& expected,
                   const char* name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].wire, expected[i].wire) << name << " #" << i;
        // Birth times are sums such as 10 + 0.04, so they are compared within a few rounding steps
        // and not bit for bit.
        EXPECT_DOUBLE_EQ(actual[i].born, expected[i].born) << name << " #" << i;
        EXPECT_EQ(actual[i].isFeedback, expected[i].isFeedback) << name << " #" << i;
    }
}

// An event adds its whole route at once, and the later wires get birth times in the future. A
// streak's birth is the event time plus a fixed delay for its wire, as in 10 + 0.26 for aToCloud
// after a note at 10.
TEST(SignalFlowPulses, EventsAppendTheirRoutes) {
    SignalFlowPulses note;
    note.noteOn(10);
    expectStreaks(note.streaks,
                  {{WireID::bellToA, 10.04},
                   {WireID::aToCloud, 10.26},
                   {WireID::cloudToDelay, 10.55},
                   {WireID::delayToVerb, 10.66},
                   {WireID::verbToOut, 10.82}},
                  "noteOn");
    SignalFlowPulses strum;
    strum.strum(2);
    expectStreaks(strum.streaks,
                  {{WireID::touchToB, 2.02},
                   {WireID::bToCloud, 2.22},
                   {WireID::cloudToDelay, 2.52},
                   {WireID::delayToVerb, 2.64},
                   {WireID::verbToOut, 2.80}},
                  "strum");
    // All four chain cases end in this same run with the same delays, whichever way the note
    // reached the filter, so only the heads differ between the rows.
    const std::vector<Expected> tail{{WireID::filterToA, 1.27},
                                     {WireID::aToCloud, 1.38},
                                     {WireID::cloudToDelay, 1.60},
                                     {WireID::delayToVerb, 1.70},
                                     {WireID::verbToOut, 1.84}};
    // Takes the head by value and extends that copy, which leaves the shared tail unchanged for
    // the next row.
    auto withTail = [&](std::vector<Expected> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct {
        const char* name;
        // The second flag has an effect only together with the first: on the bus route, slot B
        // adds no streaks.
        bool perVoice, slotB;
        std::vector<Expected> expected;
    } chainRows[] = {
        {"per voice with slot B", true, true,
         withTail({{WireID::notesToA, 1.02},
                   {WireID::aToMix, 1.09},
                   {WireID::notesToB, 1.02},
                   {WireID::bToMix, 1.09},
                   {WireID::mixToEnv, 1.15},
                   {WireID::envToFilter, 1.21}})},
        {"per voice without slot B", true, false,
         withTail({{WireID::notesToA, 1.02},
                   {WireID::aToMix, 1.09},
                   {WireID::mixToEnv, 1.15},
                   {WireID::envToFilter, 1.21}})},
        {"bus", false, false, withTail({{WireID::notesToA, 1.02}, {WireID::busToFilter, 1.09}})},
        {"bus ignores slot B", false, true,
         withTail({{WireID::notesToA, 1.02}, {WireID::busToFilter, 1.09}})},
    };
    for (const auto& row : chainRows) {
        // A new object for each row, because streaks pile up across events and would spoil the
        // next row's count.
        SignalFlowPulses pulses;
        pulses.chainNoteOn(1, row.perVoice, row.slotB);
        expectStreaks(pulses.streaks, row.expected, row.name);
    }
}

TEST(SignalFlowPulses, KeepsTheNewest140) {
    SignalFlowPulses pulses;
    // 29 notes of five streaks make 145, five more than are kept.
    for (int i = 0; i < 29; ++i) {
        pulses.noteOn(0.001 * i);
    }
    ASSERT_EQ(pulses.streaks.size(), 140u);
    // The whole first note-on (five streaks) went.
    EXPECT_EQ(pulses.streaks.front().wire, WireID::bellToA);
    // The front now comes from the second note, at 0.001, and the back from the last one, at
    // 0.028. The cap therefore removes from the front and keeps the order of the rest.
    EXPECT_DOUBLE_EQ(pulses.streaks.front().born, 0.001 + 0.04);
    EXPECT_EQ(pulses.streaks.back().wire, WireID::verbToOut);
    EXPECT_DOUBLE_EQ(pulses.streaks.back().born, 0.028 + 0.82);
}

TEST(SignalFlowPulses, FeedbackSpawnsAtItsInterval) {
    // So long that no streak reaches the end during a row: at 230 units a second, 1.43 seconds
    // cover about 329. The streaks left are therefore exactly the ones spawned.
    const std::map<WireID, float> lengths{{WireID::fbDown, 1e6f}};
    const struct {
        const char* name;
        float level;
        // The times sit on both sides of the interval. At level 0.5, a step at 0.714 is just too
        // early and 0.715 spawns. The next wait counts from 0.715, so 1.0 is too soon and 1.43 is
        // late enough.
        std::vector<double> steps;
        std::vector<double> spawns;
    } rows[] = {
        {"0.5: at once, then 0.714 s later", 0.5f, {0, 0.3, 0.714, 0.715, 1.0, 1.43}, {0, 0.715, 1.43}},
        {"1: every 0.4167 s", 1.0f, {5, 5.4, 5.42}, {5, 5.42}},
        {"exactly 0.1 spawns nothing", 0.1f, {0, 10, 20}, {}},
        {"NaN spawns nothing", kNaN, {0, 10, 20}, {}},
    };
    for (const auto& row : rows) {
        SignalFlowPulses pulses;
        for (double now : row.steps) {
            pulses.step(now, row.level, lengths, 1);
        }
        std::vector<Expected> expected;
        for (double born : row.spawns) {
            expected.push_back({WireID::fbDown, born, true});
        }
        expectStreaks(pulses.streaks, expected, row.name);
        if (!row.spawns.empty()) {
            // Compared exactly, as the spawn time is the step's own time and not the moment at
            // which the interval ran out.
            EXPECT_EQ(pulses.lastFbSpawn, row.spawns.back()) << row.name;
        } else {
            // The starting value lies so far in the past that the first step with enough level
            // spawns at once. Finding it unchanged shows that nothing was spawned.
            EXPECT_EQ(pulses.lastFbSpawn, -1e9) << row.name;
        }
    }
}

// A streak goes when its head has passed the wire's length plus a trail of 34 units. Ordinary
// heads cover 340 units a second, so on 100 units the limit of 134 falls between 0.394 s (133.96)
// and 0.395 s (134.3). Feedback runs at 230 and needs until about 0.583 s.
TEST(SignalFlowPulses, StreaksExpireOffTheEndOfTheirWires) {
    // verbToOut and fbToB are left out on purpose: a wire without a length counts as zero long, so
    // its streak lasts only for the trail, 34 / 340 = 0.1 s.
    const std::map<WireID, float> lengths{{WireID::aToCloud, 100}, {WireID::fbUp, 100}};
    const struct {
        const char* name;
        Streak streak;
        float unit;
        // The two times bracket the limit closely. With unit 2 the speed is 680 and the trail 68,
        // but the wire stays 100: 0.247 s after birth the head is at 167.96, and at 0.248 s it is
        // at 168.64, past 168.
        double keptAt, droppedAt;
    } rows[] = {
        {"ordinary on 100 units", {WireID::aToCloud, 0, false}, 1, 0.394, 0.395},
        {"feedback on 100 units", {WireID::fbUp, 0, true}, 1, 0.582, 0.583},
        {"ordinary without a length", {WireID::verbToOut, 0, false}, 1, 0.0999, 0.1001},
        {"feedback without a length", {WireID::fbToB, 0, true}, 1, 0.1478, 0.1479},
        {"unit 2 doubles the trail, not the wire", {WireID::aToCloud, 1, false}, 2, 1.247, 1.248},
        {"born in the future waits", {WireID::aToCloud, 50, false}, 1, 0, 50.395},
    };
    for (const auto& row : rows) {
        SignalFlowPulses pulses;
        pulses.streaks = {row.streak};
        // Level 0 keeps feedback from spawning, so the count is about the row's own streak. A
        // streak not yet born has a negative head distance and stays.
        pulses.step(row.keptAt, 0, lengths, row.unit);
        EXPECT_EQ(pulses.streaks.size(), 1u) << row.name;
        pulses.step(row.droppedAt, 0, lengths, row.unit);
        EXPECT_TRUE(pulses.streaks.empty()) << row.name;
    }
}

TEST(SignalFlowPulses, FeedbackComesBackUpInItsPlace) {
    // The limits include the trail of 34: 84 on fbDown and 94 on fbUp. aToCloud is long enough for
    // its two streaks to outlast the test and mark the positions on either side.
    const std::map<WireID, float> lengths{{WireID::fbDown, 50}, {WireID::fbUp, 60}, {WireID::aToCloud, 1000}};
    SignalFlowPulses pulses;
    pulses.streaks = {{WireID::aToCloud, 0, false}};
    pulses.step(0, 0.5f, lengths, 1); // spawns on fbDown
    // Added by hand after the spawn, so the feedback streak has a neighbour on both sides. A
    // handover that erased and appended would show up as a changed order.
    pulses.streaks.push_back({WireID::aToCloud, 0.1, false});
    pulses.step(0.3, 0, lengths, 1); // 69 of 84: still going down
    expectStreaks(pulses.streaks, {{WireID::aToCloud, 0}, {WireID::fbDown, 0, true}, {WireID::aToCloud, 0.1}},
                  "going down");
    // The new birth time is that of the step, 0.37, and not the moment the limit was crossed, 84 /
    // 230 = 0.365. The level must be 0 from here on, or another streak would be due 0.714 s after
    // the first.
    pulses.step(0.37, 0, lengths, 1); // 85.1 of 84: hands over to fbUp, born now, in its place
    expectStreaks(pulses.streaks,
                  {{WireID::aToCloud, 0}, {WireID::fbUp, 0.37, true}, {WireID::aToCloud, 0.1}},
                  "handed over");
    pulses.step(0.37 + 0.408, 0, lengths, 1); // 93.8 of 94
    EXPECT_EQ(pulses.streaks.size(), 3u);
    pulses.step(0.37 + 0.41, 0, lengths, 1); // fbUp runs off and is dropped: nothing travels fbToB
    expectStreaks(pulses.streaks, {{WireID::aToCloud, 0}, {WireID::aToCloud, 0.1}}, "dropped");
}

// Distance is the age times the speed times the unit: 0.5 * 340 * 2 = 340, or 0.5 * 230 * 2 = 230
// for feedback. Before birth it is negative and is not held at zero.
TEST(SignalFlowPulses, HeadDistance) {
    const struct {
        Streak streak;
        double now;
        float unit;
        float expected;
    } rows[] = {
        {{WireID::bellToA, 1, false}, 1.5, 2, 340},
        {{WireID::fbDown, 1, true}, 1.5, 2, 230},
        {{WireID::bellToA, 1, false}, 0.5, 1, -170},
        {{WireID::bellToA, 1e9, false}, 1e9 + 0.25, 1, 85},
    };
    for (const auto& row : rows) {
        // The row at 1e9 needs the subtraction done in double. Floats are 64 apart at that size,
        // so narrowing the times first would lose the quarter second.
        EXPECT_FLOAT_EQ(SignalFlowPulses::headDistance(row.streak, row.now, row.unit), row.expected);
    }
}

} // namespace
