/*
 * Steps a phase through attack and decay, interpolating from the segment's start value to its end
 * level.
 */
#include "reson/ChordEnvelope.h"

#include <algorithm>

namespace reson {
namespace {

// Levels at the segment boundaries: silence, peak, silence.
constexpr float kLevels[3] = {0.0f, 1.0f, 0.0f};

} // namespace

void ChordEnvelope::Process(bool risingEdge, float attackRate, float decayRate) noexcept {
    if (risingEdge) {
        startValue_ = finished() ? 0.0f : value_;
        segment_ = kAttack;
        phase_ = 0.0f;
    } else if (!finished() && phase_ >= 1.0f) {
        // The change waits for the call after phase reaches 1, so the peak is output for a full
        // step before the decay begins.
        ++segment_;
        startValue_ = kLevels[segment_];
        phase_ = 0.0f;
    }
    if (finished()) {
        value_ = kLevels[kFinished];
        return;
    }

    phase_ = std::min(phase_ + (segment_ == kAttack ? attackRate : decayRate), 1.0f);
    float shape = phase_;
    if (segment_ == kDecay) {
        const float rest = 1.0f - phase_;
        const float rest2 = rest * rest;
        // Falls fast, then flattens: at phase 0.5 the shape is 0.9375, leaving a level of 0.0625.
        shape = 1.0f - rest2 * rest2;
    }
    value_ = startValue_ + (kLevels[segment_ + 1] - startValue_) * shape;
}

} // namespace reson
