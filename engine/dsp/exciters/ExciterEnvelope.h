#pragma once
// Envelope of one exciter front end: onset delay, linear attack, exponential decay to the sustain
// level, exponential release (each exponential falls 60 dB over its set time). A release asked for
// early is deferred, so every note gets an audible attack: until the attack peaks when asked during
// the onset delay, and for at least 5 ms when asked during the attack.
#include <cstdint>

namespace Orvane {

struct ExciterEnvelopeParams {
    float attack = 0.002f; // seconds
    float decay = 0.1f;    // seconds
    float sustain = 1.0f;  // level 0..1
    float release = 0.01f; // seconds
};

class ExciterEnvelope {
public:
    enum Stage : int32_t { kIdle = 0, kDelay = 1, kAttack = 2, kDecay = 3, kSustain = 4, kRelease = 5 };
    enum PendingRelease : int32_t { kNoRelease = 0, kReleaseAtPeak = 1, kReleaseAfterMinAttack = 2 };

    // Stores the rate (48 kHz when not usable), derives the minimum attack and the coefficients.
    void SetSampleRate(float sampleRate) noexcept;
    // Stores the parameters clamped (attack 0.001..4 s, decay 0.001..8 s, sustain 0..1, release
    // 0.001..8 s) and recomputes the coefficients; a running envelope carries on from its level.
    void SetParams(const ExciterEnvelopeParams& params) noexcept;

    // Starts a note: delaySamples of silence (none when below 1), then the attack from level 0.
    void Start(int32_t delaySamples) noexcept;
    // Note-off, deferred as described above.
    void Release() noexcept;
    // Back to idle at once.
    void Reset() noexcept;

    // Consumes a block of n samples that lies wholly inside the onset delay; returns false (doing
    // nothing) when the delay ends inside the block or the envelope is not delaying.
    bool SkipDelay(int32_t n) noexcept;
    // The envelope value for the next sample.
    float Next() noexcept;

    bool IsIdle() const noexcept { return stage_ == kIdle; }
    int32_t stage() const noexcept { return stage_; }
    float level() const noexcept { return level_; }
    float sampleRate() const noexcept { return sampleRate_; }
    int32_t delaySamples() const noexcept { return delaySamples_; }
    int32_t delayCounter() const noexcept { return delayCounter_; }
    int32_t releasePending() const noexcept { return releasePending_; }
    int32_t attackCount() const noexcept { return attackCount_; }
    int32_t minAttackSamples() const noexcept { return minAttackSamples_; }
    float attackIncrement() const noexcept { return attackIncrement_; }
    float decayCoefficient() const noexcept { return decayCoefficient_; }
    float releaseCoefficient() const noexcept { return releaseCoefficient_; }
    const ExciterEnvelopeParams& params() const noexcept { return params_; }

private:
    void UpdateCoefficients() noexcept;

    ExciterEnvelopeParams params_{};
    float sampleRate_ = 48000.0f;
    int32_t stage_ = kIdle;
    float level_ = 0.0f;
    int32_t delayCounter_ = 0;
    int32_t delaySamples_ = 0;
    int32_t releasePending_ = kNoRelease;
    int32_t attackCount_ = 0;
    int32_t minAttackSamples_ = 240;
    // Until a sample rate is set the envelope jumps: full level at once, no decay, no release tail.
    float attackIncrement_ = 1.0f;
    float decayCoefficient_ = 0.0f;
    float releaseCoefficient_ = 0.0f;
};

} // namespace Orvane
