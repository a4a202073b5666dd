/*
 * Holds the rules for what the export sheet, save dialog and record row show, as functions from
 * plain values to texts and flags. The one that touches the disk is exportTakeDuration(), which
 * opens the take's telemetry. None keeps state between calls, so callers ask again after a change.
 */
#include "export/model/QvExportSheetModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "OrvaneKit/recording/VizRecordingFile.h"

namespace MirelumeApp {

namespace fs = std::filesystem;
using OrvaneKit::ExportContainerFormat;

// A running export wins over an earlier finished file.
QvExportSheetState exportSheetState(bool isExporting, bool hasLastExport) {
    if (isExporting) return QvExportSheetState::exporting;
    return hasLastExport ? QvExportSheetState::finished : QvExportSheetState::settings;
}

std::string exportPercentText(double progress) {
    const double percent = progress * 100.0;
    if (!std::isfinite(percent)) return "0%";
    // std::round takes halves away from zero; the clamp keeps a wild value printable.
    return std::to_string(static_cast<long long>(std::round(std::clamp(percent, -1e15, 1e15)))) + "%";
}

std::string exportCompletionText(const fs::path& url) { return "Exported " + url.filename().string(); }

std::string savedTakeText(const fs::path& take) { return "Saved " + take.stem().string(); }

QvSaveDialogProposal saveDialogProposal(const fs::path& take, ExportContainerFormat format) {
    const std::string extension(OrvaneKit::fileExtension(format));
    const std::string filter =
        format == ExportContainerFormat::mp4 ? "MP4 video (*.mp4)" : "QuickTime movie (*.mov)";
    return {"Export Video", take.stem().string(), filter, extension};
}

fs::path withContainerExtension(const fs::path& chosen, ExportContainerFormat format) {
    const std::string wanted = "." + std::string(OrvaneKit::fileExtension(format));
    std::string has = chosen.extension().string();
    std::transform(has.begin(), has.end(), has.begin(), [](unsigned char c) { return std::tolower(c); });
    if (has == wanted) return chosen;
    // Appending keeps a dotted name whole: "take.v2" becomes "take.v2.mp4", where replacing the
    // extension would lose ".v2". A match above returns the path untouched, so "Clip.MP4" keeps
    // its capitals.
    fs::path result = chosen;
    result += wanted;
    return result;
}

double exportTakeDuration(const fs::path& audioFile) {
    // The audio file itself is never opened; "take-X.caf" leads to "take-X.vizrec" in the same
    // folder.
    fs::path telemetry = audioFile;
    telemetry.replace_extension("vizrec");
    auto reader = OrvaneKit::VizRecordingFile::Reader::open(telemetry);
    if (!reader) return 0.0;
    return reader.value()->durationSeconds(30.0);
}

QvRecordRowFace recordRowFace(const QvRecordRowState& s) {
    QvRecordRowFace face;
    face.icon = s.armed ? "record.circle.fill" : "record.circle";
    face.iconTint = s.armed ? QvRecordRowFace::Tint::red : QvRecordRowFace::Tint::accent;
    face.title = s.armed ? "Recording\u2026" : "Record a take";
    // Being armed outranks the unavailable reason in the subtitle, though the tooltip still gives
    // the reason.
    if (s.armed)
        face.subtitle = "Stop from the chip on the visualizer.";
    else if (s.unavailableReason)
        face.subtitle = *s.unavailableReason;
    else
        face.subtitle = "Captures the visuals and the audio together.";
    face.enabled = s.hasRing && !s.armed && !s.unavailableReason;
    face.tooltip = s.unavailableReason.value_or("");
    face.accessibleName = s.armed ? "Recording in progress" : "Record a take";
    // While a new take runs, the previous one is hidden together with its export state and export
    // error.
    if (s.lastTake && !s.armed) {
        face.savedTake = savedTakeText(*s.lastTake);
        face.exportEnabled = !s.isExporting;
        face.showsProgress = s.isExporting;
        face.showsCompletion = !s.isExporting && s.lastExport.has_value();
        face.exportError = s.exportError;
    }
    // Set outside the block above, so it shows with or without a saved take.
    face.recordingError = s.recordingError;
    return face;
}

// Uses the same rule that enables the button, so the look and the click cannot disagree.
bool recordRowStarts(const QvRecordRowState& s) { return recordRowFace(s).enabled; }

} // namespace MirelumeApp
