#pragma once
// The clamp the telemetry sources put every feature through before it reaches the editor.

namespace qvviz {

// NaN becomes the lower bound, so a stray non-finite sample cannot reach the editor's features.
inline float clampf(float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

} // namespace qvviz
