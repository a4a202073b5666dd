// The auto-player model: the seeded source and its fixed draws, the three generators, the rate
// knob and the transport rule.
#include "OrvaneKit/AutoPlayer.h"
#include "OrvaneKit/AutoRateKnob.h"
#include "OrvaneKit/AutoTuringLength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace OrvaneKit;
using Ints = std::vector<std::int64_t>;

namespace {

// Pins the auto-player's output to exact notes. Each tick takes the degree count and a random
// source, advances the player's state and returns a note or a rest, so results depend on the seed,
// on the state and on the order of draws; an added or reordered draw can change the fixed streams.
// Tests steer it with a seeded AutoRNG, with a scripted source, or by writing config,
// registerSlots and driftDegree directly. The last test covers the rate, length, sync and
// transport rules, which need no player.
AutoPlayer arpPlayer(ArpPattern pattern) {
    AutoConfig c;
    c.mode = AutoMode::arp(pattern);
    c.velocityJitter = 0;
    c.octaves = 2;
    return AutoPlayer(c);
}

// Collects the degrees, with -1 for a rest. The player and the source are taken by reference and
// keep moving, so a second call goes on where the first stopped.
Ints play(AutoPlayer& player, std::int64_t n, int count, AutoRandomSource& random) {
    Ints degrees;
    for (int i = 0; i < count; ++i) {
        const auto note = player.tick(n, random);
        degrees.push_back(note ? note->degree : -1);
    }
    return degrees;
}

} // namespace

TEST(AutoPlayer, SplitMixSequenceAndDraws) {
    AutoRNG rng(0);
    // The well-known first outputs of SplitMix64 for seed 0.
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(rng.next(), 0x06C45D188009454FULL);

    AutoRNG draws(7);
    for (int i = 0; i < 1000; ++i) {
        const float r = draws.unitFloat();
        // The range is half open: a 1.0 produced by rounding would break code that scales the draw
        // to an index.
        EXPECT_TRUE(r >= 0.0f && r < 1.0f);
        const auto k = draws.integer(-3, 3);
        EXPECT_TRUE(k >= -3 && k <= 3);
    }
    // Both ends are inclusive, so equal ends leave a single possible value.
    EXPECT_EQ(draws.integer(5, 5), 5);
    // This range has 2^64 values, a count that wraps to 0 in 64 bits, so it cannot be handled by
    // taking a remainder with the count. Two draws in a row must differ.
    EXPECT_NE(
        draws.integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()),
        draws.integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
}

TEST(AutoPlayer, SeededTuringStreamIsFixed) {
    AutoRNG rng(1);
    AutoPlayer player{AutoConfig{}};
    // Filling the register draws from the same source as the ticks, so it has to come first for
    // the stream below to match.
    player.reseed(14, rng);
    // Degree, then velocity. The second eight notes repeat the first eight except in three places:
    // {11, 62} becomes {4, 77}, {7, 62} becomes {1, 75}, and {7, 89} keeps its degree but becomes
    // {7, 70}.
    std::vector<std::optional<AutoNote>> expected{
        AutoNote{11, 62}, AutoNote{6, 67}, AutoNote{7, 62},  AutoNote{6, 55},
        AutoNote{7, 89},  AutoNote{9, 58}, AutoNote{13, 70}, std::nullopt,
        AutoNote{4, 77},  AutoNote{6, 67}, AutoNote{1, 75},  AutoNote{6, 55},
        AutoNote{7, 70},  AutoNote{9, 58}, AutoNote{13, 70}, std::nullopt};
    std::vector<std::optional<AutoNote>> got;
    for (int i = 0; i < 16; ++i) {
        got.push_back(player.tick(14, rng));
    }
    EXPECT_EQ(got, expected);
}

TEST(AutoPlayer, LockedRegisterRepeats) {
    for (std::int64_t steps : {std::int64_t{5}, std::int64_t{20}, std::int64_t{0}}) {
        AutoConfig c;
        c.lock = 1.0f;
        c.gateLock = 1.0f;
        c.steps = steps;
        AutoPlayer player(c);
        AutoRNG rng(99);
        // Mirrors the player's own limits on the step count: 20 acts as 16, and 0 as 1.
        const std::int64_t length = std::clamp<std::int64_t>(steps, 1, 16);
        const Ints first = play(player, 14, static_cast<int>(length), rng);
        // The source is not rewound between the passes, so the repeat has to come from the locked
        // register.
        EXPECT_EQ(play(player, 14, static_cast<int>(length), rng), first) << steps;
    }
    // A slot of raw 255 on ten degrees reaches the top degree.
    AutoPlayer top{AutoConfig{}};
    // Filled by hand through the public field; assigning the config afterwards leaves the slots as
    // they are.
    top.registerSlots.assign(16, AutoPlayer::Slot{false, 255, 90});
    AutoConfig locked;
    locked.lock = locked.gateLock = 1.0f;
    top.config = locked;
    AutoRNG rng(3);
    // The top degree is the count itself: 255 is the full scale of a slot and maps to 10, not 9.
    // The slot's 90 comes through as the velocity.
    EXPECT_EQ(top.tick(10, rng), (AutoNote{10, 90}));
    // An infinite range cannot be converted to a degree, so the result falls to 0 while the
    // velocity is kept.
    top.config.range = std::numeric_limits<float>::infinity();
    EXPECT_EQ(top.tick(10, rng), (AutoNote{0, 90}));
}

TEST(AutoPlayer, ArpeggioPatterns) {
    struct Case {
        ArpPattern pattern;
        int count;
        Ints degrees;
    };
    // Fourteen degrees over two octaves give seven notes: 0, 2, 4, then 7, 9, 11, then the closing
    // 14. Counts above seven show the wrap: upDown repeats after 12 notes because neither end is
    // played twice, and pedal returns to 0 between the others. Diverge is converge read backwards.
    for (const Case& c : std::vector<Case>{
             {ArpPattern::up, 8, {0, 2, 4, 7, 9, 11, 14, 0}},
             {ArpPattern::down, 7, {14, 11, 9, 7, 4, 2, 0}},
             {ArpPattern::upDown, 14, {0, 2, 4, 7, 9, 11, 14, 11, 9, 7, 4, 2, 0, 2}},
             {ArpPattern::converge, 7, {0, 14, 2, 11, 4, 9, 7}},
             {ArpPattern::diverge, 7, {7, 9, 4, 11, 2, 14, 0}},
             {ArpPattern::pedal, 14, {0, 2, 0, 4, 0, 7, 0, 9, 0, 11, 0, 14, 0, 2}},
         }) {
        AutoPlayer player = arpPlayer(c.pattern);
        AutoRNG rng(5);
        EXPECT_EQ(play(player, 14, c.count, rng), c.degrees) << rawValue(c.pattern);
    }
    // Shuffle plays every degree once per pass.
    AutoPlayer shuffled = arpPlayer(ArpPattern::shuffle);
    AutoRNG rng(5);
    for (int pass = 0; pass < 3; ++pass) {
        // Seven notes make one pass. Sorting removes the random order, so a repeated or missing
        // degree, or a rest, would show.
        Ints degrees = play(shuffled, 14, 7, rng);
        std::sort(degrees.begin(), degrees.end());
        EXPECT_EQ(degrees, (Ints{0, 2, 4, 7, 9, 11, 14}));
    }
    AutoPlayer arp = arpPlayer(ArpPattern::up);
    EXPECT_EQ(arp.arpDegrees(14, 7), (Ints{0, 2, 4, 7, 9, 11, 14}));
    arp.config.octaves = 1;
    // In 0, 2, 4 the 4 lies above the limit of 3 and drops out; the octave's top, 3, closes the
    // list.
    EXPECT_EQ(arp.arpDegrees(3, 3), (Ints{0, 2, 3}));
    arp.config.octaves = 2;
    EXPECT_EQ(arp.arpDegrees(1, 1), (Ints{0, 1}));
    arp.config.octaves = std::int64_t{1} << 40; // stops once the octaves pass the degree count
    // With two degrees per octave the bases are 0, 2 and 4, giving 0, 2, 4, then 2, 4, then 4.
    // Anything above 5 is left out, and duplicates are kept in order. Looping over all 2^40
    // octaves would not finish in useful time.
    EXPECT_EQ(arp.arpDegrees(5, 2), (Ints{0, 2, 4, 2, 4, 4}));
}

TEST(AutoPlayer, DriftReflectsAtTheEnds) {
    // A scripted source: integer draws over 0..7 pick the step table entry.
    struct Scripted final : AutoRandomSource {
        std::vector<std::uint64_t> values;
        std::size_t at = 0;
        // Starts over at the end of the list, which must not be empty because its size is the
        // divisor.
        std::uint64_t next() override { return values[at++ % values.size()]; }
    };
    AutoConfig c;
    c.mode = AutoMode::drift();
    c.velocityJitter = 0;
    AutoPlayer player(c);
    Scripted minusTwo;
    minusTwo.values = {0}; // entry 0: −2
    // 1 - 2 = -1 reflects to 1, where clamping would give 0.
    player.driftDegree = 1;
    EXPECT_EQ(player.tick(10, minusTwo), (AutoNote{1, 72}));
    Scripted plusTwo;
    plusTwo.values = {7};
    // 9 + 2 = 11 reflects at the top degree 10, back to 9.
    player.driftDegree = 9;
    EXPECT_EQ(player.tick(10, plusTwo), (AutoNote{9, 72}));

    // Probability below one drops notes by a draw.
    player.config.probability = 0.0f;
    AutoRNG rng(2);
    EXPECT_EQ(player.tick(10, rng), std::nullopt);
}

TEST(AutoPlayer, RateKnobDivisionsAndTransport) {
    EXPECT_EQ(AutoRateKnob::division(0.5f), AutoDivision::eighthDotted);
    EXPECT_EQ(AutoRateKnob::division(std::nanf("")), AutoDivision::fourBars);
    EXPECT_DOUBLE_EQ(AutoRateKnob::stepSeconds(0.5f), 1.0);
    // A higher knob means shorter steps. Both points fit 16^(0.5 - knob) seconds: 1.0 at 0.5, and
    // 0.75 at about 0.604.
    EXPECT_FLOAT_EQ(AutoRateKnob::knob(0.75), 0.60375935f);
    EXPECT_EQ(AutoRateKnob::knob(AutoDivision::thirtySecond), 1.0f);
    EXPECT_EQ(displayName(AutoDivision::quarterTriplet), "1/4T");
    EXPECT_DOUBLE_EQ(seconds(AutoDivision::quarter, 120.0), 0.5);
    // A sixteenth is a quarter of a beat, and its triplet two thirds of that: 1/4 * 2/3 = 1/6.
    EXPECT_DOUBLE_EQ(beats(AutoDivision::sixteenthTriplet), 1.0 / 6.0);
    EXPECT_EQ(autoTuringLengthFrom(7), AutoTuringLength::six);
    EXPECT_EQ(autoTuringLengthFrom(100), AutoTuringLength::sixteen);
    // Measuring a distance from the smallest 64-bit value can overflow, so values this far out
    // have to be handled without plain subtraction.
    EXPECT_EQ(autoTuringLengthFrom(std::numeric_limits<std::int64_t>::min()), AutoTuringLength::two);

    // With the first flag false, the last one decides between these two results. With it true, the
    // second flag comes back unchanged and the number picks the division: 2 gives whole, and the
    // out-of-range 99 falls back to quarterDotted.
    EXPECT_EQ(AutoConfig::migratedSyncFields(false, false, 0, true),
              std::pair(false, AutoDivision::quarterDotted));
    EXPECT_EQ(AutoConfig::migratedSyncFields(false, false, 0, false), std::pair(true, AutoDivision::quarter));
    EXPECT_EQ(AutoConfig::migratedSyncFields(true, false, 99, false),
              std::pair(false, AutoDivision::quarterDotted));
    EXPECT_EQ(AutoConfig::migratedSyncFields(true, true, 2, true), std::pair(true, AutoDivision::whole));

    using A = AutoTransportFollow::Action;
    // Action follows a change between the third and fourth arguments: nothing seen to true starts,
    // true to true does nothing, and true to false stops. With the second argument false, the same
    // starting case gives none.
    EXPECT_EQ(AutoTransportFollow::action(true, true, std::nullopt, true, false), A::start);
    EXPECT_EQ(AutoTransportFollow::action(true, true, true, true, false), A::none);
    EXPECT_EQ(AutoTransportFollow::action(true, true, true, false, true), A::stop);
    EXPECT_EQ(AutoTransportFollow::action(true, false, std::nullopt, true, false), A::none);
    EXPECT_EQ(AutoMode::arp(ArpPattern::up), AutoMode::arp(ArpPattern::up));
    EXPECT_NE(AutoMode::arp(ArpPattern::up), AutoMode::arp(ArpPattern::down));
    EXPECT_EQ(fromRaw<ArpPattern>(std::string_view("upDown")), ArpPattern::upDown);
}
