#include "reson/Ensemble.h"

#include "dspkit/Math.h"
#include "reson/Sample16.h"
#include "reson/Tables.h"

namespace reson {
namespace {

constexpr int32_t kMask = static_cast<int32_t>(Ensemble::kLineLength) - 1;
constexpr float kSlowRate = 1.57e-05f;  // about 0.75 Hz at 48 kHz
constexpr float kFastRate = 1.37e-04f;  // about 6.6 Hz
constexpr int32_t kThirdOfCycle = 1365; // sine table entries
constexpr float kCentreDelay = 1024.0f;

float Wrap(float phase) noexcept { return phase >= 1.0f ? phase - 1.0f : phase; }

} // namespace

void Ensemble::Init(int16_t* memory) noexcept {
    memory_ = memory;
    writePtr_ = 0;
    phase1_ = phase2_ = 0.0f;
    amount_ = depth_ = 0.0f;
}

inline float Ensemble::Read(const int16_t* line, float delay) const noexcept {
    const float d = dspkit::Clamp(delay, 0.0f, static_cast<float>(kLineLength - 2));
    const int32_t whole = static_cast<int32_t>(d);
    const float fraction = d - static_cast<float>(whole);
    const float a = DecodeSample16(line[(writePtr_ + whole) & kMask]);
    const float b = DecodeSample16(line[(writePtr_ + whole + 1) & kMask]);
    return a + (b - a) * fraction;
}

void Ensemble::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    int16_t* lineLeft = memory_;
    int16_t* lineRight = memory_ + kLineLength;
    for (std::size_t i = 0; i < n; ++i) {
        writePtr_ = (writePtr_ - 1) & kMask;
        phase1_ = Wrap(phase1_ + kSlowRate);
        phase2_ = Wrap(phase2_ + kFastRate);
        const int32_t slowIndex = static_cast<int32_t>(phase1_ * 4096.0f);
        const int32_t fastIndex = static_cast<int32_t>(phase2_ * 4096.0f);
        float modulation[3];
        for (int32_t k = 0; k < 3; ++k) {
            const float slow = lut_sine[static_cast<std::size_t>((slowIndex + k * kThirdOfCycle) % 4096)];
            const float fast = lut_sine[static_cast<std::size_t>((fastIndex + k * kThirdOfCycle) % 4096)];
            modulation[k] = depth_ * slow + 0.1f * depth_ * fast + kCentreDelay;
        }

        lineLeft[writePtr_] = EncodeSample16(left[i]);
        lineRight[writePtr_] = EncodeSample16(right[i]);
        const float wetLeft = 0.33f * (Read(lineLeft, modulation[0]) + Read(lineLeft, modulation[1]) +
                                       Read(lineRight, modulation[2]));
        const float wetRight = 0.33f * (Read(lineRight, modulation[0]) + Read(lineRight, modulation[1]) +
                                        Read(lineLeft, modulation[2]));
        left[i] = wetLeft * amount_ + left[i] * (1.0f - 0.5f * amount_);
        right[i] = wetRight * amount_ + right[i] * (1.0f - 0.5f * amount_);
    }
}

} // namespace reson
