#pragma once
// The take recording session the editor's root view owns, over the plug-in's recording push ring,
// as the chrome's record chip and the visualizer host see it: whether a take is armed, the last
// take's file, its dropped frames and any error, the running take's clock, and a place to offer
// each encoded frame. The take recorder fills these in when it lands; until then starting arms no
// file and stopping ends the take without one (`lastTakeURL` stays absent). Main thread only.
#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"

#include <foundation/Published.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace MirelumeApp {

// Seconds since the running take started, published every 0.2 s while armed.
class QvRecordingElapsedClock final : public foundation::ObservableObject {
public:
    static constexpr double kTickSeconds = 0.2;
    foundation::Published<double> elapsed{this, 0.0};
};

class QvRecordingSession : public foundation::ObservableObject {
public:
    QvRecordingSession() = default;
    explicit QvRecordingSession(void* recordingBuffer) : buffer_(recordingBuffer) {}
    virtual ~QvRecordingSession() = default;

    // The plug-in's recording ring; null when none was attached (no take can start).
    void* buffer() const { return buffer_; }

    foundation::Published<bool> armed{this, false};
    foundation::Published<std::optional<std::uint64_t>> lastTakeDroppedFrames{this, std::nullopt};
    foundation::Published<std::optional<std::string>> lastError{this, std::nullopt};
    foundation::Published<std::optional<std::filesystem::path>> lastTakeURL{this, std::nullopt};
    QvRecordingElapsedClock elapsedClock;

    // Arms a take; nothing without a ring or while armed.
    virtual void start() {
        if (!buffer_ || armed.get()) return;
        elapsedClock.elapsed.set(0.0);
        armed.set(true);
    }
    // Ends the armed take, writes its files and publishes the take, its dropped frames and any
    // error; nothing when none is armed.
    virtual void stop() {
        ++stopRequests_;
        if (!armed.get()) return;
        armed.set(false);
    }
    // How many times a stop was asked for, armed or not (the editor asks at every close).
    int stopRequests() const { return stopRequests_; }
    // Called once per encoded frame while armed; returns at once (the recorder encodes the frame
    // on its own queue).
    virtual void offer(const VizFrameInput&, OrvaneKit::VisualizerSkinID) {}

private:
    void* buffer_ = nullptr;
    int stopRequests_ = 0;
};

} // namespace MirelumeApp
