#pragma once
// The studio layout's arrangement for a window size, the chrome bar's auto-hide over a maximised
// hero, and a rate limiter for chatty diagnostic lines. Times are seconds of system uptime (the
// foundation's uptime clock), never wall-clock time. Main thread only.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace MirelumeApp {

enum class QvLayoutMode { maximized, full, compact };

// The hero maximised wins; then at least 1000 × 660 points is the full arrangement; else compact.
QvLayoutMode layoutModeFor(double width, double height, bool heroMaximized);

// "LAYOUTV2 size=(1280.0, 760.0) mode=full" (the route trace adds its prefix).
std::string layoutLine(double width, double height, QvLayoutMode mode);

struct QvChromeAutoHide {
    bool isVisible = true;
    // When the pointer last moved over the hero, or the chrome was last shown.
    std::optional<double> lastActivity;

    static constexpr double kIdleTimeout = 3.0;
};

struct QvRateLimiter {
    double minInterval = 1.0;
    std::optional<double> lastFired;

    // Fires (and remembers t) when it never fired or at least `minInterval` has passed; otherwise
    // changes nothing.
    bool shouldFire(double t);
};

// Both chrome values behind one reference, so that event handlers and the idle clock share them
// without each change redrawing the layout.
class QvChromeAutoHideBox {
public:
    QvChromeAutoHide state;
    QvRateLimiter hoverLog{1.0, std::nullopt};
};

} // namespace MirelumeApp

namespace OrvaneKit {

template <> struct EnumCases<MirelumeApp::QvLayoutMode> {
    using M = MirelumeApp::QvLayoutMode;
    static constexpr std::array<M, 3> values{M::maximized, M::full, M::compact};
};

} // namespace OrvaneKit

namespace MirelumeApp {

constexpr std::string_view rawValue(QvLayoutMode mode) {
    switch (mode) {
        case QvLayoutMode::maximized:
            return "maximized";
        case QvLayoutMode::full:
            return "full";
        case QvLayoutMode::compact:
            return "compact";
    }
    return "compact";
}

} // namespace MirelumeApp
