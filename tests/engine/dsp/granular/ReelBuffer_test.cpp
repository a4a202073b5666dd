#include "granular/ReelBuffer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "AllocationCounter.h"

namespace {

using Daradazadod::ReelBuffer;
using Daradazadod::ReelReader;

constexpr float kPi = std::numbers::pi_v<float>;

// The engine's reel: sized for 48 kHz, configured for the engine's rate, memory made.
std::unique_ptr<ReelBuffer> MakeReel(float rate) {
    auto reel = std::make_unique<ReelBuffer>(48000.0f);
    EXPECT_TRUE(reel->AllocateStorage());
    reel->Configure(rate);
    return reel;
}

// Both channels as recorded at reel index `index`.
std::pair<float, float> ReadAt(const ReelBuffer& reel, uint64_t index) {
    const ReelReader reader = reel.Reader();
    return {reader.StoredLeft(index), reader.StoredRight(index)};
}

TEST(ReelBuffer, SizesFollowTheConstructionRate) {
    ReelBuffer reel(48000.0f);
    EXPECT_EQ(reel.CapacityFrames(), 7200000u);
    EXPECT_EQ(reel.MaxLoopFrames(), 5760000u);
    EXPECT_EQ(reel.Shadow().ringSize, 1441u);
    EXPECT_EQ(reel.LoopLength(), 0u);
    EXPECT_FALSE(reel.IsRecording());
    EXPECT_FALSE(reel.HasStorage());
}

TEST(ReelBuffer, ConfigureDerivesLoopFadeAndShadowFromTheEngineRate) {
    struct Case {
        float rate;
        uint64_t loop;
        uint64_t fade;
        uint64_t shadow;
    };
    // At 96 kHz the shadow stays at the 1441 slots the ring was sized for at 48 kHz.
    const Case cases[] = {{48000.0f, 38400, 240, 1440},
                          {44100.0f, 35280, 220, 1323},
                          {96000.0f, 76800, 480, 1441},
                          {10.0f, 8, 0, 0}, // a loop under 16 samples keeps no shadow
                          {5.0f, 4, 0, 0},  // and one under 8 no fades
                          {0.5f, 0, 0, 0},  // the rate counts as 1 Hz: no loop at all
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}};
    for (const Case& c : cases) {
        ReelBuffer reel(48000.0f);
        reel.Configure(c.rate);
        EXPECT_EQ(reel.LoopLength(), c.loop) << c.rate;
        EXPECT_EQ(reel.BoundaryFadeLength(), c.fade) << c.rate;
        EXPECT_EQ(reel.Shadow().length, c.shadow) << c.rate;
        EXPECT_EQ(reel.WriteIndex(), 0u);
        EXPECT_TRUE(reel.IsRecording());
    }
}

TEST(ReelBuffer, WithoutStorageRecordingOnlyAdvancesTheCountersAndReadsSilence) {
    ReelBuffer reel(48000.0f);
    reel.Configure(48000.0f);
    for (int i = 0; i < 39405; ++i) reel.RecordSampleWithFeedback(0.5f, 0.5f);
    EXPECT_EQ(reel.WriteIndex(), 1005u);
    EXPECT_EQ(reel.Shadow().filled, 1440u);
    EXPECT_EQ(reel.Shadow().writeIndex, 39405u % 1440u);
    EXPECT_FALSE(reel.Reader().HasStorage());
    EXPECT_EQ(ReadAt(reel, 100).first, 0.0f);

    // Memory made later is silent and picks up from the current write index.
    ASSERT_TRUE(reel.AllocateStorage());
    ASSERT_TRUE(reel.AllocateStorage()); // idempotent
    reel.RecordSampleWithFeedback(0.5f, -0.5f);
    EXPECT_EQ(ReadAt(reel, 1005), std::make_pair(0.5f, -0.5f));
    EXPECT_EQ(ReadAt(reel, 1004).first, 0.0f);
    EXPECT_EQ(reel.WriteIndex(), 1006u);
}

TEST(ReelBuffer, RecordsInALoopAndOverwritesThePassBefore) {
    auto reel = MakeReel(48000.0f);
    for (int i = 0; i < 38400; ++i) reel->RecordSampleWithFeedback(0.25f, -0.25f);
    EXPECT_EQ(reel->WriteIndex(), 0u);
    EXPECT_EQ(ReadAt(*reel, 1000), std::make_pair(0.25f, -0.25f));
    EXPECT_FLOAT_EQ(ReadAt(*reel, 38399).first, 0.25f * std::sin(kPi / 480.0f));

    reel->RecordSampleWithFeedback(1.0f, 1.0f);
    EXPECT_EQ(reel->WriteIndex(), 1u);
    EXPECT_FLOAT_EQ(ReadAt(*reel, 0).first, std::sin(kPi / 480.0f));
}

TEST(ReelBuffer, LoopEndsAreFadedWithAQuarterSine) {
    auto reel = MakeReel(48000.0f);
    for (int i = 0; i < 38400; ++i) reel->RecordSampleWithFeedback(1.0f, 1.0f);
    struct Case {
        uint64_t index;
        float gain;
    };
    const Case cases[] = {{0, std::sin(kPi / 480.0f)},
                          {119, std::sin(0.5f * kPi / 2.0f)},
                          {239, 1.0f},
                          {240, 1.0f},
                          {38159, 1.0f},
                          {38160, 1.0f}, // (38400 - 38160) / 240 = 1
                          {38280, std::sin(0.5f * kPi / 2.0f)},
                          {38399, std::sin(kPi / 480.0f)}};
    for (const Case& c : cases) EXPECT_NEAR(ReadAt(*reel, c.index).first, c.gain, 1e-6f) << c.index;
}

TEST(ReelBuffer, StoredSamplesAreFiniteAndWithinFour) {
    struct Case {
        float input;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{10.0f, 4.0f},
                          {-10.0f, -4.0f},
                          {inf, 0.0f},
                          {-inf, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {3.5f, 3.5f}};
    for (const Case& c : cases) {
        auto reel = MakeReel(48000.0f);
        for (int i = 0; i < 1000; ++i) reel->RecordSampleWithFeedback(0.0f, 0.0f);
        reel->RecordSampleWithFeedback(c.input, 1.0f);
        EXPECT_EQ(ReadAt(*reel, 1000).first, c.stored) << c.input;
        EXPECT_EQ(ReadAt(*reel, 1000).second, 1.0f);
    }
}

TEST(ReelBuffer, FeedbackKeepsAShareOfTheOldSample) {
    auto reel = MakeReel(48000.0f);
    for (int i = 0; i < 38400; ++i) reel->RecordSampleWithFeedback(i == 1000 ? 1.0f : 0.0f, 0.0f);
    reel->SetFeedback(0.5f);
    for (int i = 0; i <= 1000; ++i) reel->RecordSampleWithFeedback(i == 1000 ? 0.5f : 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(ReadAt(*reel, 1000).first, 1.0f);
}

TEST(ReelBuffer, NothingIsRecordedWhileStopped) {
    auto reel = MakeReel(48000.0f);
    reel->SetRecording(false);
    reel->RecordSampleWithFeedback(1.0f, 1.0f);
    EXPECT_EQ(reel->WriteIndex(), 0u);
    EXPECT_EQ(ReadAt(*reel, 0).first, 0.0f);
}

TEST(ReelBuffer, ConfigureSilencesTheLoopAndRestarts) {
    auto reel = MakeReel(48000.0f);
    for (int i = 0; i < 5000; ++i) reel->RecordSampleWithFeedback(1.0f, 1.0f);
    reel->Configure(48000.0f);
    EXPECT_EQ(reel->WriteIndex(), 0u);
    EXPECT_EQ(reel->Shadow().filled, 0u);
    EXPECT_EQ(ReadAt(*reel, 3000).first, 0.0f);
}

TEST(ReelBuffer, RecordingAndReadingAllocateNothing) {
    auto reel = MakeReel(48000.0f);
    testing_support::AllocationScope scope;
    for (int i = 0; i < 50000; ++i) reel->RecordSampleWithFeedback(0.1f, 0.2f);
    const int64_t taps[4] = {10, 11, 12, 13};
    float l[4];
    float r[4];
    reel->Reader().ReadTaps(taps, l, r);
    EXPECT_EQ(scope.Count(), 0);
}

// Fills one pass with `oldValue`, then records `newValue` for `written` more samples.
std::unique_ptr<ReelBuffer> OverwrittenReel(float oldValue, float newValue, int written) {
    auto reel = MakeReel(48000.0f);
    for (int i = 0; i < 38400; ++i) reel->RecordSampleWithFeedback(oldValue, -oldValue);
    for (int i = 0; i < written; ++i) reel->RecordSampleWithFeedback(newValue, -newValue);
    return reel;
}

TEST(ReelBuffer, TapsNearTheWritePointFadeFromTheOldMaterialToTheNew) {
    // 5000 samples of 0.8 written over a pass of 0.2; the write index is 5000.
    auto reel = OverwrittenReel(0.2f, 0.8f, 5000);
    const float p = std::sin(0.25f * kPi);
    const float q = std::cos(0.25f * kPi);
    float l[4];
    float r[4];

    // Central tap written 720 samples ago: x = 0.5, every tap blended with what it replaced.
    const int64_t half[4] = {4279, 4280, 4281, 4282};
    reel->Reader().ReadTaps(half, l, r);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(l[j], p * 0.8f + q * 0.2f, 1e-6f) << j;
        EXPECT_NEAR(r[j], -(p * 0.8f + q * 0.2f), 1e-6f) << j;
    }

    // Central tap 1440 or more samples old: read as recorded, even a younger neighbour tap.
    const int64_t old[4] = {3559, 3560, 3561, 3562};
    reel->Reader().ReadTaps(old, l, r);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(l[j], 0.8f) << j;

    // Central tap written last (age 1): almost all old material. The tap at the write index
    // (age 0) still holds the old pass, which it blends with itself.
    const int64_t edge[4] = {4998, 4999, 5000, 5001};
    reel->Reader().ReadTaps(edge, l, r);
    const float x = 1.0f / 1440.0f;
    const float pn = std::sin(x * kPi / 2.0f);
    const float qn = std::cos(x * kPi / 2.0f);
    EXPECT_NEAR(l[1], pn * 0.8f + qn * 0.2f, 1e-6f);
    EXPECT_NEAR(l[2], (pn + qn) * 0.2f, 1e-6f);
    EXPECT_NEAR(l[3], 0.2f, 1e-6f); // age 38399: outside the shadow
}

} // namespace
