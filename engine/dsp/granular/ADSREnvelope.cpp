/*
 * Moves a gain level by one step per Process call; Init must come before Start, since it sets the
 * rate behind the step sizes and returns the stage to Idle.
 */
#include "granular/ADSREnvelope.h"

namespace Daradazadod {

void ADSREnvelope::Init(float sampleRateHz) noexcept {
    sampleRate_ = sampleRateHz;
    level_ = 0.0f;
    stage_ = Stage::Idle;
}

void ADSREnvelope::Start() noexcept {
    level_ = 0.0f;
    stage_ = Stage::Attack;
}

float ADSREnvelope::Process() noexcept {
    switch (stage_) {
        case Stage::Idle:
            level_ = 0.0f;
            break;
        case Stage::Attack:
            // At 0.01 s and 48000 Hz the step is 1/480, about 480 calls to reach 1.
            level_ += attackSeconds_ <= 0.001f ? 1.0f : 1.0f / (attackSeconds_ * sampleRate_);
            if (level_ >= 1.0f) {
                level_ = 1.0f;
                stage_ = Stage::Decay;
            }
            break;
        case Stage::Decay:
            // With sustain at 1 the step is 0, and the test below ends the decay on its first
            // call.
            level_ -=
                decaySeconds_ <= 0.001f ? 1.0f - sustain_ : (1.0f - sustain_) / (decaySeconds_ * sampleRate_);
            if (level_ <= sustain_) {
                level_ = sustain_;
                stage_ = Stage::Sustain;
            }
            break;
        case Stage::Sustain:
            level_ = sustain_;
            break;
    }
    return level_;
}

} // namespace Daradazadod
