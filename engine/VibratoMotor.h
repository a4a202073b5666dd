#pragma once
// Slow amplitude-and-brightness dip that makes a held resonator "breathe" like a
// vibraphone's rotating vanes. Ticked by the block renderer in chunks of at most 256 frames.
#include <cstdint>

namespace Orvane {

struct VibratoMotor {
    float sampleRate = 48000.0f;
    float rateHz = 0.0f; // 0 = off
    float depth = 0.6f;
    float currentRate = 0.0f;
    float phase = 0.0f;
    float engage = 0.0f;
    float gainStart = 1.0f;
    float gainEnd = 1.0f;
    float brightnessDip = 0.0f;
    bool idle = true;
    bool justStopped = true;

    // Back to rest for a new sample rate (rate <= 0 means 48 kHz).
    void Prepare(double rate) noexcept;
    // Advances by n frames; returns true while the motor modulates the chunk.
    bool Tick(int32_t n) noexcept;
};

} // namespace Orvane
