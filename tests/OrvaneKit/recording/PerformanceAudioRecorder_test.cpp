// The recorder's queue against the threads that feed it: batches ingested from another thread are
// written in call order, and `stop` returns only after every queued write. Runs under
// ThreadSanitizer with the rest of kit_tests.
#include "OrvaneKit/recording/PerformanceAudioRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TakeTestFolder.h"
#include "media/CafReader.h"

using namespace OrvaneKit;
using take_testing::TakeTestFolder;

namespace {
PcmBuffer ramp(std::int64_t start, std::int64_t frames) {
    PcmBuffer buffer(48000.0, 2, 4096);
    buffer.frameLength = frames;
    for (std::int64_t i = 0; i < frames; ++i) {
        buffer.channels[0][static_cast<std::size_t>(i)] = static_cast<float>(start + i);
        buffer.channels[1][static_cast<std::size_t>(i)] = -static_cast<float>(start + i);
    }
    return buffer;
}
} // namespace

TEST(PerformanceAudioRecorder, BatchesFromAnotherThreadLandInCallOrderBeforeStopReturns) {
    TakeTestFolder folder;
    const auto url = folder / "take.caf";
    auto recorder = PerformanceAudioRecorder::make();
    ASSERT_FALSE(recorder->arm(url, {48000.0, 2}));
    constexpr int kBatches = 200;
    constexpr std::int64_t kFrames = 960;
    std::thread feeder([&] {
        for (int b = 0; b < kBatches; ++b)
            recorder->ingest(ramp(b * kFrames, kFrames), static_cast<double>(b * kFrames));
    });
    feeder.join();
    const auto closed = recorder->stop();
    ASSERT_EQ(closed, url);
    // Written after stop: dropped.
    recorder->ingest(ramp(0, 10), 0.0);
    EXPECT_FALSE(recorder->stop());
    EXPECT_EQ(recorder->writeFailure(), "");

    std::string error;
    auto reader = media::CafReader::open(url, &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->frames(), kBatches * kFrames);
    std::vector<float> left(kBatches * kFrames), right(kBatches * kFrames);
    float* channels[] = {left.data(), right.data()};
    ASSERT_EQ(reader->read(channels, kBatches * kFrames), kBatches * kFrames);
    for (std::int64_t i = 0; i < kBatches * kFrames; ++i) {
        ASSERT_EQ(left[static_cast<std::size_t>(i)], static_cast<float>(i)) << i;
        ASSERT_EQ(right[static_cast<std::size_t>(i)], -static_cast<float>(i)) << i;
    }
}

TEST(PerformanceAudioRecorder, AFailedArmKeepsNothingOpen) {
    TakeTestFolder folder;
    take_testing::writeBytes(folder / "plain", {1});
    auto recorder = PerformanceAudioRecorder::make();
    const auto failure = recorder->arm(folder / "plain" / "take.caf", {48000.0, 2});
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    recorder->ingest(ramp(0, 10), 0.0);
    EXPECT_FALSE(recorder->stop());
}

TEST(PerformanceAudioRecorder, ABatchQueuedWhenTheRecorderGoesIsDropped) {
    TakeTestFolder folder;
    auto recorder = PerformanceAudioRecorder::make();
    ASSERT_FALSE(recorder->arm(folder / "take.caf", {44100.0, 2}));
    for (int i = 0; i < 50; ++i) recorder->ingest(ramp(0, 4096), 0.0);
    // The queued writes find no recorder; the file closes with it, on the recorder's queue when a
    // write was running as the last owner went, so the test waits for a readable file.
    recorder.reset();
    std::string error;
    std::unique_ptr<media::CafReader> reader;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(reader = media::CafReader::open(folder / "take.caf", &error)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->sampleRate(), 44100.0);
    EXPECT_LE(reader->frames(), 50 * 4096);
}
