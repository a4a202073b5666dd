#pragma once
// Alternative particles engine over the live reel. Placeholder: renders silence,
// but keeps the settings the engine hands it.
#include <cstdint>
#include <cstring>

namespace Daradazadod {

class ReelBuffer;

class GranularVoice {
public:
    void Init(float sampleRate) noexcept { sampleRate_ = sampleRate; }
    void Render(float* left, float* right, int32_t n) noexcept {
        std::memset(left, 0, sizeof(float) * static_cast<size_t>(n));
        std::memset(right, 0, sizeof(float) * static_cast<size_t>(n));
    }
    void SetReel(ReelBuffer* reel) noexcept { reel_ = reel; }
    void SetPlaybackPosition(float position) noexcept { playbackPosition_ = position; }
    float SampleRate() const noexcept { return sampleRate_; }

    // Texture preset values (grain density, spread, length, jitter, pitch).
    float density = 0.0f;
    float grainInterval = 0.0f;
    float spread = 0.0f;
    float grainSeconds = 0.001f;
    float jitterSeconds = 0.0f;
    float pitchRatio = 1.0f;
    bool modeThree = false;
    int32_t grainSlots = 48;

private:
    float sampleRate_ = 48000.0f;
    float playbackPosition_ = 0.0f;
    ReelBuffer* reel_ = nullptr;
};

} // namespace Daradazadod
