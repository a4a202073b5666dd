#include "reson/Reverb.h"

#include <cmath>

#include "dspkit/Math.h"

namespace reson {
namespace {

constexpr int32_t kMask = Reverb::kMemorySize - 1;
constexpr float kToFixed = 32768.0f;
constexpr float kFromFixed = 1.0f / 32768.0f;
constexpr int kLfoPeriod = 32; // samples between LFO steps

// Input diffusers.
constexpr Reverb::Line kAp1{0, 150};
constexpr Reverb::Line kAp2{151, 214};
constexpr Reverb::Line kAp3{366, 319};
constexpr Reverb::Line kAp4{686, 527};
// Branch 1: all-pass pair and delay.
constexpr Reverb::Line kDap1a{1214, 2182};
constexpr Reverb::Line kDap1b{3397, 2690};
constexpr Reverb::Line kDel1{6088, 4501};
// Branch 2.
constexpr Reverb::Line kDap2a{10590, 2525};
constexpr Reverb::Line kDap2b{13116, 2197};
constexpr Reverb::Line kDel2{15314, 6312};

} // namespace

void Reverb::Init(int16_t* memory) noexcept {
    *this = Reverb{};
    memory_ = memory;
    // LFO frequencies are per step of kLfoPeriod samples at 48 kHz.
    lfo1_.Init(0.5f * kLfoPeriod / 48000.0f);
    lfo2_.Init(0.3f * kLfoPeriod / 48000.0f);
}

void Reverb::Clear() noexcept {
    if (memory_ != nullptr)
        for (int32_t i = 0; i < kMemorySize; ++i) memory_[i] = 0;
    writePtr_ = 0;
    lowPassState1_ = 0.0f;
    lowPassState2_ = 0.0f;
}

inline float Reverb::Read(int32_t offset) const noexcept {
    return static_cast<float>(memory_[(writePtr_ + offset) & kMask]) * kFromFixed;
}

inline float Reverb::ReadInterpolated(Line line, float delay) const noexcept {
    const int32_t whole = static_cast<int32_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    const float a = Read(line.base + whole);
    const float b = Read(line.base + whole + 1);
    return a + (b - a) * fraction;
}

inline void Reverb::Write(Line line, float value) noexcept {
    // Saturate rather than wrap: an overloaded loop clips instead of flipping sign. A NaN is stored
    // as silence, by a mask rather than a branch (the loop stores ten samples per frame).
    const float fixed = value * kToFixed;
    const int32_t clipped = static_cast<int32_t>(dspkit::Clamp(fixed, -32768.0f, 32767.0f));
    const int32_t keep = -static_cast<int32_t>(fixed == fixed);
    memory_[(writePtr_ + line.base) & kMask] = static_cast<int16_t>(clipped & keep);
}

inline float Reverb::AllPass(Line line, float acc, float k) noexcept {
    const float tail = ReadTail(line);
    acc += k * tail;
    Write(line, acc);
    return tail - k * acc;
}

void Reverb::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    const float k = diffusion_;
    const float lp = lowPass_;
    const float t = time_;

    for (std::size_t s = 0; s < n; ++s) {
        writePtr_ = (writePtr_ - 1) & kMask;
        if ((writePtr_ & (kLfoPeriod - 1)) == 0) {
            lfo1_.Step();
            lfo2_.Step();
        }

        // A non-finite input would otherwise stay in the loop's low-pass states for good.
        float acc = dspkit::Sanitize((left[s] + right[s]) * inputGain_);
        acc = AllPass(kAp1, acc, k);
        acc = AllPass(kAp2, acc, k);
        acc = AllPass(kAp3, acc, k);
        acc = AllPass(kAp4, acc, k);
        const float apout = acc;

        acc = apout + t * ReadInterpolated(kDel2, 6261.0f + 50.0f * modulationScale_ * lfo2_.Value());
        lowPassState1_ += lp * (acc - lowPassState1_);
        acc = AllPass(kDap1a, lowPassState1_, -k);
        acc = AllPass(kDap1b, acc, k);
        Write(kDel1, acc);
        left[s] += (2.0f * acc - left[s]) * amount_;

        acc = apout + t * ReadInterpolated(kDel1, 4460.0f + 40.0f * modulationScale_ * lfo1_.Value());
        lowPassState2_ += lp * (acc - lowPassState2_);
        acc = AllPass(kDap2a, lowPassState2_, k);
        acc = AllPass(kDap2b, acc, -k);
        Write(kDel2, acc);
        right[s] += (2.0f * acc - right[s]) * amount_;
    }
}

} // namespace reson
