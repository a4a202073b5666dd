// Over a reel that reads as silence everywhere the grains only move on. A voice that skips and one
// that renders every grain in full must give the same output to the bit, before, during and after.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GranularVoiceTestSupport.h"
#include "granular/GranularVoice.h"
#include "granular/ReelBuffer.h"

namespace {

using Daradazadod::GranularVoice;
using Daradazadod::ReelBuffer;
using granular_test::kRate;

struct VoiceRun {
    std::vector<float> left, right;
    bool sawSilentReel = false;
};

// As the engine does it: each block is recorded into the reel, then the voice renders it. A burst,
// two seconds of silence (the loop is 0.8 s), a second burst filling the loop, silence again.
VoiceRun Render(bool skip, float cutoffHz) {
    auto reel = std::make_unique<ReelBuffer>(kRate);
    reel->AllocateStorage();
    reel->Configure(kRate);
    auto voice = std::make_unique<GranularVoice>();
    granular_test::PrepareVoice(*voice, reel.get());
    voice->SetSkipSilence(skip);
    voice->SetCutoffHz(cutoffHz);
    const int total = static_cast<int>(kRate * 4.0f);
    const int secondBurst = static_cast<int>(kRate * 2.5f);
    VoiceRun run;
    run.left.resize(static_cast<size_t>(total));
    run.right.resize(static_cast<size_t>(total));
    const int blocks[] = {64, 7, 256, 1, 100};
    int b = 0;
    for (int done = 0; done < total;) {
        const int n = std::min(blocks[b++ % 5], total - done);
        for (int i = done; i < done + n; ++i) {
            const bool burst = i < 4000 || (i >= secondBurst && i < secondBurst + 43200);
            const float x = burst ? 0.3f * std::sin(0.02f * static_cast<float>(i)) : 0.0f;
            reel->RecordSampleWithFeedback(x, -0.5f * x);
        }
        voice->Render(run.left.data() + done, run.right.data() + done, n);
        run.sawSilentReel = run.sawSilentReel || reel->Silent();
        done += n;
    }
    return run;
}

TEST(GranularVoiceSilence, SkippingLeavesTheOutputBitIdentical) {
    for (const float cutoff : {20000.0f, 800.0f}) { // filter faded out, and filter in the path
        const VoiceRun full = Render(false, cutoff);
        const VoiceRun skipping = Render(true, cutoff);
        EXPECT_TRUE(skipping.sawSilentReel) << "the reel never fell silent, so nothing was skipped";
        for (size_t i = 0; i < full.left.size(); ++i) {
            ASSERT_EQ(full.left[i], skipping.left[i]) << "frame " << i << " cutoff " << cutoff;
            ASSERT_EQ(full.right[i], skipping.right[i]) << "frame " << i << " cutoff " << cutoff;
        }
        float late = 0.0f;
        for (size_t i = static_cast<size_t>(kRate * 2.5f); i < full.left.size(); ++i)
            late = std::max(late, std::fabs(full.left[i]));
        EXPECT_GT(late, 0.01f) << "the second burst must sound";
    }
}

} // namespace
