#pragma once
// The granular voice's own random generator, so its grains do not disturb (and are not disturbed
// by) the process-wide sequence of the other processors: a 32-bit linear congruential generator
// seeded once with 12345.
#include <cstdint>

#include "dspkit/Random.h"

namespace Daradazadod {

class GrainRandom {
public:
    static constexpr uint32_t kSeed = 12345;

    // Advances the state; returns state x 2^-32 in [0, 1).
    float Next() noexcept {
        state_ = state_ * 1664525u + 1013904223u;
        return dspkit::Random::WordToFloat(state_);
    }
    // 2r - 1 in [-1, 1).
    float NextBipolar() noexcept { return 2.0f * Next() - 1.0f; }

    uint32_t State() const noexcept { return state_; }

private:
    uint32_t state_ = kSeed;
};

} // namespace Daradazadod
