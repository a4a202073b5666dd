/*
 * Builds evenly spaced gradient stops that alternate between two colours.
 */
#include "kit/model/MachinedSurface.h"

#include <algorithm>

namespace MirelumeApp {
namespace {

std::vector<GradientStop> alternating(int n, OvRgb even, OvRgb odd) {
    std::vector<GradientStop> stops;
    stops.reserve(static_cast<std::size_t>(n) + 1);
    // Includes both ends, 0 and 1. An odd n ends on the odd colour; the callers' minimum of 4 or 8
    // keeps n from being zero.
    for (int i = 0; i <= n; ++i) stops.push_back({static_cast<double>(i) / n, i % 2 == 0 ? even : odd});
    return stops;
}

} // namespace

std::vector<GradientStop> MachinedSurface::striationStops(int count, OvRgb hi, OvRgb lo) {
    return alternating(std::max(count, 4), hi, lo);
}

std::vector<GradientStop> brushStops(int count) {
    return alternating(std::max(count, 8), OvRgb{58, 59, 64}, OvRgb{18, 19, 23});
}

} // namespace MirelumeApp
