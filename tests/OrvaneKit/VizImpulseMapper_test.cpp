// The visualizer's input records: quality grid sizes and the deterministic grain-to-particle mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>
#include <vector>

#include "OrvaneKit/viz/VizImpulseMapper.h"

using namespace OrvaneKit;

namespace {
// Fixes the fields that the tests do not vary, so two grains with the same arguments are equal in
// all fields.
VizGrain grain(float amplitude, float pan = 0.0f, std::int64_t head = 0) {
    return VizGrain{0.3f, 0.4f, amplitude, pan, 0.5f, head, 1.25f};
}
// Grains below amplitude 0.1 are dropped, at most 96 impulses come out, and the last value weighs
// pan against the hashed placement.
const VizImpulseMapper kFeed{0.1f, 96, 0.55f};
} // namespace

TEST(VizQuality, RawValuesGridEdgesAndFailableConstruction) {
    EXPECT_EQ(gridEdge(VizQuality::low), 128);
    EXPECT_EQ(gridEdge(VizQuality::medium), 192);
    EXPECT_EQ(gridEdge(VizQuality::high), 256);
    EXPECT_EQ(gridEdge(VizQuality::ultra), 384);
    // A raw value outside the cases gives an empty optional, so no enum value without a name can
    // come from stored or foreign numbers.
    EXPECT_EQ(fromRaw<VizQuality>(2), VizQuality::high);
    EXPECT_FALSE(fromRaw<VizQuality>(4).has_value());
    EXPECT_FALSE(fromRaw<VizQuality>(-1).has_value());
    EXPECT_LT(VizQuality::low, VizQuality::ultra);
    ASSERT_EQ(allCases<VizQuality>().size(), 4u);
    EXPECT_EQ(allCases<VizQuality>()[3], VizQuality::ultra);
    EXPECT_EQ(allCases<VizResetReason>()[1], VizResetReason::qualityChanged);
    // The two iterators come from separate calls, which works only if allCases returns the same
    // container both times. A set of four then shows that the reasons are all distinct.
    std::unordered_set<VizResetReason> reasons(allCases<VizResetReason>().begin(),
                                               allCases<VizResetReason>().end());
    EXPECT_EQ(reasons.size(), 4u);
}

TEST(VizRecords, EqualityIsFieldByFieldAndNaNNeverEqual) {
    const VizGrain a = grain(0.5f);
    EXPECT_EQ(a, grain(0.5f));
    EXPECT_NE(a, grain(0.6f));
    const VizGrain n = grain(NAN);
    // A single NaN field makes a record unequal even to itself, so a search for an equal record
    // cannot find it.
    EXPECT_NE(n, n);
    EXPECT_EQ((VizHead{1, true, 0.5f, 0.1f, -0.6f}), (VizHead{1, true, 0.5f, 0.1f, -0.6f}));
    EXPECT_NE((VizVoice{0, 3, 60.0f, 0.2f, true}), (VizVoice{0, 4, 60.0f, 0.2f, true}));
}

TEST(VizImpulseMapper, StableIdsAndHashOfKnownKeys) {
    EXPECT_EQ(VizImpulseMapper::stableID(0, 0, 0, 0), 0u);
    // Fixed results pin the hash: a change to its arithmetic would give the same grains other
    // identities.
    EXPECT_EQ(VizImpulseMapper::stableID(1, 1, 1, 1), 16015459u);
    EXPECT_EQ(VizImpulseMapper::stableID(3, 0, 0, 0), 2172928198u);
    // Heads 3 and 7 agree, and -4 matches 0, as when only the two lowest bits of the head are
    // used.
    EXPECT_EQ(VizImpulseMapper::stableID(7, 0, 0, 0), 2172928198u);
    EXPECT_EQ(VizImpulseMapper::stableID(-4, 0, 0, 0), 0u);
    // Values beyond the unit range and NaN quantise like their clamped values.
    EXPECT_EQ(VizImpulseMapper::stableID(1, 5.0f, 2.0f, NAN), VizImpulseMapper::stableID(1, 1, 1, 0));
    // Grains in the same quantisation steps share an identity (the mapper keeps both).
    EXPECT_EQ(VizImpulseMapper::stableID(2, 0.5001f, 0.3f, 0.22f),
              VizImpulseMapper::stableID(2, 0.5003f, 0.301f, 0.25f));
    // Both ends of the range count as valid, so callers must be ready for exactly 1 as well as 0.
    EXPECT_EQ(VizImpulseMapper::hash01(0, 0), 0.0f);
    for (float x : {0.1f, 3.7f, -12.5f, 1000.0f}) {
        const float h = VizImpulseMapper::hash01(x, 0.5f * x);
        EXPECT_GE(h, 0.0f);
        EXPECT_LE(h, 1.0f);
    }
}

TEST(VizImpulseMapper, GateClampsAndCap) {
    struct Case {
        float amplitude;
        bool passes;
        float mapped;
    };
    // The gate is inclusive, so 0.1 passes at a threshold of 0.1. Loud grains are clamped after
    // passing it, which turns 1.7 into 1.
    for (const Case c : {Case{0.05f, false, 0}, Case{0.1f, true, 0.1f}, Case{1.7f, true, 1.0f}}) {
        const auto out = kFeed.map(std::vector<VizGrain>{grain(c.amplitude)}, 0.0f);
        ASSERT_EQ(out.size(), c.passes ? 1u : 0u) << c.amplitude;
        if (c.passes) {
            EXPECT_EQ(out[0].amplitude, c.mapped);
        }
    }
    // Heads outside 0 to 2 are moved to the nearest end instead of being dropped, so -1 becomes 0
    // and 5 becomes 2.
    const auto heads = kFeed.map(std::vector<VizGrain>{grain(1, 0, -1), grain(1, 0, 5)}, 0.0f);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].head, 0);
    EXPECT_EQ(heads[1].head, 2);

    std::vector<VizGrain> many;
    // The last field numbers the grains from 1 to 200, so the loop below can tell which ones
    // survived and in what order: the first 96, not the loudest or a sample.
    for (int i = 0; i < 200; ++i)
        many.push_back(VizGrain{i / 200.0f, 0.5f, 1.0f, 0.0f, 0.2f, i % 3, 1.0f + i});
    const auto capped = kFeed.map(many, 0.7f);
    ASSERT_EQ(capped.size(), 96u);
    for (int i = 0; i < 96; ++i) EXPECT_EQ(capped[static_cast<std::size_t>(i)].pitchRatio, 1.0f + i) << i;
    EXPECT_TRUE((VizImpulseMapper{0.1f, 0, 0.55f}.map(many, 0).empty()));
    // A negative cap has to be caught while it is still signed. Turned into a size it would become
    // huge and let everything through.
    EXPECT_TRUE((VizImpulseMapper{0.1f, -3, 0.55f}.map(many, 0).empty()));
}

TEST(VizImpulseMapper, PanAnchorPlacesHardPansAtTheEdgesAndEverythingStaysOnScreen) {
    // With the full anchor weight, x follows from pan: hard left lands on 0.02, the centre on 0.5
    // and hard right on 0.98. A threshold of 0 keeps the gate out of the way.
    const VizImpulseMapper anchored{0.0f, 96, 1.0f};
    const auto out =
        anchored.map(std::vector<VizGrain>{grain(1, -1.0f), grain(1, 1.0f), grain(1, 0.0f)}, 3.0f);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].position.x, 0.02f);
    EXPECT_EQ(out[1].position.x, 0.98f);
    EXPECT_EQ(out[2].position.x, 0.5f);

    // NaN needs its own handling in the mapper, since a plain clamp passes it on and the range
    // checks below would then fail. The huge values test the same limits from outside.
    std::vector<VizGrain> odd{VizGrain{NAN, NAN, 1, NAN, NAN, 0, 2}, VizGrain{-3, 9, 1, 4, -2, 1, 0.5f},
                              VizGrain{1e6f, -1e6f, 1, -9, 1e9f, 2, 1}};
    for (const VizImpulse& i : kFeed.map(odd, 0.25f)) {
        EXPECT_GE(i.position.x, 0.02f);
        EXPECT_LE(i.position.x, 0.98f);
        EXPECT_GE(i.position.y, 0.02f);
        EXPECT_LE(i.position.y, 0.98f);
        EXPECT_GE(i.pan, -1.0f);
        EXPECT_LE(i.pan, 1.0f);
        EXPECT_GE(i.rawPosition, 0.0f);
        EXPECT_LE(i.rawPosition, 1.0f);
    }
}

// The salt is the only input besides the grains, so a caller gets a repeatable picture by passing
// the same salt and a fresh one by changing it.
TEST(VizImpulseMapper, MappingIsPureAndTheSaltMovesEveryImpulse) {
    std::vector<VizGrain> grains;
    for (int i = 0; i < 20; ++i)
        grains.push_back(VizGrain{i / 20.0f, 0.3f, 0.8f, -0.5f + i / 20.0f, 0.4f, i % 3, 1});
    const auto a = kFeed.map(grains, 0.125f);
    EXPECT_EQ(a, kFeed.map(grains, 0.125f));
    const auto b = kFeed.map(grains, 5.5f);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Identity comes from the grain alone. A new salt may move an impulse, but it can still be
        // matched with its earlier self.
        EXPECT_EQ(a[i].stableID, b[i].stableID);
        EXPECT_NE(a[i].position, b[i].position) << i;
        // The direction is (cos t, 0.6 sin t + 0.4) of the same hashed angle.
        const float c = a[i].direction.x, s = (a[i].direction.y - 0.4f) / 0.6f;
        // Undoing the shift and the stretch must lead back to the unit circle. A quarter turn, for
        // example, gives y = 0.6 + 0.4 = 1, and (1 - 0.4) / 0.6 is 1 again.
        EXPECT_NEAR(c * c + s * s, 1.0f, 1e-4f);
    }
}
