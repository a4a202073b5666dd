// The resonator panel's plain model over a real engine and a patch: the values before the first
// re-read, the re-read of the default patch and of others (the motor and glide rules, the filter
// model pushed once), the labels and the free functions, the derived values, and the core
// controls reaching the engine (read back as modulation bases, the parity flag and by rendering).
#include "panels/resonator/model/ResonatorPanelState.h"

#include "model/RealEngine.h"
#include "panels/PanelModBases.h"

#include "OrvaneKit/KnobCurves.h"
#include "OrvaneKit/OrvanePatch.h"
#include "AppTestNumbers.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ExciterMode;
using OrvaneKit::ExciterSlotKind;
using OrvaneKit::OrvanePresetParams;
using Stage = ExciterEnvelopeStage;

using app_test::kInf;
using app_test::kNaN;

using panels_test::modBases;

// No re-read happens in the constructor, so a test that skips reseed() sees the core's starting
// values and not those of the patch.
class ResonatorPanelCoreTest : public ::testing::Test {
protected:
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&real.engine, &patch};
};

TEST_F(ResonatorPanelCoreTest, ValuesBeforeTheFirstReread) {
    const ResonatorPanelViewState& s = core.state;
    EXPECT_EQ(s.model, 0);
    for (float v : {s.structure, s.brightness, s.damping, s.position}) EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(s.polyphony, 1);
    EXPECT_EQ(s.chord, 0);
    EXPECT_EQ(s.chordTable, 0);
    EXPECT_EQ(s.level, 0.8f);
    EXPECT_EQ(s.exciter, 1);
    EXPECT_EQ(s.voiceWidthKnob, 1.0f);
    EXPECT_EQ(s.vocalGlideKnob, 0.12f);
    EXPECT_EQ(s.exciterDelayKnob, 0.0f);
    EXPECT_NEAR(s.exciterAttackKnob, 0.0835716277f, 1e-7f);
    EXPECT_NEAR(s.exciterDecayKnob, 0.512414515f, 1e-7f);
    EXPECT_EQ(s.exciterSustainKnob, 1.0f);
    EXPECT_NEAR(s.exciterReleaseKnob, 0.2562072277f, 1e-7f);
    EXPECT_EQ(s.exciterSpreadKnob, 0.0f);
    EXPECT_EQ(s.exciterSlotA, 0);
    EXPECT_EQ(s.exciterSlotB, 0);
    EXPECT_EQ(s.exciterSlotBFriction, 0.5f);
    EXPECT_EQ(s.exciterSlotBHardness, 0.5f);
    EXPECT_EQ(s.motorDepthKnob, 0.6f);
    EXPECT_EQ(s.motorRateKnob, 0.0f);
    EXPECT_EQ(s.excitationCutoffKnob, 0.5f);
    EXPECT_EQ(s.excitationResonanceKnob, 0.0f);
    EXPECT_EQ(s.excitationModeKnob, 0.0f);
    EXPECT_EQ(s.excitationKeyTrackKnob, 1.0f);
    EXPECT_EQ(s.exciterFocus, ExciterSlotFocus::a);
    EXPECT_FALSE(s.dryParity);
    EXPECT_EQ(s.measuredWidth, 0.0);
    // -1 marks a filter value that has not been set yet. The labels stay empty for it, and
    // assigning -1 again counts as no change.
    EXPECT_EQ(core.excitation.excitationCutoffHz(), -1.0f);
    EXPECT_EQ(core.excitation.excitationResonance(), -1.0f);
    // The default patch is made once.
    EXPECT_EQ(&resonatorPanelPresetDefaults(), &resonatorPanelPresetDefaults());
}

TEST_F(ResonatorPanelCoreTest, RereadOfTheDefaultPatch) {
    // Taken before the re-read so the whole patch can be compared afterwards. A re-read copies
    // from patch to view and must not write back.
    const OrvanePresetParams before = patch.params.get();
    const float engineCutoff = orve_get_excitation_cutoff_hz(real.h());
    core.reseed();
    const ResonatorPanelViewState& s = core.state;
    // Model, structure, voices and exciter all differ from the starting values (0, 0.5, 1 and 1),
    // which shows that they came from the patch.
    EXPECT_EQ(s.model, 2);
    EXPECT_EQ(s.structure, 0.3f);
    EXPECT_EQ(s.polyphony, 2);
    EXPECT_EQ(s.level, 0.8f);
    EXPECT_EQ(s.exciter, 0);
    EXPECT_EQ(s.excitationCutoffKnob, 0.5f);
    EXPECT_EQ(s.excitationResonanceKnob, 0.0f);
    EXPECT_EQ(s.excitationModeKnob, 0.0f);
    EXPECT_EQ(s.excitationKeyTrackKnob, 1.0f);
    // Empty labels mean that the cutoff and resonance were not given to the filter model: a patch
    // with the default filter leaves them unset, and with them the engine's own cutoff.
    EXPECT_EQ(core.excitation.excitationCutoffLabel(), "");
    EXPECT_EQ(core.excitation.excitationResonanceLabel(), "");
    // Nothing written: the patch is as it was, the engine keeps its own cutoff.
    EXPECT_TRUE(patch.params.get() == before);
    EXPECT_EQ(orve_get_excitation_cutoff_hz(real.h()), engineCutoff);
}

TEST_F(ResonatorPanelCoreTest, ARereadPushesAChangedFilterOnceAndKeepsItsOwnValues) {
    patch.edit([](OrvanePresetParams& p) {
        p.excitationCutoffHz = 800.0f;
        p.excitationResonance = 0.3f;
        p.excitationMode = 0.25f;
        p.exciterAttack = 1.0f;
        p.vocalGlide = 0.7f;
    });
    // These four belong to the view alone. They are moved off their starting values first, so that
    // a re-read which reset them would be noticed.
    core.state.dryParity = true;
    core.state.vocalWordsOn = true;
    core.state.exciterFocus = ExciterSlotFocus::b;
    core.state.measuredWidth = 300;
    core.reseed();
    EXPECT_EQ(orve_get_excitation_cutoff_hz(real.h()), 800.0f);
    EXPECT_NEAR(orve_get_excitation_resonance(real.h()), 0.3f, 1e-6f);
    // The label joins the type and the cutoff; mode 0.25 is halfway from LP to BP, hence 50%.
    EXPECT_EQ(core.excitation.excitationCutoffLabel(), "LP→BP 50% 800 Hz");
    EXPECT_EQ(core.excitation.excitationResonanceLabel(), "30%");
    // The filter's modulation bases (16 to 19) follow the values the engine was given.
    const std::vector<float> b = modBases(real.h());
    // The knob runs logarithmically from 20 to 21000 Hz: ln(800 / 20) / ln(21000 / 20) = 3.689 /
    // 6.957, about 0.5303.
    EXPECT_NEAR(b[16], 0.5302746f, 1e-6f); // the cutoff as its knob position
    EXPECT_NEAR(b[17], 0.3f, 1e-6f);
    EXPECT_EQ(b[18], 0.25f);
    EXPECT_EQ(b[19], 1.0f);
    EXPECT_NEAR(core.state.excitationCutoffKnob, 0.5302746f, 1e-6f);
    EXPECT_EQ(core.state.excitationResonanceKnob, 0.3f);
    EXPECT_EQ(core.state.excitationModeKnob, 0.25f);
    // The glide knob is twice the stored value and stops at 1, so 0.7 would be 1.4 and ends up at
    // 1.
    EXPECT_EQ(core.state.vocalGlideKnob, 1.0f);
    EXPECT_EQ(core.state.exciterAttackKnob, OrvaneKit::exciterAttackNormalized(1.0f));
    // The values a re-read never touches.
    EXPECT_TRUE(core.state.dryParity);
    EXPECT_TRUE(core.state.vocalWordsOn);
    EXPECT_EQ(core.state.exciterFocus, ExciterSlotFocus::b);
    EXPECT_EQ(core.state.measuredWidth, 300.0);

    // A cutoff that is not a number: the engine keeps the one it had, the label is empty.
    patch.edit([](OrvanePresetParams& p) { p.excitationCutoffHz = kNaN; });
    core.reseed();
    EXPECT_EQ(orve_get_excitation_cutoff_hz(real.h()), 800.0f);
    // The label is built from the filter model's own value, not from the engine, so it goes empty
    // although the engine is still at 800 Hz.
    EXPECT_EQ(core.excitation.excitationCutoffLabel(), "");
}

// The dial prefers the stored rate and falls back on the stored step when there is no rate. This
// lets patches that hold just a step show a sensible position.
TEST(ResonatorPanelRules, MotorAndGlideKnobs) {
    struct Case {
        std::optional<float> rate;
        std::int64_t speed;
        float knob;
    };
    // Steps stand for 0, 2.5, 5.5 and 9 Hz and are held to 0…3, so 7 counts as 3. The position is
    // ln(rate / 0.5) / ln 18: step 1 gives ln 5 / ln 18 = 0.5568. A rate of 0.3 lies below the
    // curve's 0.5 Hz start and is shown as 0.0001, which keeps it apart from off. Zero, negative,
    // NaN and infinite rates all read as off, whatever the step says.
    for (const Case& c : std::vector<Case>{{std::nullopt, 7, 1.0f},
                                           {std::nullopt, 0, 0.0f},
                                           {std::nullopt, 1, 0.5568273f},
                                           {std::nullopt, 2, 0.8296148f},
                                           {std::nullopt, -2, 0.0f},
                                           {0.3f, 0, 0.0001f},
                                           {9.0f, 0, 1.0f},
                                           {-2.0f, 3, 0.0f},
                                           {0.0f, 3, 0.0f},
                                           {kNaN, 3, 0.0f},
                                           {kInf, 0, 0.0f}}) {
        // An absent rate is traced as -100, a number that no case uses, because an empty optional
        // must not be dereferenced.
        SCOPED_TRACE(c.rate ? *c.rate : -100.0f);
        SCOPED_TRACE(c.speed);
        EXPECT_NEAR(motorRateKnobFrom(c.rate, c.speed), c.knob, 1e-6f);
    }
    // Twice the value, held to 0…1: 0.06 gives 0.12, while 0.7 and -0.1 land on the two ends.
    EXPECT_NEAR(vocalGlideKnobFrom(0.06f), 0.12f, 1e-7f);
    EXPECT_EQ(vocalGlideKnobFrom(0.7f), 1.0f);
    EXPECT_EQ(vocalGlideKnobFrom(-0.1f), 0.0f);
}

TEST(ResonatorPanelRules, Labels) {
    struct Mode {
        float m;
        const char* text;
    };
    // Pure types are named at exactly 0, 0.5 and 1, and a blend keeps its arrow even when its
    // percentage rounds to an end: 0.0001 is 0.02% of the way and shows 0%, 0.9999 is 99.98% and
    // shows 100%. Values out of range take the nearest end, and NaN reads as LP.
    for (const Mode& c : std::vector<Mode>{{0, "LP"},
                                           {1, "HP"},
                                           {0.5f, "BP"},
                                           {0.25f, "LP→BP 50%"},
                                           {0.49f, "LP→BP 98%"},
                                           {0.0001f, "LP→BP 0%"},
                                           {0.75f, "BP→HP 50%"},
                                           {0.9999f, "BP→HP 100%"},
                                           {-1, "LP"},
                                           {1.5f, "HP"},
                                           {kNaN, "LP"}})
        EXPECT_EQ(ResonatorPanelModel::modeLabel(c.m), c.text) << c.m;
    struct Time {
        float s;
        const char* text;
    };
    // The unit is chosen before rounding: 0.9996 is below one second, so it becomes 999.6 ms and
    // shows as 1000ms rather than 1.00s.
    for (const Time& c : std::vector<Time>{{0, "0ms"},
                                           {0.0004f, "0ms"},
                                           {0.25f, "250ms"},
                                           {0.9996f, "1000ms"},
                                           {1, "1.00s"},
                                           {2.5f, "2.50s"}})
        EXPECT_EQ(exciterSecLabel(c.s), c.text) << c.s;

    struct Cutoff {
        float mode;
        float hz;
        const char* text;
    };
    // The cutoff is rounded to whole hertz with halves going up, so 1000.5 shows 1001. Huge and
    // infinite values stop at 21000, while NaN and negative ones give no label at all.
    for (const Cutoff& c : std::vector<Cutoff>{{0, 648.4f, "LP 648 Hz"},
                                               {0.5f, 1000.5f, "BP 1001 Hz"},
                                               {0, kNaN, ""},
                                               {0, kInf, "LP 21000 Hz"},
                                               {0, 1e30f, "LP 21000 Hz"},
                                               {0, -1, ""}}) {
        // A new model for each case, so that a rejected cutoff cannot show the label of the case
        // before.
        ResonatorPanelModel m;
        m.setExcitationMode(c.mode);
        m.setExcitationCutoffHz(c.hz);
        EXPECT_EQ(m.excitationCutoffLabel(), c.text) << c.hz;
    }
}

TEST(ResonatorPanelRules, TheFilterModelCallsOnlyOnChange) {
    ResonatorPanelModel m;
    std::vector<float> cutoffs;
    int keyTracks = 0;
    m.onCutoffChange = [&](float v) { cutoffs.push_back(v); };
    m.onKeyTrackChange = [&](float) { ++keyTracks; };
    // Both values equal what a new model already holds, so neither callback may fire. This is what
    // keeps a re-read of unset or default values from reaching the engine.
    m.setExcitationCutoffHz(-1.0f);
    m.setExcitationKeyTrack(1.0f);
    EXPECT_TRUE(cutoffs.empty());
    EXPECT_EQ(keyTracks, 0);
    m.setExcitationCutoffHz(500.0f);
    m.setExcitationCutoffHz(500.0f);
    ASSERT_EQ(cutoffs.size(), 1u);
    // A NaN is never equal to anything: every assignment of it calls.
    m.setExcitationCutoffHz(kNaN);
    m.setExcitationCutoffHz(kNaN);
    // One call for 500, whose repeat is dropped, and one for each of the two NaN assignments.
    EXPECT_EQ(cutoffs.size(), 3u);
    EXPECT_TRUE(std::isnan(cutoffs.back()));
}

TEST(ResonatorPanelRules, ExciterNames) {
    EXPECT_EQ(exciterFrontEndArmingNote(false), "FRONT END IDLE: MORPH, S&H OR EXT/VOICE ARMS IT");
    EXPECT_EQ(exciterFrontEndArmingNote(true),
              "FRONT END IDLE: MORPH, S&H, EXT/VOICE OR A PER-VOICE OVERRIDE ARMS IT");
    // The first flag decides whether slot B has a name at all: without it the answer is "Off" for
    // either value of the second. The second flag takes away the "·V" mark. "S&H" and "Ext/Voice"
    // go without the mark even where Noise and Mallet carry it.
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::noise, true, false), "Noise\u00B7V");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::noise, false, false), "Off");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::noise, false, true), "Off");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::noise, true, true), "Noise");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::sampleHold, true, false), "S&H");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::externalVoice, true, false), "Ext/Voice");
    EXPECT_EQ(exciterSlotBGhostName(ExciterSlotKind::mallet, true, false), "Mallet\u00B7V");
    // Walking the whole enum means that a mode added later is checked too: it must answer false
    // unless its raw value lies in 7…9.
    for (ExciterMode mode : OrvaneKit::allCases<ExciterMode>()) {
        const int raw = OrvaneKit::rawValue(mode);
        EXPECT_EQ(exciterModeIsTrueFrontEnd(mode), raw >= 7 && raw <= 9) << raw;
    }
}

TEST(ResonatorPanelRules, WidthDotsAndLayout) {
    // A measured width is taken when it is above zero and differs enough from the last one: a
    // change of 0.4 is ignored and a change of 1 accepted. Dropping tiny changes keeps layout and
    // measurement from chasing each other.
    EXPECT_TRUE(widthProbeAccepts(300, 0));
    EXPECT_FALSE(widthProbeAccepts(300.4, 300));
    EXPECT_TRUE(widthProbeAccepts(301, 300));
    EXPECT_FALSE(widthProbeAccepts(0, 300));
    // A width given from outside wins over the measured one, which serves when none is given.
    EXPECT_EQ(resonatorPanelWidth(360.0, 300), 360.0);
    EXPECT_EQ(resonatorPanelWidth(std::nullopt, 300), 300.0);
    // The count is held to 1…4, so zero or negative voices still show one dot and 7 voices show
    // four.
    for (auto [poly, dots] :
         std::vector<std::pair<int, int>>{{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {4, 4}, {7, 4}})
        EXPECT_EQ(voiceMeterDotCount(poly), dots) << poly;
    ResonatorPanelInputs in;
    EXPECT_EQ(resonatorPanelLayout(in), ResonatorPanelLayout::collapsed);
    in.allowsWideLayout = true;
    in.usesRefinedStudio = true;
    // Even with both flags for the wide form set, the layout stays collapsed.
    EXPECT_EQ(resonatorPanelLayout(in), ResonatorPanelLayout::collapsed);
    int calls = 0;
    tamerChipPress(true, [&](bool v) {
        EXPECT_FALSE(v);
        ++calls;
    });
    tamerChipPress(false, [&](bool v) {
        EXPECT_TRUE(v);
        ++calls;
    });
    // The chip hands its callback the opposite of the current state. The checks inside the
    // callbacks would pass unnoticed if they never ran, so the calls are counted: one per press.
    EXPECT_EQ(calls, 2);
}

TEST_F(ResonatorPanelCoreTest, DerivedValues) {
    struct Case {
        std::int64_t model, exciter, slotA;
        ExciterMode effective;
        bool armed;
    };
    // An exciter number that names no mode, such as 42, counts as mallet. Model 7 turns morph into
    // classic and leaves slot A unarmed. Slot kinds 9 and 10 arm slot A on model 0 even with the
    // classic exciter, but kind 9 does not on model 8. The unknown model 12 behaves like model 0,
    // so sample and hold arms there.
    for (const Case& c : std::vector<Case>{{0, 1, 0, ExciterMode::mallet, false},
                                           {0, 42, 0, ExciterMode::mallet, false},
                                           {0, 7, 0, ExciterMode::morph, true},
                                           {7, 7, 0, ExciterMode::classic, false},
                                           {0, 0, 9, ExciterMode::classic, true},
                                           {0, 0, 10, ExciterMode::classic, true},
                                           {8, 0, 9, ExciterMode::classic, false},
                                           {12, 8, 0, ExciterMode::sampleHold, true}}) {
        // Packs the case into one number for the failure message: model 8, exciter 0, slot 9 reads
        // 809.
        SCOPED_TRACE(c.model * 100 + c.exciter * 10 + c.slotA);
        // The view is written directly, with no re-read or engine call, since the derived values
        // are worked out from it on each request.
        core.state.model = c.model;
        core.state.exciter = c.exciter;
        core.state.exciterSlotA = c.slotA;
        EXPECT_EQ(core.effectiveExciterMode(), c.effective);
        EXPECT_EQ(core.slotAArmed(), c.armed);
    }
    core.state.model = 12;
    EXPECT_EQ(core.resonatorModel(), OrvaneKit::ResonatorModel::modal);
}

TEST_F(ResonatorPanelCoreTest, CoreKnobsReachTheEngineAsModulationBases) {
    const float values[] = {0.21f, 0.37f, 0.2f, 0.66f};
    // Values are picked by the knob's own number and not by its place in the row list, so the rows
    // may be reordered without upsetting the test. The four values differ, so two swapped knobs
    // would be caught.
    for (const ResonatorCoreKnobRow& row : resonatorCoreKnobs())
        core.commitCoreKnob(row.knob, values[static_cast<int>(row.knob)]);
    const std::vector<float> bases = modBases(real.h());
    // Bases 0 to 3 follow the knob numbers: structure, brightness, damping, position.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bases[static_cast<std::size_t>(i)], values[i]) << i;
    const OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.resonatorStructure, 0.21f);
    EXPECT_EQ(p.resonatorBrightness, 0.37f);
    EXPECT_EQ(p.resonatorDamping, 0.2f);
    EXPECT_EQ(p.resonatorPosition, 0.66f);
    EXPECT_EQ(core.state.damping, 0.2f);
    // On model 0 the readout is a plain percentage; on model 4 the same knob names a chord
    // instead.
    EXPECT_EQ(harmonicsReadout(0, 0.37f), "37%");
}

TEST_F(ResonatorPanelCoreTest, ChordReadoutsAndLabels) {
    EXPECT_EQ(harmonicsKnobLabel(4), "CHORD");
    EXPECT_EQ(harmonicsKnobLabel(12), "HARMONICS");
    EXPECT_EQ(harmonicsKnobLabel(0), "HARMONICS");
    struct Case {
        float structure;
        const char* chord;
    };
    // The eleven chords are spread over the knob by rounding ten times its value: 0.04 gives 0.4
    // and stays on row 0, 0.05 gives 0.5 and moves to row 1, and 0.5 gives row 5, "m9".
    for (const Case& c :
         std::vector<Case>{{0, "Oct"}, {0.04f, "Oct"}, {0.05f, "5th"}, {0.5f, "m9"}, {1, "Maj"}})
        EXPECT_EQ(harmonicsReadout(4, c.structure), c.chord) << c.structure;
}

TEST_F(ResonatorPanelCoreTest, DryLivesInTheEngineOnly) {
    // Switched on before the second core exists, to show that a new core does not pick the flag up
    // from the engine.
    orve_set_resonator_parity(real.h(), true);
    ResonatorPanelCore fresh{&real.engine, &patch};
    EXPECT_FALSE(fresh.state.dryParity);
    const OrvanePresetParams before = patch.params.get();
    // The toggle works from the view's flag and not from the engine's, so the first press gives on
    // even though the engine was on already. From then on the two agree.
    EXPECT_TRUE(fresh.toggleDry());
    EXPECT_TRUE(orve_get_resonator_parity(real.h()));
    EXPECT_FALSE(fresh.toggleDry());
    EXPECT_FALSE(orve_get_resonator_parity(real.h()));
    // Neither press may mark the patch as changed, because the dry switch is not stored with it.
    EXPECT_TRUE(patch.params.get() == before);
}

TEST_F(ResonatorPanelCoreTest, AContourStageGoesToThePatchInSecondsAndToTheEngine) {
    // The caller's binding keeps the position; the commit leaves the view state alone.
    const float keptAttack = core.state.exciterAttackKnob;
    core.commitExciterContour(Stage::attack, 0.6f);
    // A caller that commits a stage must update the knob position itself, or the view will go on
    // showing the old one.
    EXPECT_EQ(core.state.exciterAttackKnob, keptAttack);
    EXPECT_EQ(patch.params.get().exciterAttack, OrvaneKit::exciterAttackSeconds(0.6f));
    real.render(1);
    EXPECT_NEAR(orve_get_exciter_attack(real.h()), OrvaneKit::exciterAttackSeconds(0.6f), 1e-6f);
    core.commitExciterContour(Stage::sustain, 0.4f);
    // Sustain is a level, so the knob position is stored as it is, without the conversion to
    // seconds that attack and delay go through.
    EXPECT_EQ(patch.params.get().exciterSustain, 0.4f);
    real.render(1);
    EXPECT_NEAR(orve_get_exciter_sustain(real.h()), 0.4f, 1e-6f);
    core.commitExciterContour(Stage::delay, 0.5f);
    EXPECT_EQ(core.state.exciterDelayKnob, 0.0f);
    // The delay fits 1 ms times 2000 to the power of the position: at 0.5 that is 44.7214 ms,
    // stored as 0.0447214 seconds.
    EXPECT_NEAR(patch.params.get().exciterDelay, 0.0447214f, 1e-6f);
    real.render(1);
    // The engine's base 25 holds the knob position, 0.5, and not the seconds kept in the patch.
    EXPECT_NEAR(modBases(real.h())[25], 0.5f, 1e-5f);
}

// The model has no getter: it is proved by what the engine renders.
TEST_F(ResonatorPanelCoreTest, TheModelPickedIsTheModelThatSounds) {
    // The seed comes first so that the engines rendered in turn share the same noise. The left
    // channel alone is collected, 4096 samples, which is enough to tell one model from another.
    auto renderNote = [](::OrvaneEngine* e) {
        orve_debug_seed_dsp_rng_for_test(7);
        orve_note_on(e, 60, 110);
        std::vector<float> in(512, 0.0f), l(512), r(512), out;
        for (int b = 0; b < 8; ++b) {
            orve_render(e, in.data(), l.data(), r.data(), 512);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    };
    MirelumeTest::RealEngine twin, stay;
    patch.edit([](OrvanePresetParams& p) { p.resonatorModel = 5; });
    // The hook must be in place before the re-read: the model change found there is passed on
    // through it, and applyModel takes it to the engine.
    core.onModelChange = [this](std::int64_t v) { core.applyModel(v); };
    core.reseed();
    orve_set_resonator_model(twin.h(), 5);
    const std::vector<float> mine = renderNote(real.h());
    EXPECT_EQ(mine, renderNote(twin.h()));
    // The untouched engine keeps its starting model, so this difference shows that model 5 really
    // changes the sound and that the match above is not trivial.
    EXPECT_NE(mine, renderNote(stay.h()));
    EXPECT_EQ(patch.params.get().resonatorModel, 5);

    // A raw value naming no model: modal to the engine, the raw value kept in the patch.
    core.chooseModel(12);
    EXPECT_EQ(patch.params.get().resonatorModel, 12);
}

} // namespace
