/*
 * Tests the modal resonator from two sides: the coefficients its settings produce, and the sound
 * it makes when struck. Coefficient tests call ComputeFilters after the setters and then read the
 * filters; sound tests go through Process, mostly by way of Ring. The last test runs a simple
 * scalar version beside the resonator, sharing its coefficients but not its filter states, and
 * wants the same bits from both. Filter states and pickup position last from call to call, so the
 * order of calls matters within a test.
 */
#include "reson/Resonator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"
#include "dspkit/CosineOscillator.h"
#include "dspkit/Tangent.h"

namespace {

using reson_test::kBlock;

using reson_test::Output;

// Strikes the resonator with one impulse and renders `length` samples in 24-sample calls.
Output Ring(reson::Resonator& resonator, std::size_t length) {
    // The length has to be at least 1, since the impulse is written to sample 0. Filter states
    // aren't reset here, so calling this again on the same resonator strikes it while it may still
    // be ringing.
    Output result{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
    std::vector<float> in(length, 0.0f);
    in[0] = 1.0f;
    for (std::size_t i = 0; i < length; i += kBlock) {
        const std::size_t n = std::min(kBlock, length - i);
        resonator.Process(in.data() + i, result.out.data() + i, result.aux.data() + i, n);
    }
    return result;
}

reson::Resonator MakeResonator(float frequency) {
    reson::Resonator resonator;
    resonator.Init();
    resonator.SetFrequency(frequency);
    return resonator;
}

TEST(Resonator, InitSetsEveryFilterToTheDefaultRecord) {
    reson::Resonator resonator;
    resonator.Init();
    EXPECT_EQ(resonator.resolution(), 64);
    for (int i = 0; i < reson::Resonator::kMaxModes; ++i) {
        // The three numbers belong together: h is 1 / (1 + r * g + g * g), which comes to about
        // 0.9987 for these g and r.
        EXPECT_EQ(resonator.filter(i).g, 0.03142751f);
        EXPECT_EQ(resonator.filter(i).r, 0.01f);
        EXPECT_EQ(resonator.filter(i).h, 0.9986998f);
    }
}

TEST(Resonator, ModesAreCountedBelowTheLimit) {
    struct Case {
        float frequency;
        int resolution;
        int expectedModes;
    };
    // The limit is exclusive. At 0.1 the fifth harmonic would be 0.5 and is left out, and a
    // fundamental of exactly 0.49 already counts no modes.
    const Case cases[] = {
        {0.001f, 64, 64}, // low note: every filter sounds
        {0.001f, 12, 12}, // four-voice resolution
        {0.1f, 64, 4},    // harmonics 0.1 .. 0.4 fit under 0.49
        {0.49f, 64, 0},   // the fundamental itself is parked
        {0.6f, 64, 0},
    };
    for (const Case& c : cases) {
        reson::Resonator resonator = MakeResonator(c.frequency);
        resonator.SetStructure(0.27f); // harmonic
        resonator.SetResolution(c.resolution);
        EXPECT_EQ(resonator.ComputeFilters(), c.expectedModes) << c.frequency << " / " << c.resolution;
    }
}

TEST(Resonator, FundamentalAtOrAboveTheLimitIsSilent) {
    for (float frequency : {0.49f, 0.5f, 0.75f}) {
        reson::Resonator resonator = MakeResonator(frequency);
        const Output y = Ring(resonator, 480);
        for (std::size_t i = 0; i < y.out.size(); ++i) {
            ASSERT_EQ(y.out[i], 0.0f) << frequency;
            ASSERT_EQ(y.aux[i], 0.0f) << frequency;
        }
    }
}

TEST(Resonator, NonFiniteFrequencyIsParkedAndSilent) {
    reson::Resonator resonator = MakeResonator(std::numeric_limits<float>::quiet_NaN());
    // NaN fails every ordered comparison, so it must not slip past the limit check and be counted
    // as a playable pitch.
    EXPECT_EQ(resonator.ComputeFilters(), 0);
    const Output y = Ring(resonator, 240);
    for (float v : y.out) ASSERT_EQ(v, 0.0f);
    // The filters stay usable once the pitch is sound again.
    resonator.SetFrequency(0.01f);
    // The second strike uses the same filters on purpose. A NaN that had entered their feedback
    // states would stay there and spoil this output.
    const Output again = Ring(resonator, 480);
    EXPECT_TRUE(reson_test::AllFinite(again.out));
    EXPECT_GT(reson_test::Energy(again.out, 0, 480), 0.0);
}

TEST(Resonator, ResolutionLimitsTheFiltersThatAreComputed) {
    reson::Resonator resonator = MakeResonator(0.001f);
    resonator.SetResolution(12);
    EXPECT_LE(resonator.ComputeFilters(), 12);
    // Filter 11 is the last of the twelve and must have moved away from its initial value. Those
    // from 12 on still hold it, because this resonator has computed its filters just once, at the
    // lower resolution.
    EXPECT_NE(resonator.filter(11).g, dspkit::Svf::kInitialG);
    for (int i = 12; i < reson::Resonator::kMaxModes; ++i)
        EXPECT_EQ(resonator.filter(i).g, dspkit::Svf::kInitialG) << i;
}

TEST(Resonator, StructureJustAboveAQuarterIsExactlyHarmonic) {
    // The 64th harmonic is 0.192, well under the 0.49 limit, so all 64 filters can be compared.
    const float f = 0.003f;
    // Up to table entry 76 (0.297); above it the interpolation already leans toward the stretch.
    for (float structure : {0.25f, 0.27f, 0.296f}) {
        reson::Resonator resonator = MakeResonator(f);
        resonator.SetStructure(structure);
        resonator.ComputeFilters();
        float harmonic = f;
        for (int i = 0; i < 64; ++i) {
            ASSERT_FLOAT_EQ(resonator.filter(i).g, dspkit::TanMedium(harmonic)) << structure << " mode " << i;
            harmonic += f;
        }
    }
}

TEST(Resonator, StiffStructuresStretchAndSoftOnesCompressThePartials) {
    const float f = 0.003f;
    reson::Resonator stiff = MakeResonator(f);
    stiff.SetStructure(0.8f);
    stiff.ComputeFilters();
    reson::Resonator soft = MakeResonator(f);
    soft.SetStructure(0.1f);
    soft.ComputeFilters();
    EXPECT_FLOAT_EQ(stiff.filter(0).g, dspkit::TanMedium(f));
    // The count starts at 1 because stretching leaves the fundamental in place. The tangent rises
    // with frequency in this range, so a larger g means a higher partial, and the small margin
    // keeps rounding from passing for a shift.
    for (int i = 1; i < 20; ++i) {
        const float harmonic = dspkit::TanMedium(f * static_cast<float>(i + 1));
        EXPECT_GT(stiff.filter(i).g, harmonic * 1.0001f) << i;
        EXPECT_LT(soft.filter(i).g, harmonic * 0.9999f) << i;
    }
}

TEST(Resonator, FullDampingGivesQOfFiveMillionAtTheFundamental) {
    const float f = 0.01f;
    reson::Resonator resonator = MakeResonator(f);
    resonator.SetDamping(1.0f);
    resonator.ComputeFilters();
    // The Q is 500 * 10^4 = 5,000,000. With f = 0.01 the product is 50000, so r comes to about
    // 0.00002.
    EXPECT_FLOAT_EQ(resonator.filter(0).r, 1.0f / (1.0f + f * 500.0f * 1.0e4f));
}

TEST(Resonator, MoreDampingRingsLonger) {
    auto tailEnergy = [](float damping) {
        reson::Resonator resonator = MakeResonator(0.01f);
        resonator.SetDamping(damping);
        const Output y = Ring(resonator, 9600);
        // Dividing the late half's energy by the early half's takes out the overall loudness, so
        // the settings are compared by decay alone.
        return reson_test::Energy(y.out, 4800, 9600) / reson_test::Energy(y.out, 0, 4800);
    };
    EXPECT_LT(tailEnergy(0.1f), tailEnergy(0.5f));
    EXPECT_LT(tailEnergy(0.5f), tailEnergy(0.9f));
}

TEST(Resonator, RingsAtTheFundamentalOnOutAndTheSecondHarmonicOnAux) {
    const float f = 0.01f;
    reson::Resonator resonator = MakeResonator(f);
    resonator.SetStructure(0.27f);
    resonator.SetDamping(0.7f);
    // The position stays away from 0.5, where aux falls silent and the second harmonic couldn't be
    // measured.
    resonator.SetPosition(0.1f);
    const Output y = Ring(resonator, 4800);
    ASSERT_TRUE(reson_test::AllFinite(y.out));
    // out sums modes 0, 2, 4... (harmonics 1, 3, 5), aux modes 1, 3, 5... (harmonics 2, 4, 6).
    EXPECT_GT(reson_test::ToneLevel(y.out, f), 10.0 * reson_test::ToneLevel(y.out, 2 * f));
    EXPECT_GT(reson_test::ToneLevel(y.aux, 2 * f), 10.0 * reson_test::ToneLevel(y.aux, f));
    EXPECT_GT(reson_test::ToneLevel(y.out, 3 * f), 10.0 * reson_test::ToneLevel(y.out, 2 * f));
}

TEST(Resonator, PickupAtTheMiddleCancelsEverySecondMode) {
    reson::Resonator resonator = MakeResonator(0.01f);
    resonator.SetPosition(0.5f);
    // The first call glides the pickup from its initial place; from then on it sits at 0.5.
    std::vector<float> in(kBlock, 0.0f), out(kBlock), aux(kBlock);
    in[0] = 1.0f;
    // The aux output of this call isn't checked: the pickup is still on its way to 0.5, so the
    // modes feeding aux are not yet cancelled.
    resonator.Process(in.data(), out.data(), aux.data(), kBlock);
    EXPECT_FLOAT_EQ(resonator.previousPosition(), 0.5f);
    // With the input cleared, the later calls hear just the ringing that the impulse left in the
    // filters.
    std::fill(in.begin(), in.end(), 0.0f);
    for (int call = 0; call < 20; ++call) {
        resonator.Process(in.data(), out.data(), aux.data(), kBlock);
        for (std::size_t i = 0; i < kBlock; ++i) ASSERT_EQ(aux[i], 0.0f);
    }
    // The buffer holds the last of the 20 calls, so this also shows that the silence on aux isn't
    // due to the resonator having died away.
    EXPECT_GT(reson_test::Energy(out, 0, kBlock), 0.0);
}

TEST(Resonator, PositionGlidesAcrossTheCall) {
    reson::Resonator resonator = MakeResonator(0.01f);
    resonator.SetPosition(0.3f);
    std::vector<float> in(kBlock, 0.0f), out(kBlock), aux(kBlock);
    resonator.Process(in.data(), out.data(), aux.data(), kBlock);
    // The position is reached by adding 24 small steps, so rounding may leave it slightly off the
    // target.
    EXPECT_NEAR(resonator.previousPosition(), 0.3f, 1e-6f);
    resonator.SetPosition(0.6f);
    // The glide step is the distance divided by the sample count, so an empty call has to leave
    // before that division. The new target of 0.6 then waits for the next call that has samples.
    resonator.Process(in.data(), out.data(), aux.data(), 0); // nothing to render, nothing moves
    EXPECT_NEAR(resonator.previousPosition(), 0.3f, 1e-6f);
}

// The resonator as one plain loop: per sample, every mode's filter in turn, weighted by a pickup
// oscillator started afresh, summed mode by mode. It keeps its own filter states and takes the
// coefficients the resonator computed.
class PlainResonator {
public:
    // Call this with the settings already made on the resonator, and pass the same position that
    // was given to its SetPosition, because the plain loop has no other way to learn it.
    void Process(reson::Resonator& resonator, float position, const float* in, float* out, float* aux,
                 std::size_t n) {
        const int modes = resonator.ComputeFilters();
        // All the filters are copied, not just the counted modes, since an odd count makes the
        // loop below use the one above. With 13 modes the last pair is 12 and 13.
        for (int i = 0; i < reson::Resonator::kMaxModes; ++i) {
            const dspkit::Svf f = resonator.filter(i);
            filters_[static_cast<std::size_t>(i)].SetGRH(f.g, f.r, f.h);
        }
        // This comes after the coefficients are taken over but before the division by n, and
        // leaves the pickup where it was.
        if (n == 0) return;
        const float step = (position - previous_) / static_cast<float>(n);
        float p = previous_;
        for (std::size_t s = 0; s < n; ++s) {
            // The step is added before use, so the first sample has already moved and the last one
            // arrives at the target. From 0.1 to 0.34 over 24 samples, the first uses 0.11.
            p += step;
            dspkit::CosineOscillator pickup;
            // The weights depend on the position, which changes with each sample, so the
            // oscillator starts again at mode 0 every time.
            pickup.Init(p);
            const float input = in[s] * 0.125f;
            // The names go by harmonic, not by index: odd gathers modes 0, 2, 4, which are
            // harmonics 1, 3, 5.
            float odd = 0.0f;
            float even = 0.0f;
            for (int i = 0; i < modes; i += 2) {
                // Each mode takes exactly one Next call, in mode order. Swapping these two lines
                // would give the modes each other's weights.
                odd += pickup.Next() * filters_[static_cast<std::size_t>(i)].BandPass(input);
                even += pickup.Next() * filters_[static_cast<std::size_t>(i + 1)].BandPass(input);
            }
            out[s] = modes < 1 ? 0.0f : odd;
            aux[s] = modes < 1 ? 0.0f : even;
        }
        // Keeps the summed value instead of the target, so its rounding carries into the next
        // step. Storing position here could change the last bits of later samples.
        previous_ = p;
    }

private:
    std::array<dspkit::Svf, reson::Resonator::kMaxModes> filters_{};
    float previous_ = 0.0f;
};

// Every sample of the vector resonator equals the plain loop's to the bit, whatever the number of
// modes (odd counts ring the parked filter above), the call length, and whether the pickup stands
// still or glides; settings change between calls as a playing part changes them.
TEST(Resonator, SamplesMatchThePlainLoopToTheBit) {
    struct Case {
        float frequency;
        int resolution;
        std::size_t callLength;
    };
    const Case cases[] = {
        {0.002f, 12, 24}, {0.002f, 60, 24}, {0.002f, 64, 7}, {0.03f, 64, 24},
        {0.0211f, 13, 5}, {0.002f, 28, 50}, {0.1f, 64, 1},   {0.002f, 16, 24},
    };
    for (const Case& c : cases) {
        reson::Resonator resonator = MakeResonator(c.frequency);
        resonator.SetResolution(c.resolution);
        PlainResonator plain;
        const std::size_t length = 4800;
        std::vector<float> in(length, 0.0f);
        // The noise has its own seed, restarted for each case, so the input is the same in all of
        // them and doesn't depend on the shared generator.
        uint32_t seed = 1;
        for (std::size_t i = 0; i < length; i += 700) in[i] = 1.0f;
        for (std::size_t i = 2000; i < 2400; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and taking
            // off 0.5 gives values from -0.5 up to, but not including, 0.5.
            in[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        std::vector<float> out(length), aux(length), plainOut(length), plainAux(length);
        std::size_t call = 0;
        for (std::size_t i = 0; i < length; i += c.callLength, ++call) {
            const std::size_t n = std::min(c.callLength, length - i);
            // The pickup glides for a while, then stands still; the tone moves now and then.
            const float position = call < 60 ? 0.1f + 0.01f * static_cast<float>(call) : 0.35f;
            resonator.SetPosition(position);
            // In 24-sample calls this happens at calls 39, 79, 119, 159 and 199, with structures
            // 0.178, 0.258, 0.338, 0.418 and 0.498, so the partials go from compressed through
            // harmonic to stretched.
            if (call % 40 == 39) {
                resonator.SetStructure(0.1f + 0.002f * static_cast<float>(call % 300));
                resonator.SetBrightness(0.8f);
                resonator.SetDamping(0.6f);
            }
            plain.Process(resonator, position, in.data() + i, plainOut.data() + i, plainAux.data() + i, n);
            resonator.Process(in.data() + i, out.data() + i, aux.data() + i, n);
        }
        for (std::size_t i = 0; i < length; ++i) {
            // Comparing bits is stricter than comparing floats, where 0.0 and -0.0 count as equal.
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(plainOut[i]))
                << c.frequency << " / " << c.resolution << " / " << c.callLength << " at " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(aux[i]), std::bit_cast<uint32_t>(plainAux[i]))
                << c.frequency << " / " << c.resolution << " / " << c.callLength << " at " << i;
        }
        // Two silent outputs would match as well, so the run has to have made some sound.
        EXPECT_GT(reson_test::Energy(out, 0, length), 0.0);
    }
}

} // namespace
