#pragma once
// Cuts a scope copy into the short window renderers draw: aligned to the first rising zero
// crossing in the first half (so a steady tone stands still on screen) and averaged down in whole
// groups to about `target` entries.
#include <cstddef>
#include <span>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

inline constexpr std::size_t stereoWindowTarget = 320;
inline constexpr std::size_t monoWindowTarget = 256;

std::vector<VizFloatPair> stereoScopeWindow(std::span<const VizFloatPair> points,
                                            std::size_t target = stereoWindowTarget);
std::vector<float> monoScopeWindow(std::span<const float> values, std::size_t target = monoWindowTarget);

} // namespace MirelumeApp
