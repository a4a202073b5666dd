// The routed fields: the table (order, keys, host indices and the two derived tables), reading
// and writing a patch, the approximate comparison, and pushes into a real engine.
#include "model/QvParamField.h"
#include "model/RealEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using MirelumeApp::QvParamField;
using MirelumeApp::QvRoutedValue;
using OrvaneKit::OrvaneParamAddress;
using OrvaneKit::OrvanePresetParams;
using F = QvParamField;

// Collects the keys in table order, so comparing the result also checks the order of the fields.
std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (QvParamField f : MirelumeApp::allParamFields()) out.emplace_back(MirelumeApp::rawValue(f));
    return out;
}

// The first part fixes the 63 keys, their spelling and their order. The second checks that key and
// field map to each other, the third which fields have a host index and what it is.
TEST(QvParamField, CasesKeysAndHostIndicesFollowTheTable) {
    const std::vector<std::string> expected{"resonatorModel",
                                            "resonatorStructure",
                                            "resonatorBrightness",
                                            "resonatorDamping",
                                            "resonatorPosition",
                                            "resonatorPolyphony",
                                            "resonatorChord",
                                            "bloom",
                                            "cloudTexture",
                                            "cloudSize",
                                            "cloudDensity",
                                            "cloudSpread",
                                            "reverbMix",
                                            "reverbSize",
                                            "reverbDamping",
                                            "reverbPredelayMs",
                                            "textureMix",
                                            "cloudTone",
                                            "delayMix",
                                            "delayFeedback",
                                            "delayTime",
                                            "delaySync",
                                            "delayPingPong",
                                            "delayTone",
                                            "exciterMix",
                                            "exciterSlotBFriction",
                                            "exciterSlotBHardness",
                                            "tameMultiband",
                                            "tameSpectral",
                                            "vocalTension",
                                            "vocalVibrato",
                                            "vocalGlide",
                                            "vocalDynamics",
                                            "vocalVocalize",
                                            "vocalToResonator",
                                            "vocalDirect",
                                            "chordTable",
                                            "resonatorLevel",
                                            "internalExciter",
                                            "exciterMode",
                                            "exciterSlotBKind",
                                            "exciterSlotAKind",
                                            "friction",
                                            "impactHardness",
                                            "structureEnvelope",
                                            "parallelMode",
                                            "droneLevel",
                                            "droneDetune",
                                            "cloudPosition",
                                            "cloudPitch",
                                            "cloudFeedback",
                                            "headEnabled",
                                            "headSpeedPercent",
                                            "headPitch",
                                            "headPosition",
                                            "headPan",
                                            "headSync",
                                            "headSyncBeats",
                                            "tempoBpm",
                                            "bufferSync",
                                            "bufferLengthSeconds",
                                            "bufferSyncBeats",
                                            "reverbShimmer"};
    EXPECT_EQ(keys(), expected);

    // Every key names its field; any other text names none (the comparison is exact).
    for (QvParamField f : MirelumeApp::allParamFields())
        EXPECT_EQ(MirelumeApp::paramFieldFromRaw(MirelumeApp::rawValue(f)), f);
    // Near misses that must find no field: empty text, a capital first letter, a trailing blank,
    // and two names that are not in the table.
    for (const char* other : {"", "ResonatorModel", "bloom ", "vocalBody", "motorSpeed"})
        EXPECT_FALSE(MirelumeApp::paramFieldFromRaw(other)) << other;

    std::vector<int> indices;
    // The index is dereferenced without a check, so this relies on each automatable field having
    // one.
    for (QvParamField f : MirelumeApp::automatableFields()) indices.push_back(*MirelumeApp::paramIndex(f));
    // Host indices follow the table order but have gaps, after 17, 26, 33 and 37. Position and
    // index therefore part ways: delayMix is at position 18 and has host index 21. Do not use one
    // for the other.
    const std::vector<int> expectedIndices{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26,
                                           33, 36, 37, 62, 63, 64, 65, 66, 67, 68, 69, 70};
    EXPECT_EQ(indices, expectedIndices);
    // The automatable fields are exactly the first 36 cases; the other 27 have no host index.
    for (std::size_t i = 0; i < MirelumeApp::kQvParamFieldCount; ++i) {
        const auto f = MirelumeApp::allParamFields()[i];
        EXPECT_EQ(MirelumeApp::paramIndex(f).has_value(), i < 36) << i;
    }
}

// The map holds 29 entries, the 36 automatable fields less the seven vocal ones with host indices
// 64 to 70. Its values are host indices, keyed by engine address.
TEST(QvParamField, IndexByAddressHoldsHostIndicesOfTheNonVocalFields) {
    const auto& map = MirelumeApp::indexByAddress();
    EXPECT_EQ(map.size(), 29u);
    EXPECT_EQ(map.at(OrvaneParamAddress::bloom), 7);
    EXPECT_EQ(map.at(OrvaneParamAddress::tameSpectral), 63);
    EXPECT_EQ(map.at(OrvaneParamAddress::delayMix), 21); // a host index, not the address number 38
    for (const auto& [address, index] : map) {
        // Vocal indices start at 64, so anything below it is a field that has an address.
        EXPECT_LT(index, 64) << "a vocal field has no address";
        // An address and its field share the same name, so the test goes from address to name to
        // field to index and must arrive at the index the map gives.
        const auto field = MirelumeApp::paramFieldFromRaw(OrvaneKit::caseName(address));
        ASSERT_TRUE(field);
        EXPECT_EQ(MirelumeApp::paramIndex(*field), index);
    }
    // Lacking an engine address does not mean lacking a host index: the first vocal field still
    // has 64.
    EXPECT_EQ(MirelumeApp::paramIndex(F::vocalTension), 64);
}

// A switch that the host can automate is given as a float, 1 or 0, while a switch without a host
// index stays a bool. The heads come out with the patch's own list length, here two entries.
TEST(QvParamField, ExtractGivesEachFieldInItsKind) {
    OrvanePresetParams p;
    p.delaySync = true;
    p.headEnabled = {true, false};
    EXPECT_EQ(MirelumeApp::extract(F::delaySync, p), QvRoutedValue::ofFloat(1.0f));
    EXPECT_EQ(MirelumeApp::extract(F::delayPingPong, p), QvRoutedValue::ofFloat(0.0f));
    EXPECT_EQ(MirelumeApp::extract(F::internalExciter, p), QvRoutedValue::ofBool(true));
    EXPECT_EQ(MirelumeApp::extract(F::resonatorModel, p), QvRoutedValue::ofInt(2));
    EXPECT_EQ(MirelumeApp::extract(F::headEnabled, p), QvRoutedValue::ofBools({true, false}));
    EXPECT_EQ(MirelumeApp::extract(F::headPan, p), QvRoutedValue::ofFloats({0.0f, -0.6f, 0.6f}));
    // Every field in the table must deliver the kind that valueKind announces, so code may choose
    // by that kind before it reads the value.
    for (QvParamField f : MirelumeApp::allParamFields())
        EXPECT_EQ(MirelumeApp::extract(f, p).kind(), MirelumeApp::valueKind(f)) << MirelumeApp::rawValue(f);
}

// Writes go through only for a field with a host index and a value of its kind. Other combinations
// must leave the patch as it was, without converting the value.
TEST(QvParamField, WriteTakesOnlyAFittingValueIntoAHostField) {
    struct Case {
        const char* what;
        QvParamField field;
        QvRoutedValue value;
        std::function<void(OrvanePresetParams&)> expected; // the change, or nothing
        // Needed where the written value equals the default. Ping-pong starts out false, so the
        // 0.49 case first sets it to true; otherwise the write would change nothing and prove
        // nothing.
        std::function<void(OrvanePresetParams&)> start = nullptr;
    };
    // A switch turns on from 0.5 upwards, so 0.49 gives false and 0.5 gives true. Kinds are not
    // converted: an int into structure or a float into the model is ignored. Tempo, enabled heads
    // and exciter mode have no host index, so even a value of the right kind is ignored.
    const std::vector<Case> cases{
        {"float 0.49 into ping-pong", F::delayPingPong, QvRoutedValue::ofFloat(0.49f),
         [](auto& p) { p.delayPingPong = false; }, [](auto& p) { p.delayPingPong = true; }},
        {"float 0.5 into ping-pong", F::delayPingPong, QvRoutedValue::ofFloat(0.5f),
         [](auto& p) { p.delayPingPong = true; }},
        {"float 1 into spectral tamer", F::tameSpectral, QvRoutedValue::ofFloat(1.0f),
         [](auto& p) { p.tameSpectral = true; }},
        {"int into the model", F::resonatorModel, QvRoutedValue::ofInt(7),
         [](auto& p) { p.resonatorModel = 7; }},
        {"float into reverb mix", F::reverbMix, QvRoutedValue::ofFloat(0.25f),
         [](auto& p) { p.reverbMix = 0.25f; }},
        {"int into structure", F::resonatorStructure, QvRoutedValue::ofInt(1), nullptr},
        {"float into the model", F::resonatorModel, QvRoutedValue::ofFloat(3.0f), nullptr},
        {"bool into ping-pong", F::delayPingPong, QvRoutedValue::ofBool(true), nullptr},
        {"float into tempo", F::tempoBpm, QvRoutedValue::ofFloat(90.0f), nullptr},
        {"int into tempo", F::tempoBpm, QvRoutedValue::ofInt(90), nullptr},
        {"bools into head enabled", F::headEnabled, QvRoutedValue::ofBools({false}), nullptr},
        {"int into exciter mode", F::exciterMode, QvRoutedValue::ofInt(3), nullptr},
    };
    for (const Case& c : cases) {
        OrvanePresetParams before;
        if (c.start) c.start(before);
        // Both copies come from the same start, one changed by write and the other by the case's
        // own lambda, and the whole patches are compared. A write that also touched a neighbouring
        // field would fail.
        OrvanePresetParams after = before;
        MirelumeApp::write(c.field, c.value, after);
        OrvanePresetParams expected = before;
        // A case without an expected change holds an empty function, and calling that would throw,
        // so it is tested first.
        if (c.expected) c.expected(expected);
        EXPECT_TRUE(after == expected) << c.what;
        // Guards the table itself: a case meant to change the patch must differ from its start, or
        // it would pass even if write did nothing.
        if (c.expected) {
            EXPECT_FALSE(after == before) << c.what << " should change the patch";
        }
    }
}

// Single floats are compared with a small tolerance: a difference of about 0.000009 passes and one
// of 0.00002 does not. Lists get no tolerance, so 0.2 against 0.200001 differs. Different kinds
// are never equal, not even two empty lists.
TEST(QvRoutedValue, ApproximatelyEqualsByKind) {
    using V = QvRoutedValue;
    struct Case {
        V a, b;
        bool equal;
    };
    // NaN equals nothing, itself included, so a value or a list holding one always counts as
    // changed.
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {V::ofFloat(0.30000f), V::ofFloat(0.300009f), true},
        {V::ofFloat(0.3f), V::ofFloat(0.30002f), false},
        {V::ofFloat(nan), V::ofFloat(nan), false},
        {V::ofFloat(1.0f), V::ofInt(1), false},
        {V::ofInt(1), V::ofFloat(1.0f), false},
        {V::ofInt(4), V::ofInt(4), true},
        {V::ofInt(4), V::ofInt(5), false},
        {V::ofBool(true), V::ofBool(true), true},
        {V::ofBool(true), V::ofFloat(1.0f), false},
        {V::ofFloats({0.1f, 0.2f}), V::ofFloats({0.1f, 0.2f}), true},
        {V::ofFloats({0.1f, 0.2f}), V::ofFloats({0.1f, 0.200001f}), false},
        {V::ofFloats({0.1f}), V::ofFloats({0.1f, 0.2f}), false},
        {V::ofFloats({nan}), V::ofFloats({nan}), false},
        {V::ofBools({true, false}), V::ofBools({true, false}), true},
        {V::ofBools({true}), V::ofBools({true, true}), false},
        {V::ofBools({}), V::ofFloats({}), false},
    };
    // The cases carry no names, so the index identifies a failure. Each pair is also compared in
    // reverse, because the result must not depend on which side asks.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].a.approximatelyEquals(cases[i].b), cases[i].equal) << "case " << i;
        EXPECT_EQ(cases[i].b.approximatelyEquals(cases[i].a), cases[i].equal) << "case " << i << " reversed";
    }
}

// GoogleTest builds a new fixture for each test, so the engine starts fresh and no pushed value
// carries over.
class QvParamFieldEngine : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
};

// Three fields without a host index are pushed one by one and then read back from the engine, not
// from the patch.
TEST_F(QvParamFieldEngine, EngineFieldsReachTheEngine) {
    OrvanePresetParams p;
    p.bufferLengthSeconds = 3.5f;
    p.headSyncBeats = {2.0f, 3.0f, 4.0f};
    p.headEnabled = {true, false, true};
    MirelumeApp::applyToEngine(F::bufferLengthSeconds, p, real.engine);
    MirelumeApp::applyToEngine(F::headSyncBeats, p, real.engine);
    MirelumeApp::applyToEngine(F::headEnabled, p, real.engine);
    real.render(4); // the tape takes a new length at a block boundary
    EXPECT_FLOAT_EQ(orve_get_buffer_length_seconds(real.h()), 3.5f);
    // Head 1 is switched off in this patch, yet its beat count is expected to arrive. The enabled
    // list limits the push by its length, not by its flags.
    EXPECT_FLOAT_EQ(orve_get_cloud_head_sync_beats(real.h(), 1), 3.0f);
    EXPECT_FLOAT_EQ(orve_get_cloud_head_sync_beats(real.h(), 2), 4.0f);
    EXPECT_TRUE(orve_get_cloud_head_active(real.h(), 0));
    EXPECT_FALSE(orve_get_cloud_head_active(real.h(), 1));
}

// A per-head push covers the shorter of two lists, the enabled heads and the field's own values.
// First the enabled list is shorter, with two heads against three speeds, then the value list,
// with one entry against three heads.
TEST_F(QvParamFieldEngine, PerHeadPushesStopAtTheEnabledListAndTheirOwnList) {
    // Head 2 lies beyond the two enabled entries, so its speed is noted first and must be the same
    // after the push, although the patch offers 80 for it.
    const float head2Before = orve_get_cloud_head_speed(real.h(), 2);
    OrvanePresetParams p;
    p.headEnabled = {true, true};
    p.headSpeedPercent = {40.0f, -40.0f, 80.0f};
    MirelumeApp::applyToEngine(F::headSpeedPercent, p, real.engine);
    const float head0 = orve_get_cloud_head_speed(real.h(), 0);
    const float head1 = orve_get_cloud_head_speed(real.h(), 1);
    // Speeds of 40 and -40 must give different readings. The test compares the two heads with each
    // other and does not fix the figure the engine reports.
    EXPECT_NE(head0, head1);
    EXPECT_EQ(orve_get_cloud_head_speed(real.h(), 2), head2Before);

    // A list shorter than the enabled heads: only its own entries go out.
    p.headEnabled = {true, true, true};
    // One value for three heads: only head 0 takes 6 beats, and reading past the end of this list
    // for head 1 must not happen.
    p.headSyncBeats = {6.0f};
    const float beats1Before = orve_get_cloud_head_sync_beats(real.h(), 1);
    MirelumeApp::applyToEngine(F::headSyncBeats, p, real.engine);
    EXPECT_FLOAT_EQ(orve_get_cloud_head_sync_beats(real.h(), 0), 6.0f);
    EXPECT_EQ(orve_get_cloud_head_sync_beats(real.h(), 1), beats1Before);
}

// For fields with a host index, applyToEngine must do nothing, so these values do not reach the
// engine by this way. Calling it for one of them is harmless but has no effect.
TEST_F(QvParamFieldEngine, HostFieldsPushNothing) {
    const float bloomBefore = orve_get_bloom(real.h());
    const float delayBefore = orve_get_delay_mix(real.h());
    OrvanePresetParams p;
    // The new bloom is an offset from the engine's own reading, so it is bound to differ, and a
    // push would show.
    p.bloom = bloomBefore + 0.3f;
    p.delayMix = 0.9f;
    // The loop runs through the 36 automatable fields, while two of them, bloom and delay mix, are
    // read back. Equality is exact because nothing should have been written.
    for (QvParamField f : MirelumeApp::automatableFields()) MirelumeApp::applyToEngine(f, p, real.engine);
    EXPECT_EQ(orve_get_bloom(real.h()), bloomBefore);
    EXPECT_EQ(orve_get_delay_mix(real.h()), delayBefore);
}

} // namespace
