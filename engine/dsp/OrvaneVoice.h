#pragma once
// Resonator voice: excitation in, stereo resonance out. Placeholder body until the
// voice and its exciter bank are built; the interface is the one the engine chains.
#include <cstdint>
#include <cstring>

namespace Orvane {

class OrvaneVoice {
public:
    void Init(float sampleRate) noexcept { sampleRate_ = sampleRate; }
    void SetFM(float) noexcept {}
    void SetInternalExciter(bool) noexcept {}
    void SetStructureEnvelope(float) noexcept {}
    void SetDamping(float) noexcept {}
    void SetBrightness(float) noexcept {}
    void SetModel(int32_t) noexcept {}
    void SetPolyphony(int32_t) noexcept {}
    void SetExciterMode(int32_t) noexcept {}
    void SetFrequencyOffset(float) noexcept {}

    // Overwrites left/right with n frames of the voice's output.
    void Render(const float*, float* left, float* right, int32_t n) noexcept {
        std::memset(left, 0, sizeof(float) * static_cast<size_t>(n));
        std::memset(right, 0, sizeof(float) * static_cast<size_t>(n));
    }

private:
    float sampleRate_ = 48000.0f;
};

} // namespace Orvane
