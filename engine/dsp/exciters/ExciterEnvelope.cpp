/*
 * Produces one gain value per sample from a small state machine. Start arms the delay and clears
 * the level, Next then moves the stage forward by itself, and Release either switches to the
 * release stage or leaves a note in releasePending_ that Next acts on during the attack. Rate and
 * parameters meet in UpdateCoefficients, so both setters end there and Next needs no exp call.
 */
#include "exciters/ExciterEnvelope.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "exciters/SampleRate.h"

namespace Orvane {
namespace {

// ln(0.001): the decay and release fall 60 dB over their set time.
constexpr float kSixtyDecibels = 6.9078f;
// Below this the release counts as finished, and the decay as having reached the sustain level.
constexpr float kSilence = 0.00001f;

} // namespace

void ExciterEnvelope::SetSampleRate(float sampleRate) noexcept {
    sampleRate_ = static_cast<float>(UsableSampleRate(sampleRate));
    minAttackSamples_ = static_cast<int32_t>(sampleRate_ * 0.005f + 0.5f);
    UpdateCoefficients();
}

void ExciterEnvelope::SetParams(const ExciterEnvelopeParams& params) noexcept {
    params_.attack = dspkit::Clamp(params.attack, 0.001f, 4.0f);
    params_.decay = dspkit::Clamp(params.decay, 0.001f, 8.0f);
    params_.sustain = dspkit::Clamp(params.sustain, 0.0f, 1.0f);
    params_.release = dspkit::Clamp(params.release, 0.001f, 8.0f);
    UpdateCoefficients();
}

// Lengths are held to at least one sample, which keeps the divisions finite and the attack step at
// 1 or less. At 48 kHz an attack of 0.002 s is 96 samples, a step of 1/96, and a release of 0.01 s
// is 480 samples, a factor of about 0.9857.
void ExciterEnvelope::UpdateCoefficients() noexcept {
    attackIncrement_ = 1.0f / std::max(1.0f, params_.attack * sampleRate_);
    decayCoefficient_ = std::exp(-kSixtyDecibels / std::max(1.0f, params_.decay * sampleRate_));
    releaseCoefficient_ = std::exp(-kSixtyDecibels / std::max(1.0f, params_.release * sampleRate_));
}

void ExciterEnvelope::Start(int32_t delaySamples) noexcept {
    delayCounter_ = delaySamples_ = std::max(0, delaySamples);
    stage_ = delaySamples_ >= 1 ? kDelay : kAttack;
    level_ = 0.0f;
    attackCount_ = 0;
    // A deferred release belongs to the previous note and must not cut this one short.
    releasePending_ = kNoRelease;
}

void ExciterEnvelope::Release() noexcept {
    // During the delay the whole attack is still owed. In the attack only the minimum count is, so
    // a later call there replaces a request left from the delay. Idle and releasing envelopes
    // ignore the call.
    switch (stage_) {
        case kDelay:
            releasePending_ = kReleaseAtPeak;
            break;
        case kAttack:
            if (attackCount_ < minAttackSamples_) {
                releasePending_ = kReleaseAfterMinAttack;
            } else {
                stage_ = kRelease;
            }
            break;
        case kDecay:
        case kSustain:
            stage_ = kRelease;
            break;
        default:
            break;
    }
}

void ExciterEnvelope::Reset() noexcept {
    stage_ = kIdle;
    level_ = 0.0f;
    delayCounter_ = 0;
    delaySamples_ = 0;
    releasePending_ = kNoRelease;
    attackCount_ = 0;
}

bool ExciterEnvelope::SkipDelay(int32_t n) noexcept {
    // All or nothing: when the delay ends inside the block the caller has to step through it with
    // Next, so that the attack begins on the right sample.
    if (stage_ != kDelay || delayCounter_ < n) return false;
    delayCounter_ -= n;
    if (delayCounter_ == 0) stage_ = kAttack;
    return true;
}

float ExciterEnvelope::Next() noexcept {
    switch (stage_) {
        case kDelay:
            // A delay of 3 gives three zeros, and the attack's first step comes with the fourth
            // call.
            if (delayCounter_-- <= 1) {
                delayCounter_ = 0;
                stage_ = kAttack;
            }
            return 0.0f;
        case kAttack:
            ++attackCount_;
            level_ += attackIncrement_;
            if (level_ >= 1.0f) {
                level_ = 1.0f;
                // Either kind of pending release skips decay and sustain here, so an attack
                // shorter than the minimum count releases from full level.
                stage_ = releasePending_ != kNoRelease ? kRelease : kDecay;
                releasePending_ = kNoRelease;
                return 1.0f;
            }
            if (releasePending_ == kReleaseAfterMinAttack && attackCount_ >= minAttackSamples_) {
                stage_ = kRelease;
                releasePending_ = kNoRelease;
            }
            return level_;
        case kDecay: {
            const float sustain = params_.sustain;
            const float previous = level_;
            level_ = sustain + (level_ - sustain) * decayCoefficient_;
            // With long decays single precision stops making progress short of the threshold
            // (the step rounds away); the decay is then as finished as it can get.
            if (level_ - sustain <= kSilence || level_ == previous) {
                level_ = sustain;
                stage_ = kSustain;
            }
            return level_;
        }
        case kSustain:
            // Read afresh on each sample, so a new sustain level applies at once, without a glide.
            level_ = params_.sustain;
            return level_;
        case kRelease:
            level_ *= releaseCoefficient_;
            if (level_ <= kSilence) {
                stage_ = kIdle;
                level_ = 0.0f;
                return 0.0f;
            }
            return level_;
        default:
            return 0.0f;
    }
}

} // namespace Orvane
