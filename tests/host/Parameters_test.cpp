// The 71 host parameters, the factory presets and the preferences the object reads.
#include <cmath>
#include <cstring>
#include <string>

#include "FactoryPreset.h"
#include "PluginFixture.h"
#include "qv_bridge.h"
#include "include/qv_factory_presets.h"
#include "orvane_midi_cc.h"

using host_test::PluginFixture;
using host_test::RecordingEditorReceiver;
using iplug::IParam;

namespace {

class Parameters : public PluginFixture {};

struct Row {
    int index;
    const char* name;
    IParam::EType type;
    double min, max, defaultValue, step;
    const char* label;
};

TEST_F(Parameters, HostSeesTheRegistryRowsWithTheApplicationDefaults) {
    start();
    ASSERT_EQ(plug->NParams(), 71);
    // Row 18 takes its default from the object, so that row checks the other columns and that the
    // fresh value equals the default.
    const Row rows[] = {
        {0, "Resonator Model", IParam::EType::kInt, 0, 11, 0, 1, ""},
        {1, "Structure", IParam::EType::kDouble, 0, 1, 0.23935843, 0.001, ""},
        {2, "Brightness", IParam::EType::kDouble, 0, 1, 0.3988997, 0.001, ""},
        {4, "Position", IParam::EType::kDouble, 0, 1, 0.635189, 0.001, ""},
        {5, "Polyphony", IParam::EType::kInt, 1, 4, 4, 1, ""},
        {7, "Bloom", IParam::EType::kDouble, 0, 1, 0, 0.001, ""},
        {15, "Reverb Pre-delay", IParam::EType::kDouble, 0, 200, 0, 0.1, "ms"},
        {18, "Auto Sync", IParam::EType::kDouble, 0, 1, plug->GetParam(18)->GetDefault(), 0.001, ""},
        {20, "Auto Rate (Free)", IParam::EType::kDouble, 0.25, 4, 0.75, 0.001, ""},
        {56, "Voice Width", IParam::EType::kDouble, 0, 1, 0.67191374, 0.001, ""},
        {57, "Auto Turing Length", IParam::EType::kInt, 0, 7, 5, 1, ""},
    };
    for (const Row& r : rows) {
        const IParam* p = plug->GetParam(r.index);
        SCOPED_TRACE(r.index);
        EXPECT_STREQ(p->GetName(), r.name);
        EXPECT_EQ(p->Type(), r.type);
        EXPECT_EQ(p->GetMin(), r.min);
        EXPECT_EQ(p->GetMax(), r.max);
        EXPECT_EQ(p->GetDefault(), r.defaultValue);
        EXPECT_EQ(p->GetStep(), r.step);
        EXPECT_STREQ(p->GetLabel(), r.label);
        EXPECT_STREQ(p->GetGroup(), "");
        EXPECT_EQ(p->Value(), r.defaultValue) << "a fresh object holds the defaults";
    }
    // The normalised form of 0.75 in the range 0.25 to 4: 0.5 / 3.75 is 0.1333.
    EXPECT_NEAR(plug->GetParam(20)->GetDefault(true), 0.1333333, 1e-7);

    // 0.55 of the range 1 to 4 is 2.65, which the step of 1 rounds to 3.
    hostEdit(5, 0.55);
    EXPECT_EQ(qv_get_param_value(p(), 5), 3.0);
    hostEdit(7, 0.25);
    EXPECT_FLOAT_EQ(orve_get_bloom(engine()), 0.25f) << "a host edit reaches the engine";
    // 71 is one past the last index; the bridge answers 0 for it.
    EXPECT_EQ(qv_get_param_value(p(), 71), 0.0);
}

TEST_F(Parameters, AFreshObjectStartsAsTheApplicationExpects) {
    start();
    const iplug::Config& c = plug->GetConfig();
    EXPECT_EQ(c.pluginName, "Mirelume");
    EXPECT_EQ(c.mfrName, "Brackwell");
    EXPECT_EQ(c.vendorVersion, 0x10401);
    EXPECT_EQ(c.uniqueID, iplug::FourCC("MrLm"));
    EXPECT_EQ(c.mfrID, iplug::FourCC("BkWl"));
    EXPECT_EQ(c.bundleID, "com.Brackwell.app.Mirelume");
    EXPECT_EQ(c.plugType, iplug::EPlugType::kInstrument);
    EXPECT_EQ(c.latency, ORVE_RESONATOR_LATENCY_FRAMES) << "hosts compensate the resonator's fixed grid";
    EXPECT_EQ(plug->NInChannels(), 2);
    EXPECT_EQ(plug->NOutChannels(), 2);

    EXPECT_FALSE(qv_is_hosted_format(p()));
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 1);
    // The setter has no effect in this edition, so the getter still answers 1 afterwards.
    qv_set_midi_cc_enabled(p(), 0);
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 1) << "the application always listens to controllers";
    EXPECT_EQ(qv_get_to_resonator_send(p()), 0.0f);
    EXPECT_EQ(qv_get_to_particles_send(p()), 0.0f);
    EXPECT_EQ(qv_get_particles_resonator_send(p()), 1.0f);
    // False means that no auto-player settings have been stored yet; the four outputs may be null.
    EXPECT_FALSE(qv_get_auto_shadow(p(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(orve_get_polyphony(engine()), 4);
    EXPECT_EQ(orve_get_bloom(engine()), 0.0f);
    EXPECT_EQ(orve_auto_get_enabled(engine()), 0) << "the first reset leaves the auto-player off";
}

TEST_F(Parameters, FactoryPresetsAreRegisteredAsParameterBlocks) {
    start();
    ASSERT_EQ(plug->NPresets(), 20);
    EXPECT_STREQ(plug->GetPresetName(0), "Sympathetic String");
    EXPECT_STREQ(plug->GetPresetName(19), "Runaway Chorus");
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(plug->GetPresetName(i), qv_factory_preset_name(i));
        const iplug::IByteChunk* chunk = plug->GetPresetChunk(i);
        ASSERT_NE(chunk, nullptr);
        // A 12-byte header and 71 doubles of eight bytes: 12 + 568 is 580. No session words or
        // tail follow, which is what makes this a preset rather than a whole state.
        ASSERT_EQ(chunk->Size(), 580);
        // Bytes 4 to 7 hold the version, 1, and bytes 8 to 11 the value count, 0x47 or 71, low
        // byte first.
        const std::uint8_t head[12] = {0x51, 0x56, 0x50, 0x48, 1, 0, 0, 0, 0x47, 0, 0, 0};
        EXPECT_EQ(std::memcmp(chunk->GetData(), head, 12), 0);
        for (int k = 0; k < 71; ++k) {
            double v = 0;
            // Get returns the position after the value it read, so value k starts at 12 + 8k and
            // ends at 20 + 8k.
            ASSERT_EQ(chunk->Get(&v, 12 + 8 * k), 20 + 8 * k);
            EXPECT_EQ(v, static_cast<double>(qv_factory_preset_param(i, k))) << k;
        }
    }
}

TEST_F(Parameters, SelectPresetSetsValuesNameAndReportsToTheHost) {
    start();
    plug->selectPreset(8);
    for (int k = 0; k < 71; ++k) {
        const IParam* param = plug->GetParam(k);
        // Preset values pass through Constrain on their way in, so the expected value has to take
        // the same rounding and limits.
        EXPECT_EQ(param->Value(), param->Constrain(qv_factory_preset_param(8, k))) << k;
    }
    EXPECT_EQ(plug->presetName(), "Modal Bells");
    EXPECT_STREQ(qv_get_preset_name_shadow(p()), "Modal Bells");
    // One report for each parameter; start() has already cleared the reports made during startup.
    ASSERT_EQ(host.reports.size(), 71u);
    EXPECT_EQ(host.reports[5].second, plug->GetParam(5)->GetNormalized());
    block();
    EXPECT_EQ(orve_get_polyphony(engine()), plug->GetParam(5)->Int()) << "each value reaches the engine";
}

TEST_F(Parameters, HoldKeyKeepsTheAutoPlayersTransportAndPattern) {
    setPreference(foundation::PreferenceSuite::kStandardSuite, "preset.holdKey", true);
    start();
    const int held[] = {18, 19, 20, 57, 58, 59, 60, 61};
    // Moves the eight held parameters by a host edit first, so there is something to keep. The
    // values are read back afterwards because a stepped one is rounded: parameter 57 gets 0.123 *
    // 7, or 0.861, and holds 1.
    for (int k : held) hostEdit(k, 0.123);
    std::vector<double> before;
    for (int k : held) before.push_back(plug->GetParam(k)->Value());
    // Cleared here so that the count below covers the preset change alone.
    host.reports.clear();
    plug->selectPreset(8);
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_EQ(plug->GetParam(held[i])->Value(), before[i]) << held[i];
    // Parameter 1 is not held and shows that the preset was applied at all.
    EXPECT_EQ(plug->GetParam(1)->Value(), plug->GetParam(1)->Constrain(qv_factory_preset_param(8, 1)));
    // 71 parameters less the eight held ones: a held parameter is not reported either.
    EXPECT_EQ(host.reports.size(), 63u);
}

TEST_F(Parameters, AStringHoldKeyIsNotAHoldKey) {
    // The value is a JSON string, not a JSON boolean, and does not switch the hold on; parameter
    // 20 therefore follows the preset.
    setPreference(foundation::PreferenceSuite::kStandardSuite, "preset.holdKey", "true");
    start();
    hostEdit(20, 0.9);
    plug->selectPreset(8);
    EXPECT_EQ(plug->GetParam(20)->Value(), plug->GetParam(20)->Constrain(qv_factory_preset_param(8, 20)));
}

TEST_F(Parameters, ControllerChangesAreMirroredIntoTheParametersAtIdle) {
    start();
    RecordingEditorReceiver editor;
    plug->AttachEditorReceiver(&editor);
    plug->ProcessMidiMsg(iplug::IMidiMsg::ControlChange(0, 117, 127));
    blocks(20);
    EXPECT_EQ(qv_get_param_value(p(), 0), 0.0) << "the audio thread applies it to the engine only";
    // Idle work runs on the manual clock, so nothing is mirrored until the test advances it,
    // however many blocks have passed.
    clock.advance(0.02); // the 20 ms idle timer
    EXPECT_EQ(qv_get_param_value(p(), 0), 11.0);
    ASSERT_EQ(editor.calls.size(), 1u);
    EXPECT_EQ(editor.calls[0].index, 0);
    // The editor gets the normalised value: 11 is the top of the range 0 to 11, so 1.0.
    EXPECT_EQ(editor.calls[0].value, 1.0);
    EXPECT_TRUE(host.reports.empty()) << "the application has no host to inform";
    // The receiver is a local of this test, while the object lives on until the fixture is
    // destroyed. Without the detach the object would keep a pointer to a receiver that is gone.
    plug->DetachEditorReceiver(&editor);
}

TEST_F(Parameters, ConstructionReadsTheControllerOverridesFromTheEditorSuite) {
    const char* suite = foundation::PreferenceSuite::kEditorSuite;
    struct Case {
        const char* what;
        nlohmann::json value;
        std::uint8_t state;
    };
    std::string tooLong = "21=X;";
    // Pads the same valid override with spaces to 4096 bytes, one over the limit. Controller 21
    // keeping its default mapping shows that the text is dropped whole, not cut and then read.
    tooLong.resize(4096, ' ');
    const Case cases[] = {
        {"an override clearing controller 21", "21=X;", ORVE_MIDI_CC_CLEARED},
        {"a text over 4095 bytes", tooLong, ORVE_MIDI_CC_DEFAULT},
        {"a number", 5, ORVE_MIDI_CC_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same key and then makes a new object, because the overrides are
        // read at construction.
        setPreference(suite, "orvane.desktop.midiCcOverrides", c.value);
        start();
        bool assigned = false;
        // The state says where the slot's mapping comes from, and assigned whether the controller
        // drives anything; a cleared slot is unassigned.
        const std::uint8_t state = orve_midi_cc_slot(engine(), 21, &assigned, nullptr);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(assigned, c.state == ORVE_MIDI_CC_DEFAULT) << "the default map maps controller 21";
    }
}

} // namespace
