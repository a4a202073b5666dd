/*
 * Picks the studio arrangement for a window, words its diagnostic line and spaces out repeated
 * lines.
 */
#include "model/QvLayoutMode.h"

#include <cstdio>

namespace MirelumeApp {

namespace {

constexpr double kFullWidth = 1000.0;
constexpr double kFullHeight = 660.0;

} // namespace

QvLayoutMode layoutModeFor(double width, double height, bool heroMaximized) {
    if (heroMaximized) return QvLayoutMode::maximized;
    // Both limits must be met: 1000 × 660 is full, 1400 × 659 is compact.
    if (width >= kFullWidth && height >= kFullHeight) return QvLayoutMode::full;
    return QvLayoutMode::compact;
}

std::string layoutLine(double width, double height, QvLayoutMode mode) {
    char text[96];
    std::snprintf(text, sizeof text, "LAYOUTV2 size=(%.1f, %.1f) mode=", width, height);
    return std::string(text) + std::string(rawValue(mode));
}

bool QvRateLimiter::shouldFire(double t) {
    // Refused calls leave `lastFired` alone, so they don't postpone the next one: with an interval
    // of 1.0, calls at 0, 0.6 and 1.1 fire at 0 and 1.1.
    if (lastFired && t - *lastFired < minInterval) return false;
    lastFired = t;
    return true;
}

} // namespace MirelumeApp
