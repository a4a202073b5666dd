#pragma once
// The resonator reverb's frame loop for groups of frames in vector lanes, one frame per lane, for
// any group size: included by Reverb.cpp for four frames and, compiled for the wider vector unit, by
// ReverbWide.cpp for eight. Everything but the loop's state has internal linkage, so each file keeps
// its own copy, built for its own instruction set.
//
// Each stage of the frame runs for every frame of the group before the next stage. Every read of a
// stage is far older than a group except the reads at a line's tail, two slots short of the next
// line's write, and the second branch's delay tap, at most one slot short of the next all-pass's
// write (the oscillators stay within 0..1 by a thousandth): each of those reads a frame before the
// one that writes the slot, and its stage comes before that write's stage, so every read finds what
// it finds frame by frame. The low-pass filters are chains through the frames and stay frame by
// frame. Each lane does the frame's arithmetic in the same order: the samples are the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dspkit/CosineOscillator.h"
#include "reson/Reverb.h"

namespace reson {

// The frame loop's state, held in locals while it runs (the outputs may alias the reverb's members
// as far as the compiler knows).
struct ReverbLoop {
    int16_t* memory;
    int32_t position;
    float lowPass1, lowPass2;
    float diffusion, lowPass, time, inputGain, amount, depth1, depth2;
    dspkit::CosineOscillator lfo1, lfo2;
    float lfo1Value, lfo2Value;
};

// RunReverbFrameGroups over groups of eight frames, built for the wider vector unit
// (ReverbWide.cpp): the frames done, 0 where the processor or the build lacks that unit.
std::size_t RunWideReverbFrameGroups(ReverbLoop& loop, float* left, float* right, std::size_t n) noexcept;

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

// Saturate rather than wrap: an overloaded loop clips instead of flipping sign. A NaN is stored as
// silence, by a mask rather than a branch (the loop stores ten samples per frame). The clamp is
// dspkit::Clamp's (a NaN takes the upper bound).
inline int16_t ToFixed(float value) noexcept {
    const float fixed = value * kToFixed;
    const float upper = fixed < 32767.0f ? fixed : 32767.0f;
    const int32_t clipped = static_cast<int32_t>(-32768.0f < upper ? upper : -32768.0f);
    const int32_t keep = -static_cast<int32_t>(fixed == fixed);
    return static_cast<int16_t>(clipped & keep);
}

// ToFixed on each lane: the same clamp, truncation and NaN mask.
template <typename V, typename I, typename S> inline S ToFixedLanes(V value) noexcept {
    const V fixed = value * kToFixed;
    const V zero{};
    const V lo = zero - 32768.0f;
    const V hi = zero + 32767.0f;
    const V upper = fixed < hi ? fixed : hi;
    const V clamped = lo < upper ? upper : lo;
    const I keep = fixed == fixed; // all ones where a number, as -(fixed == fixed)
    return __builtin_convertvector(__builtin_convertvector(clamped, I) & keep, S);
}

// A non-finite input would otherwise stay in the loop's low-pass states for good.
inline float Sanitize(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

// One frame's move of the memory position, and of the oscillators every kLfoPeriod frames.
inline void AdvanceFrame(ReverbLoop& r) noexcept {
    r.position = (r.position - 1) & kMask;
    if ((r.position & (kLfoPeriod - 1)) == 0) {
        r.lfo1.Step();
        r.lfo2.Step();
        r.lfo1Value = r.lfo1.Value();
        r.lfo2Value = r.lfo2.Value();
    }
}

// One frame on its own.
[[gnu::always_inline]] inline void RunReverbFrame(ReverbLoop& r, float& left, float& right) noexcept {
    using Line = Reverb::Line;
    auto read = [&](int32_t offset) noexcept {
        return static_cast<float>(r.memory[(r.position + offset) & kMask]) * kFromFixed;
    };
    auto readInterpolated = [&](Line line, float delay) noexcept {
        const int32_t whole = static_cast<int32_t>(delay);
        const float fraction = delay - static_cast<float>(whole);
        const float a = read(line.base + whole);
        const float b = read(line.base + whole + 1);
        return a + (b - a) * fraction;
    };
    auto write = [&](Line line, float value) noexcept {
        r.memory[(r.position + line.base) & kMask] = ToFixed(value);
    };
    // All-pass step: acc += sign k tail; store; acc = tail - sign k acc.
    auto allPass = [&](Line line, float acc, float gain) noexcept {
        const float tail = read(line.base + line.length - 1);
        acc += gain * tail;
        write(line, acc);
        return tail - gain * acc;
    };
    const float k = r.diffusion;
    AdvanceFrame(r);

    float acc = Sanitize((left + right) * r.inputGain);
    acc = allPass(kAp1, acc, k);
    acc = allPass(kAp2, acc, k);
    acc = allPass(kAp3, acc, k);
    acc = allPass(kAp4, acc, k);
    const float apout = acc;

    acc = apout + r.time * readInterpolated(kDel2, 6261.0f + r.depth2 * r.lfo2Value);
    r.lowPass1 += r.lowPass * (acc - r.lowPass1);
    acc = allPass(kDap1a, r.lowPass1, -k);
    acc = allPass(kDap1b, acc, k);
    write(kDel1, acc);
    left += (2.0f * acc - left) * r.amount;

    acc = apout + r.time * readInterpolated(kDel1, 4460.0f + r.depth1 * r.lfo1Value);
    r.lowPass2 += r.lowPass * (acc - r.lowPass2);
    acc = allPass(kDap2a, r.lowPass2, k);
    acc = allPass(kDap2b, acc, -k);
    write(kDel2, acc);
    right += (2.0f * acc - right) * r.amount;
}

// Lanes in reverse order: the memory holds the last frame of a group lowest.
template <typename T> inline T ReversedLanes(T v) noexcept {
    if constexpr (sizeof(T) / sizeof(v[0]) == 4) {
        return __builtin_shufflevector(v, v, 3, 2, 1, 0);
    } else {
        return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
    }
}

// Runs the frame loop over the whole groups of frames among n (V, I and S: vectors of a group's
// floats, 32-bit and 16-bit integers) and returns the frames done.
template <typename V, typename I, typename S>
[[gnu::always_inline]] inline std::size_t RunReverbFrameGroups(ReverbLoop& loop, float* left, float* right,
                                                               std::size_t n) noexcept {
    constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(float));
    using Line = Reverb::Line;
    ReverbLoop r = loop;
    int16_t* const memory = r.memory;
    const float k = r.diffusion;
    std::size_t s = 0;
    for (; s + kWidth <= n; s += kWidth) {
        V l1, l2;
        for (int j = 0; j < kWidth; ++j) {
            AdvanceFrame(r);
            l1[j] = r.lfo1Value;
            l2[j] = r.lfo2Value;
        }
        // Frame j sits kWidth - 1 - j slots above the last frame's position.
        const int32_t last = r.position;
        auto slotOf = [&](int j, int32_t offset) noexcept {
            return (last + kWidth - 1 - j + offset) & kMask;
        };
        auto load = [&](int32_t offset) noexcept {
            const int32_t at = (last + offset) & kMask;
            I v;
            if (at + kWidth - 1 <= kMask) {
                S raw;
                std::memcpy(&raw, memory + at, sizeof raw);
                v = __builtin_convertvector(ReversedLanes(raw), I);
            } else {
                for (int j = 0; j < kWidth; ++j) v[j] = memory[slotOf(j, offset)];
            }
            return __builtin_convertvector(v, V) * kFromFixed;
        };
        auto write = [&](Line line, V value) noexcept {
            const S samples = ToFixedLanes<V, I, S>(value);
            const int32_t at = (last + line.base) & kMask;
            if (at + kWidth - 1 <= kMask) {
                const S reversed = ReversedLanes(samples);
                std::memcpy(memory + at, &reversed, sizeof reversed);
            } else {
                for (int j = 0; j < kWidth; ++j) memory[slotOf(j, line.base)] = samples[j];
            }
        };
        auto allPass = [&](Line line, V acc, float gain) noexcept {
            const V tail = load(line.base + line.length - 1);
            acc += gain * tail;
            write(line, acc);
            return tail - gain * acc;
        };
        auto readInterpolated = [&](Line line, float from, float depth, V lfo)
            __attribute__((always_inline)) {
            // The oscillators step at most once in the group: mostly the taps are neighbours, read
            // as the lines' slots are.
            if (lfo[0] == lfo[kWidth - 1]) {
                const float delay = from + depth * lfo[0];
                const int32_t whole = static_cast<int32_t>(delay);
                const float fraction = delay - static_cast<float>(whole);
                const V a = load(line.base + whole);
                const V b = load(line.base + whole + 1);
                return a + (b - a) * fraction;
            }
            V y;
            for (int j = 0; j < kWidth; ++j) {
                const float delay = from + depth * lfo[j];
                const int32_t whole = static_cast<int32_t>(delay);
                const float fraction = delay - static_cast<float>(whole);
                const float a = static_cast<float>(memory[slotOf(j, line.base + whole)]) * kFromFixed;
                const float b = static_cast<float>(memory[slotOf(j, line.base + whole + 1)]) * kFromFixed;
                y[j] = a + (b - a) * fraction;
            }
            return y;
        };

        V leftIn, rightIn, acc;
        std::memcpy(&leftIn, left + s, sizeof leftIn);
        std::memcpy(&rightIn, right + s, sizeof rightIn);
        const V mixed = (leftIn + rightIn) * r.inputGain;
        for (int j = 0; j < kWidth; ++j) acc[j] = Sanitize(mixed[j]);
        acc = allPass(kAp1, acc, k);
        acc = allPass(kAp2, acc, k);
        acc = allPass(kAp3, acc, k);
        acc = allPass(kAp4, acc, k);
        const V apout = acc;

        acc = apout + r.time * readInterpolated(kDel2, 6261.0f, r.depth2, l2);
        V filtered;
        for (int j = 0; j < kWidth; ++j) {
            r.lowPass1 += r.lowPass * (acc[j] - r.lowPass1);
            filtered[j] = r.lowPass1;
        }
        acc = allPass(kDap1a, filtered, -k);
        acc = allPass(kDap1b, acc, k);
        write(kDel1, acc);
        const V leftOut = leftIn + (2.0f * acc - leftIn) * r.amount;

        acc = apout + r.time * readInterpolated(kDel1, 4460.0f, r.depth1, l1);
        for (int j = 0; j < kWidth; ++j) {
            r.lowPass2 += r.lowPass * (acc[j] - r.lowPass2);
            filtered[j] = r.lowPass2;
        }
        acc = allPass(kDap2a, filtered, k);
        acc = allPass(kDap2b, acc, -k);
        write(kDel2, acc);
        const V rightOut = rightIn + (2.0f * acc - rightIn) * r.amount;
        std::memcpy(left + s, &leftOut, sizeof leftOut);
        std::memcpy(right + s, &rightOut, sizeof rightOut);
    }
    loop = r;
    return s;
}

} // namespace
} // namespace reson
