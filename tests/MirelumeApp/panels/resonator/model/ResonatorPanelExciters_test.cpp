// The resonator panel's exciter chain over a real engine: the slots' facts and names, the two
// pickers' rows and choices, the shaping regimes, labels and readouts, the envelope tests and the
// chain summary; every slot and shaping control read back from the engine (slot kinds after a
// note, modulation bases 20 to 24, the sung voice by rendering); a hostile patch re-read.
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
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::ExciterMode;
using OrvaneKit::ExciterSlotKind;
using OrvaneKit::OrvanePresetParams;
using Shaping = ExciterShapingKnob;

using app_test::kNaN;

using panels_test::modBases;

// Checks the exciter chain's rules through the panel core alone, with a real engine and patch
// behind it but no widgets. Tests of pure rules write the core's state directly with set() and ask
// for names, labels, menus and summaries. Tests of effects go through the choose and commit calls
// instead, then read the patch and the engine, or compare rendered audio where the engine offers
// no getter. The two row helpers reduce a menu to its texts so that whole menus can be compared in
// order.
template <class Tag> std::vector<std::string> texts(const std::vector<SlotPickerRow<Tag>>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.text);
    return out;
}
// The texts of the rows that cannot be chosen, in menu order. An empty result means the whole menu
// is open.
template <class Tag> std::vector<std::string> disabled(const std::vector<SlotPickerRow<Tag>>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        if (!r.enabled) out.push_back(r.text);
    return out;
}

class Exciters : public ::testing::Test {
protected:
    // Writes the state only, so neither the patch nor the engine hears of it. Use it for rules
    // that depend on the state; a test of what reaches the engine has to go through the choose and
    // commit calls.
    void set(std::int64_t model, std::int64_t mode, std::int64_t slotA, std::int64_t slotB = 0) {
        core.state.model = model;
        core.state.exciter = mode;
        core.state.exciterSlotA = slotA;
        core.state.exciterSlotB = slotB;
    }
    // Renders six blocks of 512 frames with silent input and keeps the left channel, 3072 samples
    // in all. The random generator is seeded anew for each call, because the results are compared
    // for exact equality; without that, two engines set up alike could differ by their noise
    // alone.
    std::vector<float> renderNote(::OrvaneEngine* e) {
        orve_debug_seed_dsp_rng_for_test(11);
        orve_note_on(e, 57, 110);
        std::vector<float> in(512, 0.0f), l(512), r(512), out;
        for (int b = 0; b < 6; ++b) {
            orve_render(e, in.data(), l.data(), r.data(), 512);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    }

    // The order of these members matters: the core holds pointers to the engine and the patch, so
    // they are declared before it and destroyed after it.
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    ResonatorPanelCore core{&real.engine, &patch};
};

TEST_F(Exciters, RegimesLabelsAndNames) {
    struct Case {
        std::int64_t model, mode, slotA;
        const char* friction;
        const char* hardness;
        bool disabled;
        const char* name;
    };
    // The same mode can read differently by model: mode 7 on model 0 is Morph with live WAVE and
    // WIDTH, but on model 7 it falls back to Classic with the shaping disabled. Slot A set to 1
    // names no kind and reads as Off.
    for (const Case& c : std::vector<Case>{{0, 0, 0, "FRICTION", "HARD", true, "Classic"},
                                           {0, 1, 0, "FRICTION", "HARD", false, "Mallet (classic)"},
                                           {0, 0, 9, "COLOR", "SHAPE", false, "Noise"},
                                           {0, 7, 0, "WAVE", "WIDTH", false, "Morph"},
                                           {7, 7, 0, "FRICTION", "HARD", true, "Classic"},
                                           {0, 8, 0, "RATE", "SMOOTH", false, "S&H"},
                                           {0, 9, 0, "FRICTION", "HARD", true, "Ext/Voice"},
                                           {0, 0, 1, "FRICTION", "HARD", true, "Off"}}) {
        SCOPED_TRACE(c.name);
        set(c.model, c.mode, c.slotA);
        EXPECT_EQ(core.slotAFrictionLabel(c.model), c.friction);
        EXPECT_EQ(core.slotAHardnessLabel(c.model), c.hardness);
        EXPECT_EQ(core.slotARegime(c.model).disabled, c.disabled);
        EXPECT_EQ(core.slotKindName(ExciterSlotFocus::a), c.name);
    }
}

TEST_F(Exciters, SlotBArmingAndTheFocusTheDeckShows) {
    set(0, 0, 0, 5);
    // The focus is set to a slot that cannot be shown, as slot A is off. The core then answers
    // with slot A but keeps the stored wish, so once both slots are armed below, the deck is back
    // on slot B without a new choice.
    core.state.exciterFocus = ExciterSlotFocus::b;
    EXPECT_FALSE(core.slotAOn());
    EXPECT_FALSE(core.slotBIsArmed());
    EXPECT_FALSE(core.slotBPickerEnabled());
    EXPECT_EQ(core.effectiveFocus(), ExciterSlotFocus::a);
    EXPECT_EQ(core.state.exciterFocus, ExciterSlotFocus::b);
    // The name follows what is armed, not what is stored: slot B still holds 5 here.
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::b), "Off");
    // A slot B that repeats slot A is not armed.
    set(0, 0, 9, 9);
    EXPECT_FALSE(core.slotBIsArmed());
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::b), "Off");
    set(0, 0, 9, 5);
    EXPECT_TRUE(core.slotBIsArmed());
    EXPECT_EQ(core.effectiveFocus(), ExciterSlotFocus::b);
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::b), "Mallet");
}

TEST_F(Exciters, TheSlotAMenu) {
    // The last row expected below exists only where the sung voice is available, so the test stops
    // here if it is not.
    ASSERT_TRUE(OrvaneKit::OrvaneEngine::vocalSynthAvailable());
    set(0, 2, 0);
    const auto rows = core.slotARows(0);
    // The first row is there because of the stored mode: 2 is a classic struck mode with slot A
    // off, so the menu leads with an entry for it, and that entry is the selection.
    EXPECT_EQ(texts(rows), (std::vector<std::string>{"Pluck (classic)", "Mallet", "Plectrum", "Particles",
                                                     "Flow", "Noise", "Morph", "S&H", "Ext/Voice", "Classic",
                                                     "Ext · open", "Vocal Synth"}));
    EXPECT_EQ(core.slotASelection(0), rows.front().tag);
    EXPECT_EQ(disabled(rows), std::vector<std::string>{});
    // The legacy row writes nothing.
    const OrvanePresetParams before = patch.params.get();
    core.chooseSlotA(rows.front().tag);
    EXPECT_TRUE(patch.params.get() == before);

    // A string-synth model disables every kind row, and only those.
    set(8, 0, 0);
    // Classic, the open external input and the sung voice stay open, as they are not slot kinds.
    EXPECT_EQ(disabled(core.slotARows(8)),
              (std::vector<std::string>{"Mallet", "Plectrum", "Particles", "Flow", "Noise", "Morph", "S&H",
                                        "Ext/Voice"}));
    // Stored Morph on modal selects "Morph" whatever slot A holds; slot A raw 1 selects no row.
    set(0, 7, 5);
    // Morph has two numbers: 7 as a stored mode and 3 as a slot kind. The menu answers with the
    // kind, and the stored mode wins over the 5 in slot A.
    EXPECT_EQ(core.slotASelection(0), FlatSlotAEntry::kind(3));
    set(0, 0, 1);
    // The selection is compared with each row in turn, because a tag that matches none has to
    // leave the menu without a chosen row.
    bool chosen = false;
    for (const auto& r : core.slotARows(0)) chosen |= r.tag == core.slotASelection(0);
    EXPECT_FALSE(chosen);
}

TEST_F(Exciters, ChoosingSlotsReachesTheEngine) {
    // Choosing a kind also resets the mode to 0, so an earlier mode cannot compete with slot A.
    core.chooseSlotA(FlatSlotAEntry::kind(9));
    EXPECT_EQ(core.state.exciter, 0);
    EXPECT_EQ(core.state.exciterSlotA, 9);
    EXPECT_EQ(patch.params.get().exciterSlotAKind, 9);
    EXPECT_EQ(patch.params.get().exciterMode, 0);
    // The kind in slot A is blocked in slot B's menu; slot B's kind in slot A's.
    EXPECT_EQ(disabled(core.slotBRows()), std::vector<std::string>{"Noise"});
    // A choice for slot B is handed out through this callback. The test connects it to applySlotB,
    // which carries the value on to the patch and the engine.
    core.onSlotBChange = [this](std::int64_t v) { core.applySlotB(v); };
    core.chooseSlotB(5);
    EXPECT_EQ(patch.params.get().exciterSlotBKind, 5);
    EXPECT_EQ(disabled(core.slotARows(0)), std::vector<std::string>{"Mallet"});
    // The slot kinds are read from the engine only after a note has been played and rendered.
    orve_note_on(real.h(), 60, 100);
    real.render(2);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(real.h(), 0, 0), 9);
    EXPECT_EQ(orve_debug_get_exciter_slot_kind_for_test(real.h(), 0, 1), 5);

    // Shaping and the blend as modulation bases 20 to 24.
    core.commitMix(0.4f);
    core.commitShaping(Shaping::friction, 0.11f);
    core.commitShaping(Shaping::hardness, 0.22f);
    core.commitShaping(Shaping::slotBFriction, 0.33f);
    core.commitShaping(Shaping::slotBHardness, 0.44f);
    const std::vector<float> b = modBases(real.h());
    EXPECT_EQ(b[20], 0.4f);
    EXPECT_EQ(b[21], 0.11f);
    EXPECT_EQ(b[22], 0.22f);
    EXPECT_EQ(b[23], 0.33f);
    EXPECT_EQ(b[24], 0.44f);
    // The patch names slot A's two values friction and impactHardness, without a slot in the name;
    // slot B's carry theirs.
    const OrvanePresetParams& p = patch.params.get();
    EXPECT_EQ(p.exciterMix, 0.4f);
    EXPECT_EQ(p.friction, 0.11f);
    EXPECT_EQ(p.impactHardness, 0.22f);
    EXPECT_EQ(p.exciterSlotBFriction, 0.33f);
    EXPECT_EQ(p.exciterSlotBHardness, 0.44f);
}

TEST_F(Exciters, TheSungVoiceAndItsKnobs) {
    // The sung voice is the external mode, 6, with slot A off and a flag on top. The flag is what
    // separates it from "Ext · open", as the end of this test shows.
    core.chooseSlotA(FlatSlotAEntry::vocalSynth());
    EXPECT_TRUE(core.state.vocalSynth);
    EXPECT_EQ(core.state.exciter, 6);
    EXPECT_EQ(core.state.exciterSlotA, 0);
    EXPECT_TRUE(core.vocalSynthActive());
    EXPECT_EQ(core.slotASelection(0), FlatSlotAEntry::vocalSynth());
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::a), "Vocal Synth");
    EXPECT_EQ(core.slotAFrictionLabel(0), "VOWEL");
    EXPECT_EQ(core.slotAHardnessLabel(0), "BREATH");
    struct Vowel {
        float v;
        const char* text;
    };
    // The knob is cut into five equal parts, one vowel each, so 0.2 is already the second. At 1
    // the division would give a sixth, and the last vowel is kept instead.
    for (const Vowel& c :
         std::vector<Vowel>{{0, "AH"}, {0.2f, "EE"}, {0.4f, "OO"}, {0.6f, "EH"}, {0.8f, "OH"}, {1, "OH"}})
        EXPECT_EQ(core.shapingReadout(Shaping::friction, c.v), c.text) << c.v;
    EXPECT_EQ(core.shapingReadout(Shaping::hardness, 0.5f), "50%");
    EXPECT_EQ(core.shapingReadout(Shaping::vibrato, 0.3f), "15 ct");
    EXPECT_EQ(core.shapingReadout(Shaping::glide, 0.12f), "60 ms");
    struct Body {
        float v;
        const char* text;
    };
    // The three bodies sit at 0, 0.5 and 1, with blends between: 0.25 is 0.25 / 0.5 = 50% of the
    // way from MALE to FEMALE.
    for (const Body& c : std::vector<Body>{
             {0, "MALE"}, {0.25f, "M>F 50%"}, {0.5f, "FEMALE"}, {0.75f, "F>C 50%"}, {1, "CHILD"}})
        EXPECT_EQ(bodyReadout(c.v), c.text) << c.v;
    // The knob's position is not what gets stored: 0.12 reads as 60 ms above and goes into the
    // patch as 0.06 seconds.
    core.commitShaping(Shaping::glide, 0.12f);
    EXPECT_FLOAT_EQ(patch.params.get().vocalGlide, 0.06f);

    // "Ext · open" afterwards: the voice off, the external mode kept.
    core.chooseSlotA(FlatSlotAEntry::ext());
    EXPECT_FALSE(core.state.vocalSynth);
    EXPECT_FALSE(patch.params.get().vocalSynth);
    EXPECT_EQ(core.state.exciter, 6);
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::a), "Ext · open");
}

// The sung voice, which has no getter, is proved by what the engine renders.
TEST_F(Exciters, TheSungVoiceSounds) {
    // One engine is set up by hand to match what the core should send; the other is left alone as
    // a control.
    MirelumeTest::RealEngine twin, stay;
    core.chooseSlotA(FlatSlotAEntry::vocalSynth());
    core.commitShaping(Shaping::tension, 0.7f);
    core.commitShaping(Shaping::level, 0.6f);
    core.commitShaping(Shaping::stereo, 0.25f);
    twin.engine.setVocalSynth(true);
    orve_set_exciter_mode(twin.h(), 6);
    orve_set_exciter_slot_a_kind(twin.h(), 0);
    // The three tone values travel in one call. Only the middle one, 0.7, was committed above, so
    // the other two must equal what the core sends along with it, or the renders would differ.
    orve_set_voice_sim_tone(twin.h(), 0.2f, 0.7f, 0.3f);
    orve_set_resonator_level(twin.h(), 0.6f);
    orve_set_voice_width(twin.h(), 0.25f);
    const std::vector<float> mine = renderNote(real.h());
    EXPECT_EQ(mine, renderNote(twin.h()));
    // Without this the equality above could pass with a choice that had no effect at all.
    EXPECT_NE(mine, renderNote(stay.h()));
    EXPECT_EQ(patch.params.get().vocalTension, 0.7f);
    EXPECT_EQ(patch.params.get().resonatorLevel, 0.6f);
    EXPECT_EQ(patch.params.get().voiceWidth, 0.25f);
}

TEST_F(Exciters, MootAndTheEnvelopesDefaults) {
    struct Case {
        std::int64_t slotA, slotB;
        bool moot;
    };
    // The stages are moot when what is armed is one-shot: 5 alone, or 5 with 6. A 9 in either slot
    // keeps them live, and a 2 in slot B changes nothing beside the 6.
    for (const Case& c : std::vector<Case>{
             {5, 6, true}, {5, 9, false}, {9, 5, false}, {9, 0, false}, {5, 0, true}, {6, 2, true}}) {
        set(0, 0, c.slotA, c.slotB);
        EXPECT_EQ(core.exciterEnvelopeStagesMoot(), c.moot) << c.slotA << " " << c.slotB;
    }
    EXPECT_TRUE(core.exciterEnvelopeIsAtPresetDefaults());
    // A nudge of 0.01 on one stage is enough to leave the defaults. set() above never touched the
    // envelope knobs.
    core.state.exciterAttackKnob += 0.01f;
    EXPECT_FALSE(core.exciterEnvelopeIsAtPresetDefaults());
}

TEST_F(Exciters, TheChainSummary) {
    // Rounded to the nearest percent with halves going up, so 12.5 becomes 13, then held between 0
    // and 100. A value that is not a number reads as 0 rather than reaching an integer conversion.
    for (auto [mix, percent] : std::vector<std::pair<float, int>>{
             {0.004f, 0}, {0.006f, 1}, {0.125f, 13}, {1.5f, 100}, {-0.2f, 0}, {kNaN, 0}})
        EXPECT_EQ(exciterMixPercent(mix), percent) << mix;
    // The cutoff still follows here, so there is no filter to show on any of the twelve models.
    for (std::int64_t model = 0; model < 12; ++model) {
        core.state.model = model;
        EXPECT_FALSE(core.chainSummary().showsFilter) << model;
    }
    // A set cutoff is needed but not enough: model 3, where the filter does nothing, still hides
    // it, while model 0 shows it.
    core.excitation.setExcitationCutoffHz(800.0f);
    core.state.model = 3;
    EXPECT_FALSE(core.chainSummary().showsFilter);
    core.state.model = 0;
    EXPECT_TRUE(core.chainSummary().showsFilter);
    EXPECT_EQ(core.chainSummary().filterLabel, std::optional<std::string>("LP"));
    core.excitation.setExcitationMode(0.25f);
    EXPECT_EQ(core.chainSummary().filterLabel, std::optional<std::string>("LP→BP 50%"));

    // A second core that is not reseeded keeps its own starting state, so the filter set on the
    // first one does not appear in its text.
    ResonatorPanelCore fresh{&real.engine, &patch};
    fresh.state.model = 0;
    fresh.state.exciter = 0;
    fresh.state.exciterSlotA = 9;
    fresh.state.exciterSlotB = 5;
    fresh.state.exciterMixKnob = 0.35f;
    // Moves the attack off its default, which is what puts "Env" into the text.
    fresh.state.exciterAttackKnob = 0.3f;
    EXPECT_EQ(fresh.chainSummary().hoverText(), "Noise ⇄ Mallet 35% · Env");
    // Mode 1 with slot A off leaves no front end for the envelope to shape, so the summary drops
    // it although the attack knob is still moved.
    fresh.state.exciter = 1;
    fresh.state.exciterSlotA = 0;
    EXPECT_FALSE(fresh.chainSummary().showsEnvelope);
}

TEST_F(Exciters, AHostilePatchRereads) {
    // Out-of-range numbers for the mode, slot B and the model, a slot A value that names no kind,
    // and a blend that is not a number, all in one edit.
    patch.edit([](OrvanePresetParams& p) {
        p.exciterMode = 10;
        p.exciterSlotAKind = 1;
        p.exciterSlotBKind = 11;
        p.resonatorModel = 12;
        p.exciterMix = kNaN;
    });
    core.reseed();
    // Two readings of the same bad mode differ: the effective mode resolves to mallet, while the
    // slot's name below is Classic.
    EXPECT_EQ(core.effectiveExciterMode(), ExciterMode::mallet);
    EXPECT_FALSE(core.slotAOn());
    EXPECT_FALSE(core.slotBIsArmed());
    // A mode naming none is no legacy mode: the picker reads it as Classic.
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::a), "Classic");
    EXPECT_EQ(core.slotKindName(ExciterSlotFocus::b), "Off");
    const ExciterChainSummary s = core.chainSummary();
    // The blend that is not a number ends up as 0%, and the unknown slot B kind yields no name at
    // all.
    EXPECT_EQ(s.mixPercent, 0);
    EXPECT_FALSE(s.slotBName.has_value());
    EXPECT_EQ(core.slotAFrictionLabel(core.state.model), "FRICTION");
    // Moot requires an armed one-shot exciter. With nothing armed the answer is false, not true.
    EXPECT_FALSE(core.exciterEnvelopeStagesMoot());
}

} // namespace
