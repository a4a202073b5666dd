#include "reson/Chorus.h"

#include <cmath>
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

} // namespace
