/*
 * Turns a frame's raw fields into bounded or finite values, by skipping broken entries or putting
 * a neutral number in their place.
 */
#include "visualizers/VizFrameReading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MirelumeApp {

float vizLoudness(const VizFrameInput& frame) {
    float sum = 0;
    for (const auto& impulse : frame.impulses)
        if (std::isfinite(impulse.amplitude)) sum += impulse.amplitude;
    // Caps only from above: amplitudes 1.5 and 0.9 add up to 2.4 and give 2.
    return std::min(sum, 2.0f);
}

std::optional<VizNoteOnset> vizFiniteOnset(const VizFrameInput& frame) {
    std::vector<VizNoteOnset> finite;
    for (const auto& onset : frame.noteOnsets)
        if (std::isfinite(onset.midiNote) && std::isfinite(onset.velocity)) finite.push_back(onset);
    if (finite.size() == frame.noteOnsets.size()) return VizNoteOnset::coalesced(frame.noteOnsets);
    return VizNoteOnset::coalesced(finite);
}

float vizAspect(VizSize size) {
    // Finiteness is tested first because std::max(NaN, 1.0) returns the NaN.
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    return static_cast<float>(w / h);
}

bool vizTouchUsable(const VizTouchState& touch) {
    return touch.active && std::isfinite(touch.uv.first) && std::isfinite(touch.uv.second) &&
           std::isfinite(touch.strength) && std::isfinite(touch.delta.first);
}

float vizFrameTime(const VizFrameInput& frame) {
    const float t = static_cast<float>(frame.time);
    // Tested after the narrowing, so a double too large for a float also ends as 0.
    return std::isfinite(t) ? t : 0.0f;
}

} // namespace MirelumeApp
