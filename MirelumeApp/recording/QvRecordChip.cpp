/*
 * Turns the recording session's published values into what the record chip shows and does.
 * QvRecordChipState::of takes a snapshot, and the kind and the face are worked out from that
 * snapshot alone. A press acts on the live sessions and may open the export popover, whose export
 * step goes through the main queue.
 */
#include "recording/QvRecordChip.h"

#include <foundation/MainQueue.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

bool isBenchSkin(VisualizerSkinID skin) {
    return skin == VisualizerSkinID::signalBench || skin == VisualizerSkinID::vocalTract;
}

QvRecordChipState QvRecordChipState::of(const QvRecordingSession& recording, bool showingStopExport,
                                        VisualizerSkinID selected) {
    QvRecordChipState s;
    s.armed = recording.isArmed.get();
    s.showingStopExport = showingStopExport;
    s.lastError = recording.lastError.get();
    s.lastTakeDroppedFrames = recording.lastTakeDroppedFrames.get();
    s.hasBuffer = recording.recordingBuffer() != nullptr;
    s.selected = selected;
    return s;
}

namespace {

// A stored zero counts the same as no value, so a take without drops raises no warning.
bool droppedFrames(const QvRecordChipState& s) {
    return s.lastTakeDroppedFrames && *s.lastTakeDroppedFrames != 0;
}

} // namespace

bool recordChipHasState(const QvRecordChipState& s) {
    return s.armed || s.showingStopExport || s.lastError.has_value() || droppedFrames(s);
}

QvRecordChipKind recordChipKind(const QvRecordChipState& s) {
    // State comes before the skin: a take armed while a bench skin is selected still shows the
    // body, so it can be stopped.
    if (recordChipHasState(s)) return QvRecordChipKind::body;
    if (isBenchSkin(s.selected)) return QvRecordChipKind::bench;
    return QvRecordChipKind::none;
}

QvRecordChipFace recordChipFace(const QvRecordChipState& s) {
    QvRecordChipFace face;
    face.icon = s.armed ? "record.circle.fill" : "record.circle";
    face.iconColour = s.armed ? QvRecordChipFace::IconColour::red : QvRecordChipFace::IconColour::chip;
    face.showsElapsed = s.armed;
    if (droppedFrames(s)) {
        // A 64-bit count has at most 20 digits; with 36 characters of text and the terminator that
        // makes 57, within the 96.
        char text[96];
        std::snprintf(text, sizeof text, "%" PRIu64 " frames dropped during the last take",
                      *s.lastTakeDroppedFrames);
        face.droppedWarning = text;
    }
    face.errorWarning = s.lastError;
    face.enabled = s.hasBuffer;
    if (s.lastError)
        face.help = *s.lastError;
    else
        face.help = s.armed ? "Stop recording" : "Dismiss this warning (record from the visualizer picker)";
    face.accessibleLabel = s.armed ? "Stop recording" : "Dismiss recording warning";
    return face;
}

void pressRecordChip(QvRecordingSession& recording, QvExportSession& exportSession,
                     foundation::Published<bool>& showingStopExport) {
    if (!recording.isArmed.get()) {
        recording.lastError.set(std::nullopt);
        recording.lastTakeDroppedFrames.set(std::nullopt);
        return;
    }
    // Must come before lastTakeURL is read, which is to name the take that ends here.
    recording.stop();
    if (!recording.lastTakeURL.get()) return;
    // Results of an earlier export are cleared so that the popover does not open with them.
    exportSession.lastExportURL.set(std::nullopt);
    exportSession.lastError.set(std::nullopt);
    showingStopExport.set(true);
}

void exportFromStopPopover(const std::filesystem::path& take, const QvExportSettings& settings,
                           QvExportSession& exportSession, foundation::Published<bool>& showingStopExport,
                           QvSavePanelRunner runSavePanel, std::weak_ptr<void> alive) {
    // The popover is gone before the modal panel runs.
    showingStopExport.set(false);
    foundation::MainQueue::main().post([take, settings, &exportSession, &showingStopExport,
                                        run = std::move(runSavePanel), alive = std::move(alive)] {
        // Checked before the captured references are touched, and again after the panel returns,
        // since their owner may have gone while it was open.
        if (alive.expired() || !run) return;
        if (run(take, settings, exportSession) && !alive.expired()) showingStopExport.set(true);
    });
}

std::string formattedElapsed(double seconds) {
    std::int64_t n = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        const double whole = std::floor(seconds);
        constexpr double top = std::numeric_limits<std::int32_t>::max();
        // Compared as a double before the conversion, so a huge value cannot overflow the integer.
        // 3725.9 becomes 3725 and reads "62:05"; the cap of 2147483647 reads "35791394:07".
        n = whole >= top ? static_cast<std::int64_t>(top) : static_cast<std::int64_t>(whole);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(n / 60), static_cast<int>(n % 60));
    return text;
}

} // namespace MirelumeApp
