#pragma once
// Replaying recorded visualizer frames: the one conversion of a recorded wire frame into the
// renderers' frame input, shared by the video export and the canonical take replay.
#include "OrvaneKit/viz/VizWireFrame.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct CanonicalTakeReplay {
    // The frame at `time` with step `dt`: its lists copied, its scope block spread over the seven
    // scope fields (all empty, feedback 0, without one), its patch widened with the delay at rest
    // (the wire carries no delay state) and no exciter chain, its touch copied, no vocal link.
    static VizFrameInput reconstruct(const OrvaneKit::VizWireFrame& frame, double time, float dt,
                                     VizSize drawableSize, VizSize viewSize, OrvaneKit::VizQuality quality);
};

} // namespace MirelumeApp
