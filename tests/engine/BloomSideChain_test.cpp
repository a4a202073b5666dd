/*
 * Holds the stereo side chain to a double-precision model that copies its filter coefficients and
 * is fed the same samples. The model checks block means and filter states. Further tests compare
 * the side chain with itself: one block against the same span in pieces, and a rested instance
 * against a new one. Sums go from Accumulate to Mean, or to EndSpan when the means cover a longer
 * window. Prepare has to run before coefficients are copied or samples analyzed.
 */
#include "BloomSideChain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Orvane::BloomSideChain;

// The side chain as plainly written: one channel after the other, the library tanh.
struct PlainBloom {
    double a1l, a2l, a3l, a1h, a2h, a3h;
    // Per channel, slots 0 and 1 hold the low-pass memory and 2 and 3 the high-pass memory,
    // matching ic1 and ic2 of each filter.
    double state[2][4] = {};

    // The coefficients are copied once, so the side chain must already be prepared, and preparing
    // it again would leave this model behind.
    explicit PlainBloom(const BloomSideChain& b)
        : a1l(b.lowPass.a1), a2l(b.lowPass.a2), a3l(b.lowPass.a3), a1h(b.highPass.a1), a2h(b.highPass.a2),
          a3h(b.highPass.a3) {}

    double Shape(double x, int c) {
        double* s = state[c];
        double d = x - s[1];
        double band = a1l * s[0] + a2l * d;
        double low = s[1] + a2l * s[0] + a3l * d;
        // Memory is updated only after band and low are computed, because low still needs the old
        // s[0].
        s[0] = 2.0 * band - s[0];
        s[1] = 2.0 * low - s[1];
        const double lp = low;
        d = lp - s[3];
        band = a1h * s[2] + a2h * d;
        low = s[3] + a2h * s[2] + a3h * d;
        s[2] = 2.0 * band - s[2];
        s[3] = 2.0 * low - s[3];
        // Input minus band minus low is the high-pass output. With the gain of 7, about 0.18
        // already reaches the 0.85 limit, as tanh(1.26) is 0.851.
        const double y = std::tanh((lp - band - low) * 7.0);
        // An infinite input also lands here, since infinity minus infinity gives NaN. The bad
        // sample counts as 0 in the mean.
        if (!std::isfinite(y)) {
            std::fill(&state[0][0], &state[0][0] + 8, 0.0);
            return 0.0;
        }
        return std::clamp(y, -0.85, 0.85);
    }

    // Left is shaped before right in each frame, which decides what a reset wipes. The block must
    // not be empty, or the mean becomes 0 / 0.
    void Analyze(const std::vector<float>& l, const std::vector<float>& r, double& meanL, double& meanR) {
        double sumL = 0.0, sumR = 0.0;
        for (size_t i = 0; i < l.size(); ++i) {
            sumL += Shape(l[i], 0);
            sumR += Shape(r[i], 1);
        }
        const auto n = static_cast<double>(l.size());
        meanL = std::clamp(sumL / n, -0.85, 0.85);
        meanR = std::clamp(sumR / n, -0.85, 0.85);
    }
};

TEST(BloomSideChain, SaturationStaysWithinABillionthOfTanhWhereverTheClampLetsItThrough) {
    double worst = 0.0;
    // Both curves are clamped, so accuracy counts only up to about 1.256, where tanh reaches 0.85.
    // Beyond that, Saturate merely has to stay outside the limit.
    for (int i = -400000; i <= 400000; ++i) {
        const double x = i * 1e-5; // -4 .. 4
        const double expected = std::clamp(std::tanh(x), -0.85, 0.85);
        const double got = std::clamp(BloomSideChain::Saturate(x), -0.85, 0.85);
        worst = std::max(worst, std::fabs(got - expected));
    }
    EXPECT_LE(worst, 1e-9);
    // These comparisons also fail on NaN, so extreme input must still give an ordered result.
    EXPECT_GE(BloomSideChain::Saturate(std::numeric_limits<double>::infinity()), 0.85);
    EXPECT_LE(BloomSideChain::Saturate(-1e300), -0.85);
}

// Loud, quiet and broken blocks: the means follow the plain model to a billionth, including a NaN
// in the left channel, which resets both channels' filters before the right one is shaped.
TEST(BloomSideChain, MeansFollowThePlainModelThroughLoudQuietAndBrokenBlocks) {
    BloomSideChain bloom;
    bloom.Prepare(48000.0);
    PlainBloom plain(bloom);
    uint32_t seed = 11;
    for (int block = 0; block < 200; ++block) {
        const size_t n = block % 3 == 0 ? 64 : 37;
        std::vector<float> l(n), r(n);
        const float level = block % 5 == 0 ? 3.0f : (block % 5 == 1 ? 1e-4f : 0.3f);
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and map to -1 up to just below 1: 0 gives -1 and
            // 8388608 gives 0.
            l[i] = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            r[i] = 0.5f * l[i] + 0.1f * level;
        }
        if (block == 50) l[10] = std::numeric_limits<float>::quiet_NaN();
        if (block == 90) r[3] = std::numeric_limits<float>::infinity();
        float meanL = 0.0f, meanR = 0.0f;
        bloom.Analyze(l.data(), r.data(), static_cast<int32_t>(n), 0.5f, meanL, meanR);
        double expectedL = 0.0, expectedR = 0.0;
        plain.Analyze(l, r, expectedL, expectedR);
        ASSERT_NEAR(meanL, expectedL, 1e-7) << "block " << block; // float rounding of the mean
        ASSERT_NEAR(meanR, expectedR, 1e-7) << "block " << block;
        // Comparing the memories catches a filter drifting apart even while the clamped means
        // still agree.
        for (int c = 0; c < 2; ++c) {
            ASSERT_NEAR(bloom.lowState[c].ic1, plain.state[c][0], 1e-9) << "block " << block;
            ASSERT_NEAR(bloom.highState[c].ic2, plain.state[c][3], 1e-9) << "block " << block;
        }
    }
}

// The engine averages over a whole control cell that arrives in pieces.
TEST(BloomSideChain, ASpanInPiecesGivesTheMeansOfTheSpanAsOneBlock) {
    BloomSideChain whole, split;
    whole.Prepare(48000.0);
    split.Prepare(48000.0);
    uint32_t seed = 5;
    std::vector<float> l(64), r(64);
    for (int span = 0; span < 50; ++span) {
        for (size_t i = 0; i < l.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[i] = 0.4f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            r[i] = 0.3f * l[i] + 0.02f;
        }
        // Frame 30 is index 22 of the third piece, so the reset happens inside a piece and must
        // carry into the fourth.
        if (span == 20) l[30] = std::numeric_limits<float>::quiet_NaN();
        float wholeL = 0.0f, wholeR = 0.0f, splitL = 0.0f, splitR = 0.0f;
        whole.Analyze(l.data(), r.data(), 64, 0.7f, wholeL, wholeR);
        double sumL = 0.0, sumR = 0.0;
        int32_t at = 0;
        for (int32_t n : {7, 1, 24, 32}) {
            split.Accumulate(l.data() + at, r.data() + at, n, sumL, sumR);
            at += n;
        }
        // The divisor is the whole span, 7 + 1 + 24 + 32 = 64, not the last piece. Exact equality
        // needs the same additions in the same order.
        BloomSideChain::Mean(sumL, sumR, 64, 0.7f, splitL, splitR);
        ASSERT_EQ(wholeL, splitL) << span;
        ASSERT_EQ(wholeR, splitR) << span;
    }
    float meanL = 1.0f, meanR = 1.0f;
    BloomSideChain::Mean(3.0, 3.0, 64, 0.0f, meanL, meanR);
    EXPECT_EQ(meanL, 0.0f) << "no means while the amount is 0";
    EXPECT_EQ(meanR, 0.0f);
}

// The feedback's means cover at least one period of the 40 Hz corner in whole 64-frame spans,
// and hold between windows.
TEST(BloomSideChain, MeansCoverAWindowOfOnePeriodOfTheHighPassCorner) {
    struct Case {
        double rate;
        // At 48000 Hz one period is 1200 frames, or 18.75 spans, which rounds up to 19.
        int32_t spans; // ceil(rate / 40 / 64)
    };
    for (const Case c : {Case{48000.0, 19}, Case{44100.0, 18}, Case{96000.0, 38}, Case{8000.0, 4}}) {
        BloomSideChain bloom;
        bloom.Prepare(c.rate);
        bloom.PrepareWindow(64);
        ASSERT_EQ(bloom.WindowSpans(), c.spans) << c.rate;
        double sumL = 0.0, sumR = 0.0;
        // 0.5 is a marker no window produces, so it shows that the means stay untouched during the
        // first window.
        float meanL = 0.5f, meanR = 0.5f;
        for (int32_t span = 1; span <= 2 * c.spans; ++span) {
            sumL += 6.4; // 0.1 a frame
            sumR -= 3.2;
            const bool ended = bloom.EndSpan(1.0f, sumL, sumR, meanL, meanR);
            ASSERT_EQ(ended, span % c.spans == 0) << c.rate << ", span " << span;
            if (!ended) {
                ASSERT_EQ(meanL, span < c.spans ? 0.5f : 0.1f) << "held until the window ends";
                continue;
            }
            EXPECT_NEAR(meanL, 0.1f, 1e-6f);
            EXPECT_NEAR(meanR, -0.05f, 1e-6f);
            // EndSpan clears the caller's sums when a window ends; otherwise the second window
            // would include the first.
            EXPECT_EQ(sumL, 0.0);
            EXPECT_EQ(sumR, 0.0);
        }
    }
}

TEST(BloomSideChain, RestsAtAmountZeroAndStartsAgainFromSilentFilters) {
    std::vector<float> l(64), r(64);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = 0.4f * std::sin(0.05f * static_cast<float>(i));
        r[i] = -l[i];
    }
    BloomSideChain bloom;
    bloom.Prepare(48000.0);
    float meanL = 0.0f, meanR = 0.0f;
    for (int block = 0; block < 10; ++block) bloom.Analyze(l.data(), r.data(), 64, 1.0f, meanL, meanR);
    // Proves the filters were really driven, so the zeros below come from the amount.
    EXPECT_NE(meanL, 0.0f);

    bloom.Analyze(l.data(), r.data(), 64, 0.0f, meanL, meanR);
    EXPECT_EQ(meanL, 0.0f);
    EXPECT_EQ(meanR, 0.0f);

    // Turned up again: the same result as a side chain that has just been prepared.
    BloomSideChain fresh;
    fresh.Prepare(48000.0);
    float freshL = 0.0f, freshR = 0.0f;
    bloom.Analyze(l.data(), r.data(), 64, 0.3f, meanL, meanR);
    fresh.Analyze(l.data(), r.data(), 64, 0.3f, freshL, freshR);
    EXPECT_EQ(meanL, freshL);
    EXPECT_EQ(meanR, freshR);
}

} // namespace
