#pragma once
// The functions beside the Newton basins simulation: the coarse CPU probe that sets the border
// window, the hue pages and hue arithmetic of the roots, and the per-texel mathematics of the ink
// flow. The flow functions are the reference the skin's shader code is checked against.
#include "OrvaneKit/Simulations/Point2.h"

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace OrvaneKit {

using RGB = std::array<float, 3>;

namespace NewtonBasinsPalette {
inline constexpr float saturation = 0.38f;
inline constexpr float lightness = 0.5f;
inline constexpr float hueLaneWidthDeg = 28.0f;
inline constexpr float hueEaseRate = 1.6f;

// Three pages of five hues (degrees), one per root.
const std::array<std::array<float, 5>, 3>& pages();
// The shorter signed way from current to target, in -180..180.
float hueDiff(float target, float current);
float easedHue(float current, float target, float dt, float rate);
float laneTarget(float pageHue, float pitchOffset);
RGB rgb(float hue, float saturation, float lightness);
} // namespace NewtonBasinsPalette

namespace NewtonBasinsProbe {
inline constexpr float convergeEps2 = 1e-7f;
inline constexpr int minConvergedSamples = 24;
// Smoothed Newton iteration counts of the samples of a gridEdge x gridEdge grid that converge.
std::vector<float> convergedSm(std::span<const Point2> roots, float scale, int maxIter, int gridEdge);
// (lo, span) of the border band; none with fewer than 24 samples.
std::optional<std::pair<float, float>> borderWindow(std::vector<float> sm, float loQuantile, float hiQuantile,
                                                    float loMin, float loMax, float spanMin, float spanMax);
} // namespace NewtonBasinsProbe

namespace NewtonBasinsFlow {
inline constexpr RGB inkColor{0.10f, 0.11f, 0.16f};
inline constexpr float paperLuminance = 0.9063f;

Point2 velocity(Point2 at, std::span<const Point2> roots, float toward, float along, float maxSpeed);
RGB sharpenedHistory(RGB center, std::span<const RGB> neighbors, float amount);
RGB compositeInk(RGB wash, float inkStrength);
float grainStrength(float washLuminance, float edgeMagnitude, float depth, float edgeGain);
} // namespace NewtonBasinsFlow

} // namespace OrvaneKit
