#pragma once
// Stereo output limiter of the resonator and string synth parts: a peak follower (also watching the
// side signal) sets the gain, and a cubic soft clipper rounds what is left.
#include <cstddef>

namespace reson {

class Limiter {
public:
    void Init() noexcept { peak_ = 0.5f; }

    // In place; preGain scales both channels before the peak is measured.
    void Process(float* left, float* right, std::size_t n, float preGain) noexcept;

    float peak() const noexcept { return peak_; }

private:
    float peak_ = 0.5f;
};

} // namespace reson
