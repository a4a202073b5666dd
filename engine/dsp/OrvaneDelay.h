#pragma once
// Tempo-synced stereo delay: placeholder that passes its input through.
#include <cstdint>

class OrvaneDelay {
public:
    void init(double sampleRate) noexcept { sampleRate_ = sampleRate; }
    // Per-block parameter update (smoothing targets, tempo) before process().
    void updateBlock() noexcept {}
    void process(float*, float*, int32_t) noexcept {}
    float mix() const noexcept { return mix_; }

private:
    double sampleRate_ = 48000.0;
    float mix_ = 0.0f;
};
