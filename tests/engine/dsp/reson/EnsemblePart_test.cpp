/*
 * Drives the string ensemble part block by block and checks its groups, envelopes, registration,
 * partials and effects. The part renders into a main and an aux buffer from a strike state (note,
 * chord, strum) and a patch (brightness, damping, position), while polyphony and effect are set by
 * separate calls. Order matters in many tests: notes need some blocks to reach a group, added
 * groups take their tonic from group 0, and a wipe of the effect memory waits for the next Process
 * call. Runs within a test are separated by Init, which resets the part but not the fixture's
 * patch.
 */
#include "reson/EnsemblePart.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"
#include "dspkit/Tables.h"
#include "reson/StringSynthTables.h"

namespace {

using reson::EnsemblePart;

using reson_test::kA4;
using reson_test::kBlock;
using reson_test::NoteFrequency;
using reson_test::Output;

// Holds the part, the effect memory it works on and the patch. GoogleTest builds a new fixture for
// each test, so patch changes do not leak from one test to another.
class EnsemblePartTest : public ::testing::Test {
protected:
    void SetUp() override {
        part->Init(memory.data());
        patch.brightness = 0.5f;
        patch.damping = 0.3f;
        patch.position = 0.0f; // the default ensemble effect then stays dry
    }

    // Fields not set here keep the defaults of StrikeState.
    reson::StrikeState State(float note, bool strum, int32_t chord = 0) const {
        reson::StrikeState state;
        state.strum = strum;
        state.note = note;
        state.chord = chord;
        return state;
    }

    // Renders one call into zeroed buffers. A null input means no external signal, and n may be 0,
    // which runs the part's pending work without producing samples.
    Output Block(const reson::StrikeState& state, const float* in = nullptr, std::size_t n = kBlock) {
        Output y{std::vector<float>(n), std::vector<float>(n)};
        part->Process(state, patch, in, y.out.data(), y.aux.data(), n);
        return y;
    }

    // Strikes (when asked) and holds for `blocks` blocks in all; outputs concatenated.
    Output Play(float note, bool strike, int32_t chord, std::size_t blocks) {
        Output all;
        for (std::size_t b = 0; b < blocks; ++b) {
            // The strum flag is up in the first block alone, so a long hold is still one strike.
            const Output y = Block(State(note, strike && b == 0, chord));
            all.out.insert(all.out.end(), y.out.begin(), y.out.end());
            all.aux.insert(all.aux.end(), y.aux.begin(), y.aux.end());
        }
        return all;
    }

    // Group 0 takes the note at polyphony 1; the groups added then sit a few cents above it, so all
    // four drone on (nearly) the same chord.
    void PlayFourGroupsOn(float note, int32_t chord) {
        // The note has to settle in group 0 before the others are added, because they copy its
        // tonic at that moment.
        Play(note, false, chord, 2);
        part->SetPolyphony(4);
    }

    std::unique_ptr<EnsemblePart> part = std::make_unique<EnsemblePart>();
    // Filled with a nonzero pattern so that a wipe by Init can be told from memory that was zero
    // to begin with.
    std::vector<uint16_t> memory = std::vector<uint16_t>(reson::Reverb::kMemorySize, 0x1234);
    reson::Patch patch;
};

TEST_F(EnsemblePartTest, InitClearsTheMemoryAndStartsSilentWithTheEnsemble) {
    for (uint16_t v : memory) ASSERT_EQ(v, 0u);
    EXPECT_EQ(part->effect(), EnsemblePart::kEnsemble);
    EXPECT_EQ(part->polyphony(), 1);
    const Output y = Play(60.0f, false, 0, 20);
    EXPECT_EQ(reson_test::Energy(y.out, 0, y.out.size()), 0.0);
    EXPECT_EQ(reson_test::Energy(y.aux, 0, y.aux.size()), 0.0);
}

TEST_F(EnsemblePartTest, InputPassesThroughWithTheRightSideInverted) {
    std::vector<float> in(kBlock);
    // A ramp that starts at -0.2 and climbs by 0.02 per sample, so both signs pass through the
    // limiter.
    for (std::size_t i = 0; i < kBlock; ++i) in[i] = 0.02f * static_cast<float>(i) - 0.2f;
    const Output y = Block(State(60.0f, false), in.data());
    // A rational approximation of tanh. The input is scaled by 0.8 first: 0.2 becomes 0.16 and
    // leaves as about 0.1588.
    const auto soft = [](float x) { return x * (27.0f + x * x) / (27.0f + 9.0f * x * x); };
    for (std::size_t i = 0; i < kBlock; ++i) {
        EXPECT_FLOAT_EQ(y.out[i], soft(in[i] * 0.8f)) << i;
        EXPECT_FLOAT_EQ(y.aux[i], soft(-in[i] * 0.8f)) << i;
    }
}

TEST_F(EnsemblePartTest, TopDampingDronesEveryGroupAtFullLevel) {
    struct Case {
        float damping;
        float expectedLevel;
    };
    // The drone is absent at 0.975, part-way up at 0.99 and full at 0.9995. Nothing is struck
    // here, so whatever sounds comes from the damping setting.
    const Case cases[] = {{1.0f, 1.0f}, {0.9995f, 1.0f}, {0.99f, 0.55f}, {0.975f, 0.0f}, {0.5f, 0.0f}};
    for (const Case& c : cases) {
        // Starts again from silence, so that a level reached in the case before cannot carry over.
        part->Init(memory.data());
        part->SetPolyphony(4);
        patch.damping = c.damping;
        const Output y = Play(60.0f, false, 0, 4);
        for (int32_t g = 0; g < 4; ++g) EXPECT_NEAR(part->groupLevel(g), c.expectedLevel, 1e-4f) << c.damping;
        EXPECT_EQ(reson_test::Energy(y.out, 0, y.out.size()) > 0.0, c.expectedLevel > 0.0f) << c.damping;
    }
}

TEST_F(EnsemblePartTest, EnvelopeRisesOverTheAttackAndDecays) {
    patch.damping = 0.3f; // attack 5 ms: 10 blocks; decay 0.18 s * 2^(25.2 / 12)
    Block(State(60.0f, true));
    // The block of the strike already climbs one of the ten attack steps.
    EXPECT_FLOAT_EQ(part->groupLevel(0), 0.1f);
    for (int i = 0; i < 9; ++i) Block(State(60.0f, false));
    EXPECT_FLOAT_EQ(part->groupLevel(0), 1.0f);
    // 0.18 s * 2^2.1 is about 0.772 s, or 1543 blocks at 2000 blocks per second.
    const int decayBlocks = static_cast<int>(0.18f * std::pow(2.0f, 84.0f * 0.3f / 12.0f) * 2000.0f);
    for (int i = 0; i < decayBlocks / 2; ++i) Block(State(60.0f, false));
    // Half-way through the decay the quartic curve stands at 0.5^4 = 0.0625.
    EXPECT_NEAR(part->groupLevel(0), std::pow(0.5f, 4.0f), 0.01f);
    // With the half already played, this runs well past the end of the decay.
    for (int i = 0; i < decayBlocks; ++i) Block(State(60.0f, false));
    EXPECT_EQ(part->groupLevel(0), 0.0f);

    // A slow attack above half damping.
    part->Init(memory.data());
    patch.damping = 0.75f; // 48 semitones up: 16 times longer
    Block(State(60.0f, true));
    // Ten blocks times 16 make an attack of 160 blocks, of which one has passed.
    EXPECT_NEAR(part->groupLevel(0), 1.0f / 160.0f, 1e-5f);
}

TEST_F(EnsemblePartTest, StrikesRotateGroupsAndTheNewGroupTakesTheNoteAfterTwoBlocks) {
    part->SetPolyphony(2);
    // Thirty blocks without a strike let note 60 and chord 3 settle in group 0.
    Play(60.0f, false, 3, 30);
    EXPECT_EQ(part->groupTonic(0), 60.0f);
    EXPECT_EQ(part->groupChord(0), 3);

    Block(State(64.0f, true, 7));
    // The active group moves on within the block of the strike, before its note follows.
    EXPECT_EQ(part->activeGroup(), 1);
    EXPECT_EQ(part->groupTonic(0), 60.0f); // the settled note from before the strike
    // The block of the strike and the two after it leave group 1 on this tonic; the next one hands
    // over 64 and chord 7.
    const float oldTonic = part->groupTonic(1);
    Block(State(64.0f, false, 7));
    Block(State(64.0f, false, 7));
    EXPECT_EQ(part->groupTonic(1), oldTonic);
    Block(State(64.0f, false, 7));
    EXPECT_EQ(part->groupTonic(1), 64.0f);
    EXPECT_EQ(part->groupChord(1), 7);
}

TEST_F(EnsemblePartTest, ChordIndexIsHeldToTheTable) {
    Play(60.0f, false, 50, 3);
    // Chord 50 is held to 10, the last index, and -4 below to 0.
    EXPECT_EQ(part->groupChord(0), 10);
    Play(60.0f, false, -4, 3);
    EXPECT_EQ(part->groupChord(0), 0);
}

TEST_F(EnsemblePartTest, NewGroupsStartJustAboveGroupZero) {
    Play(60.0f, false, 0, 3);
    part->SetPolyphony(4);
    // Added groups are spread by 0.01 semitone per group number, so group 3 starts at 60.03.
    EXPECT_FLOAT_EQ(part->groupTonic(1), 60.01f);
    EXPECT_FLOAT_EQ(part->groupTonic(3), 60.03f);
    part->SetPolyphony(0);
    // A polyphony of 0 counts as 1.
    EXPECT_EQ(part->polyphony(), 1);
}

TEST_F(EnsemblePartTest, ShrinkingPolyphonyMovesTheActiveGroupBack) {
    part->SetPolyphony(4);
    for (int i = 0; i < 3; ++i) Block(State(60.0f, true));
    // Three strikes step through groups 1 and 2 to 3.
    ASSERT_EQ(part->activeGroup(), 3);
    part->SetPolyphony(2);
    // Group 3 no longer exists; the active group goes back to 0, not to the last one left.
    EXPECT_EQ(part->activeGroup(), 0);
}

TEST_F(EnsemblePartTest, RegistrationInterpolatesRowsAndSumsToTheGain) {
    struct Case {
        float gain;
        float registration;
        float expected[6];
    };
    // Registration is held to 0 to 1, so -1 reads as 0 and 7 as 1. The gain scales the mix: 2.0 at
    // the even middle row gives 2 / 6 per component.
    const Case cases[] = {
        {1.0f, 0.0f, {1, 0, 0, 0, 0, 0}},
        {0.25f, 0.0f, {0.25f, 0, 0, 0, 0, 0}},
        {1.0f, 1.0f, {0, 0, 0, 0, 0.001f, 0.999f}},
        {2.0f, 0.5f, {2.0f / 6, 2.0f / 6, 2.0f / 6, 2.0f / 6, 2.0f / 6, 2.0f / 6}},
        {1.0f, -1.0f, {1, 0, 0, 0, 0, 0}},
        {1.0f, 7.0f, {0, 0, 0, 0, 0.001f, 0.999f}},
    };
    for (const Case& c : cases) {
        float r[6];
        EnsemblePart::ComputeRegistration(c.gain, c.registration, r);
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(r[i], c.expected[i], 2e-3f) << c.registration << " component " << i;
            sum += r[i];
        }
        // The sum is held far tighter than the components, since errors between rows must not
        // change the total level.
        EXPECT_NEAR(sum, c.gain, 1e-5f);
    }
}

TEST_F(EnsemblePartTest, DarkestRegistrationSoundsOnlyTheSquareAtTheNote) {
    // Polyphony 4, one strike: group 1 sounds chord 9 = (4, 7, 11), and its middle note is alone on the
    // aux side, so no other note or intermodulation lands on its harmonics.
    const float tonic = 57.0f;
    const float f = NoteFrequency(tonic + 7.0f);
    const auto secondHarmonicRatio = [&](float brightness) {
        // Both brightness values start from a reset part, so the second ratio holds nothing of the
        // first run.
        part->Init(memory.data());
        part->SetPolyphony(4);
        patch.brightness = brightness;
        patch.damping = 0.5f;
        const Output y = Play(tonic, true, 9, 400);
        return reson_test::ToneLevel(y.aux, 2.0 * f, 2400) / reson_test::ToneLevel(y.aux, f, 2400);
    };
    // A square wave has no even harmonics, so a tone at 2f would have to come from another
    // waveform.
    EXPECT_LT(secondHarmonicRatio(0.0f), 0.01);
    EXPECT_GT(secondHarmonicRatio(0.15f), 0.1); // the saw at f joins in
}

TEST_F(EnsemblePartTest, WithSeveralGroupsTheLowNotesFoldTheirTopOctaveDown) {
    const float tonic = 57.0f;
    patch.brightness = 0.9995f; // almost only the saw four times up
    // High damping makes the groups drone, so the test needs no strike.
    patch.damping = 0.9995f;
    PlayFourGroupsOn(tonic, 9);
    const Output y = Play(tonic, false, 9, 200);
    // Note 0 (4 semitones up) plays its top saw at twice its frequency; note 2 (11 up) at four times.
    const double folded = reson_test::ToneLevel(y.aux, 2.0 * NoteFrequency(tonic + 4.0f), 2400);
    const double top = reson_test::ToneLevel(y.aux, 4.0 * NoteFrequency(tonic + 11.0f), 2400);
    EXPECT_GT(top, 0.01);
    // A fair share of the top level must appear at twice note 0's frequency, which shows that its
    // top saw is moved down and not dropped.
    EXPECT_GT(folded, 0.3 * top);
    // Nothing sounds at note 0's own fundamental.
    EXPECT_LT(reson_test::ToneLevel(y.aux, NoteFrequency(tonic + 4.0f), 2400), 0.05 * top);
}

TEST_F(EnsemblePartTest, PartialsThatWouldAliasAreLeftOut) {
    patch.damping = 0.9995f;
    patch.brightness = 0.8002f; // bright squares at 2f and 4f only
    // The lowest note of any chord in play at 0.13 cycles per sample: every 2f and 4f partial is
    // above 0.25.
    const float highTonic = 69.0f + 12.0f * std::log2(0.13f / kA4);
    // highTonic is the note whose frequency is 0.13: 2f is then 0.26 and 4f is 0.52.
    PlayFourGroupsOn(highTonic, 9);
    const Output high = Play(highTonic, false, 9, 40);
    // Exactly zero, not merely quiet: the partials are left out, not attenuated.
    EXPECT_EQ(reson_test::Energy(high.out, 0, high.out.size()), 0.0);
    EXPECT_EQ(reson_test::Energy(high.aux, 0, high.aux.size()), 0.0);

    // The same patch two octaves lower must sound. The tonic is now at 0.0325, so chord 9's lowest
    // note has its 2f partial near 0.08.
    part->Init(memory.data());
    part->SetPolyphony(4);
    const Output low = Play(highTonic - 24.0f, false, 9, 40);
    EXPECT_GT(reson_test::Energy(low.aux, 0, low.aux.size()), 0.0);
}

TEST_F(EnsemblePartTest, EffectChangesWithinAFamilyKeepTheMemoryAndAcrossFamiliesWipeIt) {
    struct Case {
        int32_t from;
        int32_t to;
        bool clears;
    };
    // Effects three apart form a family: 0 and 3, 1 and 4, 2 and 5. A change between families must
    // wipe the memory.
    const Case cases[] = {{1, 4, false}, {2, 4, true}, {0, 3, false},
                          {5, 2, false}, {4, 5, true}, {3, 1, true}};
    std::vector<float> in(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) in[i] = 0.3f * std::sin(0.2f * static_cast<float>(i));
    for (const Case& c : cases) {
        part->Init(memory.data());
        part->SetEffect(c.from);
        patch.position = 0.7f;
        for (int b = 0; b < 200; ++b) Block(State(60.0f, false), in.data());
        // Formants use no memory: give the delay effects something to remember regardless.
        memory[5] = 1234;
        // Taken after the last audio block, so a difference found later can come from the effect
        // change alone.
        const std::vector<uint16_t> snapshot = memory;

        part->SetEffect(c.to);
        // SetEffect just marks the wipe as pending; the next Process call carries it out.
        EXPECT_EQ(part->clearEffectsPending(), c.clears) << c.from << "->" << c.to;
        // An empty block performs a pending wipe without writing new audio to the memory, which
        // keeps the comparison with the snapshot exact.
        Block(State(60.0f, false), in.data(), 0);
        EXPECT_FALSE(part->clearEffectsPending());
        if (c.clears) {
            for (uint16_t v : memory) ASSERT_EQ(v, 0u) << c.from << "->" << c.to;
        } else {
            EXPECT_EQ(memory, snapshot) << c.from << "->" << c.to;
        }
    }
}

TEST_F(EnsemblePartTest, PendingWipeSurvivesAReturnToTheFamily) {
    part->SetEffect(2);
    part->SetEffect(4);
    part->SetEffect(1);
    // Going from 4 to 1 stays within a family and needs no wipe of its own, but it must not cancel
    // the one still owed from the change before.
    EXPECT_TRUE(part->clearEffectsPending());
}

TEST_F(EnsemblePartTest, EveryEffectStaysFiniteAndBounded) {
    for (int32_t effect = 0; effect < EnsemblePart::kNumEffects; ++effect) {
        for (bool withMemory : {true, false}) {
            // The part must also run with no effect memory at all, whichever effect is chosen.
            part->Init(withMemory ? memory.data() : nullptr);
            part->SetPolyphony(2);
            part->SetEffect(effect);
            patch.position = 0.8f;
            patch.brightness = 0.6f;
            patch.damping = 0.6f;
            const Output y = Play(48.0f, true, 5, 400);
            ASSERT_TRUE(reson_test::AllFinite(y.out)) << effect;
            ASSERT_TRUE(reson_test::AllFinite(y.aux)) << effect;
            // Guards against an effect that passes the finite and bounded checks by putting out
            // silence.
            EXPECT_GT(reson_test::Energy(y.out, 0, y.out.size()), 1e-3) << effect;
            for (float v : y.out) ASSERT_LT(std::fabs(v), 1.5f) << effect;
        }
    }
}

TEST_F(EnsemblePartTest, FormantFilterPassesTheVowelsFormantsAndPansThem) {
    // Sends a sine through the filter in place, with aux starting at zero, and returns the energy
    // of both sides over the second half, once the filter has settled.
    const auto through = [&](float hz) {
        std::vector<float> out(4800), aux(4800);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * hz / 48000.0f * static_cast<float>(i));
        part->ProcessFormantFilter(0.0f, 1.0f, 25.0f, out.data(), aux.data(), out.size());
        return std::make_pair(reson_test::Energy(out, 2400, 4800), reson_test::Energy(aux, 2400, 4800));
    };
    const auto first = through(700.0f);
    // Resets the part between tones so that ringing from one does not count towards the next.
    part->Init(memory.data());
    const auto off = through(5000.0f);
    part->Init(memory.data());
    const auto third = through(2400.0f);
    // Compares total energy over both sides, so the panning checked below does not affect this
    // result.
    EXPECT_GT(first.first + first.second, 100.0 * (off.first + off.second));
    EXPECT_GT(first.second, 4.0 * first.first); // the first formant leans to the aux side
    EXPECT_GT(third.first, 4.0 * third.second); // the third to the main side
}

} // namespace
