/*
 * Runs whole takes through QvRecordingSession and checks what the user is left with: the audio
 * file, the telemetry file, the clock anchor beside them and the message in lastError. Audio
 * enters through the ring, visualizer frames through offer, and the anchor needs the first of
 * both, so a take lacking either ends with a message instead of an anchor. The tests work in the
 * one folder the store names, which the fixture empties before each of them. Problems found during
 * a take or at its stop are joined into a single text, which is compared word for word where it
 * does not depend on the system.
 */
#include "recording/QvRecordingSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "Ffprobe.h"
#include "OrvaneKit/recording/RecordingStore.h"
#include "RecordingRig.h"
#include "TakeTestFolder.h"
#include "foundation/MainQueue.h"
#include "qv_viz.h"

using namespace MirelumeApp;
using OrvaneKit::PerformanceClockAnchor;
using OrvaneKit::VisualizerSkinID;
using recording_testing::holdsSignal;
using recording_testing::readCaf;
using recording_testing::RingRig;
namespace fs = std::filesystem;

namespace {

using recording_testing::kByHand;

const char* kNoAudio =
    "This take: no audio ever reached it (is the host transport running?), so it has no clock "
    "anchor and cannot be synced to video.";
const char* kNoFrames =
    "This take: no visualizer frames reached it, so it has no clock anchor and cannot be synced to video.";

// Reads the bytes unchanged, so two files or texts can be compared exactly; a file that cannot be
// opened gives an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path takeFolder() { return *OrvaneKit::RecordingStore::editorTakeDirectoryURL(); }

// The audio file of the armed take (the only .caf created since the folder was emptied).
fs::path armedTakeAudio() {
    // Directory order is unspecified, so the result is only definite while a single .caf exists.
    // With none, the empty path comes back.
    for (const auto& entry : fs::directory_iterator(takeFolder()))
        if (entry.path().extension() == ".caf") return entry.path();
    return {};
}

class RecordingSessionTest : public ::testing::Test {
protected:
    RecordingSessionTest() {
        std::error_code ignored;
        // The error code keeps a failed removal from throwing out of the constructor.
        fs::remove_all(takeFolder(), ignored);
    }
    foundation::ManualDriver driver;
    RingRig rig;
};

TEST_F(RecordingSessionTest, StartingTwiceStoppingIdleAndStartingWithoutARingChangeNothing) {
    QvRecordingSession idle;
    // Set before the subscription, so this change cannot be counted as an announcement of start or
    // stop.
    idle.lastError.set("earlier");
    int announcements = 0;
    auto subscription = idle.onObjectWillChange([&] { ++announcements; });
    idle.start();
    idle.stop();
    EXPECT_EQ(announcements, 0);
    EXPECT_FALSE(idle.armed());
    EXPECT_EQ(idle.lastError.get(), "earlier");

    QvRecordingSession session(rig.handle());
    session.start();
    ASSERT_TRUE(session.armed());
    const auto writer = session.audioWriter();
    session.start();
    // The same writer object shows that the second start did not replace the running take.
    EXPECT_EQ(session.audioWriter(), writer);
    session.stop();
    EXPECT_FALSE(session.armed());
    // Subscribed only after the take has ended, so the announcements of a real start and stop stay
    // out of the count, which must still be 0.
    auto afterTake = session.onObjectWillChange([&] { ++announcements; });
    session.stop();
    EXPECT_EQ(announcements, 0);
}

TEST_F(RecordingSessionTest, ATakeWithoutAudioIsAnEmptyFileWithoutAnchor) {
    QvRecordingSession session(rig.handle());
    session.start();
    // A frame is offered, so audio is the only thing missing and the message must be the one about
    // audio.
    session.offer(VizFrameInput{}, VisualizerSkinID::cloud);
    session.stop();
    ASSERT_TRUE(session.lastTakeURL.get());
    const fs::path audio = *session.lastTakeURL.get();
    EXPECT_EQ(audio.parent_path(), takeFolder());
    const auto back = readCaf(audio);
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(back.left.empty());
    EXPECT_EQ(session.lastError.get(), kNoAudio);
    EXPECT_FALSE(fs::exists(PerformanceClockAnchor::sidecarURL(audio)));
    EXPECT_FALSE(session.lastTakeDroppedFrames.get());
    // A handle needs the anchor, so a take without one yields the error although its audio file
    // exists.
    const auto handle = QvRecordingSession::recordingHandle(audio);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), QvExportError{});
}

TEST_F(RecordingSessionTest, ATakeWithAudioButNoFrameHasNoAnchor) {
    QvRecordingSession session(rig.handle());
    session.start();
    rig.push(512);
    session.stop();
    EXPECT_EQ(session.lastError.get(), kNoFrames);
    // The missing anchor costs only the sync: the 512 frames are still in the file, drained by
    // stop.
    EXPECT_TRUE(holdsSignal(readCaf(*session.lastTakeURL.get()), 0, 512));
}

TEST_F(RecordingSessionTest, AWholeTakeHoldsThePushedAudioTheFramesAndItsAnchor) {
    QvRecordingSession session(rig.handle());
    // The rate must be published before start, because the take adopts the ring's rate then and
    // publishing a different one later switches the ring off.
    rig.ring->publishSampleRate(44100.0);
    session.start();
    ASSERT_TRUE(session.armed());
    EXPECT_EQ(session.lastError.get(), std::nullopt);
    // Atomic because the test thread clears it while the pushing thread polls it.
    std::atomic<bool> playing{true};
    std::thread audio([&] {
        while (playing) {
            rig.push(256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 10; ++i) {
        session.offer(VizFrameInput{}, VisualizerSkinID::cloud);
        driver.advance(0.1); // the elapsed clock ticks on the main queue
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The driver advances the queue by 1 second in total, but the clock measures real time, so the
    // wide range only asks for a plausible value.
    EXPECT_NEAR(session.elapsedClock.elapsed.get(), 0.0, 600.0); // ticking on the real wall clock
    const fs::path audioFile = armedTakeAudio();
    // Both offsets are known: the anchor is on disk before the take ends.
    ASSERT_TRUE(fs::exists(PerformanceClockAnchor::sidecarURL(audioFile)));
    playing = false;
    audio.join();
    session.stop();
    EXPECT_EQ(session.lastError.get(), std::nullopt);
    EXPECT_EQ(session.lastTakeURL.get(), audioFile);
    const auto back = readCaf(audioFile);
    EXPECT_EQ(back.sampleRate, 44100.0);
    // Pushing began at signal position 0, so rig.next is also the number of frames expected. It is
    // read after the join, when nothing changes it any more.
    EXPECT_TRUE(holdsSignal(back, 0, rig.next)) << back.left.size() << " of " << rig.next;
    // ffprobe checks the file with a reader that shares no code with the one used above.
    const auto probed = media_testing::ffprobe(audioFile);
    EXPECT_EQ(probed.codecName, "pcm_f32be");
    EXPECT_EQ(probed.sampleRate, 44100);
    EXPECT_EQ(probed.channels, 2);

    auto handle = QvRecordingSession::recordingHandle(audioFile);
    ASSERT_TRUE(handle);
    const auto anchor = handle.value().clockAnchor;
    // Audio first arrives after the arm, so the offset is positive; the upper limit only catches a
    // value that is not relative to the arm, such as a raw clock reading.
    EXPECT_GT(anchor.audioStartOffsetSeconds, 0.0);
    EXPECT_LT(anchor.audioStartOffsetSeconds, 10.0);
    auto reader = OrvaneKit::VizRecordingFile::Reader::open(handle.value().telemetryFileURL);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.value()->frameCount(), 10);
    // A record keeps its stamp in single precision, so the anchor's double has to be narrowed
    // before the two can be equal.
    EXPECT_EQ(static_cast<float>(anchor.telemetryStartOffsetSeconds),
              reader.value()->next()->senderTimestamp);
    EXPECT_EQ(handle.value().telemetryFileURL, fs::path(audioFile).replace_extension("vizrec"));
    EXPECT_LT(std::chrono::abs(handle.value().armedAt - std::chrono::system_clock::now()),
              std::chrono::minutes(5));
    auto again = QvRecordingSession::recordingHandle(audioFile);
    ASSERT_TRUE(again);
    // Each call makes a handle with a new id, even for the same file, so ids cannot be used to
    // recognise a take.
    EXPECT_NE(again.value().id, handle.value().id);
    // The anchor of the stop is the one written during the take.
    EXPECT_EQ(contents(PerformanceClockAnchor::sidecarURL(audioFile)), *anchor.json());
}

TEST_F(RecordingSessionTest, ARingWithoutRateGivesA48kHzTake) {
    QvRecordingSession session(rig.handle());
    session.start();
    rig.push(100);
    session.stop();
    // No rate was ever published to this ring, so the session falls back to 48000.
    EXPECT_EQ(readCaf(*session.lastTakeURL.get()).sampleRate, 48000.0);
}

TEST_F(RecordingSessionTest, TheAnchorHoldsBothOffsetsAfterTheArm) {
    const auto anchor = QvRecordingSession::clockAnchor(1000.0, 1000.012, 0.03);
    // The expected value is the same subtraction, not 0.012: doubles near 1000 lie about 1.1e-13
    // apart, so 1000.012 is already rounded and the difference is 0.011999999999943611. The JSON
    // must carry those digits in full.
    EXPECT_EQ(anchor.audioStartOffsetSeconds, 1000.012 - 1000.0);
    EXPECT_EQ(*anchor.json(),
              R"({"audioStartOffsetSeconds":0.011999999999943611,"telemetryStartOffsetSeconds":0.03})");
}

TEST_F(RecordingSessionTest, DroppedFramesCountOnlyThisTake) {
    // The ring dropped frames before the take began.
    qv_recording_set_enabled(rig.handle(), true);
    // 513 pushes of 256 are 131328 frames, 256 more than the ring's 131072, so the last push finds
    // no room.
    for (int i = 0; i < 513; ++i) rig.push(256);
    qv_recording_set_enabled(rig.handle(), false);
    ASSERT_GT(qv_recording_dropped_frames(rig.handle()), 0u);

    QvRecordingSession session(rig.handle());
    // With no timer draining the ring, the fill level depends on the pushes alone; a drain in
    // between would make room and spoil the drop counted below.
    session.setAudioTiming(kByHand);
    session.start();
    rig.push(256);
    session.stop();
    // The ring's counter was above zero before this take, so the session must report only what was
    // added since the start. A take without drops reports nothing rather than 0.
    EXPECT_EQ(session.lastTakeDroppedFrames.get(), std::nullopt);

    session.start();
    for (int i = 0; i < 512; ++i) rig.push(256); // exactly the ring's 131072 frames
    rig.push(512);                               // no room: dropped
    session.stop();
    // The last push is refused whole, so the count is 512.
    EXPECT_EQ(session.lastTakeDroppedFrames.get(), std::optional<std::uint64_t>(512));
}

TEST_F(RecordingSessionTest, AFailedStartKeepsThePreviousTakeOnOffer) {
    QvRecordingSession session(rig.handle());
    session.start();
    session.stop();
    const auto previous = session.lastTakeURL.get();
    ASSERT_TRUE(previous);
    // This deletes the previous take's file as well; the test is only about the path the session
    // keeps.
    fs::remove_all(takeFolder());
    take_testing::writeBytes(takeFolder(), {1}); // the folder is a file now
    session.start();
    EXPECT_FALSE(session.armed());
    ASSERT_TRUE(session.lastError.get());
    // rfind with position 0 can match only at the very beginning, so this is a test for a prefix.
    // The rest of the message depends on the system.
    EXPECT_EQ(session.lastError.get()->rfind("Recording could not start: ", 0), 0u)
        << *session.lastError.get();
    EXPECT_EQ(session.lastTakeURL.get(), previous);
    EXPECT_FALSE(rig.ring->armed());
    // The folder's path is shared by the tests, so the plain file must not stay there.
    fs::remove(takeFolder());
}

TEST_F(RecordingSessionTest, ProblemsAreJoinedAndFollowAnEarlierReport) {
    QvRecordingSession session(rig.handle(),
                               [](VisualizerSkinID skin) -> std::optional<OrvaneKit::WireSkinCode> {
                                   // Takes away the wire code of one skin and leaves the others
                                   // mapped, so a single session can meet both kinds.
                                   if (skin == VisualizerSkinID::frost) return std::nullopt;
                                   return OrvaneKit::wireSkinCode(skin);
                               });
    session.setAudioTiming(kByHand);
    // A rate change and an anchor that cannot be saved (a folder stands where it goes).
    session.start();
    rig.push(256);
    session.offer(VizFrameInput{}, VisualizerSkinID::cloud);
    // Must come before the anchor is saved. Since no timer drains the ring, the folder can be put
    // in place while the take is still running.
    fs::create_directory(PerformanceClockAnchor::sidecarURL(armedTakeAudio()));
    rig.ring->publishSampleRate(96000.0);
    session.stop();
    ASSERT_TRUE(session.lastError.get());
    const std::string first = *session.lastError.get();
    EXPECT_EQ(first.rfind(
                  "This take: the host changed its sample rate during it, so its audio ends where the change "
                  "happened; its clock anchor could not be saved (",
                  0),
              0u)
        << first;
    const std::string ending = "), so it cannot be synced to video.";
    // Only the beginning and the end are compared, because the text between the brackets is the
    // system's own reason.
    EXPECT_EQ(first.substr(first.size() - ending.size()), ending) << first;

    // The unmapped-skin report, then the anchor problem.
    fs::remove_all(takeFolder()); // so the armed take is the only one
    session.start();
    rig.push(256);
    session.offer(VizFrameInput{}, VisualizerSkinID::frost);
    // This report appears during the take, at the offer itself, while the anchor problem is found
    // later and appended after "Also:".
    EXPECT_EQ(session.lastError.get(),
              "This visualizer skin cannot be recorded (frost): no wire code, so this take is "
              "capturing audio only.");
    // A mapped skin gives the take its first recorded frame; without it the message would be about
    // missing frames, not about saving the anchor.
    session.offer(VizFrameInput{}, VisualizerSkinID::cloud);
    fs::create_directory(PerformanceClockAnchor::sidecarURL(armedTakeAudio()));
    session.stop();
    const std::string second = *session.lastError.get();
    EXPECT_EQ(second.rfind(
                  "This visualizer skin cannot be recorded (frost): no wire code, so this take is capturing "
                  "audio only. Also: its clock anchor could not be saved (",
                  0),
              0u)
        << second;
}

TEST_F(RecordingSessionTest, ThePurgeAtCreationRemovesTakesOlderThanAWeek) {
    fs::create_directories(takeFolder());
    const auto old = takeFolder() / "take-OLD.caf";
    const auto young = takeFolder() / "take-YOUNG.caf";
    take_testing::writeBytes(old, {1});
    take_testing::writeBytes(young, {1});
    const auto now = std::chrono::system_clock::now();
    // 8 and 6 days lie on either side of the limit of a week, so one file must go and the other
    // must stay.
    for (const auto& [path, days] : {std::pair{old, 8}, std::pair{young, 6}}) {
        const auto when = std::chrono::system_clock::to_time_t(now - std::chrono::hours(24 * days));
        // The two entries are the access and the modification time, both set back by the same
        // amount.
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Creating the session is enough to purge; no take is started.
    QvRecordingSession session(rig.handle());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
}

// A full disk during a take: the take keeps what was written and says what is missing.
TEST_F(RecordingSessionTest, AFullDiskIsReportedAndTheWrittenAudioStaysReadable) {
    // The name is built before the fork, so parent and child agree on it although their process
    // ids differ.
    const fs::path report = fs::temp_directory_path() / ("full-disk-report-" + std::to_string(::getpid()));
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and the other tests keep their normal limits. The session is also created there, because a
    // fork carries over only the calling thread.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error the session can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QvRecordingSession session(rig.handle());
        session.setAudioTiming(kByHand);
        session.start();
        session.offer(VizFrameInput{}, VisualizerSkinID::cloud);
        // 102400 frames fit into the ring's 131072, so nothing is dropped and the file limit is
        // the only cause of loss.
        for (int i = 0; i < 100; ++i) rig.push(1024); // 800 KB of audio
        session.stop();
        // The stream is a temporary, flushed and closed at the end of this statement. That matters
        // because _exit skips destructors and exit handlers, which also keeps the child from
        // running the rest of the test program.
        std::ofstream(report) << session.lastError.get().value_or("") << "\n"
                              << session.lastTakeURL.get()->string();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails here, before its report is read.
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(report);
    std::string error, audio;
    std::getline(in, error);
    std::getline(in, audio);
    fs::remove(report);
    EXPECT_EQ(error,
              "This take: its audio file could not be written completely (System error : File too large.), "
              "so part of its audio is missing.");
    const auto back = readCaf(audio);
    ASSERT_TRUE(back.ok);
    // At 8 bytes a frame, 200000 bytes hold at most 25000 frames; 20000 leaves room for the header
    // and a last batch that did not fit.
    EXPECT_GT(back.left.size(), 20000u);
    EXPECT_TRUE(holdsSignal(back, 0, static_cast<std::int64_t>(back.left.size())));
}

} // namespace
