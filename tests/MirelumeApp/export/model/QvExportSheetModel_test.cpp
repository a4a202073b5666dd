/*
 * Covers the free functions that turn export and recording state into what the sheet shows: which
 * state it is in, its row texts, the save dialog's proposal, a take's duration and the face of the
 * record row. Most are checked as plain input to output on made-up paths. The duration test
 * differs, since it writes real telemetry files to a temporary folder and reads them back. The
 * record row test derives its variants from one idle state, so each block shows the effect of the
 * fields it changes.
 */
#include "export/model/QvExportSheetModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "OrvaneKit/recording/VizRecordingFile.h"

using namespace MirelumeApp;
using OrvaneKit::ExportContainerFormat;
namespace fs = std::filesystem;

namespace {

const std::string kBenchReason = "Recording not available for Signal Bench \xE2\x80\x94 use screen capture";

TEST(QvExportSheetModel, TheSheetFollowsTheSession) {
    // A running export wins over the second flag, so a result left from an earlier export cannot
    // hide the progress of a new one.
    EXPECT_EQ(exportSheetState(true, true), QvExportSheetState::exporting);
    EXPECT_EQ(exportSheetState(true, false), QvExportSheetState::exporting);
    EXPECT_EQ(exportSheetState(false, true), QvExportSheetState::finished);
    EXPECT_EQ(exportSheetState(false, false), QvExportSheetState::settings);
}

TEST(QvExportSheetModel, TextsOfTheRows) {
    // Halves round away from zero, so 0.005 gives 1% and -0.005 gives -1%. Unlike exportChipFace,
    // this function does not clamp negative progress; only NaN is turned into 0%.
    const std::pair<double, const char*> percents[] = {{0.0, "0%"},     {0.125, "13%"}, {0.5, "50%"},
                                                       {1.0, "100%"},   {0.004, "0%"},  {0.005, "1%"},
                                                       {-0.005, "-1%"}, {NAN, "0%"}};
    for (const auto& [progress, text] : percents) EXPECT_EQ(exportPercentText(progress), text) << progress;
    EXPECT_EQ(exportCompletionText("/any/folder/My take.mp4"), "Exported My take.mp4");
    EXPECT_EQ(savedTakeText("/takes/take-X.caf"), "Saved take-X");
}

TEST(QvExportSheetModel, TheSaveDialogProposesTheTakeAndEnforcesTheContainer) {
    const auto mp4 = saveDialogProposal("/r/take-1F2E.caf", ExportContainerFormat::mp4);
    EXPECT_EQ(mp4.title, "Export Video");
    // The proposed name has no extension; the suffix is handed over separately, without a dot.
    EXPECT_EQ(mp4.fileName, "take-1F2E");
    EXPECT_EQ(mp4.nameFilter, "MP4 video (*.mp4)");
    EXPECT_EQ(mp4.defaultSuffix, "mp4");
    const auto mov = saveDialogProposal("/r/take-1F2E.caf", ExportContainerFormat::mov);
    EXPECT_EQ(mov.nameFilter, "QuickTime movie (*.mov)");
    EXPECT_EQ(mov.defaultSuffix, "mov");

    // The container's extension is appended, never swapped in, unless the name already ends with
    // it in any letter case. Thus "clip.mov" exported as MP4 becomes "clip.mov.mp4", and the dot
    // in "my.take" is kept as part of the name.
    const struct {
        const char* chosen;
        ExportContainerFormat format;
        const char* result;
    } cases[] = {{"/v/clip", ExportContainerFormat::mp4, "/v/clip.mp4"},
                 {"/v/clip.mp4", ExportContainerFormat::mp4, "/v/clip.mp4"},
                 {"/v/CLIP.MP4", ExportContainerFormat::mp4, "/v/CLIP.MP4"},
                 {"/v/clip.mov", ExportContainerFormat::mp4, "/v/clip.mov.mp4"},
                 {"/v/clip.mp4", ExportContainerFormat::mov, "/v/clip.mp4.mov"},
                 {"/v/my.take", ExportContainerFormat::mov, "/v/my.take.mov"}};
    for (const auto& c : cases)
        EXPECT_EQ(withContainerExtension(c.chosen, c.format), fs::path(c.result)) << c.chosen;
}

TEST(QvExportSheetModel, TheTakesDurationComesFromItsTelemetry) {
    std::string pattern = (fs::temp_directory_path() / "sheet-duration-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so it needs the string's writable
    // buffer, and the folder path may be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // Frames stamped at the given times (no stamp: NaN).
    const auto write = [&](const char* name, std::vector<float> stamps) {
        auto writer = OrvaneKit::VizRecordingFile::Writer::open(
            folder / name, 0.0, OrvaneKit::VizRecordingFile::newestFormatVersion, std::nullopt);
        ASSERT_TRUE(writer);
        std::uint32_t sequence = 0;
        // An ASSERT inside this lambda returns from the lambda alone; the test body carries on to
        // the duration checks.
        for (float stamp : stamps)
            ASSERT_FALSE(writer.value()->append(OrvaneKit::VizWireFrame::encode(
                sequence++, stamp, OrvaneKit::WireSkinCode::cloud, {}, {}, {}, {},
                OrvaneKit::WirePatchState::neutral, OrvaneKit::WireTouchState::idle, std::nullopt, 0)));
        writer.value()->close();
    };
    write("take-A.vizrec", {1.0f, 7.2f, 13.4f});
    write("take-B.vizrec", std::vector<float>(450, NAN));
    // The audio path is passed, yet only the .vizrec file with the same stem exists. The duration
    // is last stamp minus first, 13.4 - 1.0 = 12.4, with a tolerance because stamps are stored as
    // floats.
    EXPECT_NEAR(exportTakeDuration(folder / "take-A.caf"), 12.4, 1e-5);
    // Without any stamps the frame count decides: 450 frames at 30 per second make 15 s.
    EXPECT_DOUBLE_EQ(exportTakeDuration(folder / "take-B.caf"), 15.0);
    // A take with no telemetry yields 0 instead of failing, a value QvExportSettingsModel shows as
    // a dash.
    EXPECT_EQ(exportTakeDuration(folder / "take-C.caf"), 0.0);
    fs::remove_all(folder);
}

TEST(QvExportSheetModel, TheRecordRowsFace) {
    QvRecordRowState idle;
    idle.hasRing = true;
    auto face = recordRowFace(idle);
    EXPECT_EQ(face.icon, "record.circle");
    EXPECT_EQ(face.iconTint, QvRecordRowFace::Tint::accent);
    EXPECT_EQ(face.title, "Record a take");
    EXPECT_EQ(face.subtitle, "Captures the visuals and the audio together.");
    EXPECT_TRUE(face.enabled);
    EXPECT_EQ(face.tooltip, "");
    EXPECT_EQ(face.accessibleName, "Record a take");
    EXPECT_FALSE(face.savedTake);

    auto bench = idle;
    bench.unavailableReason = kBenchReason;
    face = recordRowFace(bench);
    EXPECT_FALSE(face.enabled);
    // The row's look and the decision to start a take must agree, so a reason disables both.
    EXPECT_FALSE(recordRowStarts(bench));
    EXPECT_EQ(face.subtitle, kBenchReason);
    EXPECT_EQ(face.tooltip, kBenchReason);

    // Having a ring is a condition of its own: without it the row is disabled even when no reason
    // is given.
    auto noRing = idle;
    noRing.hasRing = false;
    EXPECT_FALSE(recordRowFace(noRing).enabled);

    auto armed = idle;
    armed.armed = true;
    armed.lastTake = "/r/take-OLD.caf";
    face = recordRowFace(armed);
    EXPECT_EQ(face.icon, "record.circle.fill");
    EXPECT_EQ(face.iconTint, QvRecordRowFace::Tint::red);
    EXPECT_EQ(face.title, "Recording\xE2\x80\xA6");
    EXPECT_EQ(face.subtitle, "Stop from the chip on the visualizer.");
    EXPECT_EQ(face.accessibleName, "Recording in progress");
    EXPECT_FALSE(face.enabled);
    EXPECT_FALSE(face.savedTake) << "the earlier take is hidden while a take runs";

    auto saved = idle;
    // A saved take, a finished export and both errors are set at once to show that they do not
    // displace one another.
    saved.lastTake = "/r/take-X.caf";
    saved.lastExport = "/v/clip.mp4";
    saved.exportError = "Couldn't create the output video file.";
    saved.recordingError = "Disk full.";
    face = recordRowFace(saved);
    EXPECT_EQ(face.savedTake, "Saved take-X");
    EXPECT_TRUE(face.exportEnabled);
    EXPECT_FALSE(face.showsProgress);
    EXPECT_TRUE(face.showsCompletion);
    EXPECT_EQ(face.exportError, saved.exportError);
    EXPECT_EQ(face.recordingError, saved.recordingError);

    // lastExport is still set here, so it is the running export alone that hides the completion
    // row and disables the export button.
    saved.isExporting = true;
    face = recordRowFace(saved);
    EXPECT_FALSE(face.exportEnabled);
    EXPECT_TRUE(face.showsProgress);
    EXPECT_FALSE(face.showsCompletion) << "the progress row takes the completion row's place";
}

} // namespace
