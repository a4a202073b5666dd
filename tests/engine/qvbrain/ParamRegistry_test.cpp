// The host parameter registry: the table hosts build their parameters from, the stable host
// addresses, and the lookups over them.
#include "ParamRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace {

using namespace qvbrain;

// One row of the expected host table. A row's position is its parameter index, while the address
// is a separate number with gaps between groups: cloudTone is row 17 at address 24, textureMix row
// 16 at address 34. Neither can be worked out from the other, so a row added or moved needs its
// address set by hand.
struct ExpectedRow {
    const char* id;
    const char* name;
    double minValue, maxValue, defaultValue;
    const char* unit;
    int address;
};

// Hosts store automation and sessions against these; any change breaks saved projects.
// clang-format off
const ExpectedRow kExpected[kParamCount] = {
    {"resonatorModel", "Resonator Model", 0, 11, 2, "indexed", 0},
    {"resonatorStructure", "Structure", 0, 1, 0.3, "generic", 1},
    {"resonatorBrightness", "Brightness", 0, 1, 0.5, "generic", 2},
    {"resonatorDamping", "Damping", 0, 1, 0.5, "generic", 3},
    {"resonatorPosition", "Position", 0, 1, 0.5, "generic", 4},
    {"resonatorPolyphony", "Polyphony", 1, 4, 2, "indexed", 5},
    {"resonatorChord", "Chord", 0, 10, 0, "indexed", 6},
    {"bloom", "Bloom", 0, 1, 0.46, "generic", 10},
    {"cloudTexture", "Cloud Texture", 0, 1, 0.5, "generic", 20},
    {"cloudSize", "Cloud Size", 0, 1, 0.85, "generic", 21},
    {"cloudDensity", "Cloud Density", 0, 1, 0.7, "generic", 22},
    {"cloudSpread", "Cloud Spread", 0, 1, 0.7, "generic", 23},
    {"reverbMix", "Reverb Mix", 0, 1, 0, "generic", 30},
    {"reverbSize", "Reverb Size", 0, 1, 0.5, "generic", 31},
    {"reverbDamping", "Reverb Damping", 0, 1, 0.5, "generic", 32},
    {"reverbPredelayMs", "Reverb Pre-delay", 0, 200, 0, "milliseconds", 33},
    {"textureMix", "Texture Mix", 0, 1, 0, "generic", 34},
    {"cloudTone", "Cloud Tone", 0, 1, 0.5, "generic", 24},
    {"autoSync", "Auto Sync", 0, 1, 1, "boolean", 35},
    {"autoDivision", "Auto Division", 0, 15, 7, "indexed", 36},
    {"autoRateFree", "Auto Rate (Free)", 0.25, 4, 0.75, "seconds", 37},
    {"delayMix", "Delay Mix", 0, 1, 0, "generic", 38},
    {"delayFeedback", "Delay Feedback", 0, 1, 0.5, "generic", 39},
    {"delayTime", "Delay Time", 0, 1, 0.5, "generic", 40},
    {"delaySync", "Delay Sync", 0, 1, 0, "boolean", 41},
    {"delayPingPong", "Delay Ping-Pong", 0, 1, 0, "boolean", 42},
    {"delayTone", "Delay Tone", 0, 1, 0.5, "generic", 43},
    {"exciterDelay", "Exciter Delay", 0, 1, 0, "seconds", 50},
    {"exciterAttack", "Exciter Attack", 0, 1, 0.08357162, "seconds", 51},
    {"exciterDecay", "Exciter Decay", 0, 1, 0.51241452, "seconds", 52},
    {"exciterSustain", "Exciter Sustain", 0, 1, 1, "generic", 53},
    {"exciterRelease", "Exciter Release", 0, 1, 0.25620726, "seconds", 54},
    {"exciterSpread", "Exciter Spread", 0, 1, 0, "seconds", 55},
    {"exciterMix", "Exciter Mix", 0, 1, 0, "generic", 56},
    {"friction", "Friction", 0, 1, 0.5, "generic", 57},
    {"impactHardness", "Impact Hardness", 0, 1, 0.5, "generic", 58},
    {"exciterSlotBFriction", "Slot B Friction", 0, 1, 0.5, "generic", 59},
    {"exciterSlotBHardness", "Slot B Hardness", 0, 1, 0.5, "generic", 60},
    {"head1Speed", "Head 1 Speed", -200, 200, 0, "generic", 61},
    {"head1Pitch", "Head 1 Pitch", -24, 24, 0, "generic", 62},
    {"head1Position", "Head 1 Position", 0, 1, 0, "generic", 63},
    {"head1Pan", "Head 1 Pan", -1, 1, 0, "generic", 64},
    {"head1LoopLength", "Head 1 Loop Length", -1, 1, -1, "generic", 65},
    {"head1Div", "Head 1 Div", 0, 1, 0.5, "generic", 66},
    {"head2Speed", "Head 2 Speed", -200, 200, 0, "generic", 67},
    {"head2Pitch", "Head 2 Pitch", -24, 24, 0, "generic", 68},
    {"head2Position", "Head 2 Position", 0, 1, 0.3333333333333333, "generic", 69},
    {"head2Pan", "Head 2 Pan", -1, 1, -0.6, "generic", 70},
    {"head2LoopLength", "Head 2 Loop Length", -1, 1, -1, "generic", 71},
    {"head2Div", "Head 2 Div", 0, 1, 0.5, "generic", 72},
    {"head3Speed", "Head 3 Speed", -200, 200, 0, "generic", 73},
    {"head3Pitch", "Head 3 Pitch", -24, 24, 0, "generic", 74},
    {"head3Position", "Head 3 Position", 0, 1, 0.6666666666666666, "generic", 75},
    {"head3Pan", "Head 3 Pan", -1, 1, 0.6, "generic", 76},
    {"head3LoopLength", "Head 3 Loop Length", -1, 1, -1, "generic", 77},
    {"head3Div", "Head 3 Div", 0, 1, 0.5, "generic", 78},
    {"voiceWidth", "Voice Width", 0, 1, 1, "generic", 79},
    {"autoTuringLength", "Auto Turing Length", 0, 7, 5, "indexed", 80},
    {"autoTuringLock", "Auto Turing Lock", 0, 1, 0.85, "generic", 81},
    {"autoTuringGateLock", "Auto Turing Gate Lock", 0, 1, 0.85, "generic", 82},
    {"autoTuringRange", "Auto Turing Range", 0, 1, 1, "generic", 83},
    {"autoTuringDensity", "Auto Turing Density", 0, 1, 0.88, "generic", 84},
    {"tameMultiband", "Tame Multiband", 0, 1, 0, "boolean", 85},
    {"tameSpectral", "Tame Spectral", 0, 1, 0, "boolean", 86},
    {"vocalTension", "Vocal Tension", 0, 1, 0.5, "generic", 90},
    {"vocalVibrato", "Vocal Vibrato", 0, 1, 0.3, "generic", 91},
    {"vocalGlide", "Vocal Glide", 0, 0.5, 0.06, "seconds", 92},
    {"vocalDynamics", "Vocal Dynamics", 0, 1, 0.5, "generic", 93},
    {"vocalVocalize", "Vocal Vocalize", 0, 1, 0, "generic", 94},
    {"vocalToResonator", "Vocal To Resonator", 0, 1, 0, "generic", 95},
    {"vocalDirect", "Vocal Direct", 0, 1, 1, "generic", 96},
};
// clang-format on

TEST(ParamRegistry, TableMatchesTheShippedHostContract) {
    // The literal pins the number of rows, so adding a parameter fails here until this test is
    // changed too. It is an ASSERT because the loop below relies on the table's size.
    ASSERT_EQ(paramCount(), 71);
    for (int i = 0; i < kParamCount; ++i) {
        // Puts the row index into every failure message of this pass, since the comparisons below
        // don't name the row.
        SCOPED_TRACE(i);
        const ParamInfo& row = *paramInfo(i);
        const ExpectedRow& want = kExpected[i];
        EXPECT_STREQ(row.id, want.id);
        EXPECT_STREQ(row.name, want.name);
        // The numbers are compared exactly, without a tolerance. A default that had gone through
        // float would fail: 0.3f widened to double is not 0.3.
        EXPECT_EQ(row.minValue, want.minValue);
        EXPECT_EQ(row.maxValue, want.maxValue);
        EXPECT_EQ(row.defaultValue, want.defaultValue);
        EXPECT_STREQ(row.unit, want.unit);
        // The stepped flag must follow the unit text. Only "indexed" rows step; "boolean" rows
        // such as autoSync do not, although they hold just 0 or 1.
        EXPECT_EQ(row.stepped, std::strcmp(want.unit, "indexed") == 0);
        EXPECT_EQ(auAddressForParam(i), want.address);
        // Together with the line above this is a round trip, such as row 17 to address 24 and back
        // to row 17.
        EXPECT_EQ(paramForAuAddress(want.address), i);
        // A default may sit on either end of its range: head1LoopLength starts at its minimum -1,
        // autoSync at its maximum 1.
        EXPECT_LE(row.minValue, row.defaultValue);
        EXPECT_LE(row.defaultValue, row.maxValue);
    }
}

TEST(ParamRegistry, IdentifiersAndAddressesAreUnique) {
    // A set drops repeats, so one shared identifier or address would leave 70 entries instead of
    // 71.
    std::set<std::string> ids;
    std::set<int> addresses;
    for (int i = 0; i < kParamCount; ++i) {
        // The raw tables are read directly here, so the result does not depend on the lookup
        // functions.
        ids.insert(kParams[i].id);
        addresses.insert(kAuAddress[i]);
    }
    EXPECT_EQ(ids.size(), 71u);
    EXPECT_EQ(addresses.size(), 71u);
}

TEST(ParamRegistry, SteppedRowsAreExactlyTheIndexedOnes) {
    std::set<int> stepped;
    for (int i = 0; i < kParamCount; ++i)
        if (kParams[i].stepped) stepped.insert(i);
    // In the expected table these are the resonator model, polyphony, chord, auto division and
    // Turing length. The list is by index, so inserting a row ahead of one of them shifts it.
    EXPECT_EQ(stepped, (std::set<int>{0, 5, 6, 19, 57}));
}

TEST(ParamRegistry, AddressLookupsRejectWhatIsNotThere) {
    // The last row is 70, so 71 is the first index past the end.
    EXPECT_EQ(auAddressForParam(71), -1);
    EXPECT_EQ(auAddressForParam(-1), -1);
    EXPECT_EQ(auAddressForParam(std::numeric_limits<int>::min()), -1);
    // These fall in the gaps between address groups (7 to 9 lie between the chord at 6 and bloom
    // at 10), just past the last address 96, or far outside. Looking up -1 also covers passing a
    // failed auAddressForParam result straight back in: it stays -1 and does not turn into a row.
    for (int unused : {7, 8, 9, 11, 19, 25, 29, 44, 49, 87, 89, 97, -1, 1000})
        EXPECT_EQ(paramForAuAddress(unused), -1) << unused;
    // The two rows whose address order differs from the table order.
    EXPECT_EQ(paramForAuAddress(24), 17);
    EXPECT_EQ(paramForAuAddress(34), 16);
    // The last row of the table, so the search has to reach the very end.
    EXPECT_EQ(paramForAuAddress(96), 70);
}

TEST(ParamRegistry, AutoPlayerRowGroups) {
    // The loop runs from one before the first row to one past the last, so both group tests must
    // also answer false for indices that are no rows at all.
    for (int i = -1; i <= kParamCount; ++i) {
        // Rows 18 to 20 are sync, division and free rate; 57 to 61 are the five Turing rows. Both
        // groups are index ranges, so their rows have to stay next to each other in the table.
        EXPECT_EQ(isAutoTransportParam(i), i >= 18 && i <= 20) << i;
        EXPECT_EQ(isAutoPatternParam(i), i >= 57 && i <= 61) << i;
    }
}

TEST(ParamRegistry, TuringLengthForRowValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        // The value is a position in the eight-entry length table. It is rounded, then held within
        // 0 to 7: 4.49 becomes 4 and gives 6 steps, 4.5 becomes 5 and gives 8, -3 becomes 0 and
        // gives 2. NaN and both infinities take the row's default 5, hence 8 steps, and not an end
        // of the table. The finite 1e300 does go to the end; it must be limited before it is
        // converted, because converting a double outside int's range is undefined.
        int steps;
    } cases[] = {{nan, 8}, {inf, 8},  {-inf, 8},   {5.0, 8},    {4.5, 8},    {4.49, 6}, {-3.0, 2},
                 {0.0, 2}, {7.4, 16}, {100.0, 16}, {1e300, 16}, {-1e300, 2}, {1.0, 3},  {6.0, 12}};
    for (const auto& c : cases) EXPECT_EQ(autoTuringLengthSteps(c.value), c.steps) << c.value;
}

TEST(ParamRegistry, StepTables) {
    // The default position 5 selects 8 steps. Stored values are positions, so reordering these
    // entries would change what saved sessions play.
    const int32_t steps[8] = {2, 3, 4, 5, 6, 8, 12, 16};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kAutoTuringLengthSteps[i], steps[i]);
    // Sixteen entries match the autoDivision range 0 to 15, and its default 7 selects one beat.
    // The lengths fall from 16 beats to an eighth of a beat.
    const double beats[16] = {16,   8,       4,   3,     2,       1.5,  4.0 / 3, 1,
                              0.75, 2.0 / 3, 0.5, 0.375, 1.0 / 3, 0.25, 1.0 / 6, 0.125};
    // Thirds and sixths are the nearest single-precision values.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kAutoDivisionBeats[i], static_cast<float>(beats[i])) << i;
}

} // namespace
