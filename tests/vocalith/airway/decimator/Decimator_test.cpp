#include "airway/decimator/Decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

// Feeds `internal` samples and collects every output.
std::vector<double> run(Decimator& d, const std::vector<double>& internal) {
    std::vector<double> out;
    for (double x : internal) {
        if (auto y = d.push(x)) out.push_back(*y);
    }
    return out;
}

// Output amplitude of a unit sine at `cycles_per_output` of the output rate, by projecting the
// settled output onto sine and cosine over a whole number of cycles.
double tone_gain(int factor, double cycles_per_output) {
    Decimator d(factor);
    const int settle = 100;
    const int window = 1000;
    std::vector<double> in(static_cast<std::size_t>((settle + window) * factor));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(2.0 * std::numbers::pi * cycles_per_output / factor * static_cast<double>(i));
    const auto out = run(d, in);
    double s = 0.0;
    double c = 0.0;
    for (int j = 0; j < window; ++j) {
        const double w = 2.0 * std::numbers::pi * cycles_per_output * j;
        s += out[static_cast<std::size_t>(settle + j)] * std::sin(w);
        c += out[static_cast<std::size_t>(settle + j)] * std::cos(w);
    }
    return 2.0 * std::hypot(s, c) / window;
}

TEST(Decimator, BesselI0MatchesKnownValues) {
    EXPECT_DOUBLE_EQ(bessel_i0(0.0), 1.0);
    EXPECT_NEAR(bessel_i0(1.0), 1.2660658777520082, 1e-12);
    EXPECT_NEAR(bessel_i0(8.5), 683.1619269901157, 1e-9 * 683.0);
}

TEST(Decimator, FactorOnePassesEverySampleUnchanged) {
    Decimator d(1);
    ASSERT_EQ(d.taps().size(), 1u);
    EXPECT_EQ(d.taps()[0], 1.0);
    for (double x : {0.0, 1.0, -3.25, 1e-300, 12345.678}) {
        auto y = d.push(x);
        ASSERT_TRUE(y.has_value());
        EXPECT_EQ(*y, x);
    }
}

TEST(Decimator, TapsAreSymmetricWithUnitDcGain) {
    for (int n : {2, 3, 4, 7}) {
        Decimator d(n);
        const auto taps = d.taps();
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(24 * n + 1)) << n;
        double sum = 0.0;
        for (std::size_t k = 0; k < taps.size(); ++k) {
            EXPECT_NEAR(taps[k], taps[taps.size() - 1 - k], 1e-15) << n << " tap " << k;
            sum += taps[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << n;
        // The centre tap is the largest: 2·fc before windowing and normalisation ≈ 0.92 / N.
        EXPECT_NEAR(taps[taps.size() / 2], 0.92 / n, 0.02 / n) << n;
    }
}

TEST(Decimator, OutputsOnEveryNthPushWithNewestSampleOnTapZero) {
    for (int n : {2, 3, 5}) {
        Decimator d(n);
        const auto taps = d.taps();
        // An impulse as the very first sample: output j (at push n·j) sees it n·j − 1 samples old.
        for (int push = 1; push <= static_cast<int>(taps.size()) + 3 * n; ++push) {
            auto y = d.push(push == 1 ? 1.0 : 0.0);
            if (push % n != 0) {
                EXPECT_FALSE(y.has_value()) << n << " push " << push;
                continue;
            }
            ASSERT_TRUE(y.has_value()) << n << " push " << push;
            const std::size_t age = static_cast<std::size_t>(push - 1);
            EXPECT_EQ(*y, age < taps.size() ? taps[age] : 0.0) << n << " push " << push;
        }
    }
}

// Every output is the sum taken tap by tap from the newest sample (tap 0) back, to the bit: the
// sung voice's samples depend on that order.
TEST(Decimator, SumsTheProductsTapByTapFromTheNewestSample) {
    for (int n : {2, 3}) {
        Decimator d(n);
        const auto taps = d.taps();
        std::vector<double> input;
        std::uint32_t state = 12345;
        for (int push = 1; push <= 5 * static_cast<int>(taps.size()); ++push) {
            state = state * 1664525u + 1013904223u;
            input.push_back(static_cast<double>(state) / 4294967296.0 - 0.5);
            const auto y = d.push(input.back());
            if (!y) continue;
            double expected = 0.0;
            for (std::size_t k = 0; k < taps.size(); ++k)
                expected += taps[k] * (k < input.size() ? input[input.size() - 1 - k] : 0.0);
            ASSERT_EQ(*y, expected) << n << " push " << push;
        }
    }
}

TEST(Decimator, ConstantInputSettlesToTheConstant) {
    for (int n : {1, 2, 3, 4}) {
        Decimator d(n);
        const auto out = run(d, std::vector<double>(static_cast<std::size_t>(60 * n), 0.37));
        ASSERT_EQ(out.size(), 60u);
        EXPECT_NEAR(out.back(), 0.37, 1e-12) << n;
    }
}

TEST(Decimator, PassesTheBandAndRejectsAliases) {
    for (int n : {2, 3}) {
        EXPECT_NEAR(tone_gain(n, 0.1), 1.0, 1e-3) << n;
        EXPECT_NEAR(tone_gain(n, 0.3), 1.0, 1e-3) << n;
        // Above the output Nyquist frequency: what would fold back is strongly attenuated.
        EXPECT_LT(tone_gain(n, 0.6), 1e-4) << n;
        EXPECT_LT(tone_gain(n, 0.9), 1e-4) << n;
    }
}

TEST(Decimator, NonFiniteSamplesCountAsSilence) {
    Decimator clean(2);
    Decimator dirty(2);
    for (int i = 0; i < 400; ++i) {
        const double x = std::sin(0.05 * i);
        const bool bad = i == 100 || i == 101 || i == 250;
        auto a = clean.push(bad ? 0.0 : x);
        auto b = dirty.push(bad ? (i == 250 ? INFINITY : NAN) : x);
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
            EXPECT_EQ(*a, *b) << i;
        }
    }
}

TEST(Decimator, FactorBelowOneActsAsOne) {
    Decimator d(0);
    EXPECT_EQ(d.factor(), 1);
    ASSERT_TRUE(d.push(0.5).has_value());
}

} // namespace
} // namespace vocalith
