#pragma once
// Constants and plane helpers that several simulations share, so each file does not keep a copy.

#include "OrvaneKit/Simulations/Point2.h"

#include <cmath>
#include <numbers>

namespace OrvaneKit::SimMath {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

inline float distance(Point2 p, Point2 q) {
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace OrvaneKit::SimMath
