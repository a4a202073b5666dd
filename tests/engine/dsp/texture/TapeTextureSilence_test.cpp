// Silence skipping: over a tape that reads as silence the grains only move on, and silent output
// through filters at rest is written directly. The output must be exactly what the full work gives.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedFlushDenormals.h"
#include "TapeTextureTestSupport.h"
#include "dspkit/Random.h"
#include "texture/TapeTexture.h"

namespace {

using tape_test::MakeTape;
using tape_test::Stereo;

constexpr int32_t kLength = 12000; // a quarter-second loop, so the tape falls silent quickly

// A burst, silence for several loop lengths, a second burst, silence again; blocks of mixed sizes.
Stereo Render(int32_t tapeMode, bool skip, float feedback, bool* sawSilentTape) {
    dspkit::Random::Seed(12345); // the generator is shared: each run starts from the same state
    auto tape = MakeTape(tapeMode, Orvane::kEngineGranular);
    tape->SetSkipSilence(skip);
    tape->bufferLengthSeconds = static_cast<float>(kLength) / tape_test::kRate;
    tape->RecomputeRequestedLength();
    tape->headEnabled[1] = true;
    tape->cloudDensity = 0.9f;
    tape->cloudFeedback = feedback;
    tape->cloudTone = -0.3f;
    const int32_t total = 16 * kLength;
    Stereo in = tape_test::Constant(total, 0.0f, 0.0f);
    for (int32_t i = 0; i < total; ++i) {
        const bool burst = i < 3000 || (i >= 12 * kLength && i < 12 * kLength + 3000);
        if (burst) {
            in.left[static_cast<size_t>(i)] = 0.4f * static_cast<float>((i * 37) % 101 - 50) / 50.0f;
            in.right[static_cast<size_t>(i)] = -0.5f * in.left[static_cast<size_t>(i)];
        }
    }
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    const int32_t blocks[] = {64, 13, 256, 1, 100};
    int32_t b = 0;
    for (int32_t done = 0; done < total;) {
        const int32_t n = std::min(blocks[b++ % 5], total - done);
        tape->Process(in.left.data() + done, in.right.data() + done, out.left.data() + done,
                      out.right.data() + done, static_cast<uint64_t>(n));
        done += n;
        *sawSilentTape = *sawSilentTape || tape->TapeSilent();
    }
    return out;
}

class TapeTextureSilence : public testing::TestWithParam<int32_t> {};

// Without flush-to-zero the output filters decay through the subnormals to exact zeros; with it
// (as on the audio thread) they can stick a little above the smallest normal number, and the
// skipped frames must repeat what such a stuck filter gives.
TEST_P(TapeTextureSilence, SkippingLeavesTheOutputBitIdentical) {
    for (const bool flush : {false, true})
        for (const float feedback : {0.0f, 0.3f}) {
            std::optional<fpenv::ScopedFlushDenormals> mode;
            if (flush) mode.emplace();
            bool silentFull = false;
            bool silentSkipping = false;
            const Stereo full = Render(GetParam(), false, feedback, &silentFull);
            const Stereo skipping = Render(GetParam(), true, feedback, &silentSkipping);
            EXPECT_TRUE(silentSkipping)
                << "the tape never fell silent, so nothing was skipped; feedback " << feedback;
            ASSERT_EQ(full.left.size(), skipping.left.size());
            for (size_t i = 0; i < full.left.size(); ++i) {
                ASSERT_EQ(full.left[i], skipping.left[i])
                    << "frame " << i << " feedback " << feedback << " flush " << flush;
                ASSERT_EQ(full.right[i], skipping.right[i])
                    << "frame " << i << " feedback " << feedback << " flush " << flush;
            }
            EXPECT_GT(tape_test::Peak(full.left, static_cast<size_t>(12 * kLength), full.left.size()), 0.01f)
                << "the second burst must sound";
        }
}

INSTANTIATE_TEST_SUITE_P(TapeModes, TapeTextureSilence, testing::Values(0, 1, 2, 3));

} // namespace
