#pragma once
// The stereo field's persistence trail: up to six frames of up to 256 (side, mid) points, one
// captured every 0.03 s (with at most one capture owed), with an auto-range over the newest frame.
// Side and mid use the factor 0.707 as drawn, not 1/sqrt(2). Fixed arrays; main thread only.
#include "signalbench/model/QvBenchSmoothers.h"

#include <array>
#include <span>

namespace MirelumeApp {

struct QvGonioHistory {
    static constexpr int kFrames = 6;
    static constexpr int kMaxPoints = 256;
    static constexpr double kCaptureEvery = 0.03;
    static constexpr float kFactor = 0.707f;

    // Frame f's point i: side at [f * 512 + 2i], mid at [f * 512 + 2i + 1].
    std::array<float, kFrames * 2 * kMaxPoints> store{};
    std::array<int, kFrames> counts{};
    int head = -1;
    int filled = 0;
    double due = 0.0;
    double sinceScale = 0.0;
    QvScaleFollower follower{0.05f, 1.2};

    // Forgets the frames (their points stay but are no longer counted).
    void reset();
    // One tick: captures a frame of at most `points` points from the first `count` samples when
    // one is due; true when it did.
    bool update(std::span<const float> left, std::span<const float> right, int count, int points, double dt);
};

} // namespace MirelumeApp
