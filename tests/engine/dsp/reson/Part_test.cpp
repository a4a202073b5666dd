/*
 * Drives the whole resonator part block by block through its public calls and checks both its
 * audio and its inner state. Each block takes a strike state, the patch, an optional input and
 * optional excitations per voice; a strike moves on to another voice when there are several, and
 * the active voice follows the filtered note. The tests cover voice allocation, string tuning, the
 * excitation filter, every model's output, and long blocks against short ones. Model and polyphony
 * changes take effect in the audio with the next Process call, so tests render a block before
 * reading resonators, strings or filters.
 */
#include "reson/Part.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"
#include "dspkit/Random.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"

namespace {

using reson::Part;

using reson_test::kBlock;
using reson_test::NoteFrequency;
using reson_test::Output;

// Every test gets a fresh part with one voice. The patch is read at each Block call, so a test may
// change its fields between blocks.
class PartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random generator is shared by the whole process; seeding it here keeps a test's
        // result independent of the tests run before it.
        dspkit::Random::Seed(33);
        part->Init(memory.data());
        patch.structure = 0.27f; // harmonic
        patch.brightness = 0.5f;
        patch.damping = 0.7f;
        patch.position = 0.3f;
    }

    reson::StrikeState Strike(float note, bool internal = true) const {
        reson::StrikeState state;
        state.strum = true;
        state.internal_exciter = internal;
        state.note = note;
        return state;
    }
    reson::StrikeState Hold(float note, bool internal = true) const {
        // Same note and exciter choice as a strike, but without the strum, so the active voice
        // keeps ringing and no new one is taken.
        reson::StrikeState state = Strike(note, internal);
        state.strum = false;
        return state;
    }

    // One block; returns both outputs.
    Output Block(const reson::StrikeState& state, const float* in = nullptr,
                 const float* const* excitation = nullptr, std::size_t n = kBlock) {
        Output y{std::vector<float>(n), std::vector<float>(n)};
        part->Process(state, patch, in, y.out.data(), y.aux.data(), n, excitation);
        return y;
    }

    // The first block strikes (when asked), the others hold; outputs concatenated.
    Output Play(const reson::StrikeState& first, std::size_t blocks) {
        Output all;
        reson::StrikeState state = first;
        for (std::size_t b = 0; b < blocks; ++b) {
            const Output y = Block(state);
            all.out.insert(all.out.end(), y.out.begin(), y.out.end());
            all.aux.insert(all.aux.end(), y.aux.begin(), y.aux.end());
            // Without this each block would strike again and, with several voices, move on to
            // another one.
            state.strum = false;
        }
        return all;
    }

    std::unique_ptr<Part> part = std::make_unique<Part>();
    // The non-zero fill lets a test see that Init really clears the memory; a zeroed buffer would
    // hide a missing clear.
    std::vector<uint16_t> memory = std::vector<uint16_t>(reson::Reverb::kMemorySize, 0x5555);
    reson::Patch patch;
};

// Both outputs are summed because voices may be split between them: with two voices, voice 1
// sounds on aux.
double BlockEnergy(const Output& y) {
    return reson_test::Energy(y.out, 0, y.out.size()) + reson_test::Energy(y.aux, 0, y.aux.size());
}

TEST_F(PartTest, InitClearsTheSharedMemoryAndStartsWithOneModalVoice) {
    for (uint16_t v : memory) ASSERT_EQ(v, 0u);
    EXPECT_EQ(part->polyphony(), 1);
    EXPECT_EQ(part->model(), Part::kModal);
    EXPECT_EQ(part->activeVoice(), 0);
    EXPECT_TRUE(part->dirty());
    // The voices' own notes start at 0 while the shared note filter starts at 69; they meet only
    // once a block is processed.
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(part->note(v), 0.0f);
    EXPECT_EQ(part->noteFilter().filteredNote(), 69.0f);
}

TEST_F(PartTest, StrikesRotateThroughTheVoices) {
    struct Case {
        int32_t polyphony;
        std::vector<int32_t> order;
    };
    // Voice 0 is active after Init, so with several voices the first strike goes to voice 1. Three
    // voices do not simply take turns: after 1, 0, 2, 1, 0, 2, 1, 0 the pattern starts again at 1,
    // where a plain cycle would give 2.
    const Case cases[] = {
        {1, {0, 0, 0, 0}},
        {2, {1, 0, 1, 0}},
        {3, {1, 0, 2, 1, 0, 2, 1, 0, 1, 0}},
        {4, {1, 2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        // Restarting the part puts the rotation back at its beginning, so each expected order
        // stands on its own.
        part->Init(memory.data());
        part->SetPolyphony(c.polyphony);
        std::vector<int32_t> order;
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            Block(Strike(60.0f));
            Block(Hold(60.0f));
            order.push_back(part->activeVoice());
        }
        EXPECT_EQ(order, c.order) << "polyphony " << c.polyphony;
    }
}

TEST_F(PartTest, NoteChangesOfHalfASemitoneJumpAndSmallerOnesGlide) {
    Play(Strike(60.0f), 50);
    Block(Hold(60.5f));
    EXPECT_EQ(part->note(0), 60.5f);

    // Fifty held blocks fill the median with 60.5, so the next change of 0.3 is measured from a
    // settled pitch.
    Play(Hold(60.5f), 50);
    Block(Hold(60.8f));
    EXPECT_EQ(part->note(0), 60.5f); // the median still holds the old pitch
    // By now the median has moved to 60.8 and the glide is under way but not finished, which the
    // two strict bounds check.
    Play(Hold(60.8f), 4);
    EXPECT_GT(part->note(0), 60.5f);
    EXPECT_LT(part->note(0), 60.8f);
}

TEST_F(PartTest, VoiceBeingLeftKeepsTheSettledNote) {
    part->SetPolyphony(2);
    Play(Strike(60.0f), 30);
    ASSERT_EQ(part->activeVoice(), 1);
    Block(Strike(64.0f));
    EXPECT_EQ(part->activeVoice(), 0);
    // The jump to 64 belongs to the voice that takes the strike; the one left behind must ring on
    // at 60 or its tail would change pitch.
    EXPECT_NEAR(part->note(1), 60.0f, 1e-4f);
    EXPECT_EQ(part->note(0), 64.0f);
}

TEST_F(PartTest, RaisingPolyphonyKeepsRingingVoicesAndStartsFreshOnes) {
    part->SetPolyphony(2);
    Play(Strike(57.0f), 4);  // voice 1
    Play(Strike(60.0f), 40); // voice 0
    const Output before = Block(Hold(60.0f));
    // Two voices get a resolution of 28 each and four get 12, so the later check of 12 shows that
    // the change was applied.
    ASSERT_EQ(part->resonator(0).resolution(), 28);

    part->SetPolyphony(4);
    // The voices just added take the active voice's note plus 0.05 per voice index: 0.1 for voice
    // 2 and 0.15 for voice 3.
    EXPECT_FLOAT_EQ(part->note(2), part->note(0) + 0.1f);
    EXPECT_FLOAT_EQ(part->note(3), part->note(0) + 0.15f);
    const Output after = Block(Hold(60.0f));

    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(part->resonator(v).resolution(), 12) << v;
    // Non-zero filter state means the old voices were retuned without a reset; the new ones
    // receive no excitation in this block, so theirs must still be exactly zero.
    for (int32_t v : {0, 1}) EXPECT_NE(part->resonator(v).filter(0).s1, 0.0f) << v;
    for (int32_t v : {2, 3}) {
        EXPECT_EQ(part->resonator(v).filter(0).s1, 0.0f) << v;
        EXPECT_EQ(part->resonator(v).filter(0).s2, 0.0f) << v;
    }
    // Fewer partials per voice may cost some energy, but a drop below a fifth would mean that the
    // tails were cut off.
    EXPECT_GT(BlockEnergy(after), 0.2 * BlockEnergy(before));
}

TEST_F(PartTest, FullReconfigurationSilencesRingingVoices) {
    Play(Strike(60.0f), 20);
    // The external exciter with no input adds nothing new, so both blocks measure only what is
    // still ringing.
    const Output before = Block(Hold(60.0f, false));
    part->RequestFullReconfiguration();
    const Output after = Block(Hold(60.0f, false));
    // Only the excitation filter's last trickle reaches the rebuilt resonator.
    EXPECT_LT(BlockEnergy(after), 1e-9 * BlockEnergy(before));
}

TEST_F(PartTest, BadPolyphonyAndModelValuesAreHeldInRange) {
    part->SetPolyphony(0);
    EXPECT_EQ(part->polyphony(), 1);
    part->SetPolyphony(9);
    EXPECT_EQ(part->polyphony(), 4);
    part->SetModel(42);
    EXPECT_EQ(part->model(), Part::kStringAndReverb);
    part->SetModel(-3);
    EXPECT_EQ(part->model(), Part::kModal);
    // Rendering afterwards shows that the clamped settings are usable, not merely reported in
    // range.
    const Output y = Play(Strike(60.0f), 10);
    EXPECT_TRUE(reson_test::AllFinite(y.out));
}

TEST_F(PartTest, SettingTheSameModelLeavesThePartClean) {
    // Processing a block does the pending configuration and clears the dirty flag that Init set.
    Block(Hold(60.0f));
    ASSERT_FALSE(part->dirty());
    part->SetModel(Part::kModal);
    EXPECT_FALSE(part->dirty());
    part->SetModel(Part::kString);
    EXPECT_TRUE(part->dirty());
}

TEST_F(PartTest, ChordsFollowTheTableAndClampTheIndex) {
    struct Case {
        int32_t table;
        int32_t polyphony;
        float parameter;
        std::vector<float> expected;
    };
    // A parameter of 2 or more means chord index plus 2, so 2.0f + 13.0f asks for chord 13. The
    // number of expected notes is eight strings divided by the polyphony, rounded down: 8, 4, 2
    // and 2 for one to four voices.
    const Case cases[] = {
        {2, 4, 2.0f + 30.0f, {0.0f, 12.0f}}, // beyond the voiced table: its last chord
        {2, 4, 2.0f + 13.0f, {0.0f, 7.02f}},
        {0, 2, 2.0f + 4.0f, {-12.0f, 3.0f, 10.0f, 12.0f}},
        {1, 1, 2.0f + 16.0f, {-12, 0, 3, 6, 9, 12, 15, 18}},
        {7, 3, 2.0f + 10.0f, {-12.0f, 12.0f}}, // unknown table reads the classic one
        {0, 3, 2.0f, {0.0f, -12.0f}},
    };
    for (const Case& c : cases) {
        part->SetChordTable(c.table);
        part->SetPolyphony(c.polyphony);
        std::vector<float> notes(c.expected.size());
        part->ComputeSympatheticStringsNotes(0.0f, 50.0f, c.parameter, notes.data(), notes.size());
        for (std::size_t k = 0; k < notes.size(); ++k)
            EXPECT_FLOAT_EQ(notes[k], 50.0f + c.expected[k]) << "table " << c.table << " string " << k;
    }
}

TEST_F(PartTest, LadderSnapsTheWholeSemitonesAndKeepsTheDetune) {
    struct Case {
        std::vector<float> rungs;
        int32_t count;
        float chord;
        std::vector<float> expected;
    };
    // Each chord note is split into its nearest whole semitone, which moves to a rung, and a
    // remainder that is added back. With rungs 5 and 9, the 7.02 of chord 13 becomes 7, snaps to 5
    // and ends at 5.02.
    const Case cases[] = {
        {{7.0f}, 1, 13.0f, {7.0f, 7.02f}},          // one rung: every chord note lands on it
        {{5.0f, 9.0f}, 2, 13.0f, {5.0f, 5.02f}},    // 7 is as near to 5 as to 9: the first wins
        {{-3.0f, 11.5f}, 2, 22.0f, {-3.0f, 11.5f}}, // nearest rung per note
        {{3.0f, 4.0f}, 0, 13.0f, {0.0f, 7.02f}},    // no rungs: no change
        {{2.0f, 6.0f}, 2, 0.0f, {2.0f, 2.01f}},     // 0.01 rounds to 0, keeps its cent
    };
    part->SetChordTable(2);
    part->SetPolyphony(4);
    for (const Case& c : cases) {
        part->SetTranspositionLadder(c.rungs.data(), c.count);
        float notes[2];
        part->ComputeSympatheticStringsNotes(0.0f, 40.0f, 2.0f + c.chord, notes, 2);
        for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(notes[k], 40.0f + c.expected[k], 1e-5f) << k;
    }
    // A null pointer counts as no ladder whatever the count says.
    part->SetTranspositionLadder(nullptr, 3);
    float notes[2];
    part->ComputeSympatheticStringsNotes(0.0f, 40.0f, 2.0f + 13.0f, notes, 2);
    // The last case left rungs at 2 and 6, so this would read 42 if the null pointer had kept the
    // old ladder.
    EXPECT_FLOAT_EQ(notes[0], 40.0f);
}

TEST_F(PartTest, FreeSympatheticStringsArePlacedByTheStructureAndDoubled) {
    float notes[8];
    // Structure 5/7 puts string 1 an octave up (reference 5).
    part->ComputeSympatheticStringsNotes(3.0f, 50.0f, 5.0f / 7.0f, notes, 8);
    EXPECT_EQ(notes[0], 50.0f);
    EXPECT_NEAR(notes[1], 62.0f, 1e-3f);
    // With eight strings, strings 5 to 7 repeat 0 to 2 with a small detune each, so the pairs beat
    // against each other.
    EXPECT_FLOAT_EQ(notes[5], notes[0] + 0.013f);
    EXPECT_FLOAT_EQ(notes[6], notes[1] + 0.011f);
    EXPECT_FLOAT_EQ(notes[7], notes[2] + 0.007f);

    // Structure 0 puts string 1 on the tonic.
    part->ComputeSympatheticStringsNotes(3.0f, 50.0f, 0.0f, notes, 4);
    // The first argument is the tonic and the second the played note, so string 1 lands on 3 while
    // string 0 stays on 50.
    EXPECT_EQ(notes[1], 3.0f);
    EXPECT_FLOAT_EQ(notes[3], notes[0] + 0.013f);

    // Each placed string climbs the reference ladder.
    part->ComputeSympatheticStringsNotes(0.0f, 50.0f, 0.9f, notes, 8);
    // Only strings 1 to 4 are checked, since 5 to 7 are the detuned doubles.
    for (int k = 1; k < 5; ++k) {
        EXPECT_GE(notes[k], 50.0f + 12.0f) << k;
        EXPECT_LE(notes[k], 50.0f + 24.0f) << k;
    }

    // Two strings: both placed, none doubled; out-of-range structures stay inside the references.
    for (float structure : {-5.0f, 1.9f, NAN}) {
        part->ComputeSympatheticStringsNotes(0.0f, 50.0f, structure, notes, 2);
        EXPECT_EQ(notes[0], 50.0f);
        EXPECT_TRUE(std::isfinite(notes[1])) << structure;
    }
}

TEST_F(PartTest, ExcitationFilterFollowsExplicitAndAutomaticSettings) {
    struct Case {
        const char* name;
        bool internal;
        float note;
        float cutoffHz, resonance, keyTrack;
        float expectedCutoff; // cycles per sample
        bool accurate;
        float expectedQ;
    };
    // The brightness of 0.5 goes through b * (2 - b) and gives 0.75; the two automatic cutoffs are
    // built on that value.
    const float b = 0.5f * (2.0f - 0.5f);
    // Tracking is measured from note 69: note 81 at full tracking doubles 1000 Hz, at half it
    // multiplies by the square root of 2, and note 93 would take 20 kHz to 80 kHz, hence the stop
    // at 0.499. Resonance 1 gives a Q of about 20. The automatic internal cutoff lies (0.75 - 0.5)
    // * 96 = 24 semitones above the note, the external one 27 semitones below 0.4.
    const Case cases[] = {
        {"10 Hz is held at 20 Hz", false, 69, 10, -1, 0, 20.0f / 48000, true, 0.8f},
        {"tracking cannot go below 20 Hz", false, 45, 10, -1, 1, 20.0f / 48000, true, 0.8f},
        {"full tracking an octave up", false, 81, 1000, -1, 1, 2000.0f / 48000, true, 0.8f},
        {"half tracking", false, 81, 1000, -1, 0.5f, 1000.0f * std::sqrt(2.0f) / 48000, true, 0.8f},
        {"NaN tracking is full tracking", false, 81, 1000, -1, NAN, 2000.0f / 48000, true, 0.8f},
        {"negative tracking is full tracking", false, 57, 1000, -1, -1, 500.0f / 48000, true, 0.8f},
        {"above 21 kHz is held", false, 69, 30000, -1, 0, 21000.0f / 48000, true, 0.8f},
        {"tracked cutoff stops below Nyquist", false, 93, 20000, -1, 1, 0.499f, true, 0.8f},
        {"resonance 0", false, 69, 1000, 0, 0, 1000.0f / 48000, true, 0.5f},
        {"resonance 1", true, 69, 1000, 1, 0, 1000.0f / 48000, true, 0.5f * std::exp(3.6889f)},
        {"resonance above 1 is held", true, 69, 1000, 4, 0, 1000.0f / 48000, true, 0.5f * std::exp(3.6889f)},
        {"automatic, internal", true, 60, -1, -1, -1,
         NoteFrequency(60) * dspkit::SemitonesToRatio((b - 0.5f) * 96), false, 1.5f},
        {"automatic, external", false, 60, -1, -1, -1, 0.4f * dspkit::SemitonesToRatio((b - 1.0f) * 108),
         false, 0.8f},
        {"NaN cutoff is automatic", false, 60, NAN, NAN, -1,
         0.4f * dspkit::SemitonesToRatio((b - 1.0f) * 108), false, 0.8f},
    };
    for (const Case& c : cases) {
        // With one voice after Init, the strike stays on voice 0, whose filter is read below.
        part->Init(memory.data());
        patch.excitationCutoffHz = c.cutoffHz;
        patch.excitationResonance = c.resonance;
        patch.excitationKeyTrack = c.keyTrack;
        Block(Strike(c.note, c.internal));
        const dspkit::Svf& filter = part->excitationFilter(0);
        // The filter stores its cutoff as a tangent. Explicit cutoffs are held to the accurate
        // version and automatic ones to the fast approximation, since the tolerance of 2e-5 is
        // tight enough for the choice to matter.
        const float g =
            c.accurate ? dspkit::TanAccurate(c.expectedCutoff) : dspkit::TanFast(c.expectedCutoff);
        EXPECT_NEAR(filter.g, g, 2e-5f * g) << c.name;
        EXPECT_NEAR(filter.r, 1.0f / c.expectedQ, 1e-5f) << c.name;
        // This coefficient is derived from g and r, so a change to either without recomputing it
        // would show here.
        EXPECT_NEAR(filter.h, 1.0f / (1.0f + filter.r * filter.g + filter.g * filter.g), 1e-6f) << c.name;
    }
}

TEST_F(PartTest, IdleVoicesCloseTheirFilterUnlessTheyHaveTheirOwnExcitation) {
    part->SetPolyphony(2);
    Block(Strike(60.0f)); // voice 1 becomes active
    // The strike moved to voice 1, so voice 0 is idle and its filter drops to 10 Hz.
    EXPECT_FLOAT_EQ(part->excitationFilter(0).g, dspkit::TanFast(10.0f / 48000.0f));

    // The buffer is silent on purpose: a non-null pointer alone must open the idle voice's filter,
    // whatever the samples hold.
    std::vector<float> own(kBlock, 0.0f);
    const float* excitation[4] = {own.data(), nullptr, nullptr, nullptr};
    Block(Hold(60.0f), nullptr, excitation);
    EXPECT_GT(part->excitationFilter(0).g, dspkit::TanFast(100.0f / 48000.0f));
}

TEST_F(PartTest, ExcitationFilterShapeMorphsFromLowToBandToHighPass) {
    struct Case {
        float mode;
        float low, band, high;
    };
    // Modes are held to 0 to 1 and crossfade linearly between neighbours, so 0.25 is half low-pass
    // and half band-pass. NaN falls back to the low-pass.
    const Case cases[] = {
        {-1.0f, 1, 0, 0},       {0.0f, 1, 0, 0}, {0.25f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0},
        {0.75f, 0, 0.5f, 0.5f}, {1.0f, 0, 0, 1}, {NAN, 1, 0, 0},
    };
    for (const Case& c : cases) {
        dspkit::Svf filter, reference;
        filter.SetGR(0.2f, 0.7f);
        reference.SetGR(0.2f, 0.7f);
        float buffer[kBlock];
        // The sine gives a steady signal and the extra 1 on the first sample an impulse, so a
        // wrong mix shows in all three filter outputs.
        for (std::size_t i = 0; i < kBlock; ++i)
            buffer[i] = std::sin(0.3f * static_cast<float>(i)) + (i == 0);
        float input[kBlock];
        // The call filters in place, so the reference needs its own copy of the input.
        std::copy(buffer, buffer + kBlock, input);
        Part::ProcessExcitationFilterMode(filter, c.mode, buffer, kBlock);
        for (std::size_t i = 0; i < kBlock; ++i) {
            const dspkit::Svf::Outputs y = reference.Tick(input[i]);
            EXPECT_NEAR(buffer[i], c.low * y.low + c.band * y.band + c.high * y.high, 1e-6f)
                << c.mode << " @" << i;
        }
    }
}

TEST_F(PartTest, BypassCopiesTheInputToBothOutputs) {
    part->SetBypass(true);
    std::vector<float> in(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) in[i] = 0.01f * static_cast<float>(i) - 0.1f;
    const Output y = Block(Strike(60.0f), in.data());
    // Exact equality, despite the strike, shows that neither voices nor limiter touch the signal
    // in bypass.
    EXPECT_EQ(y.out, in);
    EXPECT_EQ(y.aux, in);
}

TEST_F(PartTest, EveryModelSoundsAfterAnInternalStrikeAndStaysFinite) {
    for (int32_t model = 0; model < Part::kNumModels; ++model) {
        for (int32_t polyphony : {1, 4}) {
            for (bool withMemory : {true, false}) {
                // Init accepts a null pointer, so the models must also sound without reverb
                // memory.
                part->Init(withMemory ? memory.data() : nullptr);
                part->SetModel(model);
                part->SetPolyphony(polyphony);
                patch.damping = 0.8f;
                const Output y = Play(Strike(57.0f), 200);
                ASSERT_TRUE(reson_test::AllFinite(y.out)) << model;
                ASSERT_TRUE(reson_test::AllFinite(y.aux)) << model;
                // With four voices the first strike goes to voice 1, so looking at one output
                // alone could miss the sound.
                EXPECT_GT(reson_test::Energy(y.out, 0, y.out.size()) +
                              reson_test::Energy(y.aux, 0, y.aux.size()),
                          1e-4)
                    << "model " << model << " polyphony " << polyphony;
                // The soft clipper bounds what the limiter lets through.
                for (float v : y.out) ASSERT_LT(std::fabs(v), 3.0f) << model;
            }
        }
    }
}

TEST_F(PartTest, WithoutInputOrInternalStrikeThePartIsSilent) {
    for (int32_t model = 0; model < Part::kNumModels; ++model) {
        part->Init(memory.data());
        part->SetModel(model);
        const Output y = Play(Strike(57.0f, false), 40);
        // The energy must be exactly zero, so no noise or leftover offset may reach the main
        // output even though a strike was given.
        EXPECT_EQ(reson_test::Energy(y.out, 0, y.out.size()), 0.0) << model;
    }
}

TEST_F(PartTest, ModalAndStringVoicesSoundAtTheNote) {
    for (int32_t model : {Part::kModal, Part::kString}) {
        part->Init(memory.data());
        part->SetModel(model);
        patch.structure = 0.25f;
        patch.damping = 0.8f;
        Output y = Play(Strike(69.0f), 400);
        const double fundamental = reson_test::ToneLevel(y.out, 440.0 / 48000.0, 2400);
        const double semitoneUp = reson_test::ToneLevel(y.out, 466.16 / 48000.0, 2400);
        // The second frequency is a semitone above 440 Hz; a tenfold lead rules out a voice tuned
        // a semitone sharp.
        EXPECT_GT(fundamental, 10.0 * semitoneUp) << model;
    }
}

TEST_F(PartTest, OwnExcitationReachesAVoiceThatIsNotActive) {
    part->SetPolyphony(2);
    std::vector<float> impulse(kBlock, 0.0f);
    impulse[0] = 1.0f;
    const float* excitation[4] = {nullptr, impulse.data(), nullptr, nullptr};
    // Voice 0 is active and gets no input; voice 1 rings from its own excitation onto the aux side.
    const Output y = Block(Hold(60.0f, false), nullptr, excitation);
    EXPECT_EQ(part->activeVoice(), 0);
    EXPECT_EQ(reson_test::Energy(y.out, 0, kBlock), 0.0);
    EXPECT_GT(reson_test::Energy(y.aux, 0, kBlock), 0.0);
}

TEST_F(PartTest, QuantizedChordTunesTheVoicesStrings) {
    part->SetModel(Part::kSympatheticStringsQuantized);
    part->SetPolyphony(4);
    part->SetChordTable(2);
    reson::StrikeState state = Strike(50.0f, false);
    // Chord 30 lies beyond the table and is held at its last chord, {0, 12}, which gives notes 50
    // and 62.
    state.chord = 30;
    Block(state);
    // Voice 1 took the strike; its strings are 1 and 5.
    ASSERT_EQ(part->activeVoice(), 1);
    EXPECT_FLOAT_EQ(part->string(1).frequency(), NoteFrequency(50.0f));
    EXPECT_FLOAT_EQ(part->string(5).frequency(), NoteFrequency(62.0f));
}

TEST_F(PartTest, SympatheticStringsGlideToNewPlacesInBoundedPeriodSteps) {
    part->SetModel(Part::kSympatheticStrings);
    patch.structure = 0.3f;
    Play(Strike(50.0f, false), 5);
    const float start = part->string(1).frequency();

    patch.structure = 0.8f;
    float notes[8];
    // With one voice all eight strings belong to it, so the same calculation yields the place
    // string 1 should reach.
    part->ComputeSympatheticStringsNotes(0.0f, 50.0f, 0.8f, notes, 8);
    const float target = NoteFrequency(notes[1]);
    // The two places must lie more than 50 samples of period apart, or the glide could be too
    // short to test the step limit.
    ASSERT_GT(std::fabs(1.0f / target - 1.0f / start), 50.0f);

    float previousPeriod = 1.0f / start;
    int blocks = 0;
    // The limit of 1000 blocks ends the loop if the glide never arrives; the check against the
    // target then fails.
    while (std::fabs(part->string(1).frequency() - target) > 1e-6f * target && blocks < 1000) {
        Block(Hold(50.0f, false));
        const float period = 1.0f / part->string(1).frequency();
        // The period may move by at most 0.3 samples for each sample rendered; the extra 0.01
        // absorbs rounding from inverting the frequency.
        EXPECT_LE(std::fabs(period - previousPeriod), 0.3f * kBlock + 1e-2f);
        previousPeriod = period;
        ++blocks;
    }
    EXPECT_GT(blocks, 5);
    EXPECT_FLOAT_EQ(part->string(1).frequency(), target);
    EXPECT_FLOAT_EQ(part->string(0).frequency(), NoteFrequency(50.0f)); // string 0 never glides
}

TEST_F(PartTest, LongBlocksRenderLikeSuccessiveShortOnes) {
    for (int32_t model : {Part::kModal, Part::kSympatheticStrings, Part::kStringAndReverb}) {
        // The reference needs its own reverb memory, since two parts writing to one buffer would
        // mix their tails.
        std::vector<uint16_t> otherMemory(reson::Reverb::kMemorySize);
        auto reference = std::make_unique<Part>();
        reference->Init(otherMemory.data());
        reference->SetModel(model);
        part->Init(memory.data());
        part->SetModel(model);

        constexpr std::size_t kLength = 100;
        dspkit::Random::Seed(7);
        Output whole{std::vector<float>(kLength), std::vector<float>(kLength)};
        part->Process(Strike(60.0f), patch, nullptr, whole.out.data(), whole.aux.data(), kLength);

        // Both renders must draw the same random numbers, so the generator is set back to the seed
        // used for the long call.
        dspkit::Random::Seed(7);
        Output pieces{std::vector<float>(kLength), std::vector<float>(kLength)};
        reson::StrikeState state = Strike(60.0f);
        for (std::size_t i = 0; i < kLength; i += kBlock) {
            // The length of 100 need not divide evenly into blocks; the last piece takes what
            // remains.
            const std::size_t n = std::min(kBlock, kLength - i);
            reference->Process(state, patch, nullptr, pieces.out.data() + i, pieces.aux.data() + i, n);
            // The long call must strike once only, at its start, so the short calls after the
            // first one hold.
            state.strum = false;
        }
        EXPECT_EQ(whole.out, pieces.out) << model;
        EXPECT_EQ(whole.aux, pieces.aux) << model;
    }
}

} // namespace

// The excitation filter is skipped only when skipping cannot change anything: a filter still
// holding energy rings out through silent input.
TEST(PartExcitationFilter, SilenceThroughARestingFilterIsSkippedButARingingOneRingsOut) {
    for (float mode : {-1.0f, 0.3f, 0.5f, 1.0f}) {
        dspkit::Svf filter;
        float impulse[24] = {1.0f};
        reson::Part::ProcessExcitationFilterMode(filter, mode, impulse, 24);
        // The input is now all zero, so energy found afterwards can come only from the filter's
        // stored state.
        float silence[24] = {};
        reson::Part::ProcessExcitationFilterMode(filter, mode, silence, 24);
        float energy = 0.0f;
        for (float x : silence) energy += x * x;
        EXPECT_GT(energy, 0.0f) << mode;

        // Clearing the state makes the output exactly zero for silent input, and the filter must
        // still report itself at rest afterwards.
        filter.Reset();
        float quiet[24] = {};
        reson::Part::ProcessExcitationFilterMode(filter, mode, quiet, 24);
        for (float x : quiet) EXPECT_EQ(x, 0.0f);
        EXPECT_TRUE(filter.AtRest());
    }
}
