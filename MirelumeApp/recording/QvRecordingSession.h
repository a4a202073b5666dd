#pragma once
// The editor's take recorder, owned by the root view and shared with the visualizer host. `start`
// arms a take: it names the take's files in the take folder ($XDG_DATA_HOME/Mirelume/Recordings),
// lets the audio writer drain the plug-in's recording ring into the audio file and the telemetry
// recorder append every drawn frame. `stop` closes both files, writes the clock anchor that lines
// them up, and publishes the take and any problem as text for the record row and chip.
//
// The anchor is also written as soon as both of its offsets are known (on the first elapsed-clock
// tick after the first frame and the first audio), so a take whose editor crashes can still be
// exported. Main thread only; the writer and the recorder do their file work on queues of their own.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/recording/PerformanceClockAnchor.h"
#include "OrvaneKit/recording/RecordingHandle.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "foundation/MainQueue.h"
#include "foundation/Published.h"
#include "recording/QvExportError.h"
#include "recording/QvRecordingAudioWriter.h"
#include "recording/QvTelemetryRecorder.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// The record chip's elapsed time of the armed take.
class QvRecordingElapsedClock : public foundation::ObservableObject {
public:
    foundation::Published<double> elapsed{this, 0.0};
};

class QvRecordingSession : public foundation::ObservableObject {
public:
    static constexpr double takeMaxAgeSeconds = 604800.0; // 7 days
    static constexpr double elapsedTickSeconds = 0.2;
    static constexpr double fallbackSampleRate = 48000.0;

    // With the plug-in's recording ring (none: the editor was opened without one). Purges the take
    // folder of entries older than 7 days.
    // `skinCodes` gives each skin's wire code (the fixed table by default).
    explicit QvRecordingSession(void* recordingBuffer = nullptr,
                                QvTelemetryRecorder::SkinCodeLookup skinCodes = {});
    virtual ~QvRecordingSession();
    QvRecordingSession(const QvRecordingSession&) = delete;
    QvRecordingSession& operator=(const QvRecordingSession&) = delete;

    // Published state, read by the record row, the chip and the visualizer host.
    foundation::Published<bool> isArmed{this, false};
    foundation::Published<std::optional<std::uint64_t>> lastTakeDroppedFrames{this};
    foundation::Published<std::optional<std::string>> lastError{this};
    foundation::Published<std::optional<std::filesystem::path>> lastTakeURL{this};
    QvRecordingElapsedClock elapsedClock;

    void* recordingBuffer() const { return buffer_; }
    // True while a take is being recorded.
    virtual bool armed() const { return isArmed.get(); }
    // Called once per drawn frame while armed: hands the frame to the telemetry recorder.
    virtual void offer(const VizFrameInput& frame, OrvaneKit::VisualizerSkinID skin) {
        telemetryRecorder_.offer(frame, skin);
    }
    QvTelemetryRecorder& telemetryRecorder() { return telemetryRecorder_; }
    const std::shared_ptr<QvRecordingAudioWriter>& audioWriter() const { return audioWriter_; }

    // Virtual so a test can stand in for the recorder behind the chips and the record row.
    virtual void start();
    virtual void stop();

    // The handle through which the export opens a finished take (any thread): fails with
    // `noClockAnchor` when the take's anchor cannot be read.
    static OrvaneKit::TakeResult<OrvaneKit::RecordingHandle, QvExportError>
    recordingHandle(const std::filesystem::path& audioURL);

    // The report made when a frame's skin has no wire code.
    static std::string unmappedSkinReport(OrvaneKit::VisualizerSkinID skin);
    // A take's anchor: both offsets in seconds after the arm instant on the host media clock.
    static OrvaneKit::PerformanceClockAnchor clockAnchor(double armInstant, double firstPushHostTime,
                                                         double firstFrameOffsetSeconds) {
        return {firstPushHostTime - armInstant, firstFrameOffsetSeconds};
    }

    // How the audio writer drains (tests slow it down to tick by hand).
    void setAudioTiming(QvRecordingAudioWriter::Timing timing) { audioTiming_ = timing; }

private:
    std::vector<std::string> writeClockAnchor(std::optional<double> armInstant, double firstPushHostTime,
                                              const std::optional<std::filesystem::path>& audioURL);
    void startElapsedTimer();
    void onElapsedTick();
    void failStart(const std::string& description);

    void* buffer_;
    std::shared_ptr<QvRecordingAudioWriter> audioWriter_;
    QvTelemetryRecorder telemetryRecorder_;
    std::optional<std::chrono::steady_clock::time_point> startedAt_;
    foundation::Timer elapsedTimer_;
    std::optional<double> armInstant_;
    std::optional<std::filesystem::path> takeAudioURL_;
    bool anchorWritten_ = false;
    QvRecordingAudioWriter::Timing audioTiming_;
};

} // namespace MirelumeApp
