#pragma once
// The take recording session the editor's root view owns, over the plug-in's recording push ring,
// and what the visualizer host asks of it: whether a take is armed, and a place to offer each
// encoded frame. The take recorder overrides these when it lands; until then a session is never
// armed, so `stop` has nothing to end.
#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

class QvRecordingSession {
public:
    QvRecordingSession() = default;
    explicit QvRecordingSession(void* recordingBuffer) : recordingBuffer_(recordingBuffer) {}
    virtual ~QvRecordingSession() = default;

    void* recordingBuffer() const { return recordingBuffer_; }
    // True while a take is being recorded.
    virtual bool armed() const { return false; }
    // Called once per encoded frame while armed; returns at once (the recorder encodes the frame
    // on its own queue).
    virtual void offer(const VizFrameInput&, OrvaneKit::VisualizerSkinID) {}
    // Ends an armed take; nothing when none is armed.
    void stop() { ++stopRequests_; }
    int stopRequests() const { return stopRequests_; }

private:
    void* recordingBuffer_ = nullptr;
    int stopRequests_ = 0;
};

} // namespace MirelumeApp
