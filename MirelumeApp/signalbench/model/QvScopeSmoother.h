#pragma once
// A stage's scope trace: the newest window triggered on its last rising zero crossing (so a steady
// tone stands still), resampled to 192 points and smoothed (time constant 0.06 s), with an
// auto-range that follows the window's peak. Fixed arrays; main thread only.
#include "signalbench/model/QvBenchSmoothers.h"

#include <array>
#include <span>

namespace MirelumeApp {

struct QvScopeSmoother {
    static constexpr int kPoints = 192;
    // The trace spans the newest 512 samples; the trigger searches the older part of the window.
    static constexpr int kSpan = 512;
    static constexpr double kTau = 0.06;
    static constexpr float kQuiet = 0.0001f;

    std::array<float, kPoints> points{};
    std::array<float, kPoints> target{};
    QvScaleFollower follower{0.05f, 1.2};
    bool isQuiet = true;

    void reset();
    // The first `count` samples of `window` (oldest first), one tick of `dt` seconds.
    void update(std::span<const float> window, int count, double dt);
};

} // namespace MirelumeApp
