/*
 * Tests one exciter slot on its own: given a kind, a note and a few controls, it fills a buffer
 * with a sine, a morphing wave, sampled noise, a modal exciter model or the external voice input.
 * MakeSource sets the rate and kind and then starts the note, and Render pulls the signal in
 * blocks of up to 24 samples. Expected output comes from closed formulas, from a reference exciter
 * run beside the slot, or from properties such as duty cycle and largest step. The random kinds
 * draw from one generator shared by the whole program, so tests that need exact values seed it
 * first.
 */
#include "exciters/ExciterSource.h"
#include "ExcitersNonFinite.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Random.h"
#include "exciters/ExciterTables.h"
#include "reson/Exciter.h"

namespace {

using namespace Orvane;

using exciters_test::kInf;
using exciters_test::kNaN;

ExciterSource MakeSource(int32_t kind, float note = 69.0f, float rate = 48000.0f) {
    ExciterSource source;
    source.SetSampleRate(rate);
    source.SetKind(kind);
    source.Start(note, 1.0f);
    return source;
}

// Renders `length` samples in 24-sample blocks.
std::vector<float> Render(ExciterSource& source, std::size_t length) {
    // The last block may be short: 1000 samples make 41 full blocks and one of 16.
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; i += 24)
        source.Render(out.data() + i, std::min<std::size_t>(24, length - i));
    return out;
}

// Cycles per sample at 48 kHz: note 69 gives 440 / 48000 = 0.00917, and 12 semitones more double
// it.
float NoteIncrement(float note) { return std::exp2((note - 69.0f) / 12.0f) * 440.0f / 48000.0f; }

TEST(ExciterSourceKinds, InactiveOrOffSlotsAreSilent) {
    ExciterSource inactive;
    inactive.SetSampleRate(48000.0f);
    inactive.SetKind(kSlotMorph);
    ExciterSource off = MakeSource(kSlotOff);
    ExciterSource unknown = MakeSource(42);
    for (ExciterSource* source : {&inactive, &off, &unknown}) {
        // The buffer is filled with 7 beforehand, so a silent slot has to write zeros and not
        // merely return.
        std::vector<float> out(24, 7.0f);
        source->Render(out.data(), out.size());
        for (float x : out) EXPECT_EQ(x, 0.0f);
    }
}

TEST(ExciterSourceKinds, SinesFollowHostRateOrSlotNote) {
    struct Case {
        const char* name;
        int32_t kind;
        float note, rate, increment;
    };
    const Case cases[] = {
        {"fixed 220 Hz at 44.1 kHz", kSlotFixedSine, 30.0f, 44100.0f, 220.0f / 44100.0f},
        {"fixed 220 Hz at 96 kHz", kSlotFixedSine, 30.0f, 96000.0f, 220.0f / 96000.0f},
        // Slot notes are framed at 48 kHz, so the host rate does not enter.
        {"note 69 at 96 kHz", kSlotNoteSine, 69.0f, 96000.0f, 440.0f / 48000.0f},
        {"note 81 at 44.1 kHz", kSlotNoteSine, 81.0f, 44100.0f, 880.0f / 48000.0f},
    };
    for (const Case& c : cases) {
        ExciterSource source = MakeSource(c.kind, c.note, c.rate);
        const auto out = Render(source, 480);
        EXPECT_FLOAT_EQ(source.phaseIncrement(), c.increment) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The reference phase is computed afresh in double for each sample. The tolerance
            // leaves room for the rounding that the slot gathers by adding up its phase in single
            // precision.
            const double phase = std::fmod(static_cast<double>(i) * c.increment, 1.0);
            ASSERT_NEAR(out[i], 0.25 * std::sin(2.0 * std::numbers::pi * phase), 2e-4)
                << c.name << ", sample " << i;
        }
    }
}

TEST(ExciterSourceMorph, WaveZeroIsTheSlotSine) {
    ExciterSource morph = MakeSource(kSlotMorph, 57.0f);
    ExciterSource sine = MakeSource(kSlotNoteSine, 57.0f);
    const auto a = Render(morph, 960);
    const auto b = Render(sine, 960);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(morph.phaseIncrement(), NoteIncrement(57.0f));
}

TEST(ExciterSourceMorph, PulseDutyFollowsWaveAndPulseWidth) {
    struct Case {
        // Over the last quarter the width runs from 0.1 to 0.5, so 0.875 gives 0.3. The pulse
        // width control multiplies it, 0.5 * 0.2 = 0.1, and 0.02 is the floor.
        float wave, pulseWidth, duty;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.5f},                        // square at the end of the sweep
        {1.0f, 0.2f, 0.1f},                        // narrowed by the pulse width control
        {0.75f, 1.0f, 0.1f},                       // start of the last quarter: the narrowest pulse
        {0.875f, 1.0f, 0.3f}, {1.0f, 0.0f, 0.02f}, // never narrower than 2 %
    };
    for (const Case& c : cases) {
        ExciterSource source = MakeSource(kSlotMorph, 33.0f); // 55 Hz: 873 samples a cycle
        source.SetWave(c.wave);
        source.SetPulseWidth(c.pulseWidth);
        const auto out = Render(source, 48000);
        std::size_t low = 0;
        for (float x : out) {
            ASSERT_LE(std::fabs(x), 0.5f);
            // The pulse is negative for the first part of its cycle, so the share of negative
            // samples is the duty. 48000 samples hold 55 whole cycles, which keeps a partial cycle
            // from skewing it.
            low += x < 0.0f ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<double>(low) / static_cast<double>(out.size()), c.duty, 0.005)
            << "wave " << c.wave << ", width " << c.pulseWidth;
    }
}

TEST(ExciterSourceMorph, SawToPulseQuarterNarrowsThePulse) {
    // wave 0.625: half saw, half pulse of width 0.3; the pulse's rising edge sits 0.3 into the cycle.
    ExciterSource source = MakeSource(kSlotMorph, 33.0f);
    source.SetWave(0.625f);
    const auto out = Render(source, 1000);
    const auto edge = static_cast<std::size_t>(0.3f / NoteIncrement(33.0f));
    // A full pulse jumps by 0.5, and at half weight by 0.25. Three samples either side of the edge
    // at index 261 (0.3 / 0.001146) step clear of its smoothing.
    EXPECT_NEAR(out[edge + 3] - out[edge - 3], 0.25f, 0.02f);
    EXPECT_NEAR(out[edge - 3] - out[edge - 9], 0.0f, 0.01f); // only the gentle saw slope
}

TEST(ExciterSourceMorph, EdgesAreBandLimited) {
    // A naive saw or square jumps by its full height (0.5 after scaling) in one sample; the
    // smoothed step spreads the jump over two samples, so no step reaches 0.4.
    for (float wave : {0.5f, 1.0f}) {
        ExciterSource source = MakeSource(kSlotMorph, 69.0f);
        source.SetWave(wave);
        const auto out = Render(source, 4800);
        float largestStep = 0.0f;
        for (std::size_t i = 1; i < out.size(); ++i) {
            largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
        }
        EXPECT_LT(largestStep, 0.4f) << "wave " << wave;
        // The lower bound makes sure there is still an edge: a wave dulled into a slow ramp would
        // pass the first check alone.
        EXPECT_GT(largestStep, 0.2f) << "wave " << wave;
    }
}

TEST(ExciterSourceSampleHold, RateSetsTheStepRate) {
    const float f0 = NoteIncrement(69.0f);
    struct Case {
        // Up to rate 0.75 the increment is f0 * 2^(5.333 * rate), reaching 16 f0. From there it
        // moves geometrically towards 1, so 0.875 gives the square root of 16 f0, about 0.383. At
        // note 117, 16 f0 is 2.35 and is held at 1.
        float note, rate, increment;
    };
    const Case cases[] = {
        {69.0f, 0.0f, f0},          {69.0f, 0.5f, std::exp2(5.3333335f * 0.5f) * f0},
        {69.0f, 0.75f, 16.0f * f0}, {69.0f, 0.875f, std::pow(16.0f * f0, 0.5f)},
        {69.0f, 1.0f, 1.0f},        {117.0f, 0.9f, 1.0f}, // 16 f0 above 1: every sample
        {117.0f, 0.75f, 1.0f},                            // capped at one step a sample
    };
    for (const Case& c : cases) {
        ExciterSource source = MakeSource(kSlotSampleHold, c.note);
        source.SetRate(c.rate);
        Render(source, 24);
        EXPECT_NEAR(source.phaseIncrement(), c.increment, 1e-6f * c.increment)
            << "note " << c.note << ", rate " << c.rate;
    }
}

TEST(ExciterSourceSampleHold, HoldsStepsAndSmoothsThem) {
    ExciterSource held = MakeSource(kSlotSampleHold, 69.0f);
    const auto steps = Render(held, 4800);
    std::size_t changes = 0;
    // (Landing on a new value may take one more rounding step of a few ulps.)
    for (std::size_t i = 1; i < steps.size(); ++i)
        changes += std::fabs(steps[i] - steps[i - 1]) > 1e-6f ? 1 : 0;
    // At rate 0 a new value is taken once per cycle of the note: 4800 * 440 / 48000 = 44 changes,
    // give or take the ends.
    EXPECT_NEAR(static_cast<double>(changes), 4800.0 * 440.0 / 48000.0, 2.0);
    for (float x : steps) {
        ASSERT_GE(x, -0.25f);
        ASSERT_LT(x, 0.25f);
    }

    ExciterSource smooth = MakeSource(kSlotSampleHold, 69.0f);
    smooth.SetStepSmoothing(1.0f); // glide coefficient = step increment
    const auto glide = Render(smooth, 4800);
    // Values lie within -0.25 to 0.25, so the glide is never more than 0.5 from its target and
    // moves by at most that times the coefficient, about 0.0046 a sample. The 0.1 % is rounding
    // slack.
    const float maxStep = 0.5f * NoteIncrement(69.0f) * 1.001f;
    for (std::size_t i = 1; i < glide.size(); ++i)
        ASSERT_LE(std::fabs(glide[i] - glide[i - 1]), maxStep) << i;
}

TEST(ExciterSourceSampleHold, FirstValueComesFromTheSharedGeneratorAfterEachStart) {
    const uint32_t seed = 12345u;
    dspkit::Random::Seed(seed);
    ExciterSource source = MakeSource(kSlotSampleHold, 40.0f);
    float out[24];
    source.Render(out, 24);
    // One step of the generator worked out by hand, wrapping at 32 bits, then mapped from 0..1 to
    // -1..1. It matches only if neither SetKind nor Start draws a number, since the seed was set
    // before both.
    const float first = dspkit::Random::WordToFloat(seed * 1664525u + 1013904223u) * 2.0f - 1.0f;
    EXPECT_FLOAT_EQ(out[0], 0.25f * first);

    source.Start(40.0f, 1.0f); // a new note draws again
    EXPECT_FALSE(source.sampleHoldStarted());
    // The state is read after Start and before Render, which pins the new draw to the first
    // rendered sample.
    const uint32_t before = dspkit::Random::State();
    source.Render(out, 1);
    EXPECT_FLOAT_EQ(out[0],
                    0.25f * (dspkit::Random::WordToFloat(before * 1664525u + 1013904223u) * 2.0f - 1.0f));
    EXPECT_EQ(source.phase(), NoteIncrement(40.0f)); // the phase restarted from 0
}

TEST(ExciterSourceModal, KindsDriveTheMatchingExciterModelWithItsGain) {
    // The loop relies on the modal kinds being consecutive and in the same order as the exciter's
    // models, so kind - kSlotMallet is the model number.
    for (int32_t kind = kSlotMallet; kind <= kSlotNoise; ++kind) {
        dspkit::Random::Seed(777u);
        ExciterSource source = MakeSource(kind);
        source.SetWave(0.4f);
        source.SetPulseWidth(0.6f);
        EXPECT_TRUE(source.exciterReady());
        source.RequestRisingEdge();
        const auto out = Render(source, 24 * 40);
        EXPECT_FALSE(source.risingEdgePending());

        // Both runs must start from the same seed and run one after the other: they share the
        // generator, so interleaving them would give each different numbers.
        dspkit::Random::Seed(777u);
        reson::Exciter reference;
        reference.Init();
        reference.SetModel(kind - kSlotMallet);
        // Wave 0.4 maps to a timbre of 0.3 + 0.7 * 0.4 = 0.58; the pulse width goes to the
        // parameter unchanged.
        reference.SetTimbre(0.4f * 0.7f + 0.3f);
        reference.SetParameter(0.6f);
        std::vector<float> expected(out.size());
        for (std::size_t i = 0; i < expected.size(); i += 24) {
            // The gate stays on throughout, while the requested rising edge reaches only the first
            // block. Sending it again would strike the model anew every 24 samples.
            const uint8_t flags = reson::Exciter::kGate | (i == 0 ? reson::Exciter::kRisingEdge : 0);
            reference.Process(flags, expected.data() + i, 24);
        }
        const float gain = kModalModelGain[static_cast<std::size_t>(kind - kSlotMallet)];
        float energy = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_FLOAT_EQ(out[i], expected[i] * gain) << "kind " << kind << ", sample " << i;
            energy += out[i] * out[i];
        }
        // Guards against a hollow match in which slot and reference are both silent.
        EXPECT_GT(energy, 0.0f) << "kind " << kind;
    }
}

TEST(ExciterSourceModal, OnlyTheFirst24SamplesCarrySignal) {
    ExciterSource source = MakeSource(kSlotNoise);
    std::vector<float> out(40, 5.0f);
    // All 40 samples are asked for in one call; the model fills 24 and the rest must be
    // overwritten with zeros.
    source.Render(out.data(), out.size());
    for (std::size_t i = 24; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    EXPECT_NE(out[23], 0.0f);
}

TEST(ExciterSourceModal, ChangingKindRearmsTheModelButKeepsItsState) {
    ExciterSource source = MakeSource(kSlotMallet);
    source.RequestRisingEdge();
    // Setting the current kind again must not lose a strike that is still waiting; a real change,
    // as below, drops it.
    source.SetKind(kSlotMallet); // same kind: nothing changes
    EXPECT_TRUE(source.risingEdgePending());
    source.SetKind(kSlotFlow);
    EXPECT_FALSE(source.risingEdgePending());
    EXPECT_FALSE(source.sampleHoldStarted());
}

TEST(ExciterSourceExternal, CopiesTheVoiceInputAndPadsWithSilence) {
    const std::vector<float> input = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f};
    struct Case {
        const float* samples;
        std::size_t count;
        // How many samples should come through: the smaller count wins over the longer input, and
        // a null pointer gives none even when the count says 5.
        std::size_t copied;
    };
    const Case cases[] = {{input.data(), 5, 5}, {input.data(), 3, 3}, {nullptr, 5, 0}};
    for (const Case& c : cases) {
        ExciterSource source = MakeSource(kSlotExternalVoice);
        source.SetExternal(c.samples, c.count);
        std::vector<float> out(8, 9.0f);
        source.Render(out.data(), out.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < c.copied ? input[i] : 0.0f) << i;
        EXPECT_EQ(source.phaseIncrement(), 0.0f);
    }
}

TEST(ExciterSourceControls, ClampedAndNonFiniteValuesTakeNeutrals) {
    struct Case {
        // Wave, rate and step smoothing share one expected column. Infinity becomes 0 there
        // although 2 is clamped to 1, because non-finite input takes the neutral value instead of
        // the nearest limit; for pulse width the neutral is 1.
        float in, wave, pulseWidth;
    };
    const Case cases[] = {
        {0.3f, 0.3f, 0.3f}, {-1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 1.0f}, {kNaN, 0.0f, 1.0f}, {kInf, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        ExciterSource source;
        source.SetWave(c.in);
        source.SetPulseWidth(c.in);
        source.SetRate(c.in);
        source.SetStepSmoothing(c.in);
        EXPECT_EQ(source.wave(), c.wave) << c.in;
        EXPECT_EQ(source.rate(), c.wave) << c.in;
        EXPECT_EQ(source.stepSmoothing(), c.wave) << c.in;
        EXPECT_EQ(source.pulseWidth(), c.pulseWidth) << c.in;
    }
}

TEST(ExciterSourceControls, NonFiniteNoteKeepsTheOscillatorsFinite) {
    for (int32_t kind : {kSlotNoteSine, kSlotMorph, kSlotSampleHold}) {
        ExciterSource source = MakeSource(kind, kNaN);
        EXPECT_EQ(source.note(), 60.0f);
        for (float x : Render(source, 480)) ASSERT_TRUE(std::isfinite(x)) << "kind " << kind;
    }
    // Note 200 asks for about 17.7 cycles a sample, so taking off a single cycle would not bring
    // the phase back below 1.
    ExciterSource high = MakeSource(kSlotMorph, 200.0f); // more than a cycle per sample
    for (float x : Render(high, 480)) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GE(high.phase(), 0.0f);
    EXPECT_LT(high.phase(), 1.0f);
}

} // namespace
