/*
 * Pins down a stereo chorus that writes each channel into its own 16-bit delay line and mixes
 * modulated taps back in. Each test lends the ensemble a buffer of kMemorySize samples, sets
 * amount and depth, runs a signal in place and inspects the result. Impulses show tap position and
 * weight, while noise serves for exact comparisons.
 */
#include "reson/Ensemble.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "StereoTestSignals.h"

namespace {

using stereo_signals::Impulse;
using stereo_signals::Noise;
using stereo_signals::ProcessAll;
using stereo_signals::Stereo;

TEST(Ensemble, AmountZeroLeavesTheSignalAlone) {
    std::vector<int16_t> memory(reson::Ensemble::kMemorySize);
    reson::Ensemble ensemble;
    ensemble.Init(memory.data());
    ensemble.SetAmount(0.0f);
    // A non-zero depth keeps the sweep active, so the exact match shows that the amount alone
    // mutes the wet path.
    ensemble.SetDepth(128.0f);
    Stereo s = Noise(4800);
    const Stereo dry = s;
    ProcessAll(ensemble, s);
    EXPECT_EQ(s.left, dry.left);
    EXPECT_EQ(s.right, dry.right);
}

TEST(Ensemble, StillTapsMixTwoOwnAndOneOppositeLine) {
    std::vector<int16_t> memory(reson::Ensemble::kMemorySize);
    reson::Ensemble ensemble;
    ensemble.Init(memory.data());
    ensemble.SetAmount(1.0f);
    ensemble.SetDepth(0.0f);
    Stereo s = Impulse(1100, 0.5f, 0.0f);
    ProcessAll(ensemble, s);
    // At full amount the dry signal is halved: 0.5 becomes 0.25.
    EXPECT_FLOAT_EQ(s.left[0], 0.25f);
    EXPECT_NEAR(s.left[1024], 0.66f * 0.5f, 1e-4f);
    EXPECT_NEAR(s.right[1024], 0.33f * 0.5f, 1e-4f);
    EXPECT_NEAR(s.left[1023] + s.left[1025] + s.right[1023], 0.0f, 1e-6f);
}

TEST(Ensemble, LoudInputSaturatesInsteadOfWrapping) {
    std::vector<int16_t> memory(reson::Ensemble::kMemorySize);
    reson::Ensemble ensemble;
    ensemble.Init(memory.data());
    ensemble.SetAmount(1.0f);
    ensemble.SetDepth(0.0f);
    Stereo s = Impulse(1100, 3.0f, -3.0f);
    ProcessAll(ensemble, s);
    // Both lines stored full scale with the sign kept: 0.33 * (2 * 32767 - 32768) / 32768.
    EXPECT_NEAR(s.left[1024], 0.33f * (2.0f * 32767.0f - 32768.0f) / 32768.0f, 1e-4f);
    EXPECT_NEAR(s.right[1024], -0.33f, 1e-3f);
}

TEST(Ensemble, SweepStaysAroundTheCentreDelay) {
    std::vector<int16_t> memory(reson::Ensemble::kMemorySize);
    reson::Ensemble ensemble;
    ensemble.Init(memory.data());
    ensemble.SetAmount(1.0f);
    ensemble.SetDepth(128.0f);
    // 1300 samples cover the whole echo window, which ends at 1024 + 141 = 1165. Sample 0 holds
    // the dry impulse, so the loop starts at 1.
    Stereo s = Impulse(1300, 1.0f, 0.0f);
    ProcessAll(ensemble, s);
    double echo = 0.0;
    for (std::size_t i = 1; i < s.left.size(); ++i) {
        if (i < 1024 - 141 || i > 1024 + 141) {
            ASSERT_EQ(s.left[i], 0.0f) << i;
        }
        echo += std::fabs(s.left[i]);
    }
    // Two own taps of 0.33 would sum to 0.66 if they stood still. The floor of 0.5 leaves room for
    // moving taps and rejects a silent output.
    EXPECT_GT(echo, 0.5);
}

// The taps step four frames at a time where a call has them: one frame per call gives the same
// samples to the bit, at the part's sweeps and at a sweep deep enough to reach the line's end.
TEST(Ensemble, FramesOneByOneMatchWholeBlocks) {
    for (const float depth : {20.0f, 128.0f, 1100.0f}) {
        Stereo blocks = Noise(9000);
        for (std::size_t i = 0; i < 300; ++i) blocks.left[4000 + i] *= 8.0f; // saturates the stored samples
        Stereo frames = blocks;
        for (Stereo* s : {&blocks, &frames}) {
            // Fresh memory and a fresh ensemble give both runs the same starting state.
            std::vector<int16_t> memory(reson::Ensemble::kMemorySize);
            reson::Ensemble ensemble;
            ensemble.Init(memory.data());
            ensemble.SetAmount(0.8f);
            ensemble.SetDepth(depth);
            // 9000 is a multiple of 24, so the last block ends exactly at the buffer's end.
            // Another length would need a shorter final call.
            const std::size_t piece = s == &blocks ? 24 : 1;
            for (std::size_t i = 0; i < s->left.size(); i += piece)
                ensemble.Process(s->left.data() + i, s->right.data() + i, piece);
        }
        ASSERT_EQ(0, std::memcmp(blocks.left.data(), frames.left.data(), blocks.left.size() * sizeof(float)))
            << "depth " << depth;
        ASSERT_EQ(0,
                  std::memcmp(blocks.right.data(), frames.right.data(), blocks.right.size() * sizeof(float)))
            << "depth " << depth;
    }
}

} // namespace
