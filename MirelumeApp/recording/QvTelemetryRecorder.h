#pragma once
// The picture side of a take: every frame the visualizer draws while a take is armed is stamped
// (sequence number, seconds since the arm instant on the host media clock) on the main thread and
// encoded and appended to the take's telemetry file on the recorder's serial queue
// ("com.brackwell.mirelume.recording.telemetry").
//
// Each queued frame holds its scope windows, so at most `maxQueuedFrames` wait: with a stalled disk
// further frames are dropped (their sequence numbers stay taken, so the file shows the gap).
// `start`, `offer` and `stop` run on the main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "OrvaneKit/viz/WireSkinCode.h"
#include "foundation/SerialQueue.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// The arm instant (host media clock seconds, despite the name) and the next sequence number.
struct QvTelemetrySequencer {
    double startWallTime = 0.0;
    std::uint32_t seq = 0;

    // The number for the next frame; wraps from 4294967295 to 0.
    std::uint32_t take() { return seq++; }
};

class QvTelemetryRecorder {
public:
    using SkinCodeLookup = std::function<std::optional<OrvaneKit::WireSkinCode>(OrvaneKit::VisualizerSkinID)>;
    static constexpr int maxQueuedFrames = 240;
    static constexpr std::uint8_t formatVersion = 4;

    struct StopResult {
        std::optional<std::filesystem::path> url;                    // none when nothing was open
        std::optional<OrvaneKit::VizRecordingWriteError> closeError; // the file did not close cleanly
    };

    // `lookup` gives a skin's wire code (the fixed table by default).
    explicit QvTelemetryRecorder(SkinCodeLookup lookup = {});
    ~QvTelemetryRecorder();
    QvTelemetryRecorder(const QvTelemetryRecorder&) = delete;
    QvTelemetryRecorder& operator=(const QvTelemetryRecorder&) = delete;

    // Closes an open file first, then creates the new one with a version-4 header without a fixed
    // skin; numbering starts again at 0.
    std::optional<OrvaneKit::VizRecordingFileError> start(const std::filesystem::path& url,
                                                          double armInstant);
    // Records one drawn frame; nothing while no file is open.
    void offer(const VizFrameInput& frame, OrvaneKit::VisualizerSkinID skin);
    // Forgets the file and closes it on the queue after every queued frame.
    StopResult stop();
    // Waits until every queued frame has been appended.
    void flush();

    // One frame's record as the take stores it: the patch without its delay and exciter chain
    // (model and parallel mode clamped to a byte), the scopes always present, flags 0.
    static std::vector<std::uint8_t> encodeFrame(const VizFrameInput& frame, std::uint32_t seq, double stamp,
                                                 OrvaneKit::WireSkinCode code);

    // The stamp of the take's first recorded frame; kept after `stop` until the next `start`.
    std::optional<double> firstFrameOffsetSeconds() const { return firstFrameOffsetSeconds_; }
    bool recording() const { return writer_ != nullptr; }
    QvTelemetrySequencer& sequencer() { return sequencer_; }
    // Frames dropped because the queue was full, in the current take.
    std::int64_t droppedFrames() const { return dropped_; }

    // Called at most once per take, on the main thread, for a frame whose skin has no wire code.
    std::function<void(OrvaneKit::VisualizerSkinID)> onUnmappedSkin;

private:
    SkinCodeLookup lookup_;
    foundation::SerialQueue queue_;
    std::shared_ptr<OrvaneKit::VizRecordingFile::Writer> writer_;
    std::optional<std::filesystem::path> currentURL_;
    QvTelemetrySequencer sequencer_;
    std::optional<double> firstFrameOffsetSeconds_;
    bool reportedUnmappedSkin_ = false;
    std::shared_ptr<std::atomic<int>> queued_ = std::make_shared<std::atomic<int>>(0);
    std::int64_t dropped_ = 0;
};

} // namespace MirelumeApp
