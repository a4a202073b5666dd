#pragma once
// Plate reverb of the resonator library: four input all-pass diffusers feeding a figure-of-eight
// loop of two branches (all-pass pair, modulated delay, one-pole low-pass each), on 16-bit memory.
#include <cstddef>
#include <cstdint>

#include "dspkit/CosineOscillator.h"

namespace reson {

class Reverb {
public:
    static constexpr int32_t kMemorySize = 32768;

    // memory: kMemorySize samples owned by the caller; it is not cleared here.
    void Init(int16_t* memory) noexcept;
    void Init(uint16_t* memory) noexcept { Init(reinterpret_cast<int16_t*>(memory)); }

    // Plain stores; the owner passes values already in range.
    void SetAmount(float amount) noexcept { amount_ = amount; }
    void SetDiffusion(float diffusion) noexcept { diffusion_ = diffusion; }
    void SetTime(float time) noexcept { time_ = time; }
    void SetInputGain(float inputGain) noexcept { inputGain_ = inputGain; }
    void SetLowPass(float lowPass) noexcept { lowPass_ = lowPass; }

    // Silences the tail from the next sample: zeroes the memory, the write position and the loop's
    // low-pass states.
    void Clear() noexcept;

    // Processes n stereo samples in place.
    void Process(float* left, float* right, std::size_t n) noexcept;

    int32_t writePtr() const noexcept { return writePtr_; }

    // A delay line inside the memory: written at writePtr + base, its tail at base + length - 1.
    struct Line {
        int32_t base;
        int32_t length;
    };

private:
    int32_t writePtr_ = 0;
    int16_t* memory_ = nullptr;
    dspkit::CosineOscillator lfo1_{};
    dspkit::CosineOscillator lfo2_{};
    float amount_ = 0.0f;
    float inputGain_ = 0.0f;
    float time_ = 0.0f;
    float diffusion_ = 0.625f;
    float lowPass_ = 0.7f;
    float lowPassState1_ = 0.0f;
    float lowPassState2_ = 0.0f;
    float modulationScale_ = 1.0f;
};

} // namespace reson
