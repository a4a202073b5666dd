// The resonator panel's model against the recording fake of the flat interface, where the order
// of the calls is the fact: a re-read pushes a changed excitation filter once (patch first, then
// the engine) and an unchanged one not at all; the core knobs call the engine before the patch
// changes; the model picker's handler; DRY reaches the engine only.
#include "panels/model/ResonatorPanelState.h"

#include "FlatRecorder.h"

#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvanePatch.h"

#include <foundation/MainQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Texts = std::vector<std::string>;

class RecordedResonatorPanel : public ::testing::Test {
protected:
    RecordedResonatorPanel() { flat_recorder::reset(); }

    // The calls whose name starts with `prefix`, as "name(args)" without the handle.
    static Texts callsStartingWith(const std::string& prefix) {
        Texts out;
        for (const flat_recorder::Call& call : flat_recorder::calls()) {
            if (call.name.rfind(prefix, 0) != 0) continue;
            std::string text = call.name + "(";
            bool first = true;
            for (const std::string& a : call.args) {
                if (a == "h") continue;
                text += (first ? "" : ", ") + a;
                first = false;
            }
            out.push_back(text + ")");
        }
        return out;
    }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0,
                                   512};
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&engine, &patch};
};

TEST_F(RecordedResonatorPanel, TheDefaultPatchPushesNoFilterValue) {
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(callsStartingWith("orve_set_excitation_"), Texts{});
    EXPECT_EQ(callsStartingWith("orve_set_"), Texts{});
}

TEST_F(RecordedResonatorPanel, AChangedFilterIsPushedOnceInOrderAfterThePatch) {
    patch.edit([](OrvanePresetParams& p) {
        p.excitationCutoffHz = 800.0f;
        p.excitationResonance = 0.3f;
        p.excitationMode = 0.25f;
    });
    // Each engine call must find the patch already holding its value.
    std::vector<std::size_t> engineCallsAtPatchChange;
    auto watch = patch.params.subscribe(
        [&](const OrvanePresetParams&) {
            engineCallsAtPatchChange.push_back(callsStartingWith("orve_set_excitation_").size());
        },
        {.dropFirst = 1});
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(engineCallsAtPatchChange, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(callsStartingWith("orve_set_excitation_"),
              (Texts{"orve_set_excitation_cutoff_hz(800)", "orve_set_excitation_resonance(0.3)",
                     "orve_set_excitation_mode(0.25)"}));
    const OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.excitationCutoffHz, 800.0f);
    EXPECT_EQ(p.excitationResonance, 0.3f);
    EXPECT_EQ(p.excitationMode, 0.25f);
    EXPECT_EQ(core.excitation.excitationCutoffLabel(), "LP→BP 50% 800 Hz");
    EXPECT_EQ(core.excitation.excitationResonanceLabel(), "30%");

    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(flat_recorder::callTexts(true), Texts{});
}

TEST_F(RecordedResonatorPanel, BrightGoesToTheEngineBeforeThePatch) {
    std::vector<std::size_t> engineCallsAtPatchChange;
    auto watch = patch.params.subscribe(
        [&](const OrvanePresetParams&) {
            engineCallsAtPatchChange.push_back(callsStartingWith("orve_set_resonator_brightness").size());
        },
        {.dropFirst = 1});
    core.commitCoreKnob(ResonatorCoreKnob::bright, 0.37f);
    EXPECT_EQ(callsStartingWith("orve_set_resonator_"), Texts{"orve_set_resonator_brightness(0.37)"});
    EXPECT_EQ(engineCallsAtPatchChange, std::vector<std::size_t>{1});
    EXPECT_EQ(patch.params.get().resonatorBrightness, 0.37f);

    flat_recorder::reset();
    core.commitCoreKnob(ResonatorCoreKnob::sustain, 0.2f);
    core.commitCoreKnob(ResonatorCoreKnob::harmonics, 0.1f);
    core.commitCoreKnob(ResonatorCoreKnob::position, 0.9f);
    EXPECT_EQ(callsStartingWith("orve_set_resonator_"),
              (Texts{"orve_set_resonator_damping(0.2)", "orve_set_resonator_structure(0.1)",
                     "orve_set_resonator_position(0.9)"}));
}

TEST_F(RecordedResonatorPanel, TheModelHandler) {
    int handled = 0;
    core.onModelChange = [&](std::int64_t v) {
        ++handled;
        core.applyModel(v);
    };
    core.chooseModel(4);
    EXPECT_EQ(callsStartingWith("orve_set_resonator_model"), Texts{"orve_set_resonator_model(4)"});
    EXPECT_EQ(patch.params.get().resonatorModel, 4);
    // The same model again is no change.
    core.chooseModel(4);
    EXPECT_EQ(handled, 1);

    // A loaded patch's model reaches the engine through the handler on the re-read; a raw value
    // naming no model sends modal and stays in the patch.
    patch.edit([](OrvanePresetParams& p) { p.resonatorModel = 12; });
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(callsStartingWith("orve_set_resonator_model"), Texts{"orve_set_resonator_model(0)"});
    EXPECT_EQ(patch.params.get().resonatorModel, 12);
    EXPECT_EQ(harmonicsKnobLabel(core.state.model), "HARMONICS");
}

TEST_F(RecordedResonatorPanel, DryTouchesOnlyTheParity) {
    const OrvanePresetParams before = patch.params.get();
    flat_recorder::reset();
    core.toggleDry();
    core.toggleDry();
    EXPECT_EQ(flat_recorder::callTexts(),
              (Texts{"orve_set_resonator_parity(h, 1)", "orve_set_resonator_parity(h, 0)"}));
    EXPECT_TRUE(patch.params.get() == before);
}

TEST_F(RecordedResonatorPanel, AContourStage) {
    core.commitExciterContour(ExciterEnvelopeStage::delay, 0.0f);
    core.commitExciterContour(ExciterEnvelopeStage::sustain, 0.5f);
    EXPECT_EQ(callsStartingWith("orve_set_exciter_"),
              (Texts{"orve_set_exciter_onset_delay(0)", "orve_set_exciter_envelope(0.002, 0.1, 0.5, 0.01)"}));
}

} // namespace
