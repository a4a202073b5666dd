#pragma once
// Resonance tamer: placeholder that passes the resonator bus through unchanged.
#include <cstdint>

namespace Orvane {

class ResonanceTamer {
public:
    void Prepare(double sampleRate) noexcept { sampleRate_ = sampleRate; }
    void Process(float*, float*, int32_t) noexcept {}

private:
    double sampleRate_ = 48000.0;
};

} // namespace Orvane
