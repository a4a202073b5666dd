/*
 * Exercises the two stages of ResonanceTamer, a multiband compressor and a spectral peak cutter,
 * each switched by one mask bit. The tests prepare an instance, run sine, noise or impulse buffers
 * through it in place, and then check the samples along with the gain, wet and bin-reduction
 * readouts. Since processing overwrites its input, a test that compares against the input copies
 * it first. The instance carries its state from one call to the next, so consecutive buffers act
 * as one continuous signal. PlainMultiband is an independent reference that the multiband stage
 * must match to the bit.
 */
#include "effects/ResonanceTamer.h"
#include "EffectsTestStereo.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace {

using Orvane::ResonanceTamer;

constexpr float kTamerRate = 48000.0f;
constexpr float kFullCutGain = 0.3548134f; // -9 dB

using effects_test::Stereo;

// The phase is computed from the absolute frame number, so passing the count of frames already
// played as phaseOffset continues an earlier tone without a jump. A jump would be a broadband
// click and would disturb both the envelopes and the spectrum.
Stereo Sine(size_t n, float hz, float amplitude, float rate = kTamerRate, size_t phaseOffset = 0) {
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i + phaseOffset) / rate;
        s.l[i] = s.r[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * t));
    }
    return s;
}

Stereo TamerNoise(size_t n, uint32_t seed) {
    Stereo s(n);
    for (size_t i = 0; i < n; ++i) {
        // The unsigned product wraps modulo 2^32, so a given seed yields the same sequence on
        // every run. The top 24 bits fit a float exactly and map to the range from -0.5 up to, but
        // not including, 0.5. Left and right take alternate draws and therefore differ.
        seed = seed * 1664525u + 1013904223u;
        s.l[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.r[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return s;
}

std::unique_ptr<ResonanceTamer> PreparedTamer(uint32_t mask, double rate = kTamerRate) {
    auto tamer = std::make_unique<ResonanceTamer>();
    tamer->Prepare(rate);
    tamer->SetMask(mask);
    return tamer;
}

// Processes in blocks of `block` frames, as the renderer would.
void ProcessAll(ResonanceTamer& tamer, Stereo& io, size_t block = 256) {
    for (size_t start = 0; start < io.l.size(); start += block) {
        // The last block is shortened to what remains: 1000 frames in blocks of 256 give three
        // full blocks and one of 232.
        const size_t n = std::min(block, io.l.size() - start);
        tamer.Process(io.l.data() + start, io.r.data() + start, static_cast<int32_t>(n));
    }
}

// Covers the half-open range from `from` to `to`. The range must not be empty, or the division
// becomes 0/0.
double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

TEST(ResonanceTamerMask, KeepsOnlyTheStageBits) {
    ResonanceTamer tamer;
    EXPECT_EQ(tamer.Mask(), 0u);
    tamer.SetMask(7);
    // Bit 0 belongs to neither stage, so 7 is stored as 6, and 1 on its own is stored as 0.
    EXPECT_EQ(tamer.Mask(), 6u);
    tamer.SetMask(1);
    EXPECT_EQ(tamer.Mask(), 0u);
    tamer.SetMultiband(true);
    tamer.SetSpectral(true);
    EXPECT_EQ(tamer.Mask(), 6u);
    tamer.SetMultiband(false);
    EXPECT_EQ(tamer.Mask(), ResonanceTamer::kSpectralBit);
}

TEST(ResonanceTamer, MaskZeroLeavesTheBlockUnchanged) {
    auto tamer = PreparedTamer(0);
    Stereo io = TamerNoise(4096, 1);
    const Stereo in = io;
    ProcessAll(*tamer, io);
    EXPECT_EQ(io.l, in.l);
    EXPECT_EQ(io.r, in.r);
    EXPECT_FALSE(tamer->MultibandActive());
    EXPECT_FALSE(tamer->SpectralActive());
}

// The envelope is a linear amplitude, not decibels. For example, 0.1259 is -18 dBFS, 6 dB over the
// threshold; at 3:1 only 2 dB of that remain, so the cut is 4 dB and the gain 10^(-4/20) = 0.631.
struct GainCase {
    float envelope;
    float gain;
};

class BandTargetGainCases : public ::testing::TestWithParam<GainCase> {};

TEST_P(BandTargetGainCases, ThreeToOneAboveMinus24DbfsAtMostNineDb) {
    EXPECT_NEAR(ResonanceTamer::BandTargetGain(GetParam().envelope), GetParam().gain, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Levels, BandTargetGainCases,
                         ::testing::Values(GainCase{0.0f, 1.0f},               // silence (log floor)
                                           GainCase{0.063f, 1.0f},             // just below -24 dBFS
                                           GainCase{0.125892541f, 0.6309573f}, // -18 dBFS: 4 dB cut
                                           GainCase{static_cast<float>(std::pow(10.0, -10.5 / 20.0)),
                                                    kFullCutGain},
                                           GainCase{0.9f, kFullCutGain})); // capped at 9 dB

TEST(ResonanceTamerMultiband, LoudBandIsCutToTheFullNineDb) {
    auto tamer = PreparedTamer(ResonanceTamer::kMultibandBit);
    // A level of -6 dBFS is 18 dB over the threshold, which would ask for a 12 dB cut, so the 9 dB
    // cap decides the result.
    Stereo io = Sine(48000, 1200.0f, 0.5f); // -6 dBFS at the fourth band's centre
    const Stereo in = io;
    ProcessAll(*tamer, io);
    EXPECT_TRUE(tamer->MultibandActive());
    EXPECT_NEAR(tamer->BandGain(3), kFullCutGain, 1e-4f);
    EXPECT_NEAR(tamer->BandGain(0), 1.0f, 1e-3f); // 110 Hz band barely hears 1200 Hz
    // Only the second half is measured, after the envelope and the smoothed gain have settled.
    const double ratio = Rms(io.l, 24000, 48000) / Rms(in.l, 24000, 48000);
    EXPECT_LT(ratio, 0.45); // neighbouring bands take a share of the cut too
    EXPECT_GT(ratio, 0.1);
}

TEST(ResonanceTamerMultiband, QuietSignalPassesBitExact) {
    auto tamer = PreparedTamer(ResonanceTamer::kMultibandBit);
    // 0.03 is about -30.5 dBFS, under the -24 dBFS threshold. The gain then stays at exactly 1,
    // which is why equality can be tested without a tolerance.
    Stereo io = Sine(24000, 1200.0f, 0.03f);
    const Stereo in = io;
    ProcessAll(*tamer, io);
    EXPECT_EQ(io.l, in.l);
    EXPECT_EQ(tamer->BandGain(3), 1.0f);
}

TEST(ResonanceTamerMultiband, SwitchedOffFadesBackToUnityThenStops) {
    auto tamer = PreparedTamer(ResonanceTamer::kMultibandBit);
    Stereo loud = Sine(24000, 250.0f, 0.8f);
    ProcessAll(*tamer, loud);
    ASSERT_LT(tamer->BandGain(1), 0.5f);
    tamer->SetMultiband(false);
    // 24000 frames hold exactly 125 cycles of 250 Hz, so starting again at phase zero continues
    // the tone. The 256 frames last about 5 ms, too short for the gain to return to unity.
    Stereo io = Sine(256, 250.0f, 0.8f);
    ProcessAll(*tamer, io);
    EXPECT_TRUE(tamer->MultibandActive()); // still fading
    Stereo rest = Sine(24000, 250.0f, 0.8f, kTamerRate, 256);
    ProcessAll(*tamer, rest);
    EXPECT_FALSE(tamer->MultibandActive());
    Stereo after = TamerNoise(512, 2);
    const Stereo in = after;
    ProcessAll(*tamer, after);
    EXPECT_EQ(after.l, in.l);
}

TEST(ResonanceTamerSpectral, WaitsOneFrameLengthThenCrossfadesToTheDelayedSignal) {
    // Impulses far enough apart that each analysis frame holds at most one: their spectrum is flat,
    // so nothing is cut and the processed signal is the input 1024 frames later.
    auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit);
    Stereo io(8000);
    std::vector<size_t> impulses;
    // The spacing of 1500 exceeds the delay of 1024, so an impulse and the delayed copy of another
    // never land on the same frame and each can be checked alone.
    for (size_t t = 100; t < io.l.size(); t += 1500) {
        io.l[t] = io.r[t] = 1.0f;
        impulses.push_back(t);
    }
    const Stereo in = io;
    // Blocks of 100 do not divide 1024, so the startup wait ends in the middle of a block.
    ProcessAll(*tamer, io, 100);

    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(io.l[i], in.l[i]) << i;
    // Expected wet share: zero for frames 0 to 1023, then rising by 1/2400 per frame. The impulse
    // at 1600 meets a wet share of 577/2400 = 0.24, so 0.76 of it remains in place, while its copy
    // at 2624 comes through at 1601/2400 = 0.667.
    auto wetAt = [](size_t frame) {
        return frame < 1024 ? 0.0f : std::min(1.0f, (frame - 1023.0f) / 2400.0f);
    };
    for (size_t t : impulses) {
        EXPECT_NEAR(io.l[t], 1.0f - wetAt(t), 1e-4f) << t;
        if (t + 1024 < io.l.size()) {
            EXPECT_NEAR(io.l[t + 1024], wetAt(t + 1024), 1e-4f) << t + 1024;
        }
    }
    EXPECT_EQ(tamer->Wet(), 1.0f);
    for (int32_t m = 0; m < ResonanceTamer::kBins; ++m) EXPECT_EQ(tamer->BinReductionDb(m), 0.0f) << m;
}

TEST(ResonanceTamerSpectral, WetRampTakesFiftyMilliseconds) {
    auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit);
    Stereo io(1);
    // One frame per call makes the wet level readable at an exact frame. 1024 frames use up the
    // wait, and 2400 more at 48 kHz are the 50 ms ramp.
    for (int frame = 0; frame < 1024; ++frame) tamer->Process(io.l.data(), io.r.data(), 1);
    EXPECT_EQ(tamer->Wet(), 0.0f);
    for (int frame = 0; frame < 1200; ++frame) tamer->Process(io.l.data(), io.r.data(), 1);
    EXPECT_NEAR(tamer->Wet(), 0.5f, 1e-4f);
    for (int frame = 0; frame < 1200; ++frame) tamer->Process(io.l.data(), io.r.data(), 1);
    EXPECT_NEAR(tamer->Wet(), 1.0f, 1e-4f);
}

TEST(ResonanceTamerSpectral, CutsAStandingToneByEighteenDbAndReleasesPerHop) {
    auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit);
    const float binHz = kTamerRate / 1024.0f;
    // At bin 100 the tone makes 100 whole cycles in 1024 frames, so its energy is centred on that
    // bin. The length of 9216 is 36 hops of 256, which keeps the later 256-frame blocks aligned
    // with the hops.
    Stereo tone = Sine(9216, 100.0f * binHz, 0.5f);
    ProcessAll(*tamer, tone);
    EXPECT_EQ(tamer->BinReductionDb(100), 18.0f);
    EXPECT_EQ(tamer->BinReductionDb(300), 0.0f);
    Stereo nextHop = Sine(256, 100.0f * binHz, 0.5f, kTamerRate, 9216);
    ProcessAll(*tamer, nextHop);
    EXPECT_EQ(tamer->BinReductionDb(100), 18.0f); // a steady peak's cut holds from hop to hop
    // The tamed tone is quieter than the untouched one by most of the cut.
    EXPECT_LT(Rms(tone.l, 6000, 9216), 0.5 / std::sqrt(2.0) * 0.3);

    // Once the tone has left the analysis window the cut decays by 0.85 per hop.
    Stereo silence(1024);
    // The analysis window spans 1024 frames, so after this much silence none of the tone is left
    // in it. Each following 256-frame block then triggers one release step.
    ProcessAll(*tamer, silence);
    float previous = tamer->BinReductionDb(100);
    ASSERT_GT(previous, 0.0f);
    for (int hop = 0; hop < 4; ++hop) {
        Stereo block(256);
        ProcessAll(*tamer, block);
        EXPECT_FLOAT_EQ(tamer->BinReductionDb(100), previous * 0.85f) << hop;
        previous = tamer->BinReductionDb(100);
    }
}

TEST(ResonanceTamerSpectral, QuietBinsAreNeverCut) {
    auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit);
    // An amplitude of 1e-5 is -100 dBFS. The tone stands far above its neighbours, yet stays under
    // the absolute floor, so the peak rule must ignore it.
    Stereo tone = Sine(9216, 100.0f * kTamerRate / 1024.0f, 1e-5f);
    ProcessAll(*tamer, tone);
    for (int32_t m = 0; m < ResonanceTamer::kBins; ++m) EXPECT_EQ(tamer->BinReductionDb(m), 0.0f) << m;
}

TEST(ResonanceTamerSpectral, BinsBelowFortyHertzAreNeverCut) {
    struct Case {
        float rate;
        float cutOfBinOne;
    };
    // Bin 1 lies at 31.25 Hz for a rate of 32000 and at 46.875 Hz for 48000, one on each side of
    // the 40 Hz limit. The limit is thus tied to frequency and not to a bin index.
    for (const Case& c : {Case{32000.0f, 0.0f}, Case{48000.0f, 18.0f}}) {
        auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit, c.rate);
        Stereo tone = Sine(9216, c.rate / 1024.0f, 0.5f, c.rate); // exactly bin 1
        ProcessAll(*tamer, tone);
        EXPECT_EQ(tamer->BinReductionDb(1), c.cutOfBinOne) << c.rate;
        EXPECT_EQ(tamer->BinReductionDb(0), 0.0f) << c.rate;
    }
}

TEST(ResonanceTamerSpectral, PeakRuleCutsFourFifthsOfTheExcessOverSixDb) {
    const double mean = 1.0;
    // Both arguments are powers, so 10^1.2 is 12 dB above the mean. The excess over 6 dB is 6 dB,
    // and four fifths of it is 4.8 dB.
    EXPECT_NEAR(ResonanceTamer::PeakCutDb(static_cast<float>(std::pow(10.0, 1.2)), mean), 4.8f, 1e-4f);
    EXPECT_EQ(ResonanceTamer::PeakCutDb(3.9f, mean), 0.0f);   // under 6 dB above
    EXPECT_EQ(ResonanceTamer::PeakCutDb(1e6f, mean), 18.0f);  // capped
    // The ratio here is 40 dB, which would reach the cap, so only the absolute floor can bring the
    // result to zero.
    EXPECT_EQ(ResonanceTamer::PeakCutDb(0.01f, 1e-6), 0.0f);  // below -80 dB re full scale
    EXPECT_GT(ResonanceTamer::PeakCutDb(0.011f, 1e-6), 0.0f); // just above it
    EXPECT_EQ(ResonanceTamer::PeakCutDb(0.0f, 1e-20), 0.0f);  // silence against silence
}

TEST(ResonanceTamerSpectral, SwitchingBackOnWhileFadingOutKeepsTheStageRunning) {
    auto tamer = PreparedTamer(ResonanceTamer::kSpectralBit);
    Stereo io = TamerNoise(4096, 3);
    ProcessAll(*tamer, io);
    ASSERT_EQ(tamer->Wet(), 1.0f);
    tamer->SetSpectral(false);
    // Half of the 2400-frame fade, which leaves the stage still running when it is switched on
    // again.
    Stereo fading(1200);
    ProcessAll(*tamer, fading);
    EXPECT_NEAR(tamer->Wet(), 0.5f, 1e-3f);
    tamer->SetSpectral(true);
    Stereo one(1);
    tamer->Process(one.l.data(), one.r.data(), 1);
    EXPECT_TRUE(tamer->SpectralActive());
    EXPECT_NEAR(tamer->Wet(), 0.5f + 1.0f / 2400.0f, 1e-3f); // no new startup wait

    tamer->SetSpectral(false);
    // The fade starts from about one half, so it needs only some 1200 of these frames; after that
    // the stage stops and the input passes unchanged.
    Stereo out(2400);
    ProcessAll(*tamer, out);
    EXPECT_FALSE(tamer->SpectralActive());
    Stereo after = TamerNoise(512, 4);
    const Stereo in = after;
    ProcessAll(*tamer, after);
    EXPECT_EQ(after.l, in.l);
}

TEST(ResonanceTamer, PrepareResetsBothStages) {
    auto tamer = PreparedTamer(ResonanceTamer::kMultibandBit | ResonanceTamer::kSpectralBit);
    Stereo io = Sine(9216, 1200.0f, 0.5f);
    ProcessAll(*tamer, io);
    tamer->Prepare(kTamerRate);
    EXPECT_FALSE(tamer->MultibandActive());
    EXPECT_FALSE(tamer->SpectralActive());
    EXPECT_EQ(tamer->Wet(), 0.0f);
    // 1200 Hz falls at bin 25.6, so bin 25 lies right beside the tone that was just processed.
    EXPECT_EQ(tamer->BinReductionDb(25), 0.0f);
    EXPECT_EQ(tamer->Mask(), 6u); // the switches are settings, not signal state
    EXPECT_TRUE(tamer->HasTransform());
}

TEST(ResonanceTamer, NonFiniteInputDoesNotPoisonLaterOutput) {
    const uint32_t both = ResonanceTamer::kMultibandBit | ResonanceTamer::kSpectralBit;
    auto poisoned = PreparedTamer(both);
    auto clean = PreparedTamer(both);
    Stereo a = Sine(6000, 550.0f, 0.5f);
    Stereo b = a;
    // The bad samples hit different channels and, with blocks of 256, different calls. The second
    // instance gets the same signal without them and shows what the later level should be.
    a.l[3000] = std::numeric_limits<float>::quiet_NaN();
    a.r[3100] = -std::numeric_limits<float>::infinity();
    ProcessAll(*poisoned, a);
    ProcessAll(*clean, b);
    Stereo laterA = TamerNoise(12000, 6);
    Stereo laterB = laterA;
    ProcessAll(*poisoned, laterA);
    ProcessAll(*clean, laterB);
    for (float v : laterA.l) ASSERT_TRUE(std::isfinite(v));
    for (float v : laterA.r) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(Rms(laterA.l, 6000, 12000), Rms(laterB.l, 6000, 12000), 1e-3);
    // Finite output alone would also be satisfied by a stage that had gone silent, so a minimum
    // level is required as well.
    EXPECT_GT(Rms(laterA.l, 6000, 12000), 0.1);
}

TEST(ResonanceTamer, ProcessAllocatesNothing) {
    auto tamer = PreparedTamer(ResonanceTamer::kMultibandBit | ResonanceTamer::kSpectralBit);
    Stereo io = TamerNoise(8192, 5);
    // Counting starts after Prepare and the buffer setup, so it covers just processing and the
    // switch to mask 0. The second pass of 8192 frames is longer than the spectral fade-out and so
    // includes the shutdown path.
    testing_support::AllocationScope scope;
    ProcessAll(*tamer, io, 4096);
    tamer->SetMask(0);
    ProcessAll(*tamer, io, 4096);
    EXPECT_EQ(scope.Count(), 0);
}

// The multiband stage written plainly, one band after the other, for comparison to the bit.
struct PlainMultiband {
    // State-variable filter: g, k and a1 to a3 are fixed coefficients, while ic1 and ic2 hold the
    // integrator state between samples. Each channel needs its own copy of that state.
    struct Band {
        float g, k, a1, a2, a3, ic1 = 0.0f, ic2 = 0.0f;
    };
    Band left[6], right[6];
    float envelope[6] = {}, gain[6] = {1, 1, 1, 1, 1, 1}, target[6] = {1, 1, 1, 1, 1, 1};
    float attack, release, smooth;
    int32_t counter = 0;

    explicit PlainMultiband(float rate) {
        const float centres[6] = {110.0f, 250.0f, 550.0f, 1200.0f, 2700.0f, 6000.0f};
        for (int b = 0; b < 6; ++b) {
            Band f{};
            // Limiting the centre to 0.45 of the rate keeps the tangent's argument below pi/2,
            // where it would blow up. At 11025 Hz the 6000 Hz band moves to 4961.25 Hz.
            f.g = static_cast<float>(std::tan(M_PI * std::fmin(0.45f * rate, centres[b]) / rate));
            f.k = 0.71428573f;
            f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
            f.a2 = f.g * f.a1;
            f.a3 = f.g * f.a2;
            left[b] = right[b] = f;
        }
        // One-pole smoothing coefficient: after the given time about 63% of a step has been
        // covered. For 0.005 s at 48 kHz it is 1 - exp(-1/240), about 0.0042. The double
        // arithmetic and late narrowing to float affect the last bit, which the comparison depends
        // on.
        auto coefficient = [rate](float seconds) {
            return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * rate)));
        };
        attack = coefficient(0.005f);
        release = coefficient(0.15f);
        smooth = coefficient(0.01f);
    }

    // Advances the filter by one sample and returns the band-pass output. Scaling by k gives unity
    // gain at the centre frequency, so the envelope reads the band's actual level there.
    static float Step(Band& f, float x) {
        const float d = x - f.ic2;
        const float bp = f.a1 * f.ic1 + f.a2 * d;
        const float lp = f.ic2 + f.a2 * f.ic1 + f.a3 * d;
        f.ic1 = 2.0f * bp - f.ic1;
        f.ic2 = 2.0f * lp - f.ic2;
        return f.k * bp;
    }

    void Process(float& l, float& r) {
        float yL = l, yR = r;
        // The bands run in parallel: each filters the untouched l and r, and the changes add up in
        // yL and yR. Feeding one band's result into the next would give different samples.
        for (int b = 0; b < 6; ++b) {
            const float bL = Step(left[b], l);
            const float bR = Step(right[b], r);
            // The louder channel drives a single envelope, so both sides receive the same gain and
            // the stereo image does not shift.
            const float e = std::fmax(std::fabs(bL), std::fabs(bR));
            envelope[b] += (e - envelope[b]) * (e > envelope[b] ? attack : release);
            gain[b] += (target[b] - gain[b]) * smooth;
            // Adds only the change in the band rather than rebuilding the signal from its bands.
            // At gain 1 the term is zero and the sample passes unaltered.
            yL += bL * (gain[b] - 1.0f);
            yR += bR * (gain[b] - 1.0f);
        }
        l = yL;
        r = yR;
        // Targets are refreshed after every 32nd frame and take effect from the next one. The
        // counter runs on across blocks, so results do not depend on how the signal is split.
        if (counter++ == 31) {
            counter = 0;
            for (int b = 0; b < 6; ++b) target[b] = ResonanceTamer::BandTargetGain(envelope[b]);
        }
    }
};

TEST(ResonanceTamer, MultibandStageMatchesTheBandByBandArithmeticToTheBit) {
    for (const float rate : {48000.0f, 11025.0f}) { // at 11025 Hz the top band sits at 0.45 x rate
        auto tamer = std::make_unique<ResonanceTamer>();
        tamer->Prepare(rate);
        tamer->SetMultiband(true);
        PlainMultiband plain(rate);
        uint32_t seed = 5;
        size_t t = 0;
        // Sizes such as 7, 1 and 33 make the 32-frame control period straddle block boundaries,
        // and the 2000-frame block spans many periods.
        for (const size_t block : {64, 7, 256, 1, 33, 500, 64, 64, 2000}) {
            Stereo io(block);
            for (size_t i = 0; i < block; ++i, ++t) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
                // 0.0144 radians per frame is 110 Hz at 48 kHz, the centre of the lowest band. The
                // right channel carries only noise, so it also checks that the left channel's
                // level sets the gain for both.
                io.l[i] = 0.6f * static_cast<float>(std::sin(0.0144 * static_cast<double>(t))) + 0.1f * noise;
                io.r[i] = 0.3f * noise;
            }
            Stereo expected = io;
            tamer->Process(io.l.data(), io.r.data(), static_cast<int32_t>(block));
            for (size_t i = 0; i < block; ++i) {
                plain.Process(expected.l[i], expected.r[i]);
                // The index t has already moved past this block, so t - block + i recovers the
                // absolute frame of the mismatch.
                ASSERT_EQ(io.l[i], expected.l[i]) << "rate " << rate << " frame " << t - block + i;
                ASSERT_EQ(io.r[i], expected.r[i]) << "rate " << rate << " frame " << t - block + i;
            }
        }
        // Without a real cut the bit comparison could pass on gains that never left unity.
        EXPECT_LT(tamer->BandGain(0), 0.9f) << "the loud low band should have been cut";
    }
}

} // namespace
