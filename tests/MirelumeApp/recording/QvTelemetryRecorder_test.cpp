/*
 * Offers visualizer frames to a QvTelemetryRecorder under a clock the tests set by hand, then
 * reads the file back as records or raw bytes. Between start and stop, an offer with a mapped skin
 * is stamped with its time since the arm, numbered and queued for writing, and stop waits until
 * the queue is on disk. Numbers and the first frame's offset begin anew with each start. Further
 * cases cover frames the recorder refuses: offers outside a take, a skin without wire code and a
 * queue that is full.
 */
#include "recording/QvTelemetryRecorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "OrvaneKit/recording/VizRecordingFile.h"
#include "TakeTestFolder.h"
#include "recording/HostMediaClock.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizRecordingFile;
using OrvaneKit::WireSkinCode;
using take_testing::readBytes;
using take_testing::TakeTestFolder;

namespace {

// A frame with every scope window filled, as the host offers while a take is armed.
VizFrameInput fullFrame() {
    VizFrameInput frame;
    // The main and dry windows hold pairs of values and the stage windows below hold single ones,
    // 2048 entries each.
    frame.scope.assign(2048, {0.25f, -0.25f});
    frame.scopeDry.assign(2048, {0.5f, -0.5f});
    for (auto* window :
         {&frame.scopeExciter, &frame.scopeResA, &frame.scopeResB, &frame.scopeCloud, &frame.scopeReverb})
        window->assign(2048, 0.125f);
    frame.feedbackLevel = 0.5f;
    return frame;
}

std::vector<OrvaneKit::VizWireFrame> records(const std::filesystem::path& url) {
    std::vector<OrvaneKit::VizWireFrame> frames;
    // A file that cannot be opened gives an empty list, so callers check the count before they
    // index into it.
    auto reader = VizRecordingFile::Reader::open(url);
    if (!reader) return frames;
    while (auto frame = reader.value()->next()) frames.push_back(*frame);
    return frames;
}

class TelemetryRecorderTest : public ::testing::Test {
protected:
    TakeTestFolder folder;
    // Declared before the override, whose function reads it, so it exists before the override does
    // and outlives it.
    double clock = 0.0;
    HostMediaClockOverride clockOverride{[this] { return clock; }};
};

TEST_F(TelemetryRecorderTest, FramesAreStampedFromTheArmInstantAndNumberedFromZero) {
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(folder / "a.vizrec", 0.0));
    clock = 0.035;
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    // The first offset is known as soon as the frame has been offered, without waiting for a
    // write.
    EXPECT_EQ(recorder.firstFrameOffsetSeconds(), 0.035);
    clock = 0.05;
    recorder.offer(fullFrame(), VisualizerSkinID::fireflies); // a skin change mid-take
    clock = -3.0;                                             // a clock before the arm stamps 0
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    const auto stopped = recorder.stop();
    EXPECT_EQ(stopped.url, folder / "a.vizrec");
    EXPECT_FALSE(stopped.closeError);
    EXPECT_EQ(recorder.firstFrameOffsetSeconds(), 0.035); // kept after stop

    const auto bytes = readBytes(folder / "a.vizrec");
    // Guards the fixed positions read below, the highest of which is byte 24.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 255);
    // First record: payload at 14; sequence number 0 at payload 2..5, stamp at 6..9, skin at 10.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // These are the little-endian bytes of 0x3D0F5C29, which is 0.035 as a 32-bit float: the
    // clock's 0.035 minus the arm instant 0.0.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.begin() + 24),
              (std::vector<std::uint8_t>{0x29, 0x5C, 0x0F, 0x3D}));
    EXPECT_EQ(bytes[24], 0); // cloud

    const auto frames = records(folder / "a.vizrec");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].frameSeq, 1u);
    // The skin is stored with each frame, so a change during the take shows from that frame on.
    EXPECT_EQ(frames[1].skinCode, WireSkinCode::fireflies);
    // The clock stood at -3.0 with the arm at 0.0, so the stamp would have been negative and was
    // raised to 0.
    EXPECT_EQ(frames[2].senderTimestamp, 0.0f);
    ASSERT_TRUE(frames[0].scopes); // always present
    EXPECT_EQ(frames[0].scopes->feedbackLevel, 0.5f);
}

TEST_F(TelemetryRecorderTest, ThePatchBytesAreClampedAndTheDelayIsNotRecorded) {
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(folder / "p.vizrec", 0.0));
    VizFrameInput frame = fullFrame();
    // Both values lie outside what a byte can hold, one on each side: 300 must be stored as 255,
    // not wrapped to 44, and -1 as 0.
    frame.patch.resonatorModel = 300;
    frame.patch.parallelMode = -1;
    frame.patch.brightness = 0.75f;
    frame.patch.delayMix = 0.9f;
    frame.noteOnsets = {{2, 60.0f, 0.5f, 3}};
    frame.touch.active = true;
    frame.touch.generation = 7;
    recorder.offer(frame, VisualizerSkinID::cloud);
    recorder.stop();
    const auto frames = records(folder / "p.vizrec");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].patch.resonatorModel, 255);
    EXPECT_EQ(frames[0].patch.parallelMode, 0);
    EXPECT_EQ(frames[0].patch.brightness, 0.75f);
    ASSERT_EQ(frames[0].noteOnsets.size(), 1u);
    EXPECT_EQ(frames[0].noteOnsets[0].slot, 2);
    EXPECT_EQ(frames[0].noteOnsets[0].count, 3);
    EXPECT_TRUE(frames[0].touch.active);
    EXPECT_EQ(frames[0].touch.generation, 7u);
}

TEST_F(TelemetryRecorderTest, TheSequenceNumberWrapsAt2To32) {
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(folder / "w.vizrec", 0.0));
    // Set after start, because start resets the number to 0. This is the largest 32-bit value, so
    // the next frame's number wraps to 0.
    recorder.sequencer().seq = 4294967295u;
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.stop();
    const auto frames = records(folder / "w.vizrec");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameSeq, 4294967295u);
    EXPECT_EQ(frames[1].frameSeq, 0u);
}

TEST_F(TelemetryRecorderTest, StopReturnsOnlyWhenABurstIsInTheFile) {
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(folder / "b.vizrec", 0.0));
    // 200 stays below the 240 frames that may wait, so nothing can be dropped however slowly the
    // file is written.
    for (int i = 0; i < 200; ++i) recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.stop();
    // Opened straight after stop with no wait, so a frame still in the queue at that moment would
    // be missing from the count.
    auto reader = VizRecordingFile::Reader::open(folder / "b.vizrec");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.value()->frameCount(), 200);
    EXPECT_EQ(recorder.droppedFrames(), 0);
}

TEST_F(TelemetryRecorderTest, ASecondStartClosesTheFirstFileAndNumbersFromZeroAgain) {
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(folder / "1.vizrec", 10.0));
    clock = 10.5;
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    // No stop comes before this, so start itself has to finish the first file with its two frames.
    ASSERT_FALSE(recorder.start(folder / "2.vizrec", 20.0));
    // Start clears the offset of the take before, whereas stop keeps it.
    EXPECT_FALSE(recorder.firstFrameOffsetSeconds());
    clock = 20.25;
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.stop();
    EXPECT_EQ(records(folder / "1.vizrec").size(), 2u);
    const auto second = records(folder / "2.vizrec");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].frameSeq, 0u);
    // 20.25 on the clock minus the new arm instant 20.0; measured from the first arm it would be
    // 10.25.
    EXPECT_EQ(second[0].senderTimestamp, 0.25f);
}

TEST_F(TelemetryRecorderTest, OffersOutsideATakeChangeNothing) {
    QvTelemetryRecorder recorder;
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    EXPECT_FALSE(recorder.firstFrameOffsetSeconds());
    // An offer outside a take must not use up a number either.
    EXPECT_EQ(recorder.sequencer().seq, 0u);
    // With no take open, stop is harmless and returns no path.
    EXPECT_FALSE(recorder.stop().url);
    ASSERT_FALSE(recorder.start(folder / "o.vizrec", 0.0));
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    recorder.stop();
    const auto size = std::filesystem::file_size(folder / "o.vizrec");
    recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    // Still 1 from the single frame of the take; the offer after stop did not count.
    EXPECT_EQ(recorder.sequencer().seq, 1u);
    EXPECT_EQ(std::filesystem::file_size(folder / "o.vizrec"), size);

    // A file that cannot be created: the recorder stays closed.
    take_testing::writeBytes(folder / "plain", {1});
    const auto failure = recorder.start(folder / "plain" / "x.vizrec", 0.0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, OrvaneKit::VizRecordingFileError::Case::cannotOpenForWriting);
    EXPECT_FALSE(recorder.recording());
}

TEST_F(TelemetryRecorderTest, ASkinWithoutWireCodeIsReportedOnceAndNotRecorded) {
    QvTelemetryRecorder recorder([](VisualizerSkinID skin) -> std::optional<WireSkinCode> {
        // Only frost loses its code, so the same take can also hold a frame that is recorded.
        if (skin == VisualizerSkinID::frost) return std::nullopt;
        return OrvaneKit::wireSkinCode(skin);
    });
    std::vector<VisualizerSkinID> reports;
    recorder.onUnmappedSkin = [&](VisualizerSkinID skin) { reports.push_back(skin); };
    for (int take = 0; take < 2; ++take) {
        // Both rounds use the same path, and the single record found each time shows that start
        // replaces the old content instead of appending.
        ASSERT_FALSE(recorder.start(folder / "u.vizrec", 0.0));
        recorder.offer(fullFrame(), VisualizerSkinID::frost);
        recorder.offer(fullFrame(), VisualizerSkinID::frost);
        recorder.offer(fullFrame(), VisualizerSkinID::cloud);
        recorder.stop();
        const auto frames = records(folder / "u.vizrec");
        ASSERT_EQ(frames.size(), 1u);
        // The two refused frames took no number, so the first recorded one is 0. A frame dropped
        // because the queue is full does keep its number.
        EXPECT_EQ(frames[0].frameSeq, 0u);
    }
    // Two refused offers in each of two takes make two reports, not four: the report is given once
    // per take and is possible again after the next start.
    EXPECT_EQ(reports, (std::vector<VisualizerSkinID>{VisualizerSkinID::frost, VisualizerSkinID::frost}));
}

// A stalled disk: the telemetry file is a pipe nobody reads, so the queue's first job blocks in its
// write. Offers beyond the 240 frames that may wait are dropped, each keeping its sequence number,
// so once the disk moves again the file holds every frame that waited and shows the gap.
TEST_F(TelemetryRecorderTest, AtMost240FramesWaitForAStalledDisk) {
    const auto pipe = folder / "stalled.vizrec";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The read end is opened first and without blocking: opening a pipe waits for the other side
    // otherwise, and start would hang on its own open if there were no reader.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    QvTelemetryRecorder recorder;
    ASSERT_FALSE(recorder.start(pipe, 0.0));
    for (int i = 0; i < 500; ++i) recorder.offer(fullFrame(), VisualizerSkinID::cloud);
    const auto dropped = recorder.droppedFrames();
    // 500 offered minus 240 waiting leaves 260, and the further 40 allow for frames that went into
    // the pipe's buffer before a write blocked, so at least 220 must be dropped.
    EXPECT_GE(dropped, 500 - QvTelemetryRecorder::maxQueuedFrames - 40);
    // Dropped frames are numbered too, so the counter stands at the number of offers.
    EXPECT_EQ(recorder.sequencer().seq, 500u);

    // The disk moves again: everything that waited is written, then the file closes.
    std::string bytes;
    // The reader has to run before stop is called, since stop waits for the queue and the queue
    // waits for the pipe. The thread first clears the non-blocking flag; otherwise a read from a
    // pipe that is empty for a moment would fail and end the loop early.
    std::thread reader([&] {
        ::fcntl(readEnd, F_SETFL, 0);
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
            // 0 means the recorder has closed its end and the pipe is empty, which is how the
            // thread learns that the file is complete.
            if (n <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    });
    recorder.stop();
    // After the join the bytes belong to the test thread alone and can be read without a lock.
    reader.join();
    ::close(readEnd);
    // A pipe's content can be read only once, so it goes into a regular file that the normal
    // reader can open.
    const auto copy = folder / "copy.vizrec";
    std::ofstream(copy, std::ios::binary) << bytes;
    const auto frames = records(copy);
    // Offered frames are either written or counted as dropped, so the two numbers must add up to
    // exactly 500.
    EXPECT_EQ(static_cast<std::int64_t>(frames.size()), 500 - dropped);
    // Checks for rising numbers rather than consecutive ones, because dropped frames leave gaps
    // while the order must hold.
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_LT(frames[i - 1].frameSeq, frames[i].frameSeq);
}

} // namespace
