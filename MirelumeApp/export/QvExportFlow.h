#pragma once
// The export's two steps outside the sheet: the "Export Video" save dialog, which asks where the
// video goes and starts the export there, and the take's duration for the settings' estimate.
// Main thread; the dialog is modal.
#include <QFileDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvaneKit/export/ExportChoices.h"

namespace MirelumeApp {

class QvExportSession;

struct QvExportFlow {
    // Runs a prepared dialog and gives the chosen path (none: cancelled). Tests put their own in
    // place so that nothing waits on a modal dialog; none set: the dialog runs modally.
    using DialogRunner = std::function<std::optional<std::filesystem::path>(QFileDialog& dialog)>;
    static void setDialogRunner(DialogRunner runner);

    // The save dialog for the take: title "Export Video", the take's name proposed, only the
    // container's type offered and its extension added to a name without one, folders creatable.
    static std::unique_ptr<QFileDialog> makeSaveDialog(const std::filesystem::path& take,
                                                       const OrvaneKit::QvExportSettings& settings,
                                                       QWidget* parent = nullptr);
    // Asks for the destination and starts the export there (its name always ending in the
    // container's extension): true then; false when the dialog was cancelled, the session untouched.
    static bool runSavePanel(const std::filesystem::path& take, const OrvaneKit::QvExportSettings& settings,
                             QvExportSession& exportSession);
    // Asks where the kept video of a failed save goes (its own name proposed, its container's type)
    // and has the session move it there: true then; false when the dialog was cancelled or nothing
    // is kept.
    static bool runSaveKeptPanel(QvExportSession& exportSession);
    // The take's length in seconds for its audio file (0 when its telemetry cannot be opened).
    static double takeDuration(const std::filesystem::path& audioFile);
};

} // namespace MirelumeApp
