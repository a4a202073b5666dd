/*
 * Multiplies output samples by a gain curve that restarts whenever the guard is armed. The
 * constructor converts the stage ends to sample counts, apply moves position_ through them across
 * calls, and reaching the last end makes the guard idle again.
 */
#include "ClickGuard.h"

#include <cmath>
#include <limits>

namespace vocalith_ffi {
namespace {
// Truncating conversion that saturates instead of overflowing (negative and NaN give 0).
uint64_t to_count(double x) noexcept {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(x);
}
} // namespace

ClickGuard::ClickGuard(double sampleRate) noexcept {
    const double k = sampleRate / 1000.0;
    // At 48 kHz the three ends are samples 144, 576 and 1440.
    fadeOutEnd_ = to_count(3.0 * k);
    silenceEnd_ = to_count(12.0 * k);
    fadeInEnd_ = to_count(30.0 * k);
}

void ClickGuard::apply(float* out, int n) noexcept {
    if (idle() || n <= 0) return;
    constexpr float kPi = 3.14159265358979323846f;
    for (int j = 0; j < n; ++j) {
        const uint64_t p = position_;
        if (p >= fadeInEnd_) {
            position_ = kIdle;
            return;
        }
        float g;
        // A stage of zero length is never entered, so neither division below can be by zero.
        if (p < fadeOutEnd_)
            g = 1.0f - static_cast<float>(p) / static_cast<float>(fadeOutEnd_);
        else if (p < silenceEnd_)
            g = 0.0f;
        else
            g = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(p - silenceEnd_) /
                                       static_cast<float>(fadeInEnd_ - silenceEnd_));
        out[j] *= g;
        position_ = p + 1;
    }
}

} // namespace vocalith_ffi
