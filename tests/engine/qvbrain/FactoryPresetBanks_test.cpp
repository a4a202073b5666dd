// The factory banks' records: the names, order and extended fields the hosts and editor rely on,
// and every invariant the preset data must keep.
#include "FactoryPreset.h"
#include "ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace {

using namespace qvbrain;
using S = GlissScale;

// Restores the instrument bank, which every other test assumes.
class FactoryBank : public ::testing::Test {
protected:
    // The bank choice is global state that outlasts a test. GoogleTest runs TearDown even after a
    // fatal assertion, so a test that stops halfway, or ends with the effect bank active, still
    // leaves the instrument bank for the next one.
    void TearDown() override { setActiveFactoryBank(false); }
};

// Holds just what tells the instruments apart. The fields that are the same across the bank are
// checked as constants in InstrumentBankRecords.
struct InstrumentRow {
    const char* name;
    int baseNote;
    GlissScale scale;
    int model;
};

// Rows are matched by index, so their order is part of what is tested. With too few rows the rest
// would be zero-filled, and their null names would fail the name comparison; too many would not
// compile.
const InstrumentRow kInstrumentRows[kFactoryPresetCount] = {
    {"Sympathetic String", 48, S::Dorian, 1},
    {"Plucked String", 48, S::Dorian, 2},
    {"Harmonic String", 48, S::Dorian, 4},
    {"Nylon", 52, S::Major, 2},
    {"Sitar Sympathy", 50, S::PentaMinor, 1},
    {"Cathedral Strings", 48, S::Dorian, 5},
    {"Marimba", 55, S::PentaMajor, 0},
    {"Kalimba", 60, S::PentaMajor, 0},
    {"Modal Bells", 48, S::Dorian, 0},
    {"Night Bells", 52, S::Egyptian, 0},
    {"Velvet Voice", 50, S::PentaMajor, 3},
    {"Chapel Organ", 48, S::Mixolydian, 7},
    {"FM Mad", 48, S::Dorian, 3},
    {"Choir Veil", 48, S::Major, 6},
    {"Bare Strum", 48, S::Dorian, 1},
    {"Glass Bells", 48, S::Dorian, 0},
    {"Orvane Halo", 48, S::Dorian, 1},
    {"Slow Bloom", 48, S::Dorian, 1},
    {"Cathedral", 48, S::Dorian, 1},
    {"Runaway Chorus", 48, S::Dorian, 1},
};

// Head positions are compared exactly, so these are float divisions; a shortened decimal such as
// 0.333f would not match.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// The arrays hold one entry per head. In the rows below, mask and hasReference go together: a
// preset with a reference has a mask from 1 to 7, and one without has -1.
struct EffectRow {
    const char* name;
    const char* group;
    int engineMode;
    bool freeze;
    float position[3], pitch[3], pan[3];
    float syncBeats;
    int mask;
    bool hasReference;
};

// clang-format off
const EffectRow kEffectRows[kFXFactoryPresetCount] = {
    {"Eighth Note Echo", "Echoes", 1, false, {0.125f, 0.25f, 0.375f}, {0, 0, 0}, {0, -0.6f, 0.6f}, 4, 5, true},
    {"Sixteenth Ricochet", "Echoes", 1, false, {1, 0.09f, 0.12f}, {0, 0, 0}, {-0.6f, -0.6f, 0.6f}, 4, 5, true},
    {"Half Bar Wash", "Echoes", 1, false, {0.5f, 0.6f, 0.7f}, {0, 0, 0}, {0, -0.6f, 0.6f}, 8, 1, true},
    {"Whole Bar Drift", "Echoes", 1, false, {0.85f, 0.9f, 0.95f}, {0, 0, 0}, {0, -0.6f, 0.6f}, 8, 1, true},
    {"Frozen Choir", "Freeze & Hold", 0, true, {0.4f, 0.5f, 0.6f}, {12, 7, 12}, {0, -0.6f, 0.6f}, 8, 7, true},
    {"Frozen Drone", "Freeze & Hold", 1, true, {0.4f, 0.5f, 0.6f}, {-12, -12, -24}, {0, -0.6f, 0.6f}, 8, 7, true},
    {"Locked Loop Bloom", "Freeze & Hold", 1, true, {0.4f, 0.5f, 0.6f}, {0, 7, 12}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Grain Cloud Wash", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Sparse Grain Drift", "Grain Textures", 0, false, {0.284f, kThird, kTwoThirds}, {12, 0, 0}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Dense Texture Smear", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Metallic Grain Shimmer", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 12, 19}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Dark Grain Haze", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Wide Stereo Scatter", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 0, 0}, {-1, 0, 1}, 0, 7, true},
    {"Glass Bell Bed", "Grain Textures", 0, false, {0, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Octave Down Wash", "Pitch & Harmony", 0, false, {0, kThird, kTwoThirds}, {-12, -12, -12}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Fifth Up Shimmer", "Pitch & Harmony", 0, false, {0, kThird, kTwoThirds}, {7, 7, 7}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Octave Stack", "Pitch & Harmony", 0, false, {0, kThird, kTwoThirds}, {0, 12, -12}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Minor Second Chorus", "Pitch & Harmony", 0, false, {0, kThird, kTwoThirds}, {-1, 0, 1}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Slow Stretch Pad", "Stretch & Loop", 2, false, {0.3f, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 1, true},
    {"Frozen Stretch Hold", "Stretch & Loop", 2, true, {0.5f, kThird, kTwoThirds}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, -1, false},
    {"Glacier", "Stretch & Loop", 2, false, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 1, true},
    {"Octave Under Stretch", "Stretch & Loop", 2, false, {0.5f, 0.5f, 0.5f}, {0, -12, 0}, {0.3f, -0.3f, 0}, 0, 3, true},
    {"Shimmer Stretch", "Stretch & Loop", 2, false, {0.5f, 0.5f, 0.5f}, {0, 12, 19}, {0, -0.6f, 0.6f}, 0, 7, true},
    {"Reverse Swell", "Stretch & Loop", 2, false, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, -0.6f, 0.6f}, 0, 1, true},
    {"Polymeter Loops", "Stretch & Loop", 1, true, {0.2f, 0.5f, 0.8f}, {0, 0, 0}, {-0.8f, 0, 0.8f}, 0, 7, true},
    {"Half-Time Tape", "Stretch & Loop", 1, true, {0.5f, 0.5f, 0.5f}, {-12, 0, 0}, {0, -0.6f, 0.6f}, 0, 1, true},
    {"Stutter Hold", "Stretch & Loop", 1, true, {0.3f, 0.6f, 0.9f}, {0, 12, 0}, {-0.5f, 0.5f, 0}, 0, 3, true},
};
// clang-format on

float defaultOf(int row) { return static_cast<float>(kParams[row].defaultValue); }

// Rows every factory preset leaves at the default: chord, pre-delay, auto-player transport, delay,
// exciter envelope, mix and materials, the heads' divisions, the speed of heads 2 and 3, Turing
// pattern, tamer and sung voice.
bool isUntouchedRow(int row) {
    using namespace param;
    // The two range tests depend on the order of the row constants. A row inserted between
    // autoSync and exciterSlotBHardness, or anywhere from autoTuringLength to the end of the
    // table, counts as untouched at once, and every preset must then hold its default. head1Speed
    // is left out on purpose of the list, so presets may set it.
    return row == resonatorChord || row == reverbPredelayMs ||
           (row >= autoSync && row <= exciterSlotBHardness) || row == head1Div || row == head2Speed ||
           row == head2Div || row == head3Speed || row == head3Div || row >= autoTuringLength;
}

// Run on each preset of both banks. A fatal assertion in here leaves this helper and not the
// calling test, so a non-finite value skips the remaining checks of that preset while the loop
// goes on to the next.
void expectCommonInvariants(const FactoryPreset& p) {
    SCOPED_TRACE(p.name);
    for (int row = 0; row < kParamCount; ++row) {
        const float value = p.params[row];
        ASSERT_TRUE(std::isfinite(value)) << row;
        // Limits are narrowed to float before comparing. The float 0.1f lies slightly above the
        // double 0.1, so a preset sitting exactly on such a maximum would otherwise be reported as
        // out of range.
        EXPECT_GE(value, static_cast<float>(kParams[row].minValue)) << kParams[row].id;
        EXPECT_LE(value, static_cast<float>(kParams[row].maxValue)) << kParams[row].id;
        // Stepped rows hold whole numbers stored as floats; 2.5 would fall between two choices.
        if (kParams[row].stepped) {
            EXPECT_EQ(value, std::round(value)) << kParams[row].id;
        }
        // Exact equality, not nearness: the preset must carry the very float that the table's
        // default converts to.
        if (isUntouchedRow(row)) {
            EXPECT_EQ(value, defaultOf(row)) << kParams[row].id;
        }
    }
    EXPECT_EQ(p.params[param::resonatorPolyphony], 4.0f);
    EXPECT_NE(p.params[param::cloudSize], defaultOf(param::cloudSize))
        << "every preset sets its own cloud size";
    EXPECT_GE(p.baseNote, 0);
    EXPECT_LE(p.baseNote, 127);
    // The scale is checked as a number because an enum can hold a value outside its named
    // constants.
    EXPECT_GE(static_cast<int>(p.scale), 0);
    EXPECT_LT(static_cast<int>(p.scale), kGlissScaleCount);
    EXPECT_EQ(p.particlesResonatorSend, 1.0f);
    // The extended head fields and the head rows describe the same heads.
    for (int h = 0; h < kHeadCount; ++h) {
        // Each head's rows repeat in the same order, kHeadRowStride apart, so head1Position plus
        // two strides is the third head's position. Head 0 has offset 0.
        const int block = h * param::kHeadRowStride;
        // Position, pitch and pan are stored twice in a record, so an edit to one copy has to be
        // made to the other as well.
        EXPECT_EQ(p.params[param::head1Position + block], p.headPosition[h]) << h;
        EXPECT_EQ(p.params[param::head1Pitch + block], p.headPitch[h]) << h;
        EXPECT_EQ(p.params[param::head1Pan + block], p.headPan[h]) << h;
    }
}

// Compares each preset with all earlier ones, 190 pairs for 20 presets. The comparison covers the
// bytes of the whole params array and nothing else: two presets that differ just in freeze or
// engine mode count as the same sound, while 0.0f and -0.0f count as different.
void expectDistinctSounds(const FactoryPreset* bank, int count) {
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.insert(bank[i].name);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(std::memcmp(bank[i].params, bank[j].params, sizeof bank[i].params), 0)
                << bank[i].name << " sounds like " << bank[j].name;
    }
    // The set drops repeats, so a name used twice makes it smaller than the bank.
    EXPECT_EQ(names.size(), static_cast<size_t>(count));
}

TEST_F(FactoryBank, InstrumentBankRecords) {
    for (int i = 0; i < kFactoryPresetCount; ++i) {
        const FactoryPreset& p = kFactoryPresets[i];
        const InstrumentRow& want = kInstrumentRows[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(p.name, want.name);
        EXPECT_EQ(p.baseNote, want.baseNote);
        EXPECT_EQ(p.scale, want.scale);
        // The model is a parameter row and therefore a float; small whole numbers convert exactly,
        // so equality is sound.
        EXPECT_EQ(p.params[param::resonatorModel], static_cast<float>(want.model));
        expectCommonInvariants(p);
        EXPECT_EQ(p.toParticlesSend, 0.0f);
        EXPECT_EQ(p.toResonatorSend, 0.0f);
        EXPECT_EQ(p.exciterMode, 0);
        EXPECT_EQ(p.engineMode, 0);
        EXPECT_FALSE(p.freeze);
        // Instruments leave the heads neutral: positions a third apart, no transposition, the
        // first head centred and the other two panned to opposite sides.
        const float positions[3] = {0, kThird, kTwoThirds}, pans[3] = {0, -0.6f, 0.6f};
        for (int h = 0; h < kHeadCount; ++h) {
            EXPECT_EQ(p.headPosition[h], positions[h]);
            EXPECT_EQ(p.headPitch[h], 0.0f);
            EXPECT_EQ(p.headPan[h], pans[h]);
        }
        EXPECT_EQ(p.syncBeats, 0.0f);
        // The -1 mask and null reference are the same pair that marks effect presets without a
        // reference.
        EXPECT_EQ(p.headEnabledMask, -1);
        EXPECT_EQ(p.referenceJson, nullptr);
    }
    expectDistinctSounds(kFactoryPresets, kFactoryPresetCount);
}

TEST_F(FactoryBank, EffectBankRecords) {
    for (int i = 0; i < kFXFactoryPresetCount; ++i) {
        const FactoryPreset& p = kFXFactoryPresets[i];
        const EffectRow& want = kEffectRows[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(p.name, want.name);
        // Fatal checks, because the group number is used as an index into the names on the next
        // lines.
        ASSERT_GE(kFXFactoryPresetGroups[i], 0);
        ASSERT_LT(kFXFactoryPresetGroups[i], kFXGroupCount);
        EXPECT_STREQ(kFXFactoryPresetGroupNames[kFXFactoryPresetGroups[i]], want.group);
        expectCommonInvariants(p);
        EXPECT_EQ(p.engineMode, want.engineMode);
        EXPECT_EQ(p.freeze, want.freeze);
        for (int h = 0; h < kHeadCount; ++h) {
            EXPECT_EQ(p.headPosition[h], want.position[h]) << h;
            EXPECT_EQ(p.headPitch[h], want.pitch[h]) << h;
            EXPECT_EQ(p.headPan[h], want.pan[h]) << h;
        }
        EXPECT_EQ(p.syncBeats, want.syncBeats);
        EXPECT_EQ(p.headEnabledMask, want.mask);
        // Checks whether a reference is present, not what its text says.
        EXPECT_EQ(p.referenceJson != nullptr, want.hasReference);
        // These two values hold for the whole effect bank; the instruments have 0 for both.
        EXPECT_EQ(p.exciterMode, 6);
        EXPECT_EQ(p.toParticlesSend, 1.0f);

        // As a std::string the name is compared by its text; comparing char pointers with == would
        // compare addresses.
        const std::string name = p.name;
        EXPECT_EQ(p.toResonatorSend, name == "Glass Bell Bed" ? 0.35f : 0.0f);
        // Start from the common note and scale, 48 in Dorian, and override them for the three
        // exceptions. Octave Down Wash changes the note alone and stays in Dorian.
        int base = 48;
        GlissScale scale = S::Dorian;
        if (name == "Glass Bell Bed") base = 60, scale = S::PentaMajor;
        if (name == "Octave Down Wash") base = 36;
        if (name == "Fifth Up Shimmer") base = 55, scale = S::PentaMajor;
        EXPECT_EQ(p.baseNote, base);
        EXPECT_EQ(p.scale, scale);
    }
    expectDistinctSounds(kFXFactoryPresets, kFXFactoryPresetCount);
}

// One override for expectValues: a row index and the value expected there in place of the default.
struct RowValue {
    int row;
    float value;
};

// A preset's full value set: the defaults, except for the listed rows.
void expectValues(const FactoryPreset& p, std::initializer_list<RowValue> differing) {
    SCOPED_TRACE(p.name);
    // Builds the complete expected row set, then compares all of it. A row that was changed in a
    // preset but is not listed here fails too, as does a changed default that the preset did not
    // follow.
    float want[kParamCount];
    for (int row = 0; row < kParamCount; ++row) want[row] = defaultOf(row);
    for (const RowValue& d : differing) want[d.row] = d.value;
    for (int row = 0; row < kParamCount; ++row) EXPECT_EQ(p.params[row], want[row]) << kParams[row].id;
}

// Presets are picked by index, so reordering a bank breaks this test: 0 is Sympathetic String, 19
// is Runaway Chorus and effect 24 is Polymeter Loops.
TEST_F(FactoryBank, ReferenceSoundsKeepTheirExactValues) {
    using namespace param;
    expectValues(kFactoryPresets[0], {{resonatorModel, 1},
                                      {resonatorBrightness, 0.45f},
                                      {resonatorDamping, 0.7f},
                                      {resonatorPolyphony, 4},
                                      {cloudSize, 0.5f},
                                      {cloudDensity, 0.6f},
                                      {reverbMix, 0.3f},
                                      {textureMix, 0.2f}});
    expectValues(kFactoryPresets[19], {{resonatorModel, 1},
                                       {resonatorBrightness, 0.48f},
                                       {resonatorDamping, 0.95f},
                                       {resonatorPolyphony, 4},
                                       {bloom, 1},
                                       {cloudTexture, 0.7f},
                                       {cloudSize, 0.8f},
                                       {cloudDensity, 0.85f},
                                       {cloudSpread, 1},
                                       {reverbMix, 0.4f},
                                       {reverbSize, 0.9f},
                                       {textureMix, 0.85f}});
    // The head positions and pans repeat those of the Polymeter Loops row in kEffectRows; change
    // both together. The loop lengths differ per head: 0.3, 0.4 and 0.5.
    expectValues(kFXFactoryPresets[24], {{resonatorModel, 1},
                                         {resonatorStructure, 0.31426156f},
                                         {resonatorBrightness, 0.4f},
                                         {resonatorDamping, 0.6f},
                                         {resonatorPolyphony, 4},
                                         {bloom, 0},
                                         {cloudSize, 0.6f},
                                         {cloudDensity, 0.5f},
                                         {reverbMix, 0.2f},
                                         {reverbSize, 0.8f},
                                         {textureMix, 0.85f},
                                         {head1Position, 0.2f},
                                         {head1Pan, -0.8f},
                                         {head1LoopLength, 0.3f},
                                         {head2Position, 0.5f},
                                         {head2Pan, 0},
                                         {head2LoopLength, 0.4f},
                                         {head3Position, 0.8f},
                                         {head3Pan, 0.8f},
                                         {head3LoopLength, 0.5f},
                                         {voiceWidth, 0.76706153f}});
}

// Counts are written as plain numbers, so adding or removing a preset has to be confirmed here as
// well.
TEST_F(FactoryBank, BankSwitchSelectsWhatEveryAccessorServes) {
    EXPECT_FALSE(g_useFXBank);
    EXPECT_EQ(factoryPresetCount(), 20);
    // Comparing addresses shows that the accessor returns the table's own record and not a copy.
    EXPECT_EQ(&factoryPreset(3), &kFactoryPresets[3]);
    EXPECT_STREQ(factoryPresetGroup(0), "");

    setActiveFactoryBank(true);
    EXPECT_TRUE(g_useFXBank);
    EXPECT_EQ(factoryPresetCount(), 27);
    EXPECT_EQ(&factoryPreset(3), &kFXFactoryPresets[3]);
    EXPECT_EQ(&factoryPreset(26), &kFXFactoryPresets[26]);
    for (int i = 0; i < kFXFactoryPresetCount; ++i) EXPECT_STREQ(factoryPresetGroup(i), kEffectRows[i].group);
    // One past the last index and a negative one give an empty string, not null; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(factoryPresetGroup(27), "");
    EXPECT_STREQ(factoryPresetGroup(-1), "");

    setActiveFactoryBank(false);
    EXPECT_EQ(factoryPresetCount(), 20);
}

TEST_F(FactoryBank, OutOfBankIndicesReadTheSentinel) {
    // Taken while the instrument bank is active, then compared by address under both banks, which
    // proves that they share a single sentinel.
    const FactoryPreset& sentinel = factoryPreset(-1);
    for (bool fx : {false, true}) {
        setActiveFactoryBank(fx);
        // factoryPresetCount() is evaluated after the switch, so the first invalid index is 20 in
        // one pass and 27 in the other.
        for (int i : {-1, factoryPresetCount(), 1000, std::numeric_limits<int>::min()})
            EXPECT_EQ(&factoryPreset(i), &sentinel) << fx << " " << i;
    }
    EXPECT_STREQ(sentinel.name, "(invalid factory preset)");
    // All rows are at their defaults, cloud size included. A real preset may not do that, so the
    // sentinel would fail expectCommonInvariants and is checked separately here.
    for (int row = 0; row < kParamCount; ++row) EXPECT_EQ(sentinel.params[row], defaultOf(row)) << row;
    EXPECT_EQ(sentinel.baseNote, 60);
    EXPECT_EQ(sentinel.scale, S::Chromatic);
    EXPECT_EQ(sentinel.toParticlesSend, 0.0f);
    EXPECT_EQ(sentinel.toResonatorSend, 0.0f);
    EXPECT_EQ(sentinel.particlesResonatorSend, 1.0f);
    EXPECT_EQ(sentinel.exciterMode, 0);
    EXPECT_EQ(sentinel.engineMode, 0);
    EXPECT_FALSE(sentinel.freeze);
    const float positions[3] = {0, kThird, kTwoThirds}, pans[3] = {0, -0.6f, 0.6f};
    for (int h = 0; h < kHeadCount; ++h) {
        EXPECT_EQ(sentinel.headPosition[h], positions[h]);
        EXPECT_EQ(sentinel.headPitch[h], 0.0f);
        EXPECT_EQ(sentinel.headPan[h], pans[h]);
    }
    EXPECT_EQ(sentinel.syncBeats, 0.0f);
    EXPECT_EQ(sentinel.headEnabledMask, -1);
    EXPECT_EQ(sentinel.referenceJson, nullptr);
}

} // namespace
