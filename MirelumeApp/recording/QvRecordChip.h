#pragma once
// The rules of the hero's record chip, without a display: whether it shows, what it shows (icon,
// colours, the elapsed time, the warnings and their texts), what pressing it does, and the stop
// popover's export step, which closes the popover and runs the save panel on the next main-queue
// turn. The chip widget draws what `recordChipFace` says. Main thread only.
#include "recording/QvExportSession.h"
#include "recording/QvRecordingSession.h"

#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/Published.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MirelumeApp {

// Recording is not offered for the skins that are not drawn by the visualizer host.
inline constexpr const char* kSignalBenchUnavailable =
    "Recording not available for Signal Bench \u2014 use screen capture";
inline constexpr const char* kBenchChipAccessible = "Recording not available for Signal Bench";

bool isBenchSkin(OrvaneKit::VisualizerSkinID skin);

// What the record chip reads.
struct QvRecordChipState {
    bool armed = false;
    bool showingStopExport = false;
    std::optional<std::string> lastError;
    std::optional<std::uint64_t> lastTakeDroppedFrames;
    bool hasBuffer = false;
    OrvaneKit::VisualizerSkinID selected = OrvaneKit::VisualizerSkinID::cloud;

    static QvRecordChipState of(const QvRecordingSession& recording, bool showingStopExport,
                                OrvaneKit::VisualizerSkinID selected);
};

enum class QvRecordChipKind { none, body, bench };

// The chip stays while a take is armed, its popover is open, or a warning waits to be dismissed.
bool recordChipHasState(const QvRecordChipState& s);
QvRecordChipKind recordChipKind(const QvRecordChipState& s);

// The record chip's body.
struct QvRecordChipFace {
    enum class IconColour { red, chip };
    std::string icon;
    IconColour iconColour = IconColour::chip;
    bool showsElapsed = false;
    // The yellow triangle's accessible text, while the last take dropped frames.
    std::optional<std::string> droppedWarning;
    // The red octagon's accessible text (the error), while there is one.
    std::optional<std::string> errorWarning;
    bool enabled = false;
    std::string help;
    std::string accessibleLabel;
};
QvRecordChipFace recordChipFace(const QvRecordChipState& s);

// A press on the chip: while armed, stops the take and opens the export popover on the new take
// (none when the stop yielded no file); otherwise dismisses the warnings.
void pressRecordChip(QvRecordingSession& recording, QvExportSession& exportSession,
                     foundation::Published<bool>& showingStopExport);

using OrvaneKit::QvExportSettings;

// Runs the save panel for a take and starts the export: true when a destination was chosen.
using QvSavePanelRunner =
    std::function<bool(const std::filesystem::path& take, const QvExportSettings&, QvExportSession&)>;

// The export sheet's export step: closes the popover at once, then on the next main-queue turn
// runs the save panel for `take` and reopens the popover only when the export started. The
// session and the flag must outlive the turn (`alive` false: the turn does nothing).
void exportFromStopPopover(const std::filesystem::path& take, const QvExportSettings& settings,
                           QvExportSession& exportSession, foundation::Published<bool>& showingStopExport,
                           QvSavePanelRunner runSavePanel, std::weak_ptr<void> alive);

// "m:ss" of the whole seconds (minutes not carried into hours). A non-finite or negative value
// reads "0:00"; values beyond the 32-bit range stop there.
std::string formattedElapsed(double seconds);

} // namespace MirelumeApp
