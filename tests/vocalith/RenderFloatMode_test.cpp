// `vocalith_render` runs with subnormal numbers flushed to zero and gives the caller its own
// floating-point mode back.
#include "ScopedFlushDenormals.h"
#include "vocalith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// A sung note, then a long silence in host-sized blocks: the voice's decay is where subnormal
// samples used to come from.
std::size_t subnormal_samples_after_a_note(VocalithVoice v) {
    std::vector<float> block(64);
    std::size_t subnormal = 0;
    auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 48000.0 / 64.0); ++i) {
            vocalith_render(v, block.data(), 64);
            for (float x : block)
                if (std::fpclassify(x) == FP_SUBNORMAL) ++subnormal;
        }
    };
    vocalith_set_gate(v, 1.0);
    vocalith_syllable_on(v, 0);
    run(0.5);
    vocalith_syllable_off(v, 0);
    vocalith_set_gate(v, 0.0);
    run(6.0);
    return subnormal;
}

TEST(RenderFloatMode, TheDecayAfterANoteHoldsNoSubnormalSample) {
    VocalithVoice v = vocalith_create(48000.0, 0.0, 0.0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(subnormal_samples_after_a_note(v), 0u);
    vocalith_destroy(v);
}

TEST(RenderFloatMode, TheCallersModeIsRestored) {
    VocalithVoice v = vocalith_create(48000.0, 0.0, 0.0);
    ASSERT_NE(v, nullptr);
    std::vector<float> block(64);
    ASSERT_FALSE(fpenv::ScopedFlushDenormals::active());
    vocalith_render(v, block.data(), 64);
    EXPECT_FALSE(fpenv::ScopedFlushDenormals::active());
    {
        const fpenv::ScopedFlushDenormals caller;
        vocalith_render(v, block.data(), 64);
        EXPECT_TRUE(fpenv::ScopedFlushDenormals::active());
    }
    EXPECT_FALSE(fpenv::ScopedFlushDenormals::active());
    vocalith_destroy(v);
}

} // namespace
