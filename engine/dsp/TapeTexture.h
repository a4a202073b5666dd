#pragma once
// Tape/texture engine (the "Particles" stage): placeholder that plays nothing back.
#include <cstdint>
#include <cstring>

namespace Orvane {

class TapeTexture {
public:
    void Init(float sampleRate, float) noexcept { sampleRate_ = sampleRate; }
    // Writes n frames of the particles output into outLeft/outRight.
    void Process(const float*, const float*, float* outLeft, float* outRight, int32_t n) noexcept {
        std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(n));
        std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(n));
    }

private:
    float sampleRate_ = 48000.0f;
};

} // namespace Orvane
