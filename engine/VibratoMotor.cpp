/*
 * Turns a target rate and depth into a start gain, an end gain and a brightness dip for each
 * chunk. Tick eases speed and engagement up or down, advances the phase, then derives the outputs.
 * Prepare returns that state to rest but leaves rateHz and depth alone.
 */
#include "VibratoMotor.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

void VibratoMotor::Prepare(double rate) noexcept {
    sampleRate = rate > 0.0 ? static_cast<float>(rate) : 48000.0f;
    currentRate = 0.0f;
    phase = 0.0f;
    engage = 0.0f;
    gainStart = gainEnd = 1.0f;
    brightnessDip = 0.0f;
    idle = true;
    justStopped = false;
}

namespace {
// Rounded pulse: mostly at rest, a soft dip once per cycle.
float dipShape(float p) noexcept {
    // Zero at p = 0 and one at p = 0.5; the power narrows the dip, so p = 0.25 gives 0.5^1.6,
    // about 0.33.
    const float c = 0.5f - 0.5f * std::cos(2.0f * 3.14159265358979f * p);
    return std::pow(c, 1.6f);
}
} // namespace

bool VibratoMotor::Tick(int32_t n) noexcept {
    const float dt = static_cast<float>(n) / sampleRate;
    justStopped = false;
    if (rateHz > 0.0f) {
        // Starting from rest begins at phase 0, where the dip is zero; switching on again during
        // the run-down keeps phase and engagement.
        if (idle) {
            idle = false;
            phase = 0.0f;
        }
        currentRate += (rateHz - currentRate) * std::min(dt / (1.0f / 3.0f), 1.0f);
        engage = std::min(engage + dt, 1.0f);
    } else {
        if (idle) return false;
        currentRate += (0.0f - currentRate) * std::min(2.0f * dt, 1.0f);
        engage = std::max(engage - dt / 1.5f, 0.0f);
        if (engage <= 0.0f) {
            // justStopped holds for this one Tick; the next clears it.
            idle = justStopped = true;
            currentRate = phase = 0.0f;
            gainStart = gainEnd = 1.0f;
            brightnessDip = 0.0f;
            return false;
        }
    }
    const float p0 = phase;
    const float advanced = p0 + dt * currentRate;
    phase = advanced - std::floor(advanced);
    const float p1 = phase;
    const float g = engage * depth;
    // At full engagement and depth 0.6 the deepest point is -4.5 dB, a gain of about 0.6.
    gainStart = std::pow(10.0f, -7.5f * g * dipShape(p0) / 20.0f);
    gainEnd = std::pow(10.0f, -7.5f * g * dipShape(p1) / 20.0f);
    brightnessDip = 0.25f * g * dipShape(p1);
    return true;
}

} // namespace Orvane
