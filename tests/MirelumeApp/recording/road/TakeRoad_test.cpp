// A take on the whole road: the real plug-in object, rendered block by block by a thread of the
// test at real-time pace (the host's audio thread: it pushes every block into its real recording
// ring), the real visualizer host core drawing the particle cloud and offering each frame to the
// session, and the session's files checked afterwards with libsndfile, ffprobe and the take reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Ffprobe.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "PluginFixture.h"
#include "RecordingRig.h"
#include "qv_viz.h"
#include "recording/HostMediaClock.h"
#include "recording/QvRecordingSession.h"
#include "visualizers/gpu/QvVizHostCore.h"
#include "MovieDecoder.h"
#include "export/replay/ExportReplayDriver.h"
#include "export/replay/SSIM.h"

#include <cmath>
#include <map>
#include <mutex>

namespace {

using namespace MirelumeApp;
using OrvaneKit::PerformanceClockAnchor;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBlockFrames = 256;

class TakeRoad : public host_test::PluginFixture {
protected:
    TakeRoad() {
        char pattern[] = "/tmp/take-road-XXXXXX";
        dataHome = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    ~TakeRoad() override {
        stopAudio();
        std::error_code ignored;
        fs::remove_all(dataHome, ignored);
    }

    // The plug-in prepared at 48 kHz, its analysis ring open for the visualizer.
    void prepare() {
        start();
        reset(kRate, kBlockFrames);
        auto& analysis = plug->analysisRing();
        analysis.open(analysis.close());
        rendered[0].reserve(48000 * 30);
        rendered[1].reserve(48000 * 30);
    }

    // The audio thread: 256-frame blocks at real-time pace, a four-note phrase through MIDI, every
    // output sample kept as the ring received it.
    void startAudio() {
        audio = std::thread([this] {
            const auto period = std::chrono::duration<double>(kBlockFrames / kRate);
            auto due = Clock::now();
            for (std::int64_t b = 0; playing; ++b) {
                if (b % 94 == 0) {
                    static const int notes[] = {48, 55, 60, 64};
                    const int note = notes[(b / 94) % 4];
                    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOn(0, note, 100));
                    plug->ProcessMidiMsg(iplug::IMidiMsg::NoteOff(0, notes[(b / 94 + 3) % 4], 0, 0));
                }
                block(kBlockFrames);
                for (int i = 0; i < kBlockFrames; ++i) {
                    rendered[0].push_back(static_cast<float>(outL[static_cast<std::size_t>(i)]));
                    rendered[1].push_back(static_cast<float>(outR[static_cast<std::size_t>(i)]));
                }
                renderedFrames.store(static_cast<std::int64_t>(rendered[0].size()));
                due += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(due);
            }
        });
    }
    void stopAudio() {
        playing = false;
        if (audio.joinable()) audio.join();
    }

    // The host core drawing the cloud at 60 frames a second on the main thread for `seconds`,
    // offering each frame to `session` while it is armed; the manual main queue follows.
    void drawFor(QvVizHostCore& core, double seconds, const std::function<bool()>& until = {}) {
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto due = Clock::now();
        while (Clock::now() < end && !(until && until())) {
            core.step({320, 180}, {320, 180}, OrvaneKit::VizQuality::high, VizTouchState::idle,
                      hostMediaClockSeconds());
            clock.advance(1.0 / 60.0);
            due += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(due);
        }
    }

    std::unique_ptr<QvVizHostCore> hostCore(QvVizDiagnostics& diagnostics) {
        QvVizHostCore::Setup setup;
        setup.engine = engine();
        setup.analysisBuffer = &plug->analysisRing();
        setup.replaySeed = 7;
        return std::make_unique<QvVizHostCore>(setup, diagnostics, hostMediaClockSeconds());
    }

    fs::path dataHome;
    std::vector<float> rendered[2];
    std::atomic<std::int64_t> renderedFrames{0};
    std::atomic<bool> playing{true};
    std::thread audio;
};

TEST_F(TakeRoad, AThreeSecondTakeHoldsTheRenderedAudioAndEveryDrawnFrame) {
    prepare();
    QvVizDiagnostics diagnostics(false);
    auto core = hostCore(diagnostics);
    auto session = std::make_shared<QvRecordingSession>(&plug->recordingRing());
    core->setRecordingSession(session);
    startAudio();
    drawFor(*core, 0.5); // the renderer is built and warm before the take
    session->start();
    ASSERT_TRUE(session->armed()) << session->lastError.get().value_or("");
    drawFor(*core, 3.0);
    session->stop();
    stopAudio();
    ASSERT_EQ(session->lastError.get(), std::nullopt) << *session->lastError.get();
    ASSERT_TRUE(session->lastTakeURL.get());
    const fs::path audioFile = *session->lastTakeURL.get();

    // The audio: exactly what the audio thread rendered, from the first push after the arm.
    const auto back = recording_testing::readCaf(audioFile);
    ASSERT_TRUE(back.ok);
    // At least half a second, even when a sanitizer slows the audio thread below real time.
    ASSERT_GT(back.left.size(), 48000u / 2);
    std::int64_t offset = -1;
    for (std::size_t start = 0; start + back.left.size() <= rendered[0].size(); start += kBlockFrames) {
        if (std::equal(back.left.begin(), back.left.begin() + kBlockFrames,
                       rendered[0].begin() + static_cast<std::ptrdiff_t>(start))) {
            offset = static_cast<std::int64_t>(start);
            break;
        }
    }
    ASSERT_GE(offset, 0) << "the take's first block is nowhere in the rendered audio";
    EXPECT_TRUE(std::equal(back.left.begin(), back.left.end(), rendered[0].begin() + offset));
    EXPECT_TRUE(std::equal(back.right.begin(), back.right.end(), rendered[1].begin() + offset));
    const auto probed = media_testing::ffprobe(audioFile);
    EXPECT_EQ(probed.codecName, "pcm_f32be");
    EXPECT_EQ(probed.sampleRate, 48000);
    EXPECT_EQ(probed.channels, 2);
    EXPECT_NEAR(std::stod(probed.duration.empty() ? "0" : probed.duration),
                static_cast<double>(back.left.size()) / 48000.0, 1e-5);

    // The pictures: numbered without a gap, all the cloud's, stamped in order from the first.
    auto handle = QvRecordingSession::recordingHandle(audioFile);
    ASSERT_TRUE(handle);
    const PerformanceClockAnchor anchor = handle.value().clockAnchor;
    auto reader = OrvaneKit::VizRecordingFile::Reader::open(handle.value().telemetryFileURL);
    ASSERT_TRUE(reader);
    const auto count = reader.value()->frameCount();
    EXPECT_GE(count, 30) << "llvmpipe drew too few frames to judge";
    EXPECT_LE(count, 200);
    std::uint32_t expectedSeq = 0;
    float lastStamp = -1.0f;
    while (auto frame = reader.value()->next()) {
        EXPECT_EQ(frame->frameSeq, expectedSeq);
        EXPECT_EQ(frame->skinCode, OrvaneKit::WireSkinCode::cloud);
        if (expectedSeq == 0) {
            EXPECT_EQ(frame->senderTimestamp, static_cast<float>(anchor.telemetryStartOffsetSeconds));
        }
        EXPECT_GE(frame->senderTimestamp, lastStamp);
        lastStamp = frame->senderTimestamp;
        ++expectedSeq;
    }
    EXPECT_EQ(static_cast<std::int64_t>(expectedSeq), count);
    EXPECT_GT(anchor.audioStartOffsetSeconds, 0.0);
    EXPECT_LT(anchor.audioStartOffsetSeconds, 0.1);
}

// The editor killed in the middle of a take: the audio is readable up to its last drain, every
// whole telemetry record is there, and so is the anchor, so the take can still be exported. The
// recording runs in a fresh process of this program (a forked copy would inherit a GPU driver
// whose threads did not come along).
TEST_F(TakeRoad, ATakeKilledMidwayKeepsItsAudioItsFramesAndItsAnchor) {
    const fs::path marker = dataHome / "marker";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TAKE_ROAD_CHILD", dataHome.c_str(), 1);
        ::execl("/proc/self/exe", "recording_road_tests", "--gtest_filter=TakeRoad.RecordsUntilKilled",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!fs::exists(marker) && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the recording child ended early: " << status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(marker)) << "the take never reached 1.5 s";

    fs::path audioFile;
    for (const auto& e : fs::directory_iterator(dataHome / "Mirelume" / "Recordings"))
        if (e.path().extension() == ".caf") audioFile = e.path();
    ASSERT_FALSE(audioFile.empty());
    const auto back = recording_testing::readCaf(audioFile);
    ASSERT_TRUE(back.ok);
    EXPECT_GE(back.left.size(), static_cast<std::size_t>(1.4 * kRate));
    auto handle = QvRecordingSession::recordingHandle(audioFile);
    ASSERT_TRUE(handle) << "the anchor was not on disk";
    auto reader = OrvaneKit::VizRecordingFile::Reader::open(handle.value().telemetryFileURL);
    ASSERT_TRUE(reader);
    EXPECT_GT(reader.value()->frameCount(), 0);
    std::int64_t walked = 0;
    while (reader.value()->next()) ++walked;
    EXPECT_EQ(walked, reader.value()->frameCount());
}

// The child of the test above: records into the folder it is given until 1.5 s of audio reached
// the recorder and the anchor is on disk, says so, and goes on until it is killed.
TEST_F(TakeRoad, RecordsUntilKilled) {
    const char* folder = std::getenv("TAKE_ROAD_CHILD");
    if (!folder) GTEST_SKIP() << "run by ATakeKilledMidwayKeepsItsAudioItsFramesAndItsAnchor";
    fs::remove_all(dataHome); // this process's own folder: it records into the parent's
    dataHome = folder;
    ::setenv("XDG_DATA_HOME", folder, 1);
    const fs::path takes = dataHome / "Mirelume" / "Recordings";
    prepare();
    QvVizDiagnostics diagnostics(false);
    auto core = hostCore(diagnostics);
    auto session = std::make_shared<QvRecordingSession>(&plug->recordingRing());
    core->setRecordingSession(session);
    startAudio();
    drawFor(*core, 0.3);
    session->start();
    ASSERT_TRUE(session->armed());
    auto anchorOnDisk = [&] {
        for (const auto& e : fs::directory_iterator(takes))
            if (e.path().extension() == ".clockanchor") return true;
        return false;
    };
    drawFor(*core, 120.0, [&] {
        return session->audioWriter()->framesWritten() >= static_cast<std::int64_t>(1.5 * kRate) &&
               anchorOnDisk();
    });
    std::ofstream(dataHome / "marker") << "x";
    for (;;) drawFor(*core, 1.0);
}

// The take exported: a two-second take recorded on the whole road, replayed by the export driver
// into a MOV at 320 × 180 and an MP4 at 1080p, each checked with ffprobe and decoded back: every
// frame matches the picture appended for its slot, and the MOV's sound is the take's CAF moved by
// the anchor's shift, sample for sample.
TEST_F(TakeRoad, ATwoSecondTakeExportsToMovAndMp4) {
    char cachePattern[] = "/tmp/take-road-cache-XXXXXX";
    const fs::path cacheHome = ::mkdtemp(cachePattern);
    ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    prepare();
    QvVizDiagnostics diagnostics(false);
    auto core = hostCore(diagnostics);
    auto session = std::make_shared<QvRecordingSession>(&plug->recordingRing());
    core->setRecordingSession(session);
    startAudio();
    drawFor(*core, 0.5);
    session->start();
    ASSERT_TRUE(session->armed()) << session->lastError.get().value_or("");
    drawFor(*core, 2.0);
    session->stop();
    stopAudio();
    ASSERT_TRUE(session->lastTakeURL.get());
    auto handle = QvRecordingSession::recordingHandle(*session->lastTakeURL.get());
    ASSERT_TRUE(handle);
    const auto take = recording_testing::readCaf(handle.value().audioFileURL);
    ASSERT_TRUE(take.ok);
    const auto& anchor = handle.value().clockAnchor;
    const double shiftTicks =
        std::round((anchor.audioStartOffsetSeconds - anchor.telemetryStartOffsetSeconds) * 90000.0);
    const auto shift = static_cast<std::int64_t>(std::round(shiftTicks / 90000.0 * 48000.0));

    struct Export {
        MirelumeApp::VizSize size;
        OrvaneKit::ExportContainerFormat format;
        const char* codec;
    };
    for (const Export& e : {Export{{320, 180}, OrvaneKit::ExportContainerFormat::mov, "pcm_s24le"},
                            Export{{1920, 1080}, OrvaneKit::ExportContainerFormat::mp4, "aac"}}) {
        SCOPED_TRACE(e.codec);
        std::mutex mutex;
        std::map<std::int64_t, std::shared_ptr<const media::BgraPicture>> tapped;
        MirelumeApp::ExportReplayDriver::Setup setup;
        setup.tap = [&](std::int64_t slot, const std::shared_ptr<const media::BgraPicture>& picture) {
            std::lock_guard lock(mutex);
            tapped[slot] = picture;
        };
        const auto result =
            MirelumeApp::ExportReplayDriver(setup).exportTake(handle.value(), e.size, e.format);
        ASSERT_TRUE(result) << "failure " << (result.failure ? result.failure->index() : 0);
        const auto streams = media_testing::ffprobeStreams(result.url);
        ASSERT_FALSE(streams.is_null());
        int seen = 0;
        for (const auto& stream : streams) {
            if (stream.value("codec_type", "") == "video") {
                ++seen;
                EXPECT_EQ(stream.value("codec_name", ""), "h264");
                EXPECT_EQ(stream.value("profile", ""), "High");
                EXPECT_EQ(stream.value("width", 0), static_cast<int>(e.size.width));
                EXPECT_EQ(stream.value("height", 0), static_cast<int>(e.size.height));
                EXPECT_EQ(stream.value("r_frame_rate", ""), "30/1");
                const double slots = std::stod(stream.value("nb_frames", "0"));
                EXPECT_NEAR(std::stod(stream.value("duration", "0")), slots / 30.0, 1e-6);
            } else if (stream.value("codec_type", "") == "audio") {
                ++seen;
                EXPECT_EQ(stream.value("codec_name", ""), e.codec);
                EXPECT_EQ(stream.value("sample_rate", ""), "48000");
                EXPECT_EQ(stream.value("channels", 0), 2);
            }
        }
        EXPECT_EQ(seen, 2);

        const auto decoded = media_testing::decodeMovie(result.url);
        ASSERT_EQ(decoded.frames.size(), tapped.size());
        bool notesShow = false;
        for (const auto& frame : decoded.frames) {
            ASSERT_TRUE(tapped.count(frame.slot));
            MirelumeApp::SSIM::GrayPlane back{decoded.width, decoded.height, {}};
            for (std::uint8_t y : frame.luma)
                back.samples.push_back((static_cast<float>(y) - 16.0f) / 219.0f);
            const auto& picture = *tapped[frame.slot];
            EXPECT_GE(MirelumeApp::SSIM::score(
                          *MirelumeApp::SSIM::luminancePlane(MirelumeApp::SSIM::viewOf(picture)), back),
                      0.95)
                << "slot " << frame.slot;
            notesShow = notesShow ||
                        !MirelumeApp::SSIM::frameStatistics(MirelumeApp::SSIM::viewOf(picture))->isUniform();
        }
        EXPECT_TRUE(notesShow) << "the pictures where notes play are not flat";
        if (e.format == OrvaneKit::ExportContainerFormat::mov) {
            ASSERT_EQ(decoded.channels, 2);
            std::size_t compared = 0;
            for (std::size_t i = 0; i < take.left.size(); ++i) {
                const std::int64_t at = static_cast<std::int64_t>(i) + shift;
                if (at < 0 || at >= static_cast<std::int64_t>(decoded.audio[0].size())) continue;
                ASSERT_NEAR(decoded.audio[0][static_cast<std::size_t>(at)], take.left[i], 1.0 / 8388608.0)
                    << i;
                ASSERT_NEAR(decoded.audio[1][static_cast<std::size_t>(at)], take.right[i], 1.0 / 8388608.0)
                    << i;
                ++compared;
            }
            EXPECT_GT(compared, take.left.size() / 2);
        } else {
            // AAC is not sample-exact: the lag at which the decoded sound best matches the take's
            // is the anchor's shift, within 1 ms (48 samples).
            ASSERT_FALSE(decoded.audio.empty());
            const auto& heard = decoded.audio[0];
            std::int64_t bestLag = 0;
            double best = -1e300;
            for (std::int64_t lag = shift - 480; lag <= shift + 480; ++lag) {
                double sum = 0.0;
                for (std::size_t i = 0; i < std::min<std::size_t>(take.left.size(), 48000); ++i) {
                    const std::int64_t at = static_cast<std::int64_t>(i) + lag;
                    if (at >= 0 && at < static_cast<std::int64_t>(heard.size()))
                        sum += static_cast<double>(heard[static_cast<std::size_t>(at)]) * take.left[i];
                }
                if (sum > best) {
                    best = sum;
                    bestLag = lag;
                }
            }
            EXPECT_NEAR(static_cast<double>(bestLag), static_cast<double>(shift), 48.0);
        }
    }
    std::error_code ignored;
    fs::remove_all(cacheHome, ignored);
}

} // namespace
