// The resonator panel's model against the recording fake of the flat interface, where the order
// of the calls is the fact: a re-read pushes a changed excitation filter once (patch first, then
// the engine) and an unchanged one not at all; the core knobs call the engine before the patch
// changes; the model picker's handler; DRY reaches the engine only.
#include "panels/resonator/model/ResonatorPanelState.h"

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

// The members are declared in the order they depend on each other: the core is built with pointers
// to the engine and the patch, so both must come before it and, as destruction runs backwards,
// both outlive it.
class RecordedResonatorPanel : public ::testing::Test {
protected:
    // The body runs once the members are built, so whatever the engine and the core call while
    // being constructed is not in the recording a test reads.
    RecordedResonatorPanel() { flat_recorder::reset(); }

    // The calls whose name starts with `prefix`, as "name(args)" without the handle.
    static Texts callsStartingWith(const std::string& prefix) {
        Texts out;
        for (const flat_recorder::Call& call : flat_recorder::calls()) {
            // rfind with position 0 can only match at the very start, which makes this a
            // starts-with test. A name that holds the prefix further in is skipped.
            if (call.name.rfind(prefix, 0) != 0) continue;
            std::string text = call.name + "(";
            bool first = true;
            for (const std::string& a : call.args) {
                // The recorder writes the handle as the text "h". Dropping it by its text rather
                // than by its place means the comma logic below must go by what was kept, hence
                // `first`.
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

// No handlers are installed here, and the panel's starting state already agrees with a default
// patch, so a re-read must find nothing to send. The second check is the wider one: it covers
// every setter, not just the filter's.
TEST_F(RecordedResonatorPanel, TheDefaultPatchPushesNoFilterValue) {
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(callsStartingWith("orve_set_excitation_"), Texts{});
    EXPECT_EQ(callsStartingWith("orve_set_"), Texts{});
}

// The edit stands for a loaded patch: it changes the values behind the panel's back, and reseed
// has to notice the difference between them and its own state.
TEST_F(RecordedResonatorPanel, AChangedFilterIsPushedOnceInOrderAfterThePatch) {
    patch.edit([](OrvanePresetParams& p) {
        p.excitationCutoffHz = 800.0f;
        p.excitationResonance = 0.3f;
        p.excitationMode = 0.25f;
    });
    // Each engine call must find the patch already holding its value.
    std::vector<std::size_t> engineCallsAtPatchChange;
    // A subscription first delivers the current value, and dropFirst skips that one. The edit
    // above is already in the patch, so what is counted here are the writes made during reseed,
    // even though they put back equal values.
    auto watch = patch.params.subscribe(
        [&](const OrvanePresetParams&) {
            engineCallsAtPatchChange.push_back(callsStartingWith("orve_set_excitation_").size());
        },
        {.dropFirst = 1});
    flat_recorder::reset();
    core.reseed();
    // Each number is how many filter calls had gone out when the patch changed. 0, 1, 2 reads as
    // patch, cutoff, patch, resonance, patch, mode. With the engine first it would be 1, 2, 3.
    EXPECT_EQ(engineCallsAtPatchChange, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(callsStartingWith("orve_set_excitation_"),
              (Texts{"orve_set_excitation_cutoff_hz(800)", "orve_set_excitation_resonance(0.3)",
                     "orve_set_excitation_mode(0.25)"}));
    const OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.excitationCutoffHz, 800.0f);
    EXPECT_EQ(p.excitationResonance, 0.3f);
    EXPECT_EQ(p.excitationMode, 0.25f);
    // The mode runs from low-pass at 0 to band-pass at 0.5, so 0.25 is halfway between them and
    // reads as 50%.
    EXPECT_EQ(core.excitation.excitationCutoffLabel(), "LP→BP 50% 800 Hz");
    EXPECT_EQ(core.excitation.excitationResonanceLabel(), "30%");

    // The first re-read brought the panel's state in line with the patch, so a second one has no
    // difference left to push. Without that, every re-read would send the filter again.
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(flat_recorder::callTexts(true), Texts{});
}

// The core knobs keep the opposite order to the filter: one engine call is already recorded when
// the patch changes, so the count is 1 rather than 0.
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
    // The knob names and the engine's names differ: sustain goes to damping and harmonics to
    // structure. The values pass through unchanged, so sustain 0.2 is damping 0.2 and is not
    // inverted.
    core.commitCoreKnob(ResonatorCoreKnob::sustain, 0.2f);
    core.commitCoreKnob(ResonatorCoreKnob::harmonics, 0.1f);
    core.commitCoreKnob(ResonatorCoreKnob::position, 0.9f);
    EXPECT_EQ(callsStartingWith("orve_set_resonator_"),
              (Texts{"orve_set_resonator_damping(0.2)", "orve_set_resonator_structure(0.1)",
                     "orve_set_resonator_position(0.9)"}));
}

TEST_F(RecordedResonatorPanel, TheModelHandler) {
    int handled = 0;
    // The handler stands in for the one a view installs: the core reports the new model and the
    // handler hands it back to applyModel, which calls the engine and writes the patch. The
    // counter shows how often the core reports.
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
    // Clearing here leaves only what the re-read sends. The raw 12 passes through the same
    // handler, goes out as model 0, and must not be written back as 0, or merely opening the panel
    // would alter the patch.
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(callsStartingWith("orve_set_resonator_model"), Texts{"orve_set_resonator_model(0)"});
    EXPECT_EQ(patch.params.get().resonatorModel, 12);
    // The label is asked for with whatever the state holds after the raw 12, so it has to cope
    // with a value that names no model.
    EXPECT_EQ(harmonicsKnobLabel(core.state.model), "HARMONICS");
}

TEST_F(RecordedResonatorPanel, DryTouchesOnlyTheParity) {
    // A copy, not a reference: params.get() gives the live values, and a reference would compare
    // the patch with itself at the end.
    const OrvanePresetParams before = patch.params.get();
    flat_recorder::reset();
    core.toggleDry();
    core.toggleDry();
    // callTexts() without an argument keeps the handle, which is why "h" shows in these texts and
    // not in those built by the fixture. The two presses send 1 and then 0, so the toggle starts
    // from off.
    EXPECT_EQ(flat_recorder::callTexts(),
              (Texts{"orve_set_resonator_parity(h, 1)", "orve_set_resonator_parity(h, 0)"}));
    EXPECT_TRUE(patch.params.get() == before);
}

// The delay has an engine call of its own, while attack, decay, sustain and release share one.
// Committing sustain alone therefore sends all four, with 0.002, 0.1 and 0.01 taken from the
// stages that were not touched.
TEST_F(RecordedResonatorPanel, AContourStage) {
    core.commitExciterContour(ExciterEnvelopeStage::delay, 0.0f);
    core.commitExciterContour(ExciterEnvelopeStage::sustain, 0.5f);
    EXPECT_EQ(callsStartingWith("orve_set_exciter_"),
              (Texts{"orve_set_exciter_onset_delay(0)", "orve_set_exciter_envelope(0.002, 0.1, 0.5, 0.01)"}));
}

} // namespace

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Texts = std::vector<std::string>;

// Every call as "name(args)" without the handle, reads left out, with the patch's changes marked
// "patch" where they happen.
class RecordedExciterChain : public ::testing::Test {
protected:
    RecordedExciterChain() {
        flat_recorder::reset();
        // The answer is given after the reset so that the reset cannot drop it. The vocal synth
        // test gives it again after its own reset for the same reason.
        flat_recorder::setAnswer("orve_voice_sim_available", 1);
        watch =
            patch.params.subscribe([this](const OrvanePresetParams&) { ++patchChanges; }, {.dropFirst = 1});
    }
    // The list holds engine calls only. Where the patch changes among them is measured separately,
    // by writesBeforeEachPatchChange.
    Texts writes() const {
        Texts out;
        for (const flat_recorder::Call& call : flat_recorder::calls()) {
            // The recorder's function table says which calls are reads. A name that is not in the
            // table keeps false and is listed as a write, so an unknown call shows up in a test
            // rather than vanishing.
            bool isRead = false;
            for (const auto& f : flat_recorder::functions())
                if (call.name == f.name) isRead = f.isRead;
            if (isRead) continue;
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
    // Runs an edit and lists, for each patch change, how many engine writes came before it.
    template <class Edit> std::vector<std::size_t> writesBeforeEachPatchChange(Edit edit) {
        std::vector<std::size_t> at;
        // The probe fills `at` by reference, so it is declared after it and is destroyed before
        // it. Each entry is the number of writes so far: 0 means the patch changed before any
        // engine call, 1 means one call came first.
        auto probe = patch.params.subscribe([&](const OrvanePresetParams&) { at.push_back(writes().size()); },
                                            {.dropFirst = 1});
        edit();
        return at;
    }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0,
                                   512};
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&engine, &patch};
    int patchChanges = 0;
    // Declared last, so the subscription is destroyed first, before the counter its callback
    // increments and the patch it listens to.
    foundation::Subscription watch;
};

// Any real pick for slot A sends the same four calls in the same order, and the entry only decides
// their arguments. Noise turns the voice simulation off, takes mode 0 and puts its kind, 9, into
// the slot.
TEST_F(RecordedExciterChain, ChoosingNoiseForSlotA) {
    const auto at = writesBeforeEachPatchChange([this] { core.chooseSlotA(FlatSlotAEntry::kind(9)); });
    EXPECT_EQ(writes(), (Texts{"orve_set_voice_sim_follow_knobs(1)", "orve_set_voice_sim(0)",
                               "orve_set_exciter_mode(0)", "orve_set_exciter_slot_a_kind(9)"}));
    // vocalSynth before the first call, the mode after the third, slot A after the fourth.
    EXPECT_EQ(at, (std::vector<std::size_t>{0, 3, 4}));
}

TEST_F(RecordedExciterChain, TheLegacyRowCallsNothing) {
    // The state is put on mode 2 by hand, so the row chosen next is the ghost of the mode already
    // in use. Picking it must be a no-op for the engine and for the patch.
    core.state.exciter = 2;
    core.chooseSlotA(FlatSlotAEntry::ghostLegacy(2));
    EXPECT_EQ(writes(), Texts{});
    EXPECT_EQ(patchChanges, 0);
}

// Both entries use mode 6 and slot kind 0. The voice simulation switch is the only argument that
// tells them apart: 1 for the vocal synth, 0 for the external input.
TEST_F(RecordedExciterChain, VocalSynthThenExtOpen) {
    core.chooseSlotA(FlatSlotAEntry::vocalSynth());
    EXPECT_EQ(writes(), (Texts{"orve_set_voice_sim_follow_knobs(1)", "orve_set_voice_sim(1)",
                               "orve_set_exciter_mode(6)", "orve_set_exciter_slot_a_kind(0)"}));
    flat_recorder::reset();
    flat_recorder::setAnswer("orve_voice_sim_available", 1);
    core.chooseSlotA(FlatSlotAEntry::ext());
    EXPECT_EQ(writes(), (Texts{"orve_set_voice_sim_follow_knobs(1)", "orve_set_voice_sim(0)",
                               "orve_set_exciter_mode(6)", "orve_set_exciter_slot_a_kind(0)"}));
}

TEST_F(RecordedExciterChain, SlotBPicksAndTheRereadWhileItsPickerIsOnScreen) {
    bool pickerOnScreen = true;
    // The guard imitates a picker that reacts only while it is shown. The core reports the change
    // either way, and the engine is reached through applySlotB inside this handler.
    core.onSlotBChange = [&](std::int64_t v) {
        if (pickerOnScreen) core.applySlotB(v);
    };
    const auto at = writesBeforeEachPatchChange([this] { core.chooseSlotB(9); });
    EXPECT_EQ(writes(), Texts{"orve_set_exciter_slot_b_kind(9)"});
    // Slot B goes engine first: the one write is already recorded when the patch changes.
    EXPECT_EQ(at, std::vector<std::size_t>{1});

    // The patch is changed from outside, so the core's state still says 9. The re-read sees 6,
    // reports it, and the handler sends it on.
    patch.edit([](OrvanePresetParams& p) { p.exciterSlotBKind = 6; });
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(writes(), Texts{"orve_set_exciter_slot_b_kind(6)"});
    EXPECT_EQ(patch.params.get().exciterSlotBKind, 6);

    // With the picker gone the handler drops the report, so the patch now holds 7 and the engine
    // is not told. This is the behaviour the test pins: a re-read does not send slot B by itself.
    pickerOnScreen = false;
    patch.edit([](OrvanePresetParams& p) { p.exciterSlotBKind = 7; });
    flat_recorder::reset();
    core.reseed();
    EXPECT_EQ(writes(), Texts{});
}

// The order differs from knob to knob, so each commit is probed on its own. A number of 0 means
// the patch was written first, 1 that the engine was. The blend goes patch first here but engine
// first during RESET.
TEST_F(RecordedExciterChain, TheBlendStereoAndTheVoiceKnobs) {
    auto at = writesBeforeEachPatchChange([this] { core.commitMix(0.4f); });
    EXPECT_EQ(writes(), Texts{"orve_set_exciter_mix(0.4)"});
    EXPECT_EQ(at, std::vector<std::size_t>{0}) << "the patch first";

    flat_recorder::reset();
    at = writesBeforeEachPatchChange([this] { core.commitShaping(ExciterShapingKnob::stereo, 0.25f); });
    EXPECT_EQ(writes(), Texts{"orve_set_voice_width(0.25)"});
    EXPECT_EQ(at, std::vector<std::size_t>{1}) << "the engine first";

    flat_recorder::reset();
    // Tension has no call of its own: the engine takes three tone values together. 0.7 is the one
    // committed, and 0.2 and 0.3 are its neighbours, sent along unchanged so that they are not
    // lost.
    at = writesBeforeEachPatchChange([this] { core.commitShaping(ExciterShapingKnob::tension, 0.7f); });
    EXPECT_EQ(writes(), Texts{"orve_set_voice_sim_tone(0.2, 0.7, 0.3)"});
    EXPECT_EQ(at, std::vector<std::size_t>{0});

    flat_recorder::reset();
    // The knob's value is not what is stored: 0.12 reaches both the engine and the patch as 0.06,
    // half of it.
    at = writesBeforeEachPatchChange([this] { core.commitShaping(ExciterShapingKnob::glide, 0.12f); });
    EXPECT_EQ(writes(), Texts{"orve_set_voice_sim_glide(0.06)"});
    EXPECT_EQ(at, std::vector<std::size_t>{0});
    EXPECT_FLOAT_EQ(patch.params.get().vocalGlide, 0.06f);

    flat_recorder::reset();
    // Following the width has to leave three places in agreement: the engine, the knob in the
    // panel's state and the patch. If the knob were missed, it would show an old value.
    core.followVoiceWidth(0.6f);
    EXPECT_EQ(writes(), Texts{"orve_set_voice_width(0.6)"});
    EXPECT_EQ(core.state.voiceWidthKnob, 0.6f);
    EXPECT_EQ(patch.params.get().voiceWidth, 0.6f);
}

} // namespace

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Texts = std::vector<std::string>;

class RecordedFilter : public ::testing::Test {
protected:
    RecordedFilter() {
        core.reseed(); // installs the filter's callbacks
        // The reset must come after the reseed, or the calls made by that first re-read would be
        // counted in every test.
        flat_recorder::reset();
    }
    static Texts excitationCalls() {
        Texts out;
        for (const flat_recorder::Call& call : flat_recorder::calls()) {
            if (call.name.rfind("orve_set_excitation_", 0) != 0) continue;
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

TEST_F(RecordedFilter, TheSectionChipSetsBothFromTheirKnobsThenMakesBothFollow) {
    // A default patch holds -1 for cutoff and resonance, the value that means "follow", so the
    // chip starts out lit.
    ASSERT_TRUE(core.filterFollowChipIsFollowing());
    // The knobs are written straight into the state, with no commit, so nothing is sent until the
    // chip is pressed. The press then has to pick these values up from the knobs.
    core.state.excitationCutoffKnob = 0.5302746f; // about 800 Hz
    core.state.excitationResonanceKnob = 0.3f;
    core.toggleFilterFollowChip();
    const Texts set = excitationCalls();
    ASSERT_EQ(set.size(), 2u);
    // The cutoff is worked out from the knob's position and lands only near 800, so the call is
    // matched by name and the patch value within 0.5 Hz. The resonance passes straight through and
    // is matched exactly.
    EXPECT_EQ(set[0].rfind("orve_set_excitation_cutoff_hz(", 0), 0u);
    EXPECT_EQ(set[1], "orve_set_excitation_resonance(0.3)");
    EXPECT_NEAR(patch.params.get().excitationCutoffHz, 800.0f, 0.5f);
    EXPECT_FALSE(core.cutoffFollowing());

    // Not both following: both follow again, cutoff first.
    flat_recorder::reset();
    core.toggleFilterFollowChip();
    EXPECT_EQ(excitationCalls(),
              (Texts{"orve_set_excitation_cutoff_hz(-1)", "orve_set_excitation_resonance(-1)"}));
    EXPECT_EQ(patch.params.get().excitationCutoffHz, -1.0f);
    // Already following: pressing a cell's SET twice comes back with one call each way.
    flat_recorder::reset();
    // The first press sends 0.3 again, although the resonance was set to follow just before.
    // Following must therefore leave the cell's knob where it was, or SET would have nothing to
    // return to.
    core.toggleResonanceFollow();
    core.toggleResonanceFollow();
    EXPECT_EQ(excitationCalls(),
              (Texts{"orve_set_excitation_resonance(0.3)", "orve_set_excitation_resonance(-1)"}));
}

TEST_F(RecordedFilter, KnobActionsGoThroughTheModelOnlyOnChange) {
    // Four actions give three calls: the second 0.4 equals the first and is dropped. The reset
    // sends -1, which hands the resonance back to following instead of setting it to 0.
    core.commitResonanceKnob(0.4f);
    core.commitResonanceKnob(0.4f);
    core.commitTypeKnob(0.25f);
    core.resetResonance();
    EXPECT_EQ(excitationCalls(),
              (Texts{"orve_set_excitation_resonance(0.4)", "orve_set_excitation_mode(0.25)",
                     "orve_set_excitation_resonance(-1)"}));
    EXPECT_EQ(patch.params.get().excitationMode, 0.25f);
    EXPECT_TRUE(core.resonanceFollowing());
}

} // namespace

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Texts = std::vector<std::string>;

// The playing rows and the sheet: every engine write as "name(args)" without the handle, with
// "patch" where the patch changes, so each control's order is the fact under test.
class RecordedRows : public ::testing::Test {
protected:
    RecordedRows() {
        // The order matters: the reseed may call the engine, the reset empties the log, and only
        // then does the watch start, so marks and log both begin at zero.
        core.reseed();
        flat_recorder::reset();
        watch = patch.params.subscribe(
            [this](const OrvanePresetParams&) { marks.push_back(flat_recorder::calls().size()); },
            {.dropFirst = 1});
    }
    Texts writes() const {
        Texts out;
        const auto& calls = flat_recorder::calls();
        std::size_t mark = 0;
        // A mark is the number of calls recorded before a patch change, so it is also the index of
        // the call that follows it. The loop runs one step past the last call to catch a change
        // that came after it: one call and a mark of 1 give the call, then "patch".
        for (std::size_t i = 0; i <= calls.size(); ++i) {
            // A loop and not a single test, because several patch changes may fall between the
            // same two calls.
            while (mark < marks.size() && marks[mark] == i) {
                out.push_back("patch");
                ++mark;
            }
            if (i == calls.size()) break;
            const flat_recorder::Call& call = calls[i];
            // The skip comes after the marks are written out. Marks count every recorded call,
            // reads included, so a skipped call must still advance the index or later marks would
            // land in the wrong place.
            if (call.name.rfind("orve_set_", 0) != 0) continue;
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
    void clear() {
        flat_recorder::reset();
        // Marks are positions in the log, so the two are cleared together. Old marks against a new
        // log would show patch changes that did not happen.
        marks.clear();
    }

    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0,
                                   512};
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&engine, &patch};
    std::vector<std::size_t> marks;
    // The type is taken from a subscribe call that decltype never runs. As the last member it is
    // destroyed first, while `marks` and the patch still exist.
    decltype(patch.params.subscribe([](const OrvanePresetParams&) {})) watch;
};

TEST_F(RecordedRows, MotorVoicesChordAndVoicingSetTheEngineThenThePatch) {
    core.commitMotorRate(0.0f);
    // Typed values are percentages, so 30 is sent as 0.3.
    core.typeMotorDepth(30.0f);
    core.choosePolyphony(4);
    core.chooseChord(0); // the chord already chosen
    core.chooseChord(3);
    core.chooseChord(3);
    core.chooseChordTable(1);
    EXPECT_EQ(writes(), (Texts{"orve_set_motor_rate(0)", "patch", "orve_set_motor_depth(0.3)", "patch",
                               "orve_set_resonator_polyphony(4)", "patch", "orve_set_resonator_chord(3)",
                               "patch", "orve_set_resonator_chord_table(1)", "patch"}));
}

// Two orders meet on the sheet: spread, filter mode and key track write the patch first, the two
// tame switches call the engine first. Spread 1.0 is sent as 0.5, and filter mode 1 as 0.5, the
// band-pass point. Its second press sends nothing.
TEST_F(RecordedRows, SheetControls) {
    core.commitSpread(1.0f);
    core.chooseFilterMode(1);
    core.chooseFilterMode(1);
    core.typeKeyTrack(150.0f); // already 1: nothing to send
    // Typed key tracking is held to 0 to 100%: 150 becomes 1, which is already set, and -5 becomes
    // 0, which is a change and is sent.
    core.typeKeyTrack(-5.0f);
    core.pressTameMultiband();
    core.pressTameSpectral();
    EXPECT_EQ(writes(), (Texts{"patch", "orve_set_exciter_spread(0.5)", "patch",
                               "orve_set_excitation_mode(0.5)", "patch", "orve_set_excitation_key_track(0)",
                               "orve_set_tame_multiband(1)", "patch", "orve_set_tame_spectral(1)", "patch"}));
}

TEST_F(RecordedRows, ContourStagesAndTheFilterChipWithOnlyTheCutoffFollowing) {
    core.commitExciterContour(ExciterEnvelopeStage::delay, 0.5f);
    EXPECT_EQ(writes(), (Texts{"patch", "orve_set_exciter_onset_delay(0.04472136)"}));
    // The commit writes the patch and the engine but not the knob in the state, which stays at 0.
    EXPECT_EQ(core.state.exciterDelayKnob, 0.0f);

    // Setting the resonance leaves only the cutoff following, and the chip counts as following
    // only when both do. The press then sends -1 for the resonance alone, since the cutoff has
    // nothing to change.
    core.commitResonanceKnob(0.3f);
    ASSERT_FALSE(core.filterFollowChipIsFollowing());
    clear();
    core.toggleFilterFollowChip();
    EXPECT_EQ(writes(), (Texts{"patch", "orve_set_excitation_resonance(-1)"}));
}

} // namespace

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;
using Texts = std::vector<std::string>;

// RESET against the recorder: every call in order, with "patch" where the patch changes.
class RecordedChainReset : public ::testing::Test {
protected:
    RecordedChainReset() {
        flat_recorder::reset();
        // Every value RESET touches is moved off its default, so that each step has a visible
        // effect. Slot A, key tracking, slot B's friction and hardness and the brightness are set
        // as well, to show that RESET leaves them alone.
        patch.edit([](OrvanePresetParams& p) {
            p.exciterSlotAKind = 5; // mallet
            p.exciterSlotBKind = 9; // noise
            p.exciterMix = 0.4f;
            p.exciterDelay = 0.05f;
            p.exciterAttack = 0.5f;
            p.exciterDecay = 2.0f;
            p.exciterSustain = 0.25f;
            p.exciterRelease = 3.0f;
            p.exciterSpread = 0.1f;
            p.excitationCutoffHz = 800.0f;
            p.excitationResonance = 0.3f;
            p.excitationMode = 0.25f;
            p.excitationKeyTrack = 0.55f;
            p.exciterSlotBFriction = 0.7f;
            p.exciterSlotBHardness = 0.2f;
            p.resonatorBrightness = 0.9f;
        });
        // The panel must hold the edited values before RESET runs. The calls this makes are
        // dropped by the reset below, and the watch starts last so that the big edit is not
        // marked.
        core.reseed();
        flat_recorder::reset();
        watch = patch.params.subscribe(
            [this](const OrvanePresetParams&) { marks.push_back(writes().size()); }, {.dropFirst = 1});
    }
    static Texts writes() {
        Texts out;
        for (const flat_recorder::Call& call : flat_recorder::calls()) {
            bool isRead = false;
            for (const auto& f : flat_recorder::functions())
                if (call.name == f.name) isRead = f.isRead;
            if (isRead) continue;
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
    std::vector<std::size_t> marks;
    foundation::Subscription watch;
};

TEST_F(RecordedChainReset, RecordsTheWholeChainInOrderThenOnlyWhatChanges) {
    const OrvanePresetParams before = patch.params.get();
    core.resetExciterChain();
    // The envelope is reset one stage at a time and each stage resends all four values, hence four
    // calls: attack falls from 0.5 to 0.002, then decay from 2, then sustain rises from 0.25 to 1,
    // then release falls from 3.
    const Texts all{
        "orve_set_exciter_slot_b_kind(0)",
        "orve_set_exciter_mix(0)",
        "orve_set_exciter_onset_delay(0)",
        "orve_set_exciter_envelope(0.002, 2, 0.25, 3)",
        "orve_set_exciter_envelope(0.002, 0.09999999, 0.25, 3)",
        "orve_set_exciter_envelope(0.002, 0.09999999, 1, 3)",
        "orve_set_exciter_envelope(0.002, 0.09999999, 1, 0.009999998)",
        "orve_set_exciter_spread(0)",
        "orve_set_excitation_cutoff_hz(-1)",
        "orve_set_excitation_resonance(-1)",
        "orve_set_excitation_mode(0)",
    };
    EXPECT_EQ(writes(), all);
    // The slot and the blend reach the engine before the patch; every other step the patch first.
    EXPECT_EQ(marks, (std::vector<std::size_t>{1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    const OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.exciterSlotBKind, 0);
    EXPECT_EQ(p.exciterMix, 0.0f);
    EXPECT_EQ(p.exciterDelay, 0.0f);
    EXPECT_EQ(p.exciterAttack, 0.002f);
    // Compared exactly: this is two float steps below 0.1f, and the release likewise sits two
    // steps below 0.01f. A change in how the defaults are computed, even by one step, fails here
    // and in the call texts above.
    EXPECT_EQ(p.exciterDecay, 0.09999998659f);
    EXPECT_EQ(p.exciterSustain, 1.0f);
    EXPECT_EQ(p.exciterRelease, 0.009999997914f);
    EXPECT_EQ(p.exciterSpread, 0.0f);
    EXPECT_EQ(p.excitationCutoffHz, -1.0f);
    EXPECT_EQ(p.excitationResonance, -1.0f);
    EXPECT_EQ(p.excitationMode, 0.0f);
    // What RESET leaves alone.
    EXPECT_EQ(p.excitationKeyTrack, 0.55f);
    EXPECT_EQ(p.exciterSlotAKind, before.exciterSlotAKind);
    EXPECT_EQ(p.exciterSlotBFriction, before.exciterSlotBFriction);
    EXPECT_EQ(p.exciterSlotBHardness, before.exciterSlotBHardness);
    EXPECT_EQ(p.resonatorBrightness, before.resonatorBrightness);
    // The knobs sit exactly at the defaults, so the summary shows neither envelope nor filter.
    EXPECT_EQ(core.state.excitationCutoffKnob, 0.5f);
    // RESET also moves this knob to 0. Switching to follow by the chip does not: it keeps the
    // knob's value for the next SET.
    EXPECT_EQ(core.state.excitationResonanceKnob, 0.0f);
    EXPECT_EQ(core.state.excitationModeKnob, 0.0f);
    // This must hold although decay and release are slightly below 0.1f and 0.01f, so an exact
    // comparison with those numbers would not do.
    EXPECT_TRUE(core.exciterEnvelopeIsAtPresetDefaults());
    EXPECT_FALSE(core.slotBIsArmed());

    // A second RESET: the same calls (each envelope call now with the values already reset) but
    // the filter's, which already follows in low-pass.
    flat_recorder::reset();
    // Eight calls instead of eleven: the filter's three are sent only on a change, while the slot,
    // blend, contour and spread steps send without comparing.
    core.resetExciterChain();
    const std::string reset = "orve_set_exciter_envelope(0.002, 0.09999999, 1, 0.009999998)";
    EXPECT_EQ(writes(), (Texts{"orve_set_exciter_slot_b_kind(0)", "orve_set_exciter_mix(0)",
                               "orve_set_exciter_onset_delay(0)", reset, reset, reset, reset,
                               "orve_set_exciter_spread(0)"}));
}

} // namespace

namespace {

using namespace MirelumeApp;

// The chain editor shows slot A alone only while the engine offers the sung voice.
TEST(RecordedSungVoice, SlotAAloneOnlyWhenTheEngineOffersTheVoice) {
    foundation::ManualDriver driver;
    OrvaneKit::OrvaneEngine engine{OrvaneKit::OrvaneEngine::adopting, flat_recorder::dummyHandle(), 48000.0,
                                   512};
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&engine, &patch};
    // Three things must hold together: the voice's switch, mode 6 and the engine's answer. The
    // first two are set by hand here so that the loop varies only the answer.
    core.state.vocalSynth = true;
    core.state.exciter = 6;
    // The same core is asked twice with different answers, so the engine has to be asked each
    // time. An answer remembered from the first pass would fail the second.
    for (int available : {1, 0}) {
        flat_recorder::reset();
        flat_recorder::setAnswer("orve_voice_sim_available", available);
        EXPECT_EQ(core.chainEditorShowsSlotAAlone(), available == 1) << available;
    }
    // The voice's switch off, or another mode: both slots.
    flat_recorder::setAnswer("orve_voice_sim_available", 1);
    // The loop ended with the engine answering 0. Without the answer 1 set again above, both
    // checks below would pass whatever the mode or the switch said.
    core.state.exciter = 1;
    EXPECT_FALSE(core.chainEditorShowsSlotAAlone());
    core.state.exciter = 6;
    core.state.vocalSynth = false;
    EXPECT_FALSE(core.chainEditorShowsSlotAAlone());
}

} // namespace
