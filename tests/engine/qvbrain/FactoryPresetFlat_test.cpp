// The flat qv_factory_preset_* accessors: they read the active bank and never fail, whatever
// index a caller passes.
#include "FactoryPreset.h"
#include "include/qv_factory_presets.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace qvbrain;

// Calls the flat accessors under both banks and compares the results with the preset arrays, then
// with the fixed fallback values for bad indices. The active bank is shared state that
// setActiveFactoryBank switches and each accessor follows. Several tests rely on starting in the
// instrument bank, so the fixture selects it again after each one.
class FactoryPresetFlat : public ::testing::Test {
protected:
    // Runs after a failed fatal assertion too, so a test that stops early cannot leave the effect
    // bank active for the next one.
    void TearDown() override { setActiveFactoryBank(false); }
};

constexpr const char* kInvalid = "(invalid factory preset)";

TEST_F(FactoryPresetFlat, CountAndGroupFollowTheBank) {
    EXPECT_EQ(qv_factory_preset_count(), 20);
    // The instrument bank has no groups, so even a valid index gives an empty string.
    EXPECT_STREQ(qv_factory_preset_group(0), "");
    setActiveFactoryBank(true);
    EXPECT_EQ(qv_factory_preset_count(), 27);
    EXPECT_STREQ(qv_factory_preset_group(0), "Echoes");
    EXPECT_STREQ(qv_factory_preset_group(26), "Stretch & Loop");
    // With 27 presets the last valid index is 26. The index just past the end and a negative one
    // both give an empty string, not null.
    EXPECT_STREQ(qv_factory_preset_group(27), "");
    EXPECT_STREQ(qv_factory_preset_group(-1), "");
}

TEST_F(FactoryPresetFlat, EveryFieldReadsTheActiveRecord) {
    for (bool fx : {false, true}) {
        setActiveFactoryBank(fx);
        for (int i = 0; i < qv_factory_preset_count(); ++i) {
            const FactoryPreset& p = fx ? kFXFactoryPresets[i] : kFactoryPresets[i];
            SCOPED_TRACE(p.name);
            // Compares pointers, so the accessor has to return the record's own string and not a
            // copy. The same holds for the reference document below, where null must stay null.
            EXPECT_EQ(qv_factory_preset_name(i), p.name);
            for (int row = 0; row < kParamCount; ++row)
                EXPECT_EQ(qv_factory_preset_param(i, row), p.params[row]);
            EXPECT_EQ(qv_factory_preset_base_note(i), p.baseNote);
            EXPECT_EQ(qv_factory_preset_scale(i), static_cast<int>(p.scale));
            EXPECT_EQ(qv_factory_preset_to_particles_send(i), p.toParticlesSend);
            EXPECT_EQ(qv_factory_preset_to_resonator_send(i), p.toResonatorSend);
            EXPECT_EQ(qv_factory_preset_particles_resonator_send(i), p.particlesResonatorSend);
            EXPECT_EQ(qv_factory_preset_exciter_mode(i), p.exciterMode);
            EXPECT_EQ(qv_factory_preset_engine_mode(i), p.engineMode);
            EXPECT_EQ(qv_factory_preset_freeze(i), p.freeze ? 1 : 0);
            for (int h = 0; h < kHeadCount; ++h) {
                EXPECT_EQ(qv_factory_preset_head_position(i, h), p.headPosition[h]);
                EXPECT_EQ(qv_factory_preset_head_pitch(i, h), p.headPitch[h]);
                EXPECT_EQ(qv_factory_preset_head_pan(i, h), p.headPan[h]);
            }
            EXPECT_EQ(qv_factory_preset_reference_json(i), p.referenceJson);
        }
    }
}

TEST_F(FactoryPresetFlat, BadPresetIndicesReadTheSentinel) {
    for (bool fx : {false, true}) {
        setActiveFactoryBank(fx);
        // The count itself is the first index past the end. The two extreme integers catch range
        // checks that overflow or look at one side only.
        for (int i : {-1, qv_factory_preset_count(), INT_MAX, INT_MIN}) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(qv_factory_preset_name(i), kInvalid);
            EXPECT_STREQ(qv_factory_preset_group(i), "");
            EXPECT_EQ(qv_factory_preset_base_note(i), 60);
            EXPECT_EQ(qv_factory_preset_scale(i), 4);
            EXPECT_EQ(qv_factory_preset_param(i, 28), 0.08357162f);
            EXPECT_EQ(qv_factory_preset_freeze(i), 0);
            EXPECT_EQ(qv_factory_preset_particles_resonator_send(i), 1.0f);
            EXPECT_EQ(qv_factory_preset_head_pan(i, 1), -0.6f);
            // Null here also means a preset without a document, so a caller cannot tell the two
            // cases apart from this result.
            EXPECT_EQ(qv_factory_preset_reference_json(i), nullptr);
        }
    }
    // An index valid in the effect bank is out of range in the instrument bank.
    setActiveFactoryBank(false);
    EXPECT_STREQ(qv_factory_preset_name(20), kInvalid);
}

TEST_F(FactoryPresetFlat, BadParameterAndHeadIndicesReadZero) {
    for (int row : {71, -1, INT_MAX, INT_MIN}) EXPECT_EQ(qv_factory_preset_param(0, row), 0.0f) << row;
    EXPECT_EQ(qv_factory_preset_param(0, 70), 1.0f); // vocalDirect's default, the last row
    for (int head : {3, -1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(qv_factory_preset_head_position(0, head), 0.0f);
        EXPECT_EQ(qv_factory_preset_head_pitch(0, head), 0.0f);
        EXPECT_EQ(qv_factory_preset_head_pan(0, head), 0.0f);
    }
    // The last valid head has a nonzero pan, which shows that the zeros above come from the range
    // check and not from the record.
    EXPECT_EQ(qv_factory_preset_head_pan(0, 2), 0.6f);
    // Both indices bad at once.
    EXPECT_EQ(qv_factory_preset_param(-5, 99), 0.0f);
    // A bad head or row index gives zero whatever the preset index is; the sentinel's values are
    // read only with a good one.
    EXPECT_EQ(qv_factory_preset_head_pitch(-5, 7), 0.0f);
}

TEST_F(FactoryPresetFlat, ReferenceDocumentsOnlyInTheEffectBank) {
    // Covers the whole effect bank range and one index beyond each end, so no document can leak
    // through while the instrument bank is active.
    for (int i = -1; i <= 27; ++i) EXPECT_EQ(qv_factory_preset_reference_json(i), nullptr) << i;
    setActiveFactoryBank(true);
    EXPECT_EQ(qv_factory_preset_reference_json(6), nullptr);
    const char* doc = qv_factory_preset_reference_json(0);
    // Fatal, because building a std::string from a null pointer is undefined.
    ASSERT_NE(doc, nullptr);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(doc).rfind("{\"bloom\":", 0), 0u) << "the first key is bloom";
}

} // namespace
