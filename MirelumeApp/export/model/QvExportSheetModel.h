#pragma once
// What the export sheet, its two rows, the save dialog and the record row show, without Qt: the
// sheet's state from the export session's values, the percentage and file-name texts, the save
// dialog's proposals and the extension it enforces, the take's duration for the estimate, and the
// record row's face from both sessions' values.
#include <filesystem>
#include <optional>
#include <string>

#include "OrvaneKit/export/ExportChoices.h"

namespace MirelumeApp {

enum class QvExportSheetState { exporting, finished, settings };

// Exporting while an export runs, finished while its file is named, settings otherwise.
QvExportSheetState exportSheetState(bool isExporting, bool hasLastExport);

// "<n>%" with n = progress × 100 rounded half away from zero ("13%" for 0.125); "0%" when not a number.
std::string exportPercentText(double progress);
// "Exported My take.mp4": the file's name with its extension.
std::string exportCompletionText(const std::filesystem::path& url);
// "Saved take-X" for ".../take-X.caf": the take's base name.
std::string savedTakeText(const std::filesystem::path& take);

struct QvSaveDialogProposal {
    std::string title;         // "Export Video"
    std::string fileName;      // the take's file name without its extension
    std::string nameFilter;    // "MP4 video (*.mp4)" or "QuickTime movie (*.mov)"
    std::string defaultSuffix; // "mp4" or "mov"
};
QvSaveDialogProposal saveDialogProposal(const std::filesystem::path& take,
                                        OrvaneKit::ExportContainerFormat format);
// The chosen path with the container's extension: kept when it ends in it (any case), else
// appended, so "clip" and "clip.mov" become "clip.mp4" and "clip.mov.mp4" with MP4 chosen.
std::filesystem::path withContainerExtension(const std::filesystem::path& chosen,
                                             OrvaneKit::ExportContainerFormat format);

// The take's length in seconds from its telemetry file (the audio file's ".vizrec" sibling): the
// captured span, else its frames at 30 a second, else 0; 0 when the file cannot be opened.
double exportTakeDuration(const std::filesystem::path& audioFile);

// What the record row shows for the two sessions' values.
struct QvRecordRowState {
    bool armed = false;
    bool hasRing = false;
    std::optional<std::string> unavailableReason;
    std::optional<std::filesystem::path> lastTake;
    std::optional<std::string> recordingError;
    bool isExporting = false;
    std::optional<std::filesystem::path> lastExport;
    std::optional<std::string> exportError;
};

struct QvRecordRowFace {
    enum class Tint { red, accent };
    std::string icon; // "record.circle.fill" while armed, else "record.circle"
    Tint iconTint = Tint::accent;
    std::string title;
    std::string subtitle;
    bool enabled = false;
    std::string tooltip;
    std::string accessibleName;
    // The saved take's line ("Saved take-X"), with what hangs below it.
    std::optional<std::string> savedTake;
    bool exportEnabled = false;
    bool showsProgress = false;
    bool showsCompletion = false;
    std::optional<std::string> exportError;
    std::optional<std::string> recordingError;
};
QvRecordRowFace recordRowFace(const QvRecordRowState& s);
// Whether a click on the record button starts a take.
bool recordRowStarts(const QvRecordRowState& s);

} // namespace MirelumeApp
