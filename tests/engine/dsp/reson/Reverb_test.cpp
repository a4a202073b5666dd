/*
 * Checks a stereo reverb that works in place on float buffers and keeps its delay memory as 16-bit
 * samples in a buffer the caller owns. The fixture holds that buffer, so tests can judge the
 * output and also look straight at what the loop stored. Init comes first in every setup because
 * it supplies the memory. A separate helper renders one input in calls of different lengths to
 * show that the split changes no bit.
 */
#include "reson/Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"

namespace {

using reson_test::kBlock;

class ReverbTest : public ::testing::Test {
protected:
    void SetUp() override {
        reverb.Init(memory.data());
        reverb.Clear();
        Configure(0.5f, 0.5f);
    }

    void Configure(float amount, float time) {
        reverb.SetAmount(amount);
        reverb.SetDiffusion(0.625f);
        reverb.SetTime(time);
        reverb.SetInputGain(0.2f);
        reverb.SetLowPass(0.6f);
    }

    // Runs left and right through the reverb in 24-sample calls.
    void Process(std::vector<float>& left, std::vector<float>& right) {
        for (std::size_t i = 0; i < left.size(); i += kBlock) {
            const std::size_t n = std::min(kBlock, left.size() - i);
            reverb.Process(left.data() + i, right.data() + i, n);
        }
    }

    bool MemoryIsSilent() const {
        return std::all_of(memory.begin(), memory.end(), [](int16_t v) { return v == 0; });
    }

    // Must not be resized after SetUp: the reverb works through the raw pointer given to Init, and
    // a reallocation would leave it pointing at freed storage.
    std::vector<int16_t> memory = std::vector<int16_t>(reson::Reverb::kMemorySize, 0);
    reson::Reverb reverb;
};

std::vector<float> Noise(std::size_t length, float level, uint32_t seed) {
    std::vector<float> x(length);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        // Maps the 32-bit state to -level..level: 0 gives -level, 2147483648 gives 0. Unsigned
        // overflow wraps, so a seed repeats its sequence.
        v = level * (static_cast<float>(seed) / 4294967296.0f * 2.0f - 1.0f);
    }
    return x;
}

TEST_F(ReverbTest, ZeroAmountLeavesTheSignalUntouchedWhileTheLoopRuns) {
    Configure(0.0f, 0.8f);
    const std::vector<float> inLeft = Noise(4800, 0.7f, 1), inRight = Noise(4800, 0.7f, 2);
    std::vector<float> left = inLeft, right = inRight;
    Process(left, right);
    // A bitwise comparison, so even a zero that changed its sign would fail.
    EXPECT_EQ(0, std::memcmp(left.data(), inLeft.data(), left.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(right.data(), inRight.data(), right.size() * sizeof(float)));
    // Rules out a pass by a reverb that simply did nothing.
    EXPECT_FALSE(MemoryIsSilent());
}

TEST_F(ReverbTest, StoredSamplesSaturateInsteadOfWrapping) {
    Configure(1.0f, 0.9f);
    reverb.SetInputGain(1.0f);
    for (float level : {50.0f, -50.0f}) {
        std::vector<float> left(2400, level), right(2400, level);
        Process(left, right);
        // The first diffuser's head holds the newest input, clipped at the 16-bit rail.
        const int16_t newest = memory[static_cast<std::size_t>(reverb.writePtr())];
        EXPECT_EQ(newest, level > 0 ? 32767 : -32768);
        EXPECT_TRUE(reson_test::AllFinite(left));
        EXPECT_TRUE(reson_test::AllFinite(right));
    }
    EXPECT_EQ(*std::max_element(memory.begin(), memory.end()), 32767);
    EXPECT_EQ(*std::min_element(memory.begin(), memory.end()), -32768);
}

TEST_F(ReverbTest, ClearSilencesTheTailFromTheNextSample) {
    Configure(1.0f, 0.9f);
    std::vector<float> left = Noise(9600, 0.8f, 3), right = Noise(9600, 0.8f, 4);
    Process(left, right);
    reverb.Clear();
    EXPECT_EQ(reverb.writePtr(), 0);
    EXPECT_TRUE(MemoryIsSilent());
    std::vector<float> silentLeft(4800, 0.0f), silentRight(4800, 0.0f);
    Process(silentLeft, silentRight);
    for (std::size_t i = 0; i < silentLeft.size(); ++i) {
        ASSERT_EQ(silentLeft[i], 0.0f) << i;
        ASSERT_EQ(silentRight[i], 0.0f) << i;
    }
}

TEST_F(ReverbTest, ImpulseGrowsADecayingTailOnBothSides) {
    Configure(1.0f, 0.7f);
    std::vector<float> left(96000, 0.0f), right(96000, 0.0f);
    // Equal impulses, so any difference between the sides comes from the reverb.
    left[0] = right[0] = 1.0f;
    Process(left, right);
    const double earlyLeft = reson_test::Energy(left, 0, 24000);
    const double earlyRight = reson_test::Energy(right, 0, 24000);
    EXPECT_GT(earlyLeft, 0.0);
    EXPECT_GT(earlyRight, 0.0);
    EXPECT_NE(left, right); // the two branches decorrelate the sides
    EXPECT_LT(reson_test::Energy(left, 72000, 96000), 0.1 * earlyLeft);
}

TEST_F(ReverbTest, LongerTimeRingsLonger) {
    // Each time setting starts from cleared memory with the same noise, on the left only. Dividing
    // late energy by early energy takes out the overall level and leaves the rate of decay.
    auto tail = [this](float time) {
        reverb.Init(memory.data());
        reverb.Clear();
        Configure(1.0f, time);
        std::vector<float> left(48000, 0.0f), right(48000, 0.0f);
        std::copy_n(Noise(480, 0.5f, 5).begin(), 480, left.begin());
        Process(left, right);
        return reson_test::Energy(left, 24000, 48000) / reson_test::Energy(left, 0, 24000);
    };
    EXPECT_LT(tail(0.3f), tail(0.6f));
    EXPECT_LT(tail(0.6f), tail(0.95f));
}

TEST_F(ReverbTest, WritePointerWrapsDownward) {
    std::vector<float> left(1, 0.0f), right(1, 0.0f);
    // One sample from position 0 steps down to the last slot; the kMemorySize - 1 samples below
    // then complete the lap back to 0.
    reverb.Process(left.data(), right.data(), 1);
    EXPECT_EQ(reverb.writePtr(), reson::Reverb::kMemorySize - 1);
    std::vector<float> more(reson::Reverb::kMemorySize - 1, 0.0f), more2 = more;
    Process(more, more2);
    EXPECT_EQ(reverb.writePtr(), 0);
}

TEST_F(ReverbTest, NonFiniteInputDoesNotPoisonTheLoop) {
    Configure(0.5f, 0.8f);
    std::vector<float> left = Noise(480, 0.5f, 6), right = Noise(480, 0.5f, 7);
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[200] = std::numeric_limits<float>::infinity();
    // The output of this run is not checked, as only the silent run after it shows whether the bad
    // values stayed in the loop.
    Process(left, right);
    std::vector<float> after(9600, 0.0f), after2(9600, 0.0f);
    Process(after, after2);
    EXPECT_TRUE(reson_test::AllFinite(after));
    EXPECT_TRUE(reson_test::AllFinite(after2));
}

} // namespace

namespace {

// Input through a fresh reverb in calls of `piece` samples, the time moving now and then; returns
// both sides.
std::vector<float> RunInPieces(const std::vector<float>& input, std::size_t piece) {
    std::vector<int16_t> memory(reson::Reverb::kMemorySize, 0);
    reson::Reverb reverb;
    reverb.Init(memory.data());
    reverb.SetAmount(0.7f);
    reverb.SetDiffusion(0.625f);
    reverb.SetInputGain(0.2f);
    reverb.SetLowPass(0.6f);
    std::vector<float> left = input;
    std::vector<float> right(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) right[i] = -0.5f * input[i];
    for (std::size_t i = 0; i < input.size(); i += piece) {
        // 504 is 21 * 24 and 72 * 7, so calls of 1, 7 and 24 samples change the time at the same
        // frames: 0.97 from 504 to 1007, then 0.5 up to 2015. A new piece size must divide 504, or
        // the runs would differ for that reason alone.
        reverb.SetTime((i / 504) % 3 == 1 ? 0.97f : 0.5f); // at frames every piece size starts on
        reverb.Process(left.data() + i, right.data() + i, std::min(piece, input.size() - i));
    }
    // Right sample i ends up at index input.size() + i.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

} // namespace

// The loop steps several frames at once where a call has them: one frame per call and whole
// blocks give the same samples to the bit, through the memory's wrap and every slot of it, the
// oscillators' steps, an input loud enough to clip the loop and one that is not a number.
TEST(Reverb, SamplesOneByOneMatchWholeBlocks) {
    std::vector<float> input(40000);
    uint32_t seed = 5;
    for (std::size_t i = 0; i < input.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        // Each 12000-frame cycle has 3000 frames of half-level noise, 200 frames 60 times full
        // scale to force clipping, then silence. Frame 20002 is 8002 into its cycle, so the
        // infinity arrives during silence.
        input[i] = noise * (i % 12000 < 3000 ? 0.5f : (i % 12000 < 3200 ? 60.0f : 0.0f));
    }
    input[20002] = std::numeric_limits<float>::infinity();
    const std::vector<float> blocks = RunInPieces(input, 24);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        const std::vector<float> pieces = RunInPieces(input, piece);
        // Compares bits because a NaN never equals itself and would fail a float comparison even
        // where both runs agree.
        ASSERT_EQ(0, std::memcmp(blocks.data(), pieces.data(), blocks.size() * sizeof(float)))
            << "pieces of " << piece;
    }
    EXPECT_GT(reson_test::Energy(blocks, 39000, 40000), 1e-3); // still ringing
}
