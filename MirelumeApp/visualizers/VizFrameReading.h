#pragma once
// What several planners read from a frame the same way, guarded against the non-finite numbers a
// frame rebuilt from a take can carry: such a number would otherwise stay in a follower or an
// accumulator for the renderer's life.
#include <optional>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// The grain loudness E = min(Σ amplitude, 2) over the impulses whose amplitude is finite.
float vizLoudness(const VizFrameInput& frame);

// The frame's onsets with a finite note and velocity, coalesced into one accent.
std::optional<VizNoteOnset> vizFiniteOnset(const VizFrameInput& frame);

// max(width, 1) / max(height, 1); a side that is not finite counts as 1.
float vizAspect(VizSize size);

// The touch is active and its place and strength are finite.
bool vizTouchUsable(const VizTouchState& touch);

// The frame time as a Float; 0 when it is not finite.
float vizFrameTime(const VizFrameInput& frame);

} // namespace MirelumeApp
