// The effect bank's rows, the effect way of loading a factory preset and the input routing carried
// by user presets, on the real effect-edition object and its engine.
#include "FXEditorFixture.h"

#include "FXEditorEdition.h"
#include "model/FXEditorPresets.h"

#include <qv_bridge.h>
#include <qv_factory_presets.h>

#include <cmath>

namespace fx_editor_test {
namespace {

// Runs the bank's list rows, factory preset loads, input state and the starting patch against a
// live effect object. Most tests open the effect, act through facade(), and then compare two
// sides: what the facade reports and what the qv_get_* calls read back from the plug-in through
// p(). Where a load is checked for its result, clock.runPending() comes between the load and the
// reads. Sends and freeze are held by both facade and plug-in, so a value that reaches just one of
// them shows up as a mismatch.
class FXEditorPresets : public FXEditorFixture {};

TEST_F(FXEditorPresets, RowsFollowTheEffectBankWithHeatFromBloomAndTheInputShare) {
    openEffect();
    const auto rows = MirelumeFX::fxFactoryPresetRows();
    ASSERT_EQ(rows.size(), 27u);
    // A row's index is its position, 0 to 26, and it is the number loadFactoryPreset takes: row 4
    // is Frozen Choir, which a later test loads as 4.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].index, static_cast<std::int64_t>(i));
    EXPECT_EQ(rows[0].name, "Eighth Note Echo");
    EXPECT_EQ(rows[0].group, "Echoes");
    EXPECT_EQ(rows[0].subtitle, "LOOP \u00B7 Input 100%");
    EXPECT_NEAR(rows[0].heat, 0.08f, 1e-5); // bloom 0.2 in the bank
    EXPECT_EQ(rows[4].name, "Frozen Choir");
    EXPECT_EQ(rows[4].subtitle, "GRAINS \u00B7 Input 100%");
    EXPECT_NEAR(rows[4].heat, 0.24f, 1e-5);
    EXPECT_EQ(rows[18].name, "Slow Stretch Pad");
    EXPECT_EQ(rows[18].subtitle, "STRETCH \u00B7 Input 100%");
    EXPECT_EQ(rows[24].name, "Polymeter Loops");
    EXPECT_FLOAT_EQ(rows[24].heat, 0.0f);
    // The share is truncated, not rounded.
    EXPECT_EQ(MirelumeFX::fxPresetSubtitle(0, 0.349f), "GRAINS \u00B7 Input 34%");
    // Converting NaN to an integer is undefined in C++, so the share has to be settled before the
    // percent is formed; it reads as 0%.
    EXPECT_EQ(MirelumeFX::fxPresetSubtitle(2, std::nanf("")), "STRETCH \u00B7 Input 0%");
}

TEST_F(FXEditorPresets, GlassBellBedSetsSendsKeyExciterAndHeadsFromTheRecord) {
    openEffect();
    facade().loadFactoryPreset(13);
    // Lets work waiting on the main queue run before the state is read.
    clock.runPending();
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.35f, 1e-6);
    EXPECT_NEAR(qv_get_to_particles_send(p()), 1.0f, 1e-6);
    EXPECT_NEAR(qv_get_particles_resonator_send(p()), 1.0f, 1e-6);
    EXPECT_NEAR(facade().toResonatorSend(), 0.35f, 1e-6);
    const auto& patch = facade().lastParams();
    EXPECT_EQ(patch.rootNote, 60);
    EXPECT_EQ(patch.scaleID, 1);
    EXPECT_EQ(patch.exciterMode, 6);
    EXPECT_EQ(qv_get_exciter_mode_shadow(p()), 6);
    // Asserted rather than expected, because the loop and the lines after it index the vector up
    // to 2.
    ASSERT_EQ(patch.headPosition.size(), 3u);
    for (int h = 0; h < 3; ++h)
        EXPECT_FLOAT_EQ(patch.headPosition[static_cast<std::size_t>(h)],
                        qv_factory_preset_head_position(13, h));
    // The loop compares the heads with the bank's own record; these two lines pin the numbers
    // themselves, heads spread evenly at thirds.
    EXPECT_NEAR(patch.headPosition[1], 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(patch.headPosition[2], 2.0f / 3.0f, 1e-5);
}

TEST_F(FXEditorPresets, HoldKeyKeepsTheRootNoteAndScaleWithOrWithoutAReferenceDocument) {
    openEffect();
    standard_->set("preset.holdKey", true);
    // Preset 4 has a reference document, as the Frozen Choir test asserts; 13 takes its heads from
    // the bank record. The hold has to work for both.
    for (const int index : {13, 4}) {
        OrvaneKit::OrvanePresetParams mine = facade().lastParams();
        // 43 and 7 differ from the 60 and 1 that preset 13 sets when the hold is off, so a lost
        // hold is visible. They are loaded again on each pass, which keeps the second pass
        // independent of the first.
        mine.rootNote = 43;
        mine.scaleID = 7;
        facade().loadPreset(mine);
        facade().loadFactoryPreset(index);
        clock.runPending();
        EXPECT_EQ(facade().lastParams().rootNote, 43) << index;
        EXPECT_EQ(facade().lastParams().scaleID, 7) << index;
    }
}

TEST_F(FXEditorPresets, FrozenChoirTakesItsDocumentWithTheAutoPlayersTempoAndFreezes) {
    openEffect();
    const char* json = qv_factory_preset_reference_json(4);
    // Must hold before the next step, since building a string_view from a null pointer is
    // undefined.
    ASSERT_NE(json, nullptr);
    auto document = OrvaneKit::OrvanePresetParams::decode(std::string_view(json));
    ASSERT_TRUE(document);
    EXPECT_FLOAT_EQ(document->tempoBpm, 120.0f);
    // The engine's tempo (the host's, between blocks) is the auto-player's.
    facade().engine().setTempo(97.0f);
    // The document says 120 and the engine 97. Unless the two differ here, the tempo check after
    // the load could not tell which of them was used.
    ASSERT_FLOAT_EQ(facade().engine().autoTempoBpm(), 97.0f);

    facade().loadFactoryPreset(4);
    clock.runPending();
    const auto& patch = facade().lastParams();
    EXPECT_FLOAT_EQ(patch.tempoBpm, 97.0f);
    EXPECT_EQ(patch.headPosition, document->headPosition); // not the record's heads
    EXPECT_EQ(patch.headPitch, document->headPitch);
    EXPECT_EQ(patch.rootNote, qv_factory_preset_base_note(4));
    // Freeze is checked on the facade and again in the engine, where it acts on the sound.
    EXPECT_TRUE(facade().freeze());
    EXPECT_TRUE(facade().engine().cloudFreeze());
}

TEST_F(FXEditorPresets, AnIndexOutsideTheBankLeavesTheSoundAndSendsAlone) {
    openEffect();
    facade().setToResonatorSend(0.2f);
    // The whole patch is encoded to a string, so a change in any encoded field fails the
    // comparison, not just in the few fields a test would name.
    const auto before = *facade().lastParams().encode();
    // The bank holds 27 presets, so 27 is the first index past its end and -1 the last one before
    // its start.
    for (const int index : {-1, 27, 1000}) facade().loadFactoryPreset(index);
    EXPECT_EQ(*facade().lastParams().encode(), before);
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.2f, 1e-6);
}

TEST_F(FXEditorPresets, InputStateRestoresInOrderAndARepeatedValueMakesNoPluginCall) {
    openEffect();
    // The order is particles send, resonator send, particles-to-resonator send, freeze. The three
    // levels differ so that two swapped fields would be caught by the reads below.
    OrvaneKit::OrvaneFXInputState state{0.6f, 0.2f, 0.3f, true};
    MirelumeFX::applyFXInputState(facade(), state);
    EXPECT_EQ(MirelumeFX::fxInputState(facade()), state);
    EXPECT_NEAR(qv_get_to_particles_send(p()), 0.6f, 1e-6);
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.2f, 1e-6);
    EXPECT_NEAR(qv_get_particles_resonator_send(p()), 0.3f, 1e-6);
    EXPECT_TRUE(facade().engine().cloudFreeze());

    // The plug-in's value moves behind the facade's back; setting the facade's current value again
    // publishes it but does not reach the plug-in.
    qv_set_to_resonator_send(p(), 0.9f);
    int published = 0;
    auto sub = facade().subscribeToResonatorSend([&](const float&) { ++published; }, {});
    // Subscribing may itself deliver the current value, so the count at this point is the baseline
    // for the one publish expected from the set.
    const int first = published;
    facade().setToResonatorSend(0.2f);
    EXPECT_EQ(published, first + 1);
    // A write would have put 0.2 back. The 0.9 set directly on the plug-in survives because the
    // facade compares with its own value, not the plug-in's.
    EXPECT_NEAR(qv_get_to_resonator_send(p()), 0.9f, 1e-6);
}

TEST_F(FXEditorPresets, StartingPatchKeepsLayerModeOneInTheEffectAndZeroInTheApplication) {
    openEffect();
    const auto& effect = facade().lastParams();
    EXPECT_EQ(effect.parallelMode, 1);
    EXPECT_FLOAT_EQ(effect.resonatorLevel, 1.0f);
    EXPECT_EQ(effect.headEnabled, (std::vector<bool>{true, false, false}));

    // The facade goes before the object under it is replaced, and the effect's hooks go before the
    // application edition starts. The reference `effect` may point into the facade, so it is not
    // used past here.
    facade_.reset();
    MirelumeFX::unregisterFXEditorEdition();
    start(iplug::EEdition::kApplication);
    // Fresh in-memory preferences keep anything stored for the effect out of the application's
    // starting patch.
    auto application = makeFacade(foundation::PreferenceSuite::inMemory("standard"));
    EXPECT_EQ(application->lastParams().parallelMode, 0);
    EXPECT_EQ(application->lastParams().headEnabled, (std::vector<bool>{true, false, false}));
}

} // namespace
} // namespace fx_editor_test
