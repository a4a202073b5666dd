#include "reson/Reverb.h"
#include "dspkit/WideClones.h"

#include <cmath>
#include <cstring>

#include "dspkit/FourFrameRing.h"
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

namespace {

// Saturate rather than wrap: an overloaded loop clips instead of flipping sign. A NaN is stored as
// silence, by a mask rather than a branch (the loop stores ten samples per frame).
inline int16_t ToFixed(float value) noexcept {
    const float fixed = value * kToFixed;
    const int32_t clipped = static_cast<int32_t>(dspkit::Clamp(fixed, -32768.0f, 32767.0f));
    const int32_t keep = -static_cast<int32_t>(fixed == fixed);
    return static_cast<int16_t>(clipped & keep);
}

using Lanes = dspkit::FourFloats;
using Ints = dspkit::FourInts;
using Shorts = dspkit::FourShorts;

// ToFixed on each lane: the same clamp (a NaN takes the upper bound), truncation and NaN mask.
inline Shorts ToFixedLanes(Lanes value) noexcept {
    const Lanes fixed = value * kToFixed;
    const Lanes lo{-32768.0f, -32768.0f, -32768.0f, -32768.0f};
    const Lanes hi{32767.0f, 32767.0f, 32767.0f, 32767.0f};
    const Lanes upper = fixed < hi ? fixed : hi;
    const Lanes clamped = lo < upper ? upper : lo;
    const Ints keep = fixed == fixed; // all ones where a number, as -(fixed == fixed)
    return __builtin_convertvector(__builtin_convertvector(clamped, Ints) & keep, Shorts);
}

} // namespace

DSPKIT_WIDE_CLONES void Reverb::Process(float* left, float* right, std::size_t n) noexcept {
    if (memory_ == nullptr) return;
    const float k = diffusion_;
    const float lp = lowPass_;
    const float t = time_;
    // The loop's state lives in locals: the outputs may alias members as far as the compiler
    // knows, which would otherwise store the position and filters back on every sample.
    int16_t* const memory = memory_;
    int32_t position = writePtr_;
    float lowPass1 = lowPassState1_;
    float lowPass2 = lowPassState2_;
    const float inputGain = inputGain_;
    const float amount = amount_;
    const float depth1 = 40.0f * modulationScale_;
    const float depth2 = 50.0f * modulationScale_;
    float lfo1 = lfo1_.Value();
    float lfo2 = lfo2_.Value();
    auto read = [&](int32_t offset) noexcept {
        return static_cast<float>(memory[(position + offset) & kMask]) * kFromFixed;
    };
    auto readInterpolated = [&](Line line, float delay) noexcept {
        const int32_t whole = static_cast<int32_t>(delay);
        const float fraction = delay - static_cast<float>(whole);
        const float a = read(line.base + whole);
        const float b = read(line.base + whole + 1);
        return a + (b - a) * fraction;
    };
    auto write = [&](Line line, float value) noexcept {
        memory[(position + line.base) & kMask] = ToFixed(value);
    };
    // All-pass step: acc += sign k tail; store; acc = tail - sign k acc.
    auto allPass = [&](Line line, float acc, float gain) noexcept {
        const float tail = read(line.base + line.length - 1);
        acc += gain * tail;
        write(line, acc);
        return tail - gain * acc;
    };

    auto frame = [&](std::size_t s) noexcept {
        position = (position - 1) & kMask;
        if ((position & (kLfoPeriod - 1)) == 0) {
            lfo1_.Step();
            lfo2_.Step();
            lfo1 = lfo1_.Value();
            lfo2 = lfo2_.Value();
        }

        // A non-finite input would otherwise stay in the loop's low-pass states for good.
        float acc = dspkit::Sanitize((left[s] + right[s]) * inputGain);
        acc = allPass(kAp1, acc, k);
        acc = allPass(kAp2, acc, k);
        acc = allPass(kAp3, acc, k);
        acc = allPass(kAp4, acc, k);
        const float apout = acc;

        acc = apout + t * readInterpolated(kDel2, 6261.0f + depth2 * lfo2);
        lowPass1 += lp * (acc - lowPass1);
        acc = allPass(kDap1a, lowPass1, -k);
        acc = allPass(kDap1b, acc, k);
        write(kDel1, acc);
        left[s] += (2.0f * acc - left[s]) * amount;

        acc = apout + t * readInterpolated(kDel1, 4460.0f + depth1 * lfo1);
        lowPass2 += lp * (acc - lowPass2);
        acc = allPass(kDap2a, lowPass2, k);
        acc = allPass(kDap2b, acc, -k);
        write(kDel2, acc);
        right[s] += (2.0f * acc - right[s]) * amount;
    };

    // Four frames at a time, one per vector lane, each stage of the frame for all four before the
    // next stage. Every read of a stage is far older than the four frames except the reads at a
    // line's tail, two slots short of the next line's write, and the second branch's delay tap, at
    // most one slot short of the next all-pass's write (the oscillators stay within 0..1 by a
    // thousandth): each of those reads a frame before the one that writes the slot, and its stage
    // comes before that write's stage, so every read finds what it finds frame by frame. The
    // low-pass filters are chains through the frames and stay frame by frame. Each lane does the
    // frame's arithmetic in the same order: the samples are the same.
    std::size_t s = 0;
    for (; s + 4 <= n; s += 4) {
        Lanes l1, l2;
        for (int j = 0; j < 4; ++j) {
            position = (position - 1) & kMask;
            if ((position & (kLfoPeriod - 1)) == 0) {
                lfo1_.Step();
                lfo2_.Step();
                lfo1 = lfo1_.Value();
                lfo2 = lfo2_.Value();
            }
            l1[j] = lfo1;
            l2[j] = lfo2;
        }
        // Frame j sits 3 - j slots above the last frame's position (see FourFrameRing.h).
        const int32_t last = position;
        auto slotOf = [&](int j, int32_t offset) noexcept { return (last + 3 - j + offset) & kMask; };
        auto load4 = [&](int32_t offset) noexcept {
            return __builtin_convertvector(dspkit::LoadFourFrames(memory, kMask, last, offset), Lanes) *
                   kFromFixed;
        };
        auto write4 = [&](Line line, Lanes value) noexcept {
            dspkit::StoreFourFrames(memory, kMask, last, line.base, ToFixedLanes(value));
        };
        auto allPass4 = [&](Line line, Lanes acc, float gain) noexcept {
            const Lanes tail = load4(line.base + line.length - 1);
            acc += gain * tail;
            write4(line, acc);
            return tail - gain * acc;
        };
        auto readInterpolated4 = [&](Line line, float from, float depth, Lanes lfo)
            __attribute__((always_inline)) {
            // The oscillators step at most once in four frames: mostly the four taps are
            // neighbours, read as the lines' slots are.
            if (lfo[0] == lfo[3]) {
                const float delay = from + depth * lfo[0];
                const int32_t whole = static_cast<int32_t>(delay);
                const float fraction = delay - static_cast<float>(whole);
                const Lanes a = load4(line.base + whole);
                const Lanes b = load4(line.base + whole + 1);
                return a + (b - a) * fraction;
            }
            Lanes y;
            for (int j = 0; j < 4; ++j) {
                const float delay = from + depth * lfo[j];
                const int32_t whole = static_cast<int32_t>(delay);
                const float fraction = delay - static_cast<float>(whole);
                const float a = static_cast<float>(memory[slotOf(j, line.base + whole)]) * kFromFixed;
                const float b = static_cast<float>(memory[slotOf(j, line.base + whole + 1)]) * kFromFixed;
                y[j] = a + (b - a) * fraction;
            }
            return y;
        };

        Lanes leftIn, rightIn, acc;
        std::memcpy(&leftIn, left + s, sizeof leftIn);
        std::memcpy(&rightIn, right + s, sizeof rightIn);
        const Lanes mixed = (leftIn + rightIn) * inputGain;
        // A non-finite input would otherwise stay in the loop's low-pass states for good.
        for (int j = 0; j < 4; ++j) acc[j] = dspkit::Sanitize(mixed[j]);
        acc = allPass4(kAp1, acc, k);
        acc = allPass4(kAp2, acc, k);
        acc = allPass4(kAp3, acc, k);
        acc = allPass4(kAp4, acc, k);
        const Lanes apout = acc;

        acc = apout + t * readInterpolated4(kDel2, 6261.0f, depth2, l2);
        Lanes filtered;
        for (int j = 0; j < 4; ++j) {
            lowPass1 += lp * (acc[j] - lowPass1);
            filtered[j] = lowPass1;
        }
        acc = allPass4(kDap1a, filtered, -k);
        acc = allPass4(kDap1b, acc, k);
        write4(kDel1, acc);
        const Lanes leftOut = leftIn + (2.0f * acc - leftIn) * amount;

        acc = apout + t * readInterpolated4(kDel1, 4460.0f, depth1, l1);
        for (int j = 0; j < 4; ++j) {
            lowPass2 += lp * (acc[j] - lowPass2);
            filtered[j] = lowPass2;
        }
        acc = allPass4(kDap2a, filtered, k);
        acc = allPass4(kDap2b, acc, -k);
        write4(kDel2, acc);
        const Lanes rightOut = rightIn + (2.0f * acc - rightIn) * amount;
        std::memcpy(left + s, &leftOut, sizeof leftOut);
        std::memcpy(right + s, &rightOut, sizeof rightOut);
    }
    for (; s < n; ++s) frame(s);
    writePtr_ = position;
    lowPassState1_ = lowPass1;
    lowPassState2_ = lowPass2;
}

} // namespace reson
