/*
 * Drives a QvRecordingAudioWriter against a ring and reads the resulting CAF file back to compare
 * it with the pushed signal. A take runs from start, which arms the ring and opens the file,
 * through ticks that drain the ring into the recorder, to stop, which drains once more, disarms
 * the ring and hands back the file's path. Tests needing exact batches pass kByHand and call tick
 * themselves; others leave the draining to the writer's timer. The remaining cases cover a failed
 * start, a writer released while armed and a rate change.
 */
#include "recording/QvRecordingAudioWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "AllocationCounter.h"
#include "RecordingRig.h"
#include "TakeTestFolder.h"
#include "qv_viz.h"

using namespace MirelumeApp;
using recording_testing::holdsSignal;
using recording_testing::readCaf;
using recording_testing::RingRig;
using take_testing::TakeTestFolder;

namespace {

// The real recorder, with every batch it is handed noted (size and sample time).
class NotingRecorder : public OrvaneKit::PerformanceAudioRecorder {
public:
    static std::shared_ptr<NotingRecorder> make() {
        return std::shared_ptr<NotingRecorder>(new NotingRecorder());
    }
    void ingest(const OrvaneKit::PcmBuffer& buffer, double sampleTime) override {
        {
            // The lock covers only the note and is released before the base class does its file
            // work, so a test calling noted() from its own thread never waits for a write.
            std::lock_guard lock(mutex);
            batches.emplace_back(buffer.frameLength, sampleTime);
        }
        PerformanceAudioRecorder::ingest(buffer, sampleTime);
    }
    std::vector<std::pair<std::int64_t, double>> noted() {
        std::lock_guard lock(mutex);
        return batches;
    }
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, double>> batches;
};

using recording_testing::kByHand;

} // namespace

TEST(QvRecordingAudioWriter, OneTickDrainsEverythingWaitingInBatchesOfAtMost4096) {
    TakeTestFolder folder;
    RingRig rig;
    auto recorder = NotingRecorder::make();
    auto writer = QvRecordingAudioWriter::make(rig.handle(), recorder, kByHand);
    // Pushed before the take: the ring is emptied when it is switched on.
    qv_recording_set_enabled(rig.handle(), true);
    rig.push(500);
    ASSERT_FALSE(writer->start(folder / "take.caf", 48000.0));
    // Taken after start, so the 500 frames pushed earlier are already behind it and the file must
    // begin with the next frame pushed.
    const std::int64_t first = rig.next;
    ASSERT_EQ(rig.push(10000), 10000u);
    writer->tick();
    // 10000 frames split into 4096 + 4096 + 1808, and each sample time is the sum of the sizes
    // before it: 0, 4096, 8192.
    EXPECT_EQ(recorder->noted(),
              (std::vector<std::pair<std::int64_t, double>>{{4096, 0.0}, {4096, 4096.0}, {1808, 8192.0}}));
    EXPECT_EQ(writer->framesWritten(), 10000);
    // Pushed after the last tick: the final drain takes it. After stop: not in the file.
    rig.push(256);
    const auto url = writer->stop();
    ASSERT_EQ(url, folder / "take.caf");
    EXPECT_EQ(rig.push(256), 0u);
    EXPECT_FALSE(rig.ring->armed());
    const auto back = readCaf(*url);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.sampleRate, 48000.0);
    // 10256 is the 10000 frames of the tick plus the 256 that only the drain inside stop could
    // pick up.
    EXPECT_TRUE(holdsSignal(back, first, 10256)) << back.left.size();
    EXPECT_EQ(writer->writeFailure(), "");
    EXPECT_FALSE(writer->sampleRateChanged());
}

TEST(QvRecordingAudioWriter, TheTimerDrainsWhileTheAudioThreadPushesAndNothingIsLost) {
    TakeTestFolder folder;
    RingRig rig;
    auto writer = QvRecordingAudioWriter::make(rig.handle());
    ASSERT_FALSE(writer->start(folder / "take.caf", 44100.0));
    // The test thread plays the audio thread: 200 blocks of 256 frames, a little faster than real time.
    std::int64_t stored = 0;
    std::thread audio([&] {
        for (int b = 0; b < 200; ++b) {
            stored += static_cast<std::int64_t>(rig.push(256));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    audio.join();
    const auto url = writer->stop();
    ASSERT_TRUE(url);
    EXPECT_EQ(stored, 200 * 256);
    const auto back = readCaf(*url);
    EXPECT_EQ(back.sampleRate, 44100.0);
    EXPECT_TRUE(holdsSignal(back, 0, 200 * 256)) << back.left.size();
}

TEST(QvRecordingAudioWriter, PushingIntoTheArmedRingAllocatesNothing) {
    RingRig rig;
    qv_recording_set_enabled(rig.handle(), true);
    // Both buffers are built before the scope opens, so their own allocations do not count against
    // the pushes.
    std::vector<float> left(256, 0.5f), right(256, -0.5f);
    testing_support::AllocationScope scope;
    for (int b = 0; b < 100; ++b) rig.ring->push(left.data(), right.data(), 256);
    EXPECT_EQ(scope.Count(), 0);
}

TEST(QvRecordingAudioWriter, AFileThatCannotBeCreatedLeavesTheRingAsItWas) {
    TakeTestFolder folder;
    // A plain file where the path needs a folder makes creating the take below it fail.
    take_testing::writeBytes(folder / "plain", {1});
    RingRig rig;
    const auto stateBefore = rig.ring->state();
    const auto droppedBefore = qv_recording_dropped_frames(rig.handle());
    auto writer = QvRecordingAudioWriter::make(rig.handle());
    const auto failure = writer->start(folder / "plain" / "take.caf", 48000.0);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_EQ(rig.ring->state(), stateBefore);
    EXPECT_FALSE(rig.ring->armed());
    EXPECT_EQ(qv_recording_dropped_frames(rig.handle()), droppedBefore);
    // A start that failed leaves no take open, so stop has no path to return.
    EXPECT_FALSE(writer->stop());
}

TEST(QvRecordingAudioWriter, AReleasedWritersTimerDrainsNothing) {
    TakeTestFolder folder;
    RingRig rig;
    {
        auto writer = QvRecordingAudioWriter::make(rig.handle(), nullptr, {0.0, 0.001, 0.0});
        ASSERT_FALSE(writer->start(folder / "take.caf", 48000.0));
        // Released armed: nothing stops the take, and no firing may touch the gone writer.
    }
    // The push succeeds in full because the ring is still armed although its writer is gone.
    ASSERT_EQ(rig.push(300), 300u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<float> l(512), r(512);
    // With room for 512, the drain returns all 300 frames, which shows that no leftover timer
    // firing took some during the wait.
    EXPECT_EQ(qv_recording_drain(rig.handle(), l.data(), r.data(), 512), 300);
}

TEST(QvRecordingAudioWriter, ARateChangeDuringTheTakeIsNoticed) {
    TakeTestFolder folder;
    RingRig rig;
    rig.ring->publishSampleRate(48000.0);
    auto writer = QvRecordingAudioWriter::make(rig.handle(), nullptr, kByHand);
    ASSERT_FALSE(writer->start(folder / "take.caf", 48000.0));
    rig.push(1000);
    writer->tick();
    EXPECT_FALSE(writer->sampleRateChanged());
    rig.ring->publishSampleRate(96000.0); // switches the ring off
    EXPECT_EQ(rig.push(1000), 0u);
    // No tick runs between the rate change and stop, so the change has to be noticed without one,
    // and the take still yields its file with the 1000 frames from before it.
    ASSERT_TRUE(writer->stop());
    EXPECT_TRUE(writer->sampleRateChanged());
    EXPECT_TRUE(holdsSignal(readCaf(folder / "take.caf"), 0, 1000));
}
