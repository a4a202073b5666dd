// The full layout's panel arithmetic without a painter: target display names, the trace's
// decimated ages, which heads the selected slot reaches and how grains sort into buckets.
#include "signalbench/model/QvBenchFullPanels.h"
#include "signalbench/model/QvBenchPoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
namespace F = QvBenchFull;

// Collects the ages in the order the callback receives them, oldest first, so the tests can check
// both the choice and the sequence.
std::vector<std::size_t> ages(std::size_t size, std::uint64_t pushCount) {
    std::vector<std::size_t> out;
    F::forEachTraceAge(size, pushCount, [&](std::size_t age) { out.push_back(age); });
    return out;
}

TEST(BenchFullPanels, TargetKeysBecomeDisplayNames) {
    EXPECT_EQ(F::targetDisplayName("head1Speed"), "Head 1 Speed");
    EXPECT_EQ(F::targetDisplayName("resonatorStructure"), "Resonator Structure");
    // A capital starts a new word even directly after another capital, which is how the slot
    // letter B gets separated from Friction.
    EXPECT_EQ(F::targetDisplayName("exciterSlotBFriction"), "Exciter Slot B Friction");
    // A null key gets a visible fallback, whereas an empty key stays empty.
    EXPECT_EQ(F::targetDisplayName(nullptr), "Unknown");
    EXPECT_EQ(F::targetDisplayName(""), "");
    const auto& names = F::targetDisplayNames();
    // The ready-made table must agree with converting the stable names one by one, index for
    // index, since a target number is used to look up both.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].empty()) << i;
        EXPECT_EQ(names[i], F::targetDisplayName(orve_mod_target_stable_name(static_cast<int>(i)))) << i;
    }
}

TEST(BenchFullPanels, TraceAgesFollowThePushStream) {
    for (std::uint64_t pushes :
         {std::uint64_t{240}, std::uint64_t{241}, std::uint64_t{242}, std::uint64_t{1000}}) {
        SCOPED_TRACE(pushes);
        const std::vector<std::size_t> a = ages(240, pushes);
        ASSERT_GE(a.size(), 3u);
        EXPECT_EQ(a.front(), 239u);
        EXPECT_EQ(a.back(), 0u);
        // Ages in between are 3 apart and share a remainder that advances with the push count. The
        // same samples therefore stay selected as they grow older, where fixed ages would pick
        // different ones after a push.
        const std::size_t r = (pushes - 1) % 3;
        std::size_t expected = r + 3 * ((239 - r) / 3);
        // The oldest age is already emitted first, so it must not come twice. With 240 pushes the
        // remainder is 2 and the series would start at 239, so the inner ages begin at 236; with
        // 241 pushes they begin at 237.
        if (expected == 239) expected -= 3;
        for (std::size_t i = 1; i + 1 < a.size(); ++i, expected -= 3) {
            EXPECT_EQ(a[i], expected) << i;
            EXPECT_EQ(a[i] % 3, r);
        }
        EXPECT_LT(a[a.size() - 2], 4u) << "down to the smallest positive age";
        // The longest case has remainder 1: 238 down to 1 is 80 ages, plus the two ends.
        EXPECT_LE(a.size(), 82u);
        // One more push: every inner age one larger (the oldest and newest stay put).
        const std::vector<std::size_t> b = ages(240, pushes + 1);
        for (std::size_t i = 1; i + 1 < a.size(); ++i)
            if (a[i] + 1 < 239) {
                // An age of 238 would become 239, the fixed oldest end, so the condition above
                // leaves it out.
                EXPECT_NE(std::find(b.begin(), b.end(), a[i] + 1), b.end()) << a[i];
            }
    }
    // No pushes wraps the count: (2^64 - 1) mod 3 is 0.
    EXPECT_EQ(ages(240, 0).at(1), 237u);
    // Fewer than two samples cannot form a line, so no age is visited.
    EXPECT_TRUE(ages(1, 5).empty());
    EXPECT_TRUE(ages(0, 5).empty());
    EXPECT_EQ(ages(2, 7), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(F::traceStep(240), 3u);
}

TEST(BenchFullPanels, SelectedHeadsByRouteTargetKeys) {
    QvBenchPoll poll(nullptr, nullptr, nullptr, QvBenchModSource{}, QvBenchPluginSource{},
                     QvBenchTelemetrySource{});
    poll.modTargetNames[10] = "head2Pan";
    poll.modTargetNames[11] = "head1Speed";
    poll.modTargetNames[12] = "resonatorStructure";
    // Targets resolve through the poll's names: 12 names no head, but 10 is head2Pan, so the slot
    // reaches the second head, which has index 1. One matching route is enough.
    poll.modInfo[3].routeTargets = {12, 10};
    // The numbers -1 and 52 have no head name here and must be passed over without selecting
    // anything.
    poll.modInfo[4].routeTargets = {12, -1, 52};
    poll.modInfo[5].routeTargets = {11};
    poll.modInfo[5].routeDepths = {};
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(F::selectedHead(h, poll, 3), h == 1) << h;
        EXPECT_FALSE(F::selectedHead(h, poll, 4));
        EXPECT_FALSE(F::selectedHead(h, poll, std::nullopt));
        // No selection and the slot numbers 8 and -1 select no head either.
        EXPECT_FALSE(F::selectedHead(h, poll, 8));
        EXPECT_FALSE(F::selectedHead(h, poll, -1));
        EXPECT_EQ(F::selectedHead(h, poll, 5), h == 0) << "every route target counts, whatever its depth";
    }
}

TEST(BenchFullPanels, GrainsSortByRoundedHeadAndEnvelopeLevel) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float head;
        int bucket;
    };
    // Buckets 0 to 2 belong to the heads and 3 takes the rest. Rounding comes first, so -0.4 still
    // counts as head 0 while -0.6 becomes -1 and falls to 3. Huge and non-finite values need their
    // own handling, because converting them to an integer is undefined.
    for (const Case c :
         {Case{0, 0}, Case{1.4f, 1}, Case{2.5f, 3}, Case{7, 3}, Case{-0.4f, 0}, Case{-0.6f, 3}, Case{-1, 3},
          Case{2, 2}, Case{1e30f, 3}, Case{-1e30f, 3}, Case{inf, 3}, Case{std::nanf(""), 3}})
        EXPECT_EQ(F::grainColourBucket(c.head), c.bucket) << c.head;
    EXPECT_EQ(F::grainLevel(0), 0);
    // Levels are the envelope times 4, rounded and held to 0 ... 4: the sine of a quarter of pi is
    // about 0.707, giving 2.83 and so level 3.
    EXPECT_EQ(F::grainLevel(std::sin(0.25f * 3.1415925f)), 3);
    EXPECT_EQ(F::grainLevel(1), 4);
    EXPECT_EQ(F::grainLevel(3), 4);
    EXPECT_EQ(F::grainLevel(0.125f), 1) << "halves away from zero";
    EXPECT_EQ(F::grainLevel(-0.5f), 0);
    EXPECT_EQ(F::grainLevel(std::nanf("")), 0);
}

} // namespace
