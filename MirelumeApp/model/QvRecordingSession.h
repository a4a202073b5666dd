#pragma once
// What the visualizer host asks of a take being recorded: whether it is armed, and a place to
// offer each encoded frame. The take recorder implements this when it lands; until then nothing
// does, and the host runs without a session.
#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

class QvRecordingSession {
public:
    virtual ~QvRecordingSession() = default;
    // True while a take is being recorded.
    virtual bool armed() const = 0;
    // Called once per encoded frame while armed; returns at once (the recorder encodes the frame
    // on its own queue).
    virtual void offer(const VizFrameInput& frame, OrvaneKit::VisualizerSkinID skin) = 0;
};

} // namespace MirelumeApp
