/*
 * Checks how modulation slots and routes go to and from JSON, and how their preview curves and
 * step patterns are drawn. Slot reading forgives bad input: a bad field falls back to its default
 * and a bad route is dropped, while a root that is not an object fails. A route's own JSON form is
 * strict and names its target differently from the form inside a slot. Writing keeps every route
 * but reading keeps four, so a long slot does not survive a round trip whole.
 */
#include "OrvaneKit/OrvaneKit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneKit;
using nlohmann::json;

namespace {
// On failure this records the offending text and hands back a default slot, so the calling test
// goes on instead of dereferencing an empty result.
OrvaneModSlot decodeSlot(const char* text) {
    auto slot = OrvaneModSlot::fromJson(json::parse(text));
    EXPECT_TRUE(slot.hasValue()) << text;
    return slot.hasValue() ? *slot : OrvaneModSlot{};
}
} // namespace

TEST(ModSlotJson, ReadsTolerantly) {
    OrvaneModSlot expected;
    expected.type = OrvaneModSlot::Kind::euclid;
    expected.routes = {{OrvaneModTarget::reverbMix, 0.5f}};
    // A route without a depth gets 0.5, which differs from a depth of the wrong type: that drops
    // the route.
    EXPECT_EQ(decodeSlot(R"({"type":2,"routes":[{"targetRaw":7}]})"), expected);

    // Only the fifth of six entries survives. Raw 52 names no target, "x" is not a number, the
    // third has no target, 5 is not an object, and 1e39 exceeds the largest float, about 3.4e38.
    // The surviving depth of 2.5 shows that reading does not clamp to 1.
    const auto routes = decodeSlot(R"({"routes":[{"targetRaw":52,"depth":0.3},{"targetRaw":3,"depth":"x"},
        {"depth":0.3},5,{"targetRaw":3,"depth":2.5},{"targetRaw":4,"depth":1e39}]})")
                            .routes;
    EXPECT_EQ(routes, (std::vector<OrvaneModRoute>{{OrvaneModTarget::resonatorPosition, 2.5f}}));

    EXPECT_EQ(decodeSlot(R"({"routes":[{"targetRaw":1},{"targetRaw":2},{"targetRaw":3},{"targetRaw":4},
        {"targetRaw":5},{"targetRaw":6}]})")
                  .routes.size(),
              4u);
    EXPECT_EQ(decodeSlot(R"({"type":7})").type, OrvaneModSlot::Kind::off);
    EXPECT_EQ(decodeSlot(R"({"type":"x"})").type, OrvaneModSlot::Kind::off);
    EXPECT_TRUE(decodeSlot(R"({"sync":"no"})").sync);
    // 1e39 overflows a float and 9223372036854775808 is one past the largest signed 64-bit
    // integer, so both fields keep their defaults. 3.0 counts as the integer 3, and a negative
    // division is kept as it is.
    OrvaneModSlot numbers;
    numbers.divisionBeats = -2.5f;
    numbers.euHits = 3;
    EXPECT_EQ(
        decodeSlot(R"({"rateHz":1e39,"divisionBeats":-2.5,"euHits":3.0,"euSteps":9223372036854775808})"),
        numbers);
    EXPECT_EQ(decodeSlot("{}"), OrvaneModSlot{});
    EXPECT_FALSE(OrvaneModSlot::fromJson(json::array()).hasValue());
}

TEST(ModSlotJson, WritesEveryRouteAndReadsBackEqual) {
    OrvaneModSlot slot;
    slot.type = OrvaneModSlot::Kind::lfo;
    slot.shape = 3;
    slot.rateHz = 0.3f;
    for (int i = 0; i < 6; ++i) {
        // Multiples of 7 from 0 to 35 are all valid raw targets, so the dereference holds.
        slot.routes.push_back({*fromRaw<OrvaneModTarget>(i * 7), 0.1f * static_cast<float>(i)});
    }
    const json j = slot.toJson();
    EXPECT_EQ(j["routes"].size(), 6u);
    // Widening 0.3f straight to double would print 0.30000001192092896; the writer has to emit the
    // short decimal.
    EXPECT_EQ(j["rateHz"].dump(), "0.3");
    auto back = *OrvaneModSlot::fromJson(j);
    // The reader stops after four routes, so the expected slot is cut to match.
    slot.routes.resize(4);
    EXPECT_EQ(back, slot);
}

TEST(ModRouteJson, ItsOwnFormIsStrict) {
    const OrvaneModRoute route{OrvaneModTarget::head1Div, 0.25f};
    // The JSON library sorts object keys, hence depth before target.
    EXPECT_EQ(route.toJson().dump(), R"({"depth":0.25,"target":39})");
    EXPECT_EQ(*OrvaneModRoute::fromJson(route.toJson()), route);
    EXPECT_FALSE(OrvaneModRoute::fromJson(json::parse(R"({"target":39})")).hasValue());
    EXPECT_FALSE(OrvaneModRoute::fromJson(json::parse(R"({"targetRaw":39,"depth":0.1})")).hasValue());
}

TEST(ModPreview, DrawsWithTheEnginesEvaluators) {
    const auto square = OrvaneModPreview::cycle(3, 1.0f, 5, 1.0);
    ASSERT_EQ(square.size(), 5u);
    // Five points cover the cycle with both ends included, so x is i / 4. The last point is phase
    // 1.0, which wraps to the start and reads 1 again.
    const double ys[] = {1, 1, -1, -1, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(square[i].x, static_cast<double>(i) / 4.0);
        EXPECT_DOUBLE_EQ(square[i].y, ys[i]) << i;
    }
    // A single point would make the divisor count - 1 zero; it must sit at x = 0.
    const auto one = OrvaneModPreview::cycle(0, 1.0f, 1, 1.0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 0.0);
    EXPECT_TRUE(OrvaneModPreview::cycle(0, 1.0f, 0, 1.0).empty());

    auto onsets = [](std::int64_t hits, std::int64_t steps, std::int64_t rotation) {
        std::vector<int> at;
        const auto flags = OrvaneModPreview::euclidSteps(hits, steps, rotation);
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (flags[i]) {
                at.push_back(static_cast<int>(i));
            }
        }
        return at;
    };
    EXPECT_EQ(onsets(3, 8, 0), (std::vector<int>{0, 3, 6}));
    // Rotation moves each onset later: 0, 3, 6 become 1, 4, 7.
    EXPECT_EQ(onsets(3, 8, 1), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(onsets(5, 8, 0), (std::vector<int>{0, 2, 4, 5, 7}));
    EXPECT_TRUE(OrvaneModPreview::euclidSteps(3, 0, 0).empty());
    // Step counts are capped at 64.
    EXPECT_EQ(OrvaneModPreview::euclidSteps(3, 100, 0).size(), 64u);
    EXPECT_FLOAT_EQ(OrvaneModPreview::sample(2, 0.75, 1.0f), 0.5f);
}
