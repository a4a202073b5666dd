#include "OrvaneKit/BeatClock.h"

#include <cmath>

namespace OrvaneKit {

namespace {
// The fraction with the sign of x, moved into 0..1.
float wrap(float x) {
    float f = x - std::trunc(x);
    if (f < 0.0f) {
        f += 1.0f;
    }
    return f;
}
} // namespace

void BeatClock::advance(double time) {
    if (!std::isfinite(time)) {
        return;
    }
    if (lastAdvanceTime_) {
        const auto dt = static_cast<float>(time - *lastAdvanceTime_);
        if (dt > 0.0f) {
            phase_ = wrap(phase_ + frequency() * dt);
            confidence_ *= std::exp(-0.25f * dt); // decays over about 4 s without confirming onsets
        }
    }
    lastAdvanceTime_ = time;
}

void BeatClock::registerOnset(double time) {
    if (!std::isfinite(time)) {
        return;
    }
    if (lastOnsetTime_) {
        const double dt = time - *lastOnsetTime_;
        if (dt >= 0.2 && dt <= 2.0) {
            const auto x = static_cast<float>(dt);
            if (periodEstablished_) {
                const float r = x / period_;
                period_ = 0.25f * x + 0.75f * period_;
                if (r > 0.82f && r < 1.18f) {
                    confidence_ = confidence_ + (1.0f - confidence_) * 0.18f;
                    // Pull toward the nearer beat: just after one, or just before the next.
                    const float correction =
                        std::fabs(phase_) <= std::fabs(1.0f - phase_) ? -phase_ : 1.0f - phase_;
                    phase_ = wrap(phase_ + correction * 0.35f * confidence_);
                }
            } else {
                period_ = x;
                periodEstablished_ = true;
            }
        }
    }
    lastOnsetTime_ = time;
}

} // namespace OrvaneKit
