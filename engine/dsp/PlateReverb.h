#pragma once
// Reverb: placeholder that passes its input through (a dry reverb).
#include <cstdint>

namespace Orvane {

class PlateReverb {
public:
    void Prepare(double sampleRate) noexcept { sampleRate_ = sampleRate; }
    void Process(float*, float*, int32_t) noexcept {}
    void SetMix(float mix) noexcept { mix_ = mix; }
    float Mix() const noexcept { return mix_; }

private:
    double sampleRate_ = 48000.0;
    float mix_ = 0.3f;
};

} // namespace Orvane
