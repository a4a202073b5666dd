#include "reson/Chorus.h"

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

TEST(Chorus, AmountZeroLeavesTheSignalAlone) {
    std::vector<int16_t> memory(reson::Chorus::kMemorySize);
    reson::Chorus chorus;
    chorus.Init(memory.data());
    chorus.SetAmount(0.0f);
    chorus.SetDepth(200.0f);
    Stereo s = Noise(4800);
    const Stereo dry = s;
    ProcessAll(chorus, s);
    EXPECT_EQ(s.left, dry.left);
    EXPECT_EQ(s.right, dry.right);
}

TEST(Chorus, StillTapsSitAtEightHundredAndTwelveHundredSamples) {
    std::vector<int16_t> memory(reson::Chorus::kMemorySize);
    reson::Chorus chorus;
    chorus.Init(memory.data());
    chorus.SetAmount(1.0f);
    chorus.SetDepth(0.0f);
    Stereo s = Impulse(1600, 1.0f, 0.0f);
    ProcessAll(chorus, s);
    // Dry at half level; each tap is half of the mono line (itself half of left + right).
    EXPECT_FLOAT_EQ(s.left[0], 0.5f);
    for (std::size_t i = 1; i < s.left.size(); ++i) {
        const float expected = (i == 800 || i == 1200) ? 0.25f : 0.0f;
        ASSERT_NEAR(s.left[i], expected, 1e-4f) << i;
        ASSERT_NEAR(s.right[i], expected, 1e-4f) << i;
    }
}

TEST(Chorus, NoMemoryMeansNoEffect) {
    reson::Chorus chorus;
    chorus.Init(nullptr);
    chorus.SetAmount(1.0f);
    Stereo s = Noise(48);
    const Stereo dry = s;
    ProcessAll(chorus, s);
    EXPECT_EQ(s.left, dry.left);
}

// The taps step four frames at a time where a call has them: one frame per call gives the same
// samples to the bit, at the part's shallowest and deepest sweeps and at a sweep whose farthest tap
// passes the line's last slots (where a later frame's write could sit) and its end.
TEST(Chorus, FramesOneByOneMatchWholeBlocks) {
    for (const float depth : {57.6f, 249.6f, 880.0f}) {
        Stereo blocks = Noise(9000);
        for (std::size_t i = 0; i < 300; ++i) blocks.left[4000 + i] *= 8.0f; // saturates the stored samples
        Stereo frames = blocks;
        for (Stereo* s : {&blocks, &frames}) {
            std::vector<int16_t> memory(reson::Chorus::kMemorySize);
            reson::Chorus chorus;
            chorus.Init(memory.data());
            chorus.SetAmount(0.8f);
            chorus.SetDepth(depth);
            const std::size_t piece = s == &blocks ? 24 : 1;
            for (std::size_t i = 0; i < s->left.size(); i += piece)
                chorus.Process(s->left.data() + i, s->right.data() + i, piece);
        }
        ASSERT_EQ(0, std::memcmp(blocks.left.data(), frames.left.data(), blocks.left.size() * sizeof(float)))
            << "depth " << depth;
        ASSERT_EQ(0,
                  std::memcmp(blocks.right.data(), frames.right.data(), blocks.right.size() * sizeof(float)))
            << "depth " << depth;
    }
}

} // namespace
