#pragma once
// Stereo chorus of the string synth: two slowly swept taps per side on one 16-bit delay line, the
// right side in quadrature with the left.
#include <cstddef>
#include <cstdint>

namespace reson {

class Chorus {
public:
    static constexpr std::size_t kMemorySize = 2048;

    // memory: kMemorySize samples, owned by the caller and shared with the other effects.
    void Init(int16_t* memory) noexcept;

    void SetAmount(float amount) noexcept { amount_ = amount; }
    // Sweep depth in samples.
    void SetDepth(float depth) noexcept { depth_ = depth; }

    void Process(float* left, float* right, std::size_t n) noexcept;

private:
    float Read(float delay) const noexcept;

    int16_t* memory_ = nullptr;
    int32_t writePtr_ = 0;
    float phase1_ = 0.0f;
    float phase2_ = 0.0f;
    float amount_ = 0.0f;
    float depth_ = 0.0f;
};

} // namespace reson
