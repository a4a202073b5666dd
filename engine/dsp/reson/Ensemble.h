#pragma once
// String ensemble effect: three taps per side, 120 degrees apart, swept by a slow and a fast sine,
// each side also borrowing one tap from the other.
#include <cstddef>
#include <cstdint>

namespace reson {

class Ensemble {
public:
    static constexpr std::size_t kLineLength = 2048;
    static constexpr std::size_t kMemorySize = 2 * kLineLength;

    // memory: kMemorySize samples (left line, then right line), owned by the caller and shared.
    void Init(int16_t* memory) noexcept;

    void SetAmount(float amount) noexcept { amount_ = amount; }
    // Sweep depth in samples.
    void SetDepth(float depth) noexcept { depth_ = depth; }

    void Process(float* left, float* right, std::size_t n) noexcept;

private:
    float Read(const int16_t* line, float delay) const noexcept;

    int16_t* memory_ = nullptr;
    int32_t writePtr_ = 0;
    float phase1_ = 0.0f;
    float phase2_ = 0.0f;
    float amount_ = 0.0f;
    float depth_ = 0.0f;
};

} // namespace reson
