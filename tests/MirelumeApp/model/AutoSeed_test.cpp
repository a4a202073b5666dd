// The auto-player's configuration between its three homes: the plug-in's host parameters and
// shadows, the standalone suite, and the driver. Tables of values at the edges that matter.
#include "model/QvAutoInstanceState.h"
#include "model/QvAutoSeed.h"
#include "model/QvEditorPrefs.h"
#include "model/QvInstanceAutoSeed.h"

#include "model/FakePluginPort.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace MirelumeApp;
using nlohmann::json;
using OrvaneKit::ArpPattern;
using OrvaneKit::AutoConfig;
using OrvaneKit::AutoDivision;
using OrvaneKit::AutoMode;
using State = QvAutoInstanceState;

namespace {

// NaN compares unequal to everything, itself included, so rows that feed it in expect a finite
// value, a default or nullopt, and no row expects NaN back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Failure text for the comparisons below. std::to_string prints floating values with six decimals,
// so two configurations that differ by less than that can print alike and still be unequal. The
// movement depth is absent because it is held beside the configuration, not in it.
std::string describe(const AutoConfig& c) {
    return "mode=" + QvAutoSeed::modeText(c.mode) + " steps=" + std::to_string(c.steps) +
           " octaves=" + std::to_string(c.octaves) + " lock=" + std::to_string(c.lock) +
           " gateLock=" + std::to_string(c.gateLock) + " range=" + std::to_string(c.range) +
           " restProb=" + std::to_string(c.restProb) + " baseVelocity=" + std::to_string(c.baseVelocity) +
           " jitter=" + std::to_string(c.velocityJitter) + " gate=" + std::to_string(c.gateFraction) +
           " stepSeconds=" + std::to_string(c.stepSeconds) + " sync=" + std::to_string(c.sync) +
           " division=" + std::to_string(OrvaneKit::rawValue(c.division)) +
           " probability=" + std::to_string(c.probability);
}

// ---- the host-parameter mapping ----

TEST(AutoInstanceState, HostParametersAreTheEightAutoPlayerIndices) {
    // The order is part of the contract: hostWrites lists its changes in this order, and a hosted
    // instance is read in this order too.
    EXPECT_EQ(State::hostParamIndices, (std::array<int, 8>{18, 19, 20, 57, 58, 59, 60, 61}));
    EXPECT_TRUE(State::isHostParam(61));
    // 21 comes right after the first run of indices and before 57, so a plain "18 to 61" range
    // check would wrongly accept it.
    EXPECT_FALSE(State::isHostParam(21));
}

TEST(AutoInstanceState, ModeCodesFollowTheEnginesNumbering) {
    struct Case {
        std::int32_t code;
        AutoMode mode;
    };
    // Drift takes code 5 in the middle of the arp patterns, so no single offset turns a code into
    // a pattern: random is 4, but converge is 6.
    const std::vector<Case> cases{
        {0, AutoMode::turing()},
        {1, AutoMode::arp(ArpPattern::up)},
        {2, AutoMode::arp(ArpPattern::down)},
        {3, AutoMode::arp(ArpPattern::upDown)},
        {4, AutoMode::arp(ArpPattern::random)},
        {5, AutoMode::drift()},
        {6, AutoMode::arp(ArpPattern::converge)},
        {7, AutoMode::arp(ArpPattern::diverge)},
        {8, AutoMode::arp(ArpPattern::pedal)},
        {9, AutoMode::arp(ArpPattern::shuffle)},
    };
    // Both directions are checked on each row, so inside 0 to 9 a mode survives the trip to its
    // code and back.
    for (const auto& c : cases) {
        EXPECT_EQ(State::mode(c.code), c.mode) << c.code;
        EXPECT_EQ(State::code(c.mode), c.code) << c.code;
    }
    // Unknown codes fall back to turing, which is also code 0, so the trip back is lost for them:
    // 99 becomes turing, and turing becomes 0. The smallest 32-bit integer is included because
    // negating it would overflow.
    for (std::int32_t outside : {10, -1, 99, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(State::mode(outside), AutoMode::turing()) << outside;
    }
}

TEST(AutoInstanceState, LengthIndexRoundsAwayFromZeroAndClampsIntoTheEightLengths) {
    struct Case {
        double index;
        std::optional<std::int64_t> steps;
    };
    // The index is rounded first and clamped to 0 to 7 second: 2.5 rounds to 3, which is five
    // steps, and 7.6 rounds to 8, is clamped to 7 and gives sixteen. Rounding half to even would
    // send 2.5 to index 2 instead. The huge finite values must be clamped while still doubles,
    // since converting them to an integer first is undefined. Infinity is refused, not clamped.
    const std::vector<Case> cases{
        {2.5, 5},
        {7.6, 16},
        {-3.0, 2},
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {0.0, 2},
        {0.5, 3},
        {-0.5, 2},
        {4.49, 6},
        {5.0, 8},
        {6.0, 12},
        {1e300, 16},
        {-1e300, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(State::steps(c.index), c.steps) << c.index;
}

TEST(AutoInstanceState, HostWritesListOnlyTheChangedFieldsInIndexOrder) {
    const AutoConfig base;
    EXPECT_TRUE(State::hostWrites(base, base).empty());

    // Index 61 carries the density, which is the complement of restProb, so raising the rests to
    // 0.2 lowers the value written to the host.
    AutoConfig denser = base;
    denser.restProb = 0.2f;
    const auto writes = State::hostWrites(base, denser);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 61);
    // 1 − r in double precision from the 32-bit r, not 0.8.
    EXPECT_EQ(writes[0].second, 0.7999999970197678);

    AutoConfig all = base;
    all.sync = false;
    all.division = AutoDivision::eighth;
    all.stepSeconds = 1.5;
    all.steps = 7; // between six and eight: the shorter length wins
    all.lock = 0.25f;
    all.gateLock = 0.5f;
    all.range = 0.75f;
    all.restProb = 0.5f;
    all.mode = AutoMode::drift(); // not a host parameter
    all.probability = 0.3f;       // neither
    // These are host units, not the fields' own: sync off is 0.0, an eighth is division 10, and
    // seven steps become length index 4, which means six steps. The fractions are exact in binary,
    // so widening them from float to double leaves nothing for the equality check to trip over.
    // Ten fields changed, but only eight have an index to be written to.
    const std::vector<std::pair<int, double>> expected{{18, 0.0},  {19, 10.0}, {20, 1.5},  {57, 4.0},
                                                       {58, 0.25}, {59, 0.5},  {60, 0.75}, {61, 0.5}};
    EXPECT_EQ(State::hostWrites(base, all), expected);

    // The same object is passed on both sides, so only the NaN can produce a write. A
    // configuration holding one therefore reports a change on each comparison, while its ordinary
    // fields stay quiet.
    AutoConfig broken = base;
    broken.lock = std::numeric_limits<float>::quiet_NaN();
    const auto again = State::hostWrites(broken, broken);
    ASSERT_EQ(again.size(), 1u) << "NaN always differs";
    EXPECT_EQ(again[0].first, 58);
}

TEST(AutoInstanceState, ApplyingAHostWriteGivesTheNewConfigurationOrNoneWhenNothingChanges) {
    AutoConfig unsynced;
    unsynced.sync = false;
    struct Case {
        const char* what;
        int index;
        double real;
        AutoConfig from;
        std::optional<AutoConfig> expected;
    };
    const AutoConfig base; // 0.75 s, sync on, quarter, 8 steps, lock 0.85, rest 0.12
    // Builds an expected result from base, so a row names only the field that moves. It serves the
    // "sync on" row as well: unsynced differs from base in sync alone, so turning sync on must
    // give base unchanged.
    const auto with = [&](auto change) {
        AutoConfig c = base;
        change(c);
        return std::optional<AutoConfig>(c);
    };
    // A row expects nullopt both for unusable input and for input that lands on the value already
    // held: range 2.0 is clamped to 1.0, which base has. Divisions are rounded but not clamped at
    // the top, unlike lengths: 4.5 rounds to 5, -0.4 to 0, while 15.6 rounds to 16 and is refused.
    // Lock 0.85 counts as unchanged although the double 0.85 and the float 0.85f are not the same
    // number, so the comparison has to allow for the narrowing.
    const std::vector<Case> cases{
        {"rate below a millionth", 20, 0.7500001, base, std::nullopt},
        {"rate above 4 s", 20, 9.0, base, with([](AutoConfig& c) { c.stepSeconds = 4.0; })},
        {"rate below 0.25 s", 20, 0.1, base, with([](AutoConfig& c) { c.stepSeconds = 0.25; })},
        {"rate NaN", 20, kNaN, base, std::nullopt},
        {"division 16 names none", 19, 15.6, base, std::nullopt},
        {"division rounds half away", 19, 4.5, base,
         with([](AutoConfig& c) { c.division = AutoDivision::quarterDotted; })},
        {"division -0.4 is four bars", 19, -0.4, base,
         with([](AutoConfig& c) { c.division = AutoDivision::fourBars; })},
        {"division huge", 19, 1e300, base, std::nullopt},
        {"division NaN", 19, kNaN, base, std::nullopt},
        {"sync on", 18, 0.5, unsynced, with([](AutoConfig&) {})},
        {"sync already on", 18, 0.5, base, std::nullopt},
        {"sync NaN is off", 18, kNaN, base, with([](AutoConfig& c) { c.sync = false; })},
        {"length index", 57, 2.5, base, with([](AutoConfig& c) { c.steps = 5; })},
        {"length unchanged", 57, 5.0, base, std::nullopt},
        {"length NaN", 57, kNaN, base, std::nullopt},
        {"lock", 58, 0.3, base, with([](AutoConfig& c) { c.lock = 0.3f; })},
        {"lock unchanged", 58, 0.85, base, std::nullopt},
        {"gate lock clamped", 59, -2.0, base, with([](AutoConfig& c) { c.gateLock = 0.0f; })},
        {"range clamped", 60, 2.0, base, std::nullopt},
        {"range", 60, 0.5, base, with([](AutoConfig& c) { c.range = 0.5f; })},
        {"density", 61, 0.2, base, with([](AutoConfig& c) { c.restProb = 0.8f; })},
        {"density unchanged", 61, 0.88, base, std::nullopt},
        {"density infinite", 61, kInf, base, std::nullopt},
        {"not an auto-player parameter", 21, 1.0, base, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = State::applying(c.index, c.real, c.from);
        // Presence is asserted before the values are compared, so the dereference of the expected
        // value below is reached only when both sides hold one. Being an ASSERT, it ends the whole
        // table at the first row that disagrees.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.what << ": " << describe(*got);
        }
    }
}

// ---- the suite's seed ----

TEST(AutoSeed, EncodeWritesTwelveEntriesInAFixedOrder) {
    AutoConfig c;
    c.mode = AutoMode::arp(ArpPattern::upDown);
    c.stepSeconds = 1.25;
    c.lock = 0.3f;
    c.probability = 0.9f;
    c.sync = false;
    c.division = AutoDivision::eighthTriplet;
    c.gateLock = 0.4f;
    c.steps = 12;
    c.range = 0.5f;
    c.restProb = 0.25f;
    c.gateFraction = 0.7;
    c.velocityJitter = 30;
    // Floats are stored widened, so the expected value is the double nearest to nothing but 0.3f
    // itself; a literal 0.3 would not match. Density is stored instead of the rest probability: 1
    // − 0.25 is 0.75. Steps are stored as a length, 12, and not as the length index the host uses.
    // Octaves and base velocity have no entry.
    const QvAutoSeed::Entries expected{
        {"orvane.desktop.auto.mode", "arp.upDown"},
        {"orvane.desktop.auto.rate", 1.25},
        {"orvane.desktop.auto.lock", static_cast<double>(0.3f)},
        {"orvane.desktop.auto.prob", static_cast<double>(0.9f)},
        {"orvane.desktop.auto.sync", false},
        {"orvane.desktop.auto.division", 12},
        {"orvane.desktop.auto.gatelock", static_cast<double>(0.4f)},
        {"orvane.desktop.auto.steps", 12},
        {"orvane.desktop.auto.range", 0.5},
        {"orvane.desktop.auto.density", 0.75},
        {"orvane.desktop.auto.gate", 0.7},
        {"orvane.desktop.auto.accent", 30},
    };
    EXPECT_EQ(QvAutoSeed::encode(c), expected);
    EXPECT_EQ(QvAutoSeed::modeText(AutoMode::turing()), "turing");
    EXPECT_EQ(QvAutoSeed::modeText(AutoMode::drift()), "drift");
}

TEST(AutoSeed, DecodeLooksUpTheThirteenKeysInOrderAndKeepsOnlyUsableShapes) {
    // Records each key as it is requested, which lets the test pin the order of the lookups and
    // not only their results.
    std::vector<std::string> asked;
    const json stored = {
        {"orvane.desktop.auto.mode", 3},        // not a string
        {"orvane.desktop.auto.rate", true},     // a Boolean counts as a number
        {"orvane.desktop.auto.lock", "0.5"},    // a string is no number
        {"orvane.desktop.auto.sync", 0},        // a number's Boolean value
        {"orvane.desktop.auto.division", 10.9}, // the integer value of a number
        {"orvane.desktop.auto.steps", 1e12},    // outside 32 bits
        {"orvane.desktop.auto.accent", -3e9},   // outside 32 bits
        {"orvane.desktop.auto.gate", 0.4},      {"orvane.desktop.auto.density", json::array({0.5})},
    };
    const auto stored2 = QvAutoSeed::decode([&](std::string_view key) -> std::optional<json> {
        asked.emplace_back(key);
        const auto it = stored.find(std::string(key));
        if (it == stored.end()) return std::nullopt;
        return *it;
    });
    // There is one key more than encode writes: the movement depth is read here with the others
    // but is stored by a call of its own.
    EXPECT_EQ(asked, (std::vector<std::string>{"orvane.desktop.auto.mode", "orvane.desktop.auto.rate",
                                               "orvane.desktop.auto.lock", "orvane.desktop.auto.prob",
                                               "orvane.desktop.auto.sync", "orvane.desktop.auto.division",
                                               "orvane.desktop.auto.movedepth",
                                               "orvane.desktop.auto.gatelock", "orvane.desktop.auto.steps",
                                               "orvane.desktop.auto.range", "orvane.desktop.auto.density",
                                               "orvane.desktop.auto.gate", "orvane.desktop.auto.accent"}));
    // A value of the wrong shape leaves its field empty, just as a missing key does. Here true
    // becomes a rate of 1.0, 0 becomes sync off and 10.9 becomes division 10. The steps and the
    // accent are dropped for lying outside 32 bits, not clamped into them.
    QvAutoSeed::Stored expected;
    expected.rate = 1.0;
    expected.sync = false;
    expected.divisionIndex = 10;
    expected.gate = 0.4;
    EXPECT_EQ(stored2, expected);
}

TEST(AutoSeed, IntegerFieldsTakeTheWholeValueOfAnyFiniteNumberInside32Bits) {
    struct Case {
        json value;
        std::optional<std::int64_t> expected;
    };
    // The fraction is cut off toward zero, so -7.6 gives -7 where rounding down would give -8.
    // Both 32-bit limits are accepted and the next integer beyond each is refused. The largest
    // unsigned 64-bit value must be refused too, because read as a signed number it would wrap to
    // -1 and look valid.
    const std::vector<Case> cases{
        {json(7), 7},
        {json(7.6), 7},
        {json(-7.6), -7},
        {json(true), 1},
        {json(2147483647), 2147483647},
        {json(2147483648.0), std::nullopt},
        {json(-2147483648LL), -2147483648LL},
        {json(-2147483649LL), std::nullopt},
        {json(std::uint64_t{18446744073709551615ULL}), std::nullopt},
        {json(1e300), std::nullopt},
        {json(kNaN), std::nullopt},
        {json(kInf), std::nullopt},
        {json("7"), std::nullopt},
        {json(nullptr), std::nullopt},
    };
    // The JSON library dumps NaN and infinity as null, so a failure in one of those rows prints
    // the same text as a failure in the nullptr row.
    for (const auto& c : cases) EXPECT_EQ(QvAutoSeed::integerValue(c.value), c.expected) << c.value.dump();
}

TEST(AutoSeed, AnEmptySuiteResolvesToTheDefaultPlayer) {
    const auto r = QvAutoSeed::resolve({});
    // The fields are spelled out instead of trusting a default-constructed AutoConfig, so a
    // default that moves there is noticed here. The table in the next test starts from a default
    // Resolved and would not notice it by itself.
    AutoConfig expected;
    expected.mode = AutoMode::turing();
    expected.steps = 8;
    expected.octaves = 2;
    expected.lock = 0.85f;
    expected.gateLock = 0.85f;
    expected.range = 1.0f;
    expected.restProb = 0.12f;
    expected.baseVelocity = 72;
    expected.velocityJitter = 18;
    expected.gateFraction = 0.6;
    expected.stepSeconds = 0.75;
    expected.sync = true;
    expected.division = AutoDivision::quarter;
    expected.probability = 1.0f;
    EXPECT_EQ(r.config, expected) << describe(r.config);
    EXPECT_EQ(r.movementDepth, 0.25f);
}

TEST(AutoSeed, ResolveAppliesEveryDefaultBoundAndTheDivisionRule) {
    using Stored = QvAutoSeed::Stored;
    struct Case {
        const char* what;
        Stored stored;
        // Edits a default result into the expected one, so an empty function means that the stored
        // value must have no effect at all.
        std::function<void(AutoConfig&, float&)> expect;
    };
    const auto stored = [](auto fill) {
        Stored s;
        fill(s);
        return s;
    };
    // Sync and division are resolved together. With nothing stored the player is synced in
    // quarters, but a rate alone means unsynced dotted quarters, and a stored sync whose division
    // is missing or names none also gets dotted quarters. Unusable numbers do not share one rule:
    // a NaN lock or probability becomes 0, while a NaN rate or density leaves the default.
    const std::vector<Case> cases{
        {"only a rate: older settings, unsynced dotted quarters", stored([](Stored& s) { s.rate = 2.0; }),
         [](AutoConfig& c, float&) {
             c.stepSeconds = 2.0;
             c.sync = false;
             c.division = AutoDivision::quarterDotted;
         }},
        {"rate 0", stored([](Stored& s) { s.rate = 0.0; }),
         [](AutoConfig& c, float&) {
             // stepSeconds is not touched: a rate of 0 is ignored and not raised to the 0.25
             // minimum, so 0.75 stays. The rate was still present, though, and that alone turns
             // sync off and picks the dotted quarter.
             c.sync = false;
             c.division = AutoDivision::quarterDotted;
         }},
        {"rate NaN", stored([](Stored& s) { s.rate = kNaN; }),
         [](AutoConfig& c, float&) {
             c.sync = false;
             c.division = AutoDivision::quarterDotted;
         }},
        {"rate clamped", stored([](Stored& s) { s.rate = 10.0; }),
         [](AutoConfig& c, float&) {
             c.stepSeconds = 4.0;
             c.sync = false;
             c.division = AutoDivision::quarterDotted;
         }},
        {"sync without a division", stored([](Stored& s) { s.sync = true; }),
         [](AutoConfig& c, float&) { c.division = AutoDivision::quarterDotted; }},
        {"sync with a division", stored([](Stored& s) {
             s.sync = false;
             s.divisionIndex = 10;
         }),
         [](AutoConfig& c, float&) {
             c.sync = false;
             c.division = AutoDivision::eighth;
         }},
        {"sync with a division that names none", stored([](Stored& s) {
             s.sync = true;
             s.divisionIndex = 99;
         }),
         [](AutoConfig& c, float&) { c.division = AutoDivision::quarterDotted; }},
        {"lock NaN is 0, gate lock follows it", stored([](Stored& s) { s.lock = kNaN; }),
         [](AutoConfig& c, float&) {
             // Without a stored value of its own the gate lock takes the lock as resolved, here 0,
             // and not its usual default of 0.85.
             c.lock = 0.0f;
             c.gateLock = 0.0f;
         }},
        {"gate lock follows a clamped lock", stored([](Stored& s) {
             s.lock = 2.0;
             s.gateLock = kInf;
         }),
         [](AutoConfig& c, float&) {
             // Both end at the bound: the lock is clamped from 2.0 to 1.0, and the gate lock
             // matches the clamped value, not the raw one.
             c.lock = 1.0f;
             c.gateLock = 1.0f;
         }},
        {"gate lock of its own", stored([](Stored& s) { s.gateLock = 0.25; }),
         [](AutoConfig& c, float&) { c.gateLock = 0.25f; }},
        {"probability NaN is 0", stored([](Stored& s) { s.prob = kNaN; }),
         [](AutoConfig& c, float&) { c.probability = 0.0f; }},
        {"steps to the nearest length", stored([](Stored& s) { s.steps = 7; }),
         [](AutoConfig& c, float&) { c.steps = 6; }},
        {"steps above sixteen", stored([](Stored& s) { s.steps = 100; }),
         [](AutoConfig& c, float&) { c.steps = 16; }},
        {"range infinite", stored([](Stored& s) { s.range = -kInf; }), [](AutoConfig&, float&) {}},
        {"density", stored([](Stored& s) { s.density = 0.25; }),
         [](AutoConfig& c, float&) { c.restProb = 0.75f; }},
        {"density NaN", stored([](Stored& s) { s.density = kNaN; }), [](AutoConfig&, float&) {}},
        {"gate floor", stored([](Stored& s) { s.gate = 0.0; }),
         [](AutoConfig& c, float&) { c.gateFraction = 0.05; }},
        {"accent ceiling", stored([](Stored& s) { s.accent = 100; }),
         [](AutoConfig& c, float&) { c.velocityJitter = 64; }},
        {"accent floor", stored([](Stored& s) { s.accent = -5; }),
         [](AutoConfig& c, float&) { c.velocityJitter = 0; }},
        {"depth capped", stored([](Stored& s) { s.moveDepth = 3.0; }),
         [](AutoConfig&, float& d) { d = 1.0f; }},
        {"depth 0", stored([](Stored& s) { s.moveDepth = 0.0; }), [](AutoConfig&, float&) {}},
        {"depth NaN", stored([](Stored& s) { s.moveDepth = kNaN; }), [](AutoConfig&, float&) {}},
        {"depth below a float", stored([](Stored& s) { s.moveDepth = 1e-67; }), [](AutoConfig&, float&) {}},
        {"depth", stored([](Stored& s) { s.moveDepth = 0.5; }), [](AutoConfig&, float& d) { d = 0.5f; }},
        {"mode drift", stored([](Stored& s) { s.mode = "drift"; }),
         [](AutoConfig& c, float&) { c.mode = AutoMode::drift(); }},
        {"mode arp.pedal", stored([](Stored& s) { s.mode = "arp.pedal"; }),
         [](AutoConfig& c, float&) { c.mode = AutoMode::arp(ArpPattern::pedal); }},
        {"mode arp. and an unknown word", stored([](Stored& s) { s.mode = "arp.wobble"; }),
         [](AutoConfig&, float&) {}},
        {"mode with a capital", stored([](Stored& s) { s.mode = "Drift"; }), [](AutoConfig&, float&) {}},
        {"mode arp. alone", stored([](Stored& s) { s.mode = "arp."; }), [](AutoConfig&, float&) {}},
    };
    for (const auto& c : cases) {
        // The depth rows rest on the 0.25 that a default Resolved holds. Only a depth that is
        // still above zero as a float replaces it: 1e-67 is positive as a double but narrows to
        // 0.0f, so it is treated like 0 and the default remains.
        QvAutoSeed::Resolved expected;
        c.expect(expected.config, expected.movementDepth);
        const auto got = QvAutoSeed::resolve(c.stored);
        EXPECT_EQ(got.config, expected.config) << c.what << ": " << describe(got.config);
        EXPECT_EQ(got.movementDepth, expected.movementDepth) << c.what;
    }
}

TEST(AutoSeed, WhatTheStoreWritesTheSuiteGivesBack) {
    auto suite = PrefSuite::inMemory("auto-seed-round-trip");
    // The fractions are exact in binary, so the widening to double and the turn from rest
    // probability 0.25 to density 0.75 and back lose nothing. Octaves and base velocity stay at
    // their defaults because the suite has no keys for them, and other values would not come back.
    AutoConfig c;
    c.mode = AutoMode::arp(ArpPattern::converge);
    c.stepSeconds = 1.5;
    c.lock = 0.5f;
    c.probability = 0.75f;
    c.sync = true;
    c.division = AutoDivision::sixteenth;
    c.gateLock = 0.25f;
    c.steps = 12;
    c.range = 0.5f;
    c.restProb = 0.25f;
    c.gateFraction = 0.5;
    c.velocityJitter = 40;
    QvAutoPrefs::store(c, *suite);
    EXPECT_EQ(suite->snapshot().size(), 12u) << "the movement depth is not part of the configuration";
    // 0.5 differs from the default of 0.25, so reading it back proves that the stored depth was
    // used.
    QvAutoPrefs::storeMovementDepth(0.5f, *suite);
    const auto back = QvAutoSeed::resolve(QvAutoPrefs::current(*suite));
    EXPECT_EQ(back.config, c) << describe(back.config);
    EXPECT_EQ(back.movementDepth, 0.5f);
}

TEST(AutoSeed, TheSuitesIntegersAreReadThroughTheirRawNumbers) {
    // A division written with a fraction (a hand edit, another version) is still a division.
    auto suite = PrefSuite::inMemory("auto-seed-raw");
    // Sync is stored along with the division because the pair is what makes the stored division
    // count. Its 10.9 is cut to 10, which is an eighth.
    suite->set(QvAutoSeed::syncKey, true);
    suite->set(QvAutoSeed::divisionKey, 10.9);
    suite->set(QvAutoSeed::stepsKey, 12.0);
    // Far outside 32 bits, so it is dropped and the default of 18 applies. Clamping it would have
    // given the accent ceiling of 64.
    suite->set(QvAutoSeed::accentKey, 1e40);
    const auto r = QvAutoSeed::resolve(QvAutoPrefs::current(*suite));
    EXPECT_EQ(r.config.division, AutoDivision::eighth);
    EXPECT_EQ(r.config.steps, 12);
    EXPECT_EQ(r.config.velocityJitter, 18) << "a number outside 32 bits reads as absent";
}

// ---- where the editor takes its seed from ----

TEST(InstanceAutoSeed, WithoutAPlugInTheSuiteSeeds) {
    auto suite = PrefSuite::inMemory("instance-seed-none");
    suite->set(QvAutoSeed::modeKey, "drift");
    const auto seed = instanceAutoSeed(nullptr, nullptr, *suite);
    EXPECT_TRUE(seed.fromSuite);
    EXPECT_EQ(seed.config.mode, AutoMode::drift());

    MirelumeTest::FakePluginPort port;
    // The hosted format is set so that only the null plug-in can explain the suite being used; a
    // hosted plug-in would be read through its parameters.
    port.setHostedFormat(true);
    EXPECT_TRUE(instanceAutoSeed(&port, nullptr, *suite).fromSuite) << "a null plug-in is no plug-in";
}

TEST(InstanceAutoSeed, TheApplicationWithoutAShadowSeedsFromTheSuite) {
    auto suite = PrefSuite::inMemory("instance-seed-app");
    suite->set(QvAutoSeed::modeKey, "arp.down");
    suite->set(QvAutoSeed::moveDepthKey, 0.4);
    MirelumeTest::FakePluginPort port;
    port.setHostedFormat(false);
    // No shadow has been set and the format is not hosted, the one combination with a live plug-in
    // in these tests where the suite still decides.
    const auto seed = instanceAutoSeed(&port, port.plugin(), *suite);
    EXPECT_TRUE(seed.fromSuite);
    EXPECT_EQ(seed.config.mode, AutoMode::arp(ArpPattern::down));
    EXPECT_EQ(seed.movementDepth, 0.4f);
    EXPECT_TRUE(port.callsTo("qv_get_param_value").empty()) << "the instance holds nothing to read";
}

TEST(InstanceAutoSeed, AHostedPlugInWithoutAShadowSeedsFromItsParameters) {
    auto suite = PrefSuite::inMemory("instance-seed-hosted");
    suite->set(QvAutoSeed::modeKey, "drift"); // never consulted
    MirelumeTest::FakePluginPort port;
    port.setHostedFormat(true);
    // Both values are table indices: 10 is the eighth, and 6 is the length index for twelve steps,
    // not six steps.
    port.setHostParamValue(19, 10.0);
    port.setHostParamValue(57, 6.0);
    const auto seed = instanceAutoSeed(&port, port.plugin(), *suite);
    EXPECT_FALSE(seed.fromSuite);
    // Mode, probability and movement depth have no host parameter, so they take their defaults.
    // The drift in the suite must not leak in to fill the gap.
    EXPECT_EQ(seed.config.mode, AutoMode::turing());
    EXPECT_EQ(seed.config.probability, 1.0f);
    EXPECT_EQ(seed.movementDepth, 0.25f);
    EXPECT_EQ(seed.config.division, AutoDivision::eighth);
    EXPECT_EQ(seed.config.steps, 12);
    // The rest are the host defaults.
    EXPECT_TRUE(seed.config.sync);
    EXPECT_EQ(seed.config.stepSeconds, 0.75);
    // The value arrives as a double and is narrowed, and the rest probability is also computed as
    // one minus the density, so these checks allow a difference in the last places.
    EXPECT_FLOAT_EQ(seed.config.lock, 0.85f);
    EXPECT_FLOAT_EQ(seed.config.gateLock, 0.85f);
    EXPECT_EQ(seed.config.range, 1.0f);
    EXPECT_FLOAT_EQ(seed.config.restProb, 0.12f);
    EXPECT_EQ(seed.config.gateFraction, 0.6);
    EXPECT_EQ(seed.config.velocityJitter, 18);
    EXPECT_EQ(seed.config.octaves, 2);
    EXPECT_EQ(seed.config.baseVelocity, 72);
    std::vector<std::string> read;
    // The second recorded argument is the parameter index as text. Comparing the full list also
    // catches a parameter that is read twice.
    for (const auto& call : port.callsTo("qv_get_param_value")) read.push_back(call.args.at(1));
    EXPECT_EQ(read, (std::vector<std::string>{"18", "19", "20", "57", "58", "59", "60", "61"}));
}

TEST(InstanceAutoSeed, AStoredShadowSeedsFromTheInstanceWithItsBounds) {
    struct Case {
        const char* what;
        bool hosted;
        int mode;
        float probability;
        float depth;
        std::optional<float> gate;
        std::optional<int> accent;
        std::vector<std::pair<unsigned, double>> params;
        std::function<void(const QvInstanceAutoSeed&)> check;
    };
    constexpr float fNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases{
        {"the application's shadow",
         false,
         6,
         0.5f,
         0.6f,
         0.3f,
         40,
         {{20, 2.0}, {18, 0.0}},
         [](const QvInstanceAutoSeed& s) {
             // The format is not hosted here, yet the seed comes from the instance: a stored
             // shadow is enough to outrank the suite. Mode 6 uses the same codes as the host
             // mapping, so it is converge.
             EXPECT_EQ(s.config.mode, AutoMode::arp(ArpPattern::converge));
             EXPECT_EQ(s.config.probability, 0.5f);
             EXPECT_EQ(s.movementDepth, 0.6f);
             // The shadow's gate is a float and the configuration's a double. Widened 0.3f is not
             // the double 0.3, so the value is narrowed again before it is compared.
             EXPECT_FLOAT_EQ(static_cast<float>(s.config.gateFraction), 0.3f);
             EXPECT_EQ(s.config.velocityJitter, 40);
             EXPECT_FALSE(s.config.sync);
             EXPECT_EQ(s.config.stepSeconds, 2.0);
         }},
        {"values out of bounds",
         true,
         42,
         3.0f,
         5.0f,
         0.01f,
         99,
         {{19, 15.6}, {20, 9.0}, {57, 7.6}, {58, -1.0}},
         [](const QvInstanceAutoSeed& s) {
             EXPECT_EQ(s.config.mode, AutoMode::turing());
             EXPECT_EQ(s.config.probability, 1.0f);
             EXPECT_EQ(s.movementDepth, 1.0f);
             EXPECT_EQ(s.config.gateFraction, 0.05);
             EXPECT_EQ(s.config.velocityJitter, 64);
             // Refused, not clamped: 15.6 rounds to 16, which names no division, so the quarter
             // stays. The length index beside it is clamped instead, 7.6 to 8 to 7, and gives the
             // sixteen steps below.
             EXPECT_EQ(s.config.division, AutoDivision::quarter);
             EXPECT_EQ(s.config.stepSeconds, 4.0);
             EXPECT_EQ(s.config.steps, 16);
             EXPECT_EQ(s.config.lock, 0.0f);
         }},
        {"values that are not numbers",
         true,
         5,
         fNaN,
         fNaN,
         fNaN,
         std::nullopt,
         {{19, kNaN}, {20, kNaN}, {57, kNaN}, {58, kNaN}, {59, kInf}, {60, kNaN}, {61, kNaN}, {18, kNaN}},
         [](const QvInstanceAutoSeed& s) {
             EXPECT_EQ(s.config.mode, AutoMode::drift());
             // A NaN from the instance keeps the default, unlike one from the suite: there a NaN
             // probability or lock resolves to 0, here they stay at 1.0 and 0.85.
             EXPECT_EQ(s.config.probability, 1.0f);
             EXPECT_EQ(s.movementDepth, 0.25f);
             EXPECT_EQ(s.config.gateFraction, 0.6);
             EXPECT_EQ(s.config.velocityJitter, 18);
             // Sync is the exception among the NaN parameters. It is a yes or no, NaN counts as
             // no, and so the default of on is not kept.
             EXPECT_FALSE(s.config.sync);
             EXPECT_EQ(s.config.division, AutoDivision::quarter);
             EXPECT_EQ(s.config.stepSeconds, 0.75);
             EXPECT_EQ(s.config.steps, 8);
             EXPECT_EQ(s.config.lock, 0.85f);
             EXPECT_EQ(s.config.gateLock, 0.85f);
             EXPECT_EQ(s.config.range, 1.0f);
             EXPECT_EQ(s.config.restProb, 0.12f);
         }},
        {"depth 0",
         true,
         0,
         1.0f,
         0.0f,
         std::nullopt,
         std::nullopt,
         {},
         [](const QvInstanceAutoSeed& s) { EXPECT_EQ(s.movementDepth, 0.25f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own empty suite and its own port, so no shadow or parameter carries
        // over from the row before.
        auto suite = PrefSuite::inMemory("instance-seed-shadow");
        MirelumeTest::FakePluginPort port;
        port.setHostedFormat(c.hosted);
        port.setAutoShadow(port.plugin(), c.mode, 0.1f, c.probability, c.depth);
        // The gate and the accent are set apart from the rest of the shadow, so a shadow can exist
        // without them. Rows that leave them out and check them expect the defaults, such as
        // accent 18.
        if (c.gate) port.setAutoGate(port.plugin(), *c.gate);
        if (c.accent) port.setAutoAccent(port.plugin(), *c.accent);
        for (const auto& [index, value] : c.params) port.setHostParamValue(index, value);
        const auto seed = instanceAutoSeed(&port, port.plugin(), *suite);
        EXPECT_FALSE(seed.fromSuite);
        EXPECT_EQ(seed.config.octaves, 2);
        EXPECT_EQ(seed.config.baseVelocity, 72);
        c.check(seed);
    }
}

} // namespace
