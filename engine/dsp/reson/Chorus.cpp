#include "reson/Chorus.h"
#include "dspkit/WideClones.h"

#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "reson/Sample16.h"
#include "reson/Tables.h"

namespace reson {
namespace {

constexpr int32_t kMask = static_cast<int32_t>(Chorus::kMemorySize) - 1;
// About 0.2 Hz and 0.26 Hz at 48 kHz: two slow, unrelated sweeps.
constexpr float kRate1 = 4.17e-06f;
constexpr float kRate2 = 5.417e-06f;

float Wrap(float phase) noexcept { return phase >= 1.0f ? phase - 1.0f : phase; }

} // namespace

void Chorus::Init(int16_t* memory) noexcept {
    memory_ = memory;
    writePtr_ = 0;
    phase1_ = phase2_ = 0.0f;
    amount_ = depth_ = 0.0f;
}

inline float Chorus::Read(float delay) const noexcept {
    // Held inside the line so that an extreme depth cannot read past it.
    const float d = dspkit::Clamp(delay, 0.0f, static_cast<float>(kMemorySize - 2));
    const int32_t whole = static_cast<int32_t>(d);
    const float fraction = d - static_cast<float>(whole);
    const float a = DecodeSample16(memory_[(writePtr_ + whole) & kMask]);
    const float b = DecodeSample16(memory_[(writePtr_ + whole + 1) & kMask]);
    return a + (b - a) * fraction;
}

DSPKIT_WIDE_CLONES void Chorus::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
        writePtr_ = (writePtr_ - 1) & kMask;
        phase1_ = Wrap(phase1_ + kRate1);
        phase2_ = Wrap(phase2_ + kRate2);
        const float s1 = dspkit::Interpolate(lut_sine, phase1_, 4096.0f);
        const float c1 = dspkit::Interpolate(lut_sine, phase1_ + 0.25f, 4096.0f);
        const float s2 = dspkit::Interpolate(lut_sine, phase2_, 4096.0f);
        const float c2 = dspkit::Interpolate(lut_sine, phase2_ + 0.25f, 4096.0f);

        memory_[writePtr_] = EncodeSample16(0.5f * (left[i] + right[i]));
        const float wetLeft = 0.5f * Read(s1 * depth_ + 1200.0f) + 0.5f * Read(s2 * depth_ + 800.0f);
        const float wetRight = 0.5f * Read(c1 * depth_ + 800.0f) + 0.5f * Read(c2 * depth_ + 1200.0f);
        left[i] = wetLeft * amount_ + left[i] * (1.0f - 0.5f * amount_);
        right[i] = wetRight * amount_ + right[i] * (1.0f - 0.5f * amount_);
    }
}

} // namespace reson
