#pragma once
// The plate reverb's frame loop for groups of frames in vector lanes, one frame per lane, for any
// group size: included by PlateReverbCore.cpp for four frames and, compiled for the wider vector
// unit, by PlateReverbWide.cpp for eight. Everything but the loop's state has internal linkage, so
// each file keeps its own copy, built for its own instruction set.
//
// Each stage of the frame runs for every frame of the group before the next stage. Every read of a
// stage is at least 2182 frames old except for the reads at a line's tail, two slots short of the
// next line's write, and the loop delay's tap at least one slot short of the next all-pass's write:
// each of those reads a frame that comes before the frame that writes the slot, and its stage comes
// before that write's stage, so every read still finds what it finds frame by frame, for groups of
// up to 2182 frames. The two damping filters are chains through the frames and stay frame by frame.
// Each lane does the frame's arithmetic in the same order: the samples are the same.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/PlateReverbCore.h"

namespace plate {

// The frame loop's state, held in locals while it runs (the frames may alias the reverb's members
// as far as the compiler knows).
struct LoopState {
    int16_t* ring;
    int32_t position;
    float wetGain, dryGain, inputGain;
    float wetStep, dryStep, inputStep;
    float lp1, lp2;
    float offset1, offset2;
    float loopGain, lpCoefficient;
    // The two modulation oscillators (as Reverb::Lfo) and their current values.
    float lfoY1[2], lfoY0[2], lfoCoefficient[2];
    float lfo1, lfo2;
};

// RunFrameGroups over groups of eight frames, built for the wider vector unit (PlateReverbWide.cpp):
// the frames done, 0 where the processor or the build lacks that unit.
uint64_t RunWideFrameGroups(LoopState& state, Frame<float>* frames, uint64_t count) noexcept;

namespace {

constexpr int32_t kRingMask = Reverb::kMemorySize - 1;
constexpr int32_t kLfoInterval = 32; // frames per oscillator step
constexpr float kDiffusion = 0.625f;
constexpr float kToSample = 32768.0f;
constexpr float kFromSample = 1.0f / 32768.0f;

// Truncates toward zero and saturates, so an overloaded loop clips instead of wrapping around.
// NaN is stored as silence: the ring must never carry it into later frames. The two tests are
// branches the processor predicts (the loop almost never clips); select and min/max forms measured
// 7 to 11 % slower here, as they lengthen every store.
inline int16_t ToSample(float value) noexcept {
    float s = value * kToSample;
    if (!(s > -32768.0f)) s = (s == s) ? -32768.0f : 0.0f;
    if (s > 32767.0f) s = 32767.0f;
    return static_cast<int16_t>(s);
}

// ToSample on each lane: the same tests as selects, then the truncation.
template <typename V, typename I, typename S> inline S ToSamples(V value) noexcept {
    V s = value * kToSample;
    const V zero{};
    const V lowest = zero - 32768.0f;
    const V highest = zero + 32767.0f;
    s = s > lowest ? s : (s == s ? lowest : zero);
    s = s > highest ? highest : s;
    return __builtin_convertvector(__builtin_convertvector(s, I), S);
}

// The loop's offset average: a one-pole low-pass at about 4.6 Hz of the core's rate, well below
// anything the loop is meant to ring at. Once it has decayed below anything a 16-bit sample can
// hold it is set to 0, so that a silent loop is recognised as such and skipped (under flush-to-zero
// its last steps toward 0 would otherwise vanish and leave it stuck).
constexpr float kOffsetCoefficient = 0.0006f;
constexpr float kOffsetFloor = 1e-12f;

inline float TrackOffset(float average, float value) noexcept {
    average += kOffsetCoefficient * (value - average);
    return std::fabs(average) < kOffsetFloor ? 0.0f : average;
}

// One frame's move of the ring position, and of the oscillators on every frame whose new position
// is a multiple of their interval (as Reverb::Lfo::Step and Value).
inline void AdvanceFrame(LoopState& s) noexcept {
    if (--s.position < 0) s.position = Reverb::kMemorySize - 1;
    if ((s.position & (kLfoInterval - 1)) == 0) {
        for (int k = 0; k < 2; ++k) {
            const float t = s.lfoY0[k];
            s.lfoY0[k] = s.lfoCoefficient[k] * s.lfoY0[k] - s.lfoY1[k];
            s.lfoY1[k] = t;
        }
        s.lfo1 = s.lfoY1[0] + 0.5f;
        s.lfo2 = s.lfoY1[1] + 0.5f;
    }
}

// One frame on its own.
[[gnu::always_inline]] inline void RunFrame(LoopState& s, Frame<float>& io) noexcept {
    using Line = Reverb::Line;
    auto read = [&](Line line, int32_t offset) noexcept {
        return static_cast<float>(s.ring[(s.position + line.base + offset) & kRingMask]) * kFromSample;
    };
    auto readInterpolated = [&](Line line, float offset) noexcept {
        const auto i = static_cast<int32_t>(offset);
        const float f = offset - static_cast<float>(i);
        const float a = read(line, i);
        const float b = read(line, i + 1);
        return a + (b - a) * f;
    };
    auto write = [&](Line line, int32_t offset, float value) noexcept {
        s.ring[(s.position + line.base + offset) & kRingMask] = ToSample(value);
    };
    auto allPass = [&](Line line, float g, float acc) noexcept {
        const float r = read(line, line.length - 1);
        acc += g * r;
        write(line, 0, acc);
        return acc * -g + r;
    };
    s.wetGain += s.wetStep;
    s.dryGain += s.dryStep;
    s.inputGain += s.inputStep;
    AdvanceFrame(s);

    // Smear the first diffuser by rewriting part of it from a wandering read.
    float acc = readInterpolated(Reverb::kAp1, 10.0f + 80.0f * s.lfo1);
    write(Reverb::kAp1, 100, acc);

    acc = (io.l + io.r) * s.inputGain;
    acc = allPass(Reverb::kAp1, kDiffusion, acc);
    acc = allPass(Reverb::kAp2, kDiffusion, acc);
    acc = allPass(Reverb::kAp3, kDiffusion, acc);
    acc = allPass(Reverb::kAp4, kDiffusion, acc);
    const float apout = acc;

    acc = apout + s.loopGain * readInterpolated(Reverb::kDel2, 6261.0f + 50.0f * s.lfo2);
    s.lp1 += s.lpCoefficient * (acc - s.lp1);
    s.offset1 = TrackOffset(s.offset1, s.lp1);
    acc = allPass(Reverb::kDap1a, -kDiffusion, s.lp1 - s.offset1);
    acc = allPass(Reverb::kDap1b, kDiffusion, acc);
    write(Reverb::kDel1, 0, acc);
    const float wetL = acc;

    acc = apout + s.loopGain * readInterpolated(Reverb::kDel1, 4460.0f + 40.0f * s.lfo1);
    s.lp2 += s.lpCoefficient * (acc - s.lp2);
    s.offset2 = TrackOffset(s.offset2, s.lp2);
    acc = allPass(Reverb::kDap2a, kDiffusion, s.lp2 - s.offset2);
    acc = allPass(Reverb::kDap2b, -kDiffusion, acc);
    write(Reverb::kDel2, 0, acc);
    const float wetR = acc;

    io.l = io.l * s.dryGain + wetL * s.wetGain;
    io.r = io.r * s.dryGain + wetR * s.wetGain;
}

// Lanes in reverse order: the ring holds the last frame of a group lowest.
template <typename T> inline T Reversed(T v) noexcept {
    if constexpr (sizeof(T) / sizeof(v[0]) == 4) {
        return __builtin_shufflevector(v, v, 3, 2, 1, 0);
    } else {
        return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
    }
}

// The frames' left and right samples from interleaved pairs, and back.
template <typename V> inline void Deinterleave(V low, V high, V& left, V& right) noexcept {
    if constexpr (sizeof(V) / sizeof(float) == 4) {
        left = __builtin_shufflevector(low, high, 0, 2, 4, 6);
        right = __builtin_shufflevector(low, high, 1, 3, 5, 7);
    } else {
        left = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
        right = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
    }
}
template <typename V> inline void Interleave(V left, V right, V& low, V& high) noexcept {
    if constexpr (sizeof(V) / sizeof(float) == 4) {
        low = __builtin_shufflevector(left, right, 0, 4, 1, 5);
        high = __builtin_shufflevector(left, right, 2, 6, 3, 7);
    } else {
        low = __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11);
        high = __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15);
    }
}

// Runs the frame loop over the whole groups of frames among count (V, I and S: vectors of a group's
// floats, 32-bit and 16-bit integers) and returns the frames done.
template <typename V, typename I, typename S>
[[gnu::always_inline]] inline uint64_t RunFrameGroups(LoopState& state, Frame<float>* frames,
                                                      uint64_t count) noexcept {
    constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(float));
    using Line = Reverb::Line;
    LoopState s = state;
    int16_t* const ring = s.ring;
    uint64_t k = 0;
    for (; k + kWidth <= count; k += kWidth) {
        V wet, dry, in, l1, l2;
        for (int j = 0; j < kWidth; ++j) {
            s.wetGain += s.wetStep;
            s.dryGain += s.dryStep;
            s.inputGain += s.inputStep;
            AdvanceFrame(s);
            wet[j] = s.wetGain;
            dry[j] = s.dryGain;
            in[j] = s.inputGain;
            l1[j] = s.lfo1;
            l2[j] = s.lfo2;
        }
        // Frame j sits kWidth - 1 - j slots above the last frame's position.
        const int32_t last = s.position;
        auto slotOf = [&](int j, int32_t slot) noexcept {
            return (last + kWidth - 1 - j + slot) & kRingMask;
        };
        auto load = [&](int32_t slot) noexcept {
            const int32_t at = (last + slot) & kRingMask;
            I v;
            if (at + kWidth - 1 <= kRingMask) {
                S raw;
                std::memcpy(&raw, ring + at, sizeof raw);
                v = __builtin_convertvector(Reversed(raw), I);
            } else {
                for (int j = 0; j < kWidth; ++j) v[j] = ring[slotOf(j, slot)];
            }
            return __builtin_convertvector(v, V) * kFromSample;
        };
        auto store = [&](int32_t slot, V value) noexcept {
            const S samples = ToSamples<V, I, S>(value);
            const int32_t at = (last + slot) & kRingMask;
            if (at + kWidth - 1 <= kRingMask) {
                const S reversed = Reversed(samples);
                std::memcpy(ring + at, &reversed, sizeof reversed);
            } else {
                for (int j = 0; j < kWidth; ++j) ring[slotOf(j, slot)] = samples[j];
            }
        };
        auto allPass = [&](Line line, float g, V acc) noexcept {
            const V r = load(line.base + line.length - 1);
            acc += g * r;
            store(line.base, acc);
            return acc * -g + r;
        };
        auto readInterpolated = [&](Line line, float from, float depth, V lfo)
            __attribute__((always_inline)) {
            // The oscillators step at most once in the group: mostly the taps are neighbours, read
            // as the lines' slots are.
            if (lfo[0] == lfo[kWidth - 1]) {
                const float offset = from + depth * lfo[0];
                const auto i = static_cast<int32_t>(offset);
                const float f = offset - static_cast<float>(i);
                const V a = load(line.base + i);
                const V b = load(line.base + i + 1);
                return a + (b - a) * f;
            }
            V y;
            for (int j = 0; j < kWidth; ++j) {
                const float offset = from + depth * lfo[j];
                const auto i = static_cast<int32_t>(offset);
                const float f = offset - static_cast<float>(i);
                const float a = static_cast<float>(ring[slotOf(j, line.base + i)]) * kFromSample;
                const float b = static_cast<float>(ring[slotOf(j, line.base + i + 1)]) * kFromSample;
                y[j] = a + (b - a) * f;
            }
            return y;
        };

        // Smear the first diffuser by rewriting part of it from a wandering read (at most 91 slots
        // up, below the rewritten slot 100 by more than a group).
        store(Reverb::kAp1.base + 100, readInterpolated(Reverb::kAp1, 10.0f, 80.0f, l1));

        Frame<float>* io = frames + k;
        V pairsLow, pairsHigh, left, right;
        std::memcpy(&pairsLow, io, sizeof pairsLow);
        std::memcpy(&pairsHigh, io + kWidth / 2, sizeof pairsHigh);
        Deinterleave(pairsLow, pairsHigh, left, right);
        V acc = (left + right) * in;
        acc = allPass(Reverb::kAp1, kDiffusion, acc);
        acc = allPass(Reverb::kAp2, kDiffusion, acc);
        acc = allPass(Reverb::kAp3, kDiffusion, acc);
        acc = allPass(Reverb::kAp4, kDiffusion, acc);
        const V apout = acc;

        acc = apout + s.loopGain * readInterpolated(Reverb::kDel2, 6261.0f, 50.0f, l2);
        V damped;
        for (int j = 0; j < kWidth; ++j) {
            s.lp1 += s.lpCoefficient * (acc[j] - s.lp1);
            s.offset1 = TrackOffset(s.offset1, s.lp1);
            damped[j] = s.lp1 - s.offset1;
        }
        acc = allPass(Reverb::kDap1a, -kDiffusion, damped);
        acc = allPass(Reverb::kDap1b, kDiffusion, acc);
        store(Reverb::kDel1.base, acc);
        const V wetL = acc;

        acc = apout + s.loopGain * readInterpolated(Reverb::kDel1, 4460.0f, 40.0f, l1);
        for (int j = 0; j < kWidth; ++j) {
            s.lp2 += s.lpCoefficient * (acc[j] - s.lp2);
            s.offset2 = TrackOffset(s.offset2, s.lp2);
            damped[j] = s.lp2 - s.offset2;
        }
        acc = allPass(Reverb::kDap2a, kDiffusion, damped);
        acc = allPass(Reverb::kDap2b, -kDiffusion, acc);
        store(Reverb::kDel2.base, acc);
        const V wetR = acc;

        Interleave(left * dry + wetL * wet, right * dry + wetR * wet, pairsLow, pairsHigh);
        std::memcpy(io, &pairsLow, sizeof pairsLow);
        std::memcpy(io + kWidth / 2, &pairsHigh, sizeof pairsHigh);
    }
    state = s;
    return k;
}

} // namespace
} // namespace plate
