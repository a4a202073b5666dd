// The resonator panel's playing rows and sheet controls over a real engine: the motor dial's rate,
// readout and stored step; the voice chips; the chord and voicing choosers; the sheet's spread,
// filter type, key tracking, motor depth and tamers, each read back from the engine (getters,
// modulation bases, the motor's telemetry, or a render against a twin given the same flat calls).
#include "panels/resonator/model/ResonatorPanelState.h"

#include "model/RealEngine.h"
#include "panels/PanelModBases.h"

#include "OrvaneKit/OrvanePatch.h"

#include <orvane.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::OrvanePresetParams;

using panels_test::modBases;

// A held note's first blocks, with the DSP's noise seeded alike for every engine.
std::vector<float> renderNote(::OrvaneEngine* e, int blocks = 8) {
    // The seed call names no engine, so it has to be repeated before each render. Two engines
    // rendered one after the other then start from the same noise, and their buffers can be
    // compared sample for sample.
    orve_debug_seed_dsp_rng_for_test(11);
    orve_note_on(e, 60, 110);
    orve_note_on(e, 64, 100);
    std::vector<float> in(512, 0.0f), l(512), r(512), out;
    // Left and right are appended block by block, not interleaved. The default 8 blocks give 4096
    // frames per channel, or 8192 samples in the result.
    for (int b = 0; b < blocks; ++b) {
        orve_render(e, in.data(), l.data(), r.data(), 512);
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Each test gets its own engine and patch, with the panel core already re-read from the default
// patch, so view values are the patch's and not the constructor's.
class ResonatorPanelRows : public ::testing::Test {
protected:
    ResonatorPanelRows() { core.reseed(); }
    MirelumeTest::RealEngine real;
    OrvaneKit::OrvanePatch patch;
    // The core is given the addresses of the engine and the patch, so it must stay declared after
    // both: they are built before it and destroyed after it.
    ResonatorPanelCore core{&real.engine, &patch};
};

TEST(ResonatorPanelRowRules, MotorDialReadoutAndStep) {
    struct Case {
        float position;
        const char* readout;
        std::int64_t step;
    };
    // Above zero the dial follows 0.5 Hz times 18 to the power of the position: 0.5 gives 0.5 ×
    // 4.243 = 2.12 Hz and 1 gives 9 Hz. Zero and below are off, while the tiny 1e-6 already reads
    // 0.50 Hz, so the rate jumps from off to the slowest speed.
    for (const Case& c : {Case{0.0f, "OFF", 0}, Case{-0.2f, "OFF", 0}, Case{1e-6f, "0.50 Hz", 1},
                          Case{0.5f, "2.12 Hz", 1}, Case{1.0f, "9.00 Hz", 3}}) {
        EXPECT_EQ(motorRateReadout(c.position), c.readout) << c.position;
        EXPECT_EQ(motorSpeedForRate(motorRateHzOf(c.position)), c.step) << c.position;
    }
    struct Rate {
        float hz;
        std::int64_t step;
    };
    // The bounds 4.0 and 7.25 lie midway between the step rates 2.5, 5.5 and 9 Hz, and a rate on a
    // bound takes the higher step. A slow 0.5 Hz still maps to step 1, since step 0 means off.
    for (const Rate& r : {Rate{0.0f, 0}, Rate{0.5f, 1}, Rate{3.99f, 1}, Rate{4.0f, 2}, Rate{7.24f, 2},
                          Rate{7.25f, 3}, Rate{9.0f, 3}})
        EXPECT_EQ(motorSpeedForRate(r.hz), r.step) << r.hz;
}

TEST(ResonatorPanelRowRules, VoiceChipsChordRowsAndWhereTheFilterIsInert) {
    // Indexed side by side with kPolyphonyChoices, so the labels must keep its order and its
    // length.
    const std::string labels[] = {"1 voice", "2 voices", "4 voices"};
    for (std::size_t i = 0; i < kPolyphonyChoices.size(); ++i) {
        const std::int64_t n = kPolyphonyChoices[i];
        EXPECT_EQ(voiceChipLabel(n), labels[i]);
        EXPECT_EQ(voiceChipIdentifier(n), "qv-voices-" + std::to_string(n));
        EXPECT_EQ(voiceChipHelp(n),
                  "Use " + std::to_string(n) + (n == 1 ? " resonator voice" : " resonator voices"));
    }
    std::vector<std::string> names;
    std::int64_t tag = 0;
    for (const SlotPickerRow<std::int64_t>& row : chordPickerRows()) {
        names.push_back(row.text);
        // Tags count up from 0 in row order, which ties a row to the number that chooseChord
        // takes: tag 3 is "min", tag 10 is "Maj".
        EXPECT_EQ(row.tag, tag++);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Oct", "5th", "sus4", "min", "m7", "m9", "m11", "69", "M9",
                                               "M7", "Maj"}));
    // Models 0…11: which make the filter inert and which sheet groups they show.
    const std::string inert = "000100111111", voicing = "000010111111", scale = "000000111111",
                      selector = "000010000000";
    // Each string holds one character per model, '1' for yes. Model 4, for example, leaves the
    // filter working, shows the voicing group and its selector, and hides the scale, while model 3
    // has an inert filter and none of the three groups.
    for (std::int64_t m = 0; m < 12; ++m) {
        const auto i = static_cast<std::size_t>(m);
        EXPECT_EQ(excitationFilterInertOn(m), inert[i] == '1') << m;
        EXPECT_EQ(sheetShowsVoicingGroup(m), voicing[i] == '1') << m;
        EXPECT_EQ(sheetShowsScale(m), scale[i] == '1') << m;
        EXPECT_EQ(sheetShowsVoicingSelector(m), selector[i] == '1') << m;
    }
}

TEST(ResonatorPanelRowRules, ModeSegmentsAndSpreadReadouts) {
    struct Case {
        float position;
        int segment;
    };
    // A segment lights up at its exact position, 0, 0.5 or 1. A blend such as 0.3 or 0.5001 gives
    // -1, no segment, and positions beyond the ends count as the end segment.
    for (const Case& c : {Case{-0.1f, 0}, Case{0.0f, 0}, Case{0.3f, -1}, Case{0.5f, 1}, Case{0.5001f, -1},
                          Case{1.0f, 2}, Case{1.2f, 2}})
        EXPECT_EQ(filterModeSegment(c.position), c.segment) << c.position;
    EXPECT_EQ(filterModePosition(0), 0.0f);
    EXPECT_EQ(filterModePosition(1), 0.5f);
    EXPECT_EQ(filterModePosition(2), 1.0f);
    // The percentage is the share of the way to the next type: 0.3 of the 0.5 between LP and BP is
    // 60%.
    EXPECT_EQ(ResonatorPanelModel::modeLabel(0.3f), "LP→BP 60%");
    EXPECT_EQ(exciterSpreadReadout(0.0f), "0ms");
    EXPECT_EQ(exciterSpreadReadout(1.0f), "500ms");
    // The readout agrees with 500 to the power of the position, in milliseconds: 500^0.741023 is
    // about 100. Position 0 is the exception and reads 0ms rather than 1ms.
    EXPECT_EQ(exciterSpreadReadout(0.741023f), "100ms");
}

TEST_F(ResonatorPanelRows, TheMotorDialWritesRateAndStepButLeavesTheViewStep) {
    // A step that neither commit below would write, so the check at the end can tell an untouched
    // view from one that was updated.
    core.state.motorSpeed = 2;
    core.commitMotorRate(0.0f);
    // Off is stored as a rate of 0, not as an absent rate. With no rate present the dial would be
    // worked out from motorSpeed instead.
    EXPECT_EQ(patch.params.get().motorRateHz, std::optional<float>(0.0f));
    EXPECT_EQ(patch.params.get().motorSpeed, 0);
    core.commitMotorRate(0.5f);
    ASSERT_TRUE(patch.params.get().motorRateHz.has_value());
    EXPECT_NEAR(*patch.params.get().motorRateHz, 2.1213203f, 1e-5f);
    EXPECT_EQ(patch.params.get().motorSpeed, 1);
    EXPECT_EQ(core.state.motorSpeed, 2);

    // The engine's motor settles on the rate set.
    core.commitMotorRate(std::log(5.0f) / std::log(18.0f)); // 2.5 Hz
    // The position set above inverts the dial curve: 2.5 / 0.5 = 5, hence log 5 over log 18. The
    // telemetry is read after rendering because the motor needs time to reach its rate, and the
    // tolerance is 1% of it.
    real.render(200);
    float rate = 0.0f, dip = 0.0f;
    std::uint32_t flags = 0;
    orve_debug_motor_telemetry_for_test(real.h(), &rate, &dip, &flags);
    EXPECT_NEAR(rate, 2.5f, 0.025f);
}

// Rate and depth have no getter: the engine given them through the panel renders exactly as a twin
// given the same flat calls, and not as one without them.
TEST_F(ResonatorPanelRows, MotorRateAndDepthSoundAsTheirFlatCalls) {
    MirelumeTest::RealEngine twin, without;
    core.commitMotorRate(0.8f);
    // Depth is typed in percent and kept as a fraction, so 30 becomes 0.3 in the view and the
    // patch.
    core.typeMotorDepth(30.0f);
    EXPECT_EQ(core.state.motorDepthKnob, 0.3f);
    EXPECT_EQ(patch.params.get().motorDepth, 0.3f);
    orve_set_motor_rate(twin.h(), motorRateHzOf(0.8f));
    orve_set_motor_depth(twin.h(), 0.3f);
    // 24 blocks are 12288 frames, three times the default length, which gives a slow modulation
    // more time to show in the output.
    const std::vector<float> mine = renderNote(real.h(), 24);
    EXPECT_EQ(mine, renderNote(twin.h(), 24));
    // This check gives the equality above its worth: if the motor had no audible effect, the twins
    // would match even with the panel's calls lost.
    EXPECT_NE(mine, renderNote(without.h(), 24));
}

TEST_F(ResonatorPanelRows, VoicesAndTheChordReachTheEngine) {
    core.choosePolyphony(4);
    EXPECT_EQ(core.state.polyphony, 4);
    EXPECT_EQ(orve_get_polyphony(real.h()), 4);
    EXPECT_EQ(patch.params.get().resonatorPolyphony, 4);

    // The chord sounds on a string-synth model with four voices.
    MirelumeTest::RealEngine twin, without;
    // Model and voices are set on the engines directly, past the panel, so the three differ in
    // nothing but the chord set afterwards.
    for (::OrvaneEngine* e : {real.h(), twin.h(), without.h()}) {
        orve_set_resonator_model(e, 6);
        orve_set_resonator_polyphony(e, 4);
    }
    core.chooseChord(3);
    orve_set_resonator_chord(twin.h(), 3);
    EXPECT_EQ(core.state.chord, 3);
    EXPECT_EQ(patch.params.get().resonatorChord, 3);
    const std::vector<float> mine = renderNote(real.h());
    EXPECT_EQ(mine, renderNote(twin.h()));
    EXPECT_NE(mine, renderNote(without.h()));
}

// On the modal and the quantised models the chord is kept but plays no part.
TEST_F(ResonatorPanelRows, TheChordIsSilentOnModelsThatDoNotPlayChords) {
    for (std::int64_t model : {0, 4}) {
        // Fresh engines for each model, since notes from an earlier render would still be held in
        // a reused one.
        MirelumeTest::RealEngine mine, without;
        ResonatorPanelCore c{&mine.engine, &patch};
        c.reseed();
        for (::OrvaneEngine* e : {mine.h(), without.h()}) {
            orve_set_resonator_model(e, static_cast<int>(model));
            orve_set_resonator_polyphony(e, 4);
        }
        // The patch is shared by both passes, so the second core re-reads the chord stored by the
        // first. Picking 5 when 3 is already there keeps the choice a real change.
        c.chooseChord(c.state.chord == 3 ? 5 : 3);
        EXPECT_EQ(renderNote(mine.h()), renderNote(without.h())) << model;
    }
}

TEST_F(ResonatorPanelRows, TheChordTableSoundsOnTheQuantisedModel) {
    MirelumeTest::RealEngine twin, without;
    for (::OrvaneEngine* e : {real.h(), twin.h(), without.h()}) {
        orve_set_resonator_model(e, 4);
        orve_set_resonator_polyphony(e, 4);
    }
    core.chooseChordTable(2);
    orve_set_resonator_chord_table(twin.h(), 2);
    EXPECT_EQ(core.state.chordTable, 2);
    EXPECT_EQ(patch.params.get().chordTable, 2);
    const std::vector<float> mine = renderNote(real.h());
    EXPECT_EQ(mine, renderNote(twin.h()));
    EXPECT_NE(mine, renderNote(without.h()));
}

TEST_F(ResonatorPanelRows, FilterTypeAndKeyTrackGoThroughTheFilterModel) {
    core.chooseFilterMode(1);
    EXPECT_EQ(core.state.excitationModeKnob, 0.5f);
    EXPECT_EQ(patch.params.get().excitationMode, 0.5f);
    real.render(1);
    EXPECT_EQ(modBases(real.h())[18], 0.5f);
    // This takes a knob position where chooseFilterMode takes a segment number: 1.0 here is
    // segment 2. The value is stored in the patch as well as the view.
    core.followFilterMode(1.0f); // a host write
    EXPECT_EQ(filterModeSegment(core.state.excitationModeKnob), 2);
    EXPECT_EQ(patch.params.get().excitationMode, 1.0f);

    struct Case {
        float typed;
        float stored;
    };
    // Typed percentages are divided by 100 and held to 0…1: 150 is stored as 1, -5 as 0 and 35 as
    // 0.35.
    for (const Case& c : {Case{150.0f, 1.0f}, Case{-5.0f, 0.0f}, Case{35.0f, 0.35f}}) {
        core.typeKeyTrack(c.typed);
        EXPECT_EQ(core.state.excitationKeyTrackKnob, c.stored) << c.typed;
        EXPECT_EQ(patch.params.get().excitationKeyTrack, c.stored) << c.typed;
        real.render(1);
        EXPECT_NEAR(modBases(real.h())[19], c.stored, 1e-6f) << c.typed;
    }
}

TEST_F(ResonatorPanelRows, SpreadAndTheTamers) {
    core.commitSpread(0.741023f);
    EXPECT_NEAR(patch.params.get().exciterSpread, 0.09999974f, 1e-7f);
    real.render(1);
    // The patch keeps the spread in seconds, about 0.1, while the engine's base 30 keeps the knob
    // position.
    EXPECT_NEAR(modBases(real.h())[30], 0.741023f, 1e-5f);

    EXPECT_FALSE(core.tameMultibandOn());
    core.pressTameMultiband();
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 2);
    EXPECT_TRUE(patch.params.get().tameMultiband);
    // The two tamers share one engine value as separate bits, 2 for multiband and 4 for spectral.
    // A press flips its own bit and leaves the other, so the value runs 2, 6, then 4.
    core.pressTameSpectral();
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 6);
    EXPECT_TRUE(core.tameSpectralOn());
    core.pressTameMultiband();
    EXPECT_EQ(orve_get_resonance_tamer(real.h()), 4);
    EXPECT_FALSE(patch.params.get().tameMultiband);
}

TEST_F(ResonatorPanelRows, TheFrontEndTheContourActsOn) {
    struct Case {
        std::int64_t mode;
        std::int64_t slotA;
        bool none;
    };
    // The stored mode 7 on the modal model is a front-end mode; slot A kinds stand for armed exciters.
    for (const Case& c : {Case{1, 0, true}, Case{7, 0, false}, Case{1, 5, false}}) {
        patch.edit([&](OrvanePresetParams& p) {
            p.exciterMode = c.mode;
            p.exciterSlotAKind = c.slotA;
        });
        // The answer comes from the core's view, so the edited patch has to be re-read before
        // asking.
        core.reseed();
        EXPECT_EQ(core.hasNoExciterFrontEnd(), c.none) << c.mode << " " << c.slotA;
    }
}

} // namespace
