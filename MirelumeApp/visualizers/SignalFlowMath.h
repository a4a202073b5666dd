#pragma once
// Small helpers of the signal-flow planner's drawings: guarded values, levels, plane vectors,
// colours and the sampled circles every block is drawn from.
#include "OrvaneKit/Simulations/Point2.h"
#include "visualizers/VizFrameInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace MirelumeApp::SignalFlowMath {

using OrvaneKit::Point2;
using Colour = std::array<float, 4>;

constexpr float pi = std::numbers::pi_v<float>;

// A value from the frame that is not a number counts as nothing.
inline float flowFinite(float x) { return std::isfinite(x) ? x : 0.0f; }
inline float flowClamp01(float x) { return std::clamp(flowFinite(x), 0.0f, 1.0f); }

// Root mean square, 0 for no samples; a sample that is not a number counts as silence.
inline float rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(flowFinite(s)) * flowFinite(s);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

inline Point2 addPoints(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
inline Point2 subPoints(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
inline Point2 scaled(Point2 a, float k) { return {a.x * k, a.y * k}; }
// Unit length; a vector of no length stays (0, 0), so collapsed points draw nothing.
inline Point2 normalized(Point2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0 ? Point2{v.x / len, v.y / len} : Point2{};
}

inline Colour withAlpha(Colour c, float a) { return {c[0], c[1], c[2], a}; }
// a + t × (b − a) in red, green and blue; alpha 1.
inline Colour mixRgb(Colour a, Colour b, float t) {
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), 1};
}

// The A and B gains of the chain's mixer: an equal-power crossfade while slot B is present.
inline std::pair<float, float> chainGains(const VizExciterChain& chain) {
    if (!chain.slotBName) return {1.0f, 0.0f};
    const float m = flowClamp01(chain.mix);
    return {std::cos(m * pi / 2), std::sin(m * pi / 2)};
}

// The closed polyline of 49 points around c (the last repeats the first).
inline std::vector<Point2> ellipse(Point2 c, float rx, float ry) {
    std::vector<Point2> points;
    points.reserve(49);
    for (int i = 0; i <= 48; ++i) {
        const float a = static_cast<float>(i) / 48.0f * 2 * pi;
        points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return points;
}
inline std::vector<Point2> circle(Point2 c, float r) { return ellipse(c, r, r); }

// The six-point outline of a box around c (the first edge twice, so the corner closes).
inline std::vector<Point2> box(Point2 c, float halfWidth, float halfHeight) {
    const float l = c.x - halfWidth, r = c.x + halfWidth, t = c.y - halfHeight, b = c.y + halfHeight;
    return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}, {r, t}};
}

} // namespace MirelumeApp::SignalFlowMath
