/*
 * Checks a 4096-point real FFT against values that can be worked out independently. A slow
 * double-precision DFT gives the reference for random signals, and pure tones, an alternating
 * signal and hand-set spectra pin down the layout, signs and scale. In that layout elements 0 to
 * 2048 hold cosine sums and elements 2049 to 4095 hold the sine sums of bins 1 to 2047. Neither
 * direction normalises, so a round trip returns the input times 4096.
 */
#include "texture/CompactFft.h"
#include "TextureTestShared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The literals 2048 and 4096 in the tests stand for kN / 2 and kN, so a change of length has to
// change them as well.
constexpr int kN = 4096;
using texture_test::kTwoPi;

// A fixed seed gives the same signal on every run, so a failure can be reproduced from the seed.
std::vector<float> RandomSignal(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(kN);
    for (float& v : x) v = dist(rng);
    return x;
}

// Reference real DFT in double, in the transform's layout.
std::vector<double> ReferenceSpectrum(const std::vector<float>& x) {
    std::vector<double> spectrum(kN, 0.0);
    for (int k = 0; k <= kN / 2; ++k) {
        double c = 0.0, s = 0.0;
        for (int n = 0; n < kN; ++n) {
            // Whole turns are dropped in integers before the angle is formed, which keeps it below
            // 2 pi and the reference accurate: k = 2048, n = 3 gives 6144 % 4096 = 2048, half a
            // turn.
            const double angle = kTwoPi * static_cast<double>((static_cast<int64_t>(k) * n) % kN) / kN;
            c += x[static_cast<size_t>(n)] * std::cos(angle);
            s += x[static_cast<size_t>(n)] * std::sin(angle);
        }
        spectrum[static_cast<size_t>(k)] = c;
        // The sine sums of bins 0 and 2048 are zero and have no slot: k = 0 would overwrite the
        // cosine sum at 2048, and k = 2048 would write past the end.
        if (k > 0 && k < kN / 2) spectrum[static_cast<size_t>(kN / 2 + k)] = s;
    }
    return spectrum;
}

double MaxAbs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

TEST(CompactFft, BitReverseTableReversesEightBits) {
    const auto& table = dspkit::TextureFft::bitReverseTable;
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 0x80);
    EXPECT_EQ(table[2], 0x40);
    EXPECT_EQ(table[0x0F], 0xF0);
    EXPECT_EQ(table[0xA5], 0xA5);
    EXPECT_EQ(table[0x12], 0x48);
    // Reversing twice must give the index back, which also proves that no two entries are equal.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[table[static_cast<size_t>(i)]], i);
}

TEST(CompactFft, PhasorHoldsNineUnitStepsAndARunningValue) {
    const dspkit::TextureFft fft;
    const auto& twiddle = fft.twiddle();
    ASSERT_EQ(twiddle.steps.size(), 9u);
    for (size_t i = 0; i < twiddle.steps.size(); ++i) {
        // The steps run from 1/16 of a turn at i = 0 down to 1/4096 at i = 8, halving each time.
        const double angle = kTwoPi / std::pow(2.0, static_cast<double>(i + 4));
        EXPECT_FLOAT_EQ(twiddle.steps[i].re, static_cast<float>(std::cos(angle)));
        EXPECT_FLOAT_EQ(twiddle.steps[i].im, static_cast<float>(std::sin(angle)));
    }
    // Nine (cos, sin) pairs and one running complex value, nothing else.
    EXPECT_EQ(sizeof(dspkit::TextureFft), 10 * 2 * sizeof(float));
}

TEST(CompactFft, DirectTransformMatchesTheDftInTheCosineSineLayout) {
    dspkit::TextureFft fft;
    for (uint32_t seed : {1u, 2u}) {
        std::vector<float> x = RandomSignal(seed);
        const std::vector<double> expected = ReferenceSpectrum(x);
        std::vector<float> out(kN);
        fft.Direct(x.data(), out.data());
        // The tolerance follows the largest bin, since rounding error spreads over the whole
        // spectrum and a small bin cannot be held to its own size.
        const double scale = MaxAbs(expected);
        for (int i = 0; i < kN; ++i)
            ASSERT_NEAR(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 2e-5 * scale) << i;
    }
}

TEST(CompactFft, PureTonesLandInTheirBins) {
    // cos at bin 5 -> element 5; sin at bin 300 -> element 2048 + 300; each N/2 high.
    dspkit::TextureFft fft;
    std::vector<float> x(kN), out(kN);
    for (int n = 0; n < kN; ++n)
        x[static_cast<size_t>(n)] =
            static_cast<float>(std::cos(kTwoPi * 5 * n / kN) + 0.5 * std::sin(kTwoPi * 300 * n / kN) + 0.25);
    fft.Direct(x.data(), out.data());
    // The constant 0.25 adds up over all samples to 1024.
    EXPECT_NEAR(out[0], 0.25f * kN, 0.05f);
    EXPECT_NEAR(out[5], kN / 2.0f, 0.05f);
    // The sine has amplitude 0.5, so its bin reaches 1024 where the unit cosine reaches 2048.
    EXPECT_NEAR(out[2048 + 300], kN / 4.0f, 0.05f);
    float others = 0.0f;
    for (int i = 0; i < kN; ++i)
        if (i != 0 && i != 5 && i != 2048 + 300)
            others = std::max(others, std::fabs(out[static_cast<size_t>(i)]));
    EXPECT_LT(others, 0.05f);
}

TEST(CompactFft, NyquistAndDcUseElementsZeroAnd2048) {
    dspkit::TextureFft fft;
    std::vector<float> x(kN), out(kN);
    for (int n = 0; n < kN; ++n) x[static_cast<size_t>(n)] = (n % 2 == 0) ? 1.0f : -1.0f;
    fft.Direct(x.data(), out.data());
    // The alternating signal is the cosine of bin 2048, which has no conjugate partner, so it sums
    // to the full 4096 and not to half.
    EXPECT_FLOAT_EQ(out[2048], static_cast<float>(kN));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST(CompactFft, InverseOfDirectIs4096TimesTheInput) {
    dspkit::TextureFft fft;
    for (uint32_t seed : {3u, 4u, 5u}) {
        const std::vector<float> x = RandomSignal(seed);
        // The transform gets a copy, so x stays intact for the comparison.
        std::vector<float> in = x, spectrum(kN), back(kN);
        fft.Direct(in.data(), spectrum.data());
        fft.Inverse(spectrum.data(), back.data());
        double errorEnergy = 0.0, energy = 0.0, worst = 0.0;
        for (int n = 0; n < kN; ++n) {
            const double expected = 4096.0 * x[static_cast<size_t>(n)];
            const double error = back[static_cast<size_t>(n)] - expected;
            errorEnergy += error * error;
            energy += expected * expected;
            worst = std::max(worst, std::fabs(error));
        }
        EXPECT_LT(std::sqrt(errorEnergy / energy), 1e-4) << seed;
        EXPECT_LT(worst / 4096.0, 1e-4) << seed; // per sample, against a full-scale input of 1
    }
}

TEST(CompactFft, InverseSynthesisesCosineAndSineComponents) {
    // One cosine unit in bin 7 and one sine unit in bin 9 -> 2 cos + 2 sin (the conjugate bins).
    dspkit::TextureFft fft;
    std::vector<float> spectrum(kN, 0.0f), out(kN);
    spectrum[7] = 1.0f;
    spectrum[2048 + 9] = 1.0f;
    fft.Inverse(spectrum.data(), out.data());
    // The stride 97 is odd and so shares no factor with 4096, which spreads the 43 checked points
    // over many phases of both tones.
    for (int n = 0; n < kN; n += 97) {
        const double expected = 2.0 * std::cos(kTwoPi * 7 * n / kN) + 2.0 * std::sin(kTwoPi * 9 * n / kN);
        EXPECT_NEAR(out[static_cast<size_t>(n)], expected, 1e-4) << n;
    }
}

} // namespace
