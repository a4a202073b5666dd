/*
 * Runs whole exports of takes written by the fixture and checks what comes out: the file's name,
 * the frame slots, skins, audio, failures, cancelling and picture likeness. Apart from the naming
 * test, each test builds a take with makeTake, hands it to exportTake, then looks at the returned
 * failure, at what the hooks saw, or at the movie read back with ffprobe or the decoder. The hooks
 * in Setup are the way in: the tap sees each picture with its slot, the factory makes the
 * renderers and deviceSource supplies the device. Tests that export are skipped when there is no
 * GPU device.
 */
#include "export/replay/ExportReplayDriver.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

#include "ExportTakeFixture.h"
#include "Ffprobe.h"
#include "GpuTestSupport.h"
#include "MovieDecoder.h"
#include "export/replay/SSIM.h"
#include "visualizers/gpu/VizRendererFactory.h"

using MirelumeApp::ExportError;
using MirelumeApp::ExportReplayDriver;
using OrvaneKit::ExportContainerFormat;
using OrvaneKit::VisualizerSkinID;
using namespace export_testing;

namespace {

// Enough for the tests of timing, skins, audio, failures and cancelling, which never look at the
// drawn content. The picture comparison at the end picks its own larger sizes.
constexpr MirelumeApp::VizSize kSmall{160, 90};

// What the movie writer was given for each slot, and which skins the factory was asked for.
struct Watch {
    // Guards the records below while an export runs, because the tap and the factory write them
    // and a progress callback may read them. runs() and the tests' own checks read without it, so
    // they belong after exportTake has returned.
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, const void*>> slots; // slot, picture identity
    std::vector<VisualizerSkinID> asked;
    std::map<VisualizerSkinID, int> askedCount;

    // The callbacks capture this, so the Watch has to outlive every driver built from the returned
    // setup. With cloudForEverySkin the requested skin is still noted, but the cloud renderer is
    // made in its place; a test can then follow skin changes without depending on how another skin
    // draws.
    ExportReplayDriver::Setup setup(bool cloudForEverySkin = false) {
        ExportReplayDriver::Setup s;
        s.tap = [this](std::int64_t slot, const std::shared_ptr<const media::BgraPicture>& picture) {
            std::lock_guard lock(mutex);
            // Only the address is kept, to tell one picture from the next. It does not keep the
            // picture alive and must not be dereferenced later.
            slots.push_back({slot, picture.get()});
        };
        s.factory = [this, cloudForEverySkin](VisualizerSkinID skin, gpu::Device& device,
                                              MirelumeApp::VizPipelineCache& cache, gpu::PixelFormat format,
                                              std::optional<std::uint64_t> seed) {
            {
                // The inner block ends the lock before the renderer is made, so the tap is not
                // held up by that work.
                std::lock_guard lock(mutex);
                asked.push_back(skin);
                ++askedCount[skin];
            }
            return MirelumeApp::VizRendererFactory::make(cloudForEverySkin ? VisualizerSkinID::cloud : skin,
                                                         device, cache, format, seed);
        };
        return s;
    }
    // Runs of one picture: how many slots each distinct picture was appended for, in order.
    std::vector<int> runs() {
        std::vector<int> lengths;
        const void* last = nullptr;
        for (const auto& [slot, picture] : slots) {
            // A new run starts whenever the address changes: slots holding A, A, B give {2, 1}.
            // The check for an empty list opens the first run even if the first address is null
            // and so equals the starting value of last.
            if (picture != last || lengths.empty()) lengths.push_back(0);
            ++lengths.back();
            last = picture;
        }
        return lengths;
    }
};

// Returns the first stream of the given type as a pointer into streams, so the caller must keep
// that JSON alive while using it. Null means that no stream has the type.
const nlohmann::json* streamOf(const nlohmann::json& streams, const char* type) {
    for (const auto& stream : streams)
        if (stream.value("codec_type", "") == type) return &stream;
    return nullptr;
}

// Makes a device and drops it at once; the driver under test gets its own.
bool hasGpu() { return gpu::Device::makeHeadless() != nullptr; }

} // namespace

TEST_F(ExportTakeTest, OutputNamesCarryTheArmTimeAndTheIdWithANumberWhileTaken) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 125 and 2 mean March 2025, the 2025-03
    // in the expected name.
    local.tm_year = 2025 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 21;
    local.tm_min = 7;
    // Lets mktime decide whether daylight saving applies. The fields are local time, so the
    // expected 21.07 does not depend on the machine's time zone.
    local.tm_isdst = -1;
    const auto armed = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const auto id = foundation::Uuid::parse("9F3A61C2-1111-4222-8333-444455556666");
    ASSERT_TRUE(id);
    std::string error;
    const auto first = ExportReplayDriver::makeOutputURL(armed, *id, ExportContainerFormat::mp4, &error);
    EXPECT_EQ(first, exportsFolder() / "Mirelume 2025-03-14 21.07 9F3A61C2.mp4") << error;
    // Takes the name, so that the next call has to add " 2" before the extension. The fixture
    // creates only the cache folder, so this write also relies on makeOutputURL having made the
    // exports folder. The .mov name below is still free and gets no number.
    std::ofstream(first) << "taken";
    EXPECT_EQ(ExportReplayDriver::makeOutputURL(armed, *id, ExportContainerFormat::mp4, &error),
              exportsFolder() / "Mirelume 2025-03-14 21.07 9F3A61C2 2.mp4");
    EXPECT_EQ(ExportReplayDriver::makeOutputURL(armed, *id, ExportContainerFormat::mov, &error),
              exportsFolder() / "Mirelume 2025-03-14 21.07 9F3A61C2.mov");
}

TEST_F(ExportTakeTest, RecordsArePlacedOnTheThirtySlotGrid) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::size_t frames; // in the decoded file (about, within `slack`)
        std::size_t slack;
        std::string duration; // ffprobe's, empty: not checked
    };
    // The first 30 records end at 29 / 30 s and the next 30 start at 3.0 s. Slot 29 is therefore
    // the last one before the gap and slot 90 the first one after it, and the final record lands
    // on slot 119, which makes 120 slots.
    auto pause = evenRecords(30, 30.0);
    for (const Record& r : evenRecords(30, 30.0, 1.0 + 2.0)) pause.push_back(r); // about 2 s of nothing
    // Equal stamps span no time, so the records are placed by index: 20 slots at 30 a second last
    // 20 / 30 = 0.666667 s.
    std::vector<Record> sameStamp(20, Record{5.0f});
    // Slots count from the first stamp, which is why stamps starting at 12.5 s still give exactly
    // 90 slots. At 60 Hz the 120 records span 119 / 60 = 1.98 s, close to 60 slots; the slack of 2
    // allows for how stamps round onto the grid.
    const std::vector<Case> cases = {
        {"30 Hz stamps: one slot each", evenRecords(90, 30.0, 12.5), 90, 0, "3.000000"},
        {"no positive span: timed by index", sameStamp, 20, 0, "0.666667"},
        {"60 Hz: about every other record", evenRecords(120, 60.0), 60, 2, ""},
        {"a two-second pause holds the frame before it", pause, 120, 1, "4.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watch watch;
        const auto take = makeTake(c.records, 48000);
        const auto result =
            ExportReplayDriver(watch.setup()).exportTake(take, kSmall, ExportContainerFormat::mov);
        // The message prints the index of the failure's variant alternative, or 99 when the result
        // is false but carries no failure.
        ASSERT_TRUE(result) << (result.failure ? result.failure->index() : 99);
        const auto streams = media_testing::ffprobeStreams(result.url);
        const auto* video = streamOf(streams, "video");
        ASSERT_TRUE(video);
        // ffprobe gives nb_frames as a string, hence stoi; a missing value counts as 0 and fails
        // the comparison below.
        const auto slots = static_cast<std::size_t>(std::stoi(video->value("nb_frames", "0")));
        EXPECT_NEAR(static_cast<double>(slots), static_cast<double>(c.frames), static_cast<double>(c.slack));
        // One tap call stands for one frame in the file, so held pictures must be tapped again for
        // each slot they fill.
        EXPECT_EQ(slots, watch.slots.size());
        if (!c.duration.empty()) {
            EXPECT_EQ(video->value("duration", ""), c.duration);
        }
        const auto runs = watch.runs();
        ASSERT_FALSE(runs.empty());
        // A picture is held until the next record's slot, and the last record has no successor to
        // be held for.
        EXPECT_EQ(runs.back(), 1) << "the last record gets exactly one slot";
        // Picks out the pause case by its 60 records, a count no other case here shares. Run 29
        // covers slots 29 to 89, which is 61 slots.
        if (c.records.size() == pause.size()) {
            EXPECT_NEAR(static_cast<double>(runs[29]), 61.0, 1.0) << "the frame before the pause";
        }
        const auto decoded = media_testing::decodeMovie(result.url);
        ASSERT_EQ(decoded.frames.size(), slots);
        // The decoded slots must run 0, 1, 2 and so on, with no gap and no repeat.
        for (std::size_t i = 0; i < decoded.frames.size(); ++i)
            ASSERT_EQ(decoded.frames[i].slot, static_cast<std::int64_t>(i));
        std::error_code ignored;
        fs::remove(result.url, ignored);
    }
}

TEST_F(ExportTakeTest, EachRecordIsDrawnWithItsOwnSkinAndADamagedRecordEndsTheVideo) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    auto records = evenRecords(12, 30.0);
    // No skin makes the fixture write a code that belongs to no skin. The export must draw these
    // two records with the cloud, which the first request below confirms.
    records[0].skin = std::nullopt;
    records[1].skin = std::nullopt;
    for (std::size_t i = 5; i < records.size(); ++i) records[i].skin = OrvaneKit::WireSkinCode::inkCurrent;
    // Records 10 and 11 after it are intact, yet they must not be drawn either.
    records[9].damaged = true;
    Watch watch;
    const auto result = ExportReplayDriver(watch.setup(true))
                            .exportTake(makeTake(records), kSmall, ExportContainerFormat::mp4);
    ASSERT_TRUE(result);
    // Frames 0 to 8 are drawn (the damaged record ends the reading); a skin change asks for the
    // new skin from its record on.
    EXPECT_EQ(watch.slots.size(), 9u);
    // Nine drawn frames lead to only two requests, so a renderer is kept for as long as the skin
    // stays the same: cloud for records 0 to 4, inkCurrent for 5 to 8.
    ASSERT_EQ(watch.asked.size(), 2u);
    EXPECT_EQ(watch.asked[0], VisualizerSkinID::cloud);
    EXPECT_EQ(watch.asked[1], VisualizerSkinID::inkCurrent);
}

TEST_F(ExportTakeTest, TheAnchorMovesTheTakesAudio) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    // The lead is the audio offset minus the telemetry offset. At 48 kHz a quarter of a second is
    // 12000 samples: a positive lead puts that much silence in front (12000 + 48000 = 60000), a
    // negative one cuts that much from the start (48000 - 12000 = 36000).
    for (const double lead : {0.25, -0.25}) {
        SCOPED_TRACE(lead);
        const auto take = makeTake(evenRecords(45, 30.0), 48000, 2, 1.0 + lead, 1.0);
        const auto result = ExportReplayDriver().exportTake(take, kSmall, ExportContainerFormat::mov);
        ASSERT_TRUE(result);
        const auto decoded = media_testing::decodeMovie(result.url);
        ASSERT_EQ(decoded.channels, 2);
        if (lead > 0) {
            ASSERT_EQ(decoded.audio[0].size(), 60000u);
            for (std::size_t i = 0; i < 12000; ++i) ASSERT_EQ(decoded.audio[0][i], 0.0f);
            // The tolerance is one step of 24-bit PCM, 1 / 2^23. The two channels have ramps of
            // opposite sign, so swapped channels would fail as well.
            for (std::size_t i = 0; i < 48000; ++i)
                ASSERT_NEAR(decoded.audio[1][12000 + i], takeSample(static_cast<std::int64_t>(i), 1),
                            1.0 / 8388608.0);
        } else {
            ASSERT_EQ(decoded.audio[0].size(), 36000u);
            for (std::size_t i = 0; i < 36000; ++i)
                ASSERT_NEAR(decoded.audio[0][i], takeSample(static_cast<std::int64_t>(i) + 12000, 0),
                            1.0 / 8388608.0);
        }
    }
    const auto mono = makeTake(evenRecords(10, 30.0), 4800, 1);
    for (const auto format : {ExportContainerFormat::mp4, ExportContainerFormat::mov}) {
        const auto result = ExportReplayDriver().exportTake(mono, kSmall, format);
        ASSERT_TRUE(result);
        const auto streams = media_testing::ffprobeStreams(result.url);
        ASSERT_FALSE(streams.is_null()) << result.url;
        const auto* audio = streamOf(streams, "audio");
        ASSERT_TRUE(audio);
        // A mono take becomes stereo in .mp4 and stays mono in .mov.
        EXPECT_EQ(audio->value("channels", 0), format == ExportContainerFormat::mp4 ? 2 : 1);
    }
}

TEST_F(ExportTakeTest, FailuresAreReportedAndLeaveNoFile) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    // Each broken take below is a copy of this one with a single path replaced, so only that file
    // can cause the failure.
    auto good = makeTake(evenRecords(10, 30.0), 4800);
    auto missingAudio = good;
    missingAudio.audioFileURL = folder / "missing.caf";
    auto textAudio = good;
    textAudio.audioFileURL = folder / "notes.caf";
    std::ofstream(textAudio.audioFileURL) << "not audio";
    auto missingTelemetry = good;
    missingTelemetry.telemetryFileURL = folder / "missing.vizrec";
    const auto empty = makeTake({}, 4800);

    ExportReplayDriver::Setup noDevice;
    // An empty pointer from the source plays the part of a machine without a GPU, while the take
    // itself is good.
    noDevice.deviceSource = [] { return std::unique_ptr<gpu::Device>(); };

    using MirelumeApp::ExportFailure;
    struct Case {
        const char* what;
        OrvaneKit::RecordingHandle take;
        ExportReplayDriver::Setup setup;
        std::function<bool(const ExportFailure&)> expected;
    };
    auto isError = [](ExportError::Case kind) {
        return [kind](const ExportFailure& f) {
            return std::holds_alternative<ExportError>(f) && std::get<ExportError>(f).kind == kind;
        };
    };
    const std::vector<Case> cases = {
        {"missing audio: the system's error",
         missingAudio,
         {},
         [](const ExportFailure& f) {
             return std::holds_alternative<MirelumeApp::ExportSystemError>(f) &&
                    std::get<MirelumeApp::ExportSystemError>(f).description == "No such file or directory";
         }},
        {"a text file named .caf", textAudio, {}, isError(ExportError::Case::cannotOpenAudio)},
        {"missing telemetry: the take reader's error",
         missingTelemetry,
         {},
         [](const ExportFailure& f) {
             return std::holds_alternative<OrvaneKit::VizRecordingFileError>(f) &&
                    std::get<OrvaneKit::VizRecordingFileError>(f).kind ==
                        OrvaneKit::VizRecordingFileError::Case::cannotOpenForReading;
         }},
        {"no GPU device", good, noDevice, isError(ExportError::Case::cannotCreateRenderer)},
        {"no records: no pictures", empty, {}, isError(ExportError::Case::writerFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result =
            ExportReplayDriver(c.setup).exportTake(c.take, kSmall, ExportContainerFormat::mp4);
        ASSERT_TRUE(result.failure);
        EXPECT_TRUE(c.expected(*result.failure)) << "failure kind " << result.failure->index();
        // is_empty throws if the folder does not exist, so this also needs the driver to have
        // created the folder before it failed.
        EXPECT_TRUE(fs::is_empty(exportsFolder())) << "no file is left";
    }
    // An output folder that cannot be made: the file system's error, nothing written.
    std::ofstream(folder / "not-a-folder") << "x";
    ::setenv("XDG_CACHE_HOME", (folder / "not-a-folder").c_str(), 1);
    // The cache path now names a plain file, so no folder can be made below it. This comes last
    // because the variable stays changed until the next SetUp sets it again.
    const auto result = ExportReplayDriver().exportTake(good, kSmall, ExportContainerFormat::mp4);
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(std::holds_alternative<MirelumeApp::ExportSystemError>(*result.failure));
}

TEST_F(ExportTakeTest, CancellingRemovesThePartFileAndProgressReachesOneBeforeTheEnd) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    const auto take = makeTake(evenRecords(60, 30.0), 96000);
    {
        // The progress callback writes this and the cancel callback reads it; being atomic, it
        // works whichever threads they run on. Progress is a fraction of the 60 records, so 10 /
        // 60 turns back into 10, with lround absorbing the floating-point error.
        std::atomic<int> recordsSeen{0};
        const auto result = ExportReplayDriver().exportTake(
            take, kSmall, ExportContainerFormat::mov, [&] { return recordsSeen.load() >= 10; },
            [&](double value) { recordsSeen = static_cast<int>(std::lround(value * 60)); });
        ASSERT_TRUE(result.failure);
        EXPECT_TRUE(std::holds_alternative<MirelumeApp::ExportCancelled>(*result.failure));
        EXPECT_TRUE(fs::is_empty(exportsFolder()));
    }
    std::vector<double> progress;
    Watch watch;
    std::size_t slotsAtOne = 0;
    auto setup = watch.setup();
    const auto result =
        ExportReplayDriver(setup).exportTake(take, kSmall, ExportContainerFormat::mov, {}, [&](double value) {
            progress.push_back(value);
            if (value == 1.0) {
                std::lock_guard lock(watch.mutex);
                slotsAtOne = watch.slots.size();
            }
        });
    ASSERT_TRUE(result);
    // Progress is reported once for each record read, not for each slot written.
    ASSERT_EQ(progress.size(), 60u);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_LT(slotsAtOne, 60u) << "the last pictures are appended after the last record was read";
}

TEST_F(ExportTakeTest, DecodedFramesMatchThePicturesAppendedForTheirSlots) {
    if (!hasGpu()) GTEST_SKIP() << "no GPU device";
    struct Size {
        MirelumeApp::VizSize size;
        ExportContainerFormat format;
        int records;
    };
    for (const Size& s : {Size{{320, 180}, ExportContainerFormat::mov, 45},
                          Size{{1920, 1080}, ExportContainerFormat::mp4, 60}}) {
        SCOPED_TRACE(s.size.width);
        std::mutex mutex;
        // Shares ownership of the pictures, unlike Watch, because their pixels are compared after
        // the export has finished.
        std::map<std::int64_t, std::shared_ptr<const media::BgraPicture>> tapped;
        ExportReplayDriver::Setup setup;
        setup.tap = [&](std::int64_t slot, const std::shared_ptr<const media::BgraPicture>& picture) {
            std::lock_guard lock(mutex);
            tapped[slot] = picture;
        };
        const auto result = ExportReplayDriver(setup).exportTake(
            makeTake(evenRecords(s.records, 30.0), 48000), s.size, s.format);
        ASSERT_TRUE(result);
        const auto decoded = media_testing::decodeMovie(result.url);
        ASSERT_EQ(decoded.frames.size(), tapped.size());
        ASSERT_EQ(decoded.width, static_cast<int>(s.size.width));
        bool anyDetail = false;
        for (const auto& frame : decoded.frames) {
            ASSERT_TRUE(tapped.count(frame.slot)) << frame.slot;
            const auto& picture = *tapped[frame.slot];
            // The decoder's limited-range luminance back on 0…1.
            MirelumeApp::SSIM::GrayPlane back{decoded.width, decoded.height, {}};
            for (std::uint8_t y : frame.luma)
                back.samples.push_back((static_cast<float>(y) - 16.0f) / 219.0f);
            const auto drawn = MirelumeApp::SSIM::luminancePlane(MirelumeApp::SSIM::viewOf(picture));
            ASSERT_TRUE(drawn);
            // The codec loses some detail, so likeness is asked for rather than equality. Luma 16
            // maps to 0 and 235 to 1, the scale of the drawn plane.
            EXPECT_GE(MirelumeApp::SSIM::score(*drawn, back), 0.95) << "slot " << frame.slot;
            // Blank pictures would match each other almost perfectly, so at least one drawn
            // picture has to contain something.
            anyDetail = anyDetail ||
                        !MirelumeApp::SSIM::frameStatistics(MirelumeApp::SSIM::viewOf(picture))->isUniform();
        }
        EXPECT_TRUE(anyDetail) << "the cloud drew something";
        if (s.size.width == 1920) {
            // For people to look at: frames 0, 30 and 59 of the decoded 1080p export (luminance).
            for (std::size_t index : {0u, 30u, 59u}) {
                // The luma is copied as decoded, without stretching its range, so black shows as
                // 16. Index 59 exists because this size is exported from 60 records.
                gpu_test::Picture grey{decoded.width, decoded.height, {}};
                for (std::uint8_t y : decoded.frames[index].luma)
                    grey.bgra.insert(grey.bgra.end(), {y, y, y, 255});
                gpu_test::writePng(grey, "export_1080p_decoded_frame_" + std::to_string(index));
            }
        }
    }
}
