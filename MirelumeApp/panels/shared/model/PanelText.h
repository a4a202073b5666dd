#pragma once
// Readout texts the panels share.
#include <cmath>
#include <cstdio>
#include <string>

namespace MirelumeApp {

// A 0..1 level as whole percent: 0.46 reads "46%".
inline std::string wholePercent(float value) {
    char text[32];
    const double shown = std::isfinite(value) ? static_cast<double>(value) * 100.0 : 0.0;
    std::snprintf(text, sizeof text, "%.0f%%", shown);
    return text;
}

} // namespace MirelumeApp
