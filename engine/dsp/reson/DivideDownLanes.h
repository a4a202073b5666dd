#pragma once
// The string synth oscillators in the lanes of one vector, for any vector width: included by
// DivideDownOscillator.cpp for four lanes and, compiled for the wider vector unit, by
// DivideDownOscillatorWide.cpp for eight. Everything here has internal linkage, so each file keeps
// its own copy, built for its own instruction set.
//
// The edges of Render become selects between both outcomes, each lane computing exactly what the
// taken branch computes; a string synth chord runs up to 56 oscillators, whose branchy one-at-a-time
// loops cost far more than the arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "reson/DivideDownOscillator.h"

namespace reson {
namespace {

// Which square filters a group of lanes runs: a group of one tone computes only that filter.
enum class Tones { kDark, kBright, kMixed };

// True when any lane of the mask is set.
template <typename M> inline bool AnyLane(M m) noexcept {
#if defined(__SSE2__)
    if constexpr (sizeof(M) == 32)
        return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0;
    else
        return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#else
    int32_t any = 0;
    for (std::size_t k = 0; k < sizeof(M) / sizeof(int32_t); ++k) any |= m[k];
    return any != 0;
#endif
}

// Up to width jobs in the lanes of V (floats) and M (their masks), as Render would run each.
template <Tones kTones, typename V, typename M>
void RenderOscillatorLanes(const DivideDownOscillator::Job* const* jobs, std::size_t used,
                           std::size_t n) noexcept {
    using State = DivideDownOscillator::LaneState;
    using Four = float __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = sizeof(V) / sizeof(float);
    // Spare lanes run a silent oscillator of their own, never written out.
    DivideDownOscillator spare[kWidth];
    DivideDownOscillator* oscillators[kWidth];
    float* outs[kWidth] = {};
    V frequency{}, squareTarget{}, sawTarget{};
    M dark{};
    for (std::size_t k = 0; k < kWidth; ++k) {
        if (k < used) {
            const DivideDownOscillator::Job& job = *jobs[k];
            oscillators[k] = job.oscillator;
            outs[k] = job.out;
            frequency[k] = job.frequency;
            squareTarget[k] = job.squareAmplitude;
            sawTarget[k] = job.sawAmplitude;
            dark[k] = job.tone == DivideDownOscillator::SquareTone::kDark ? -1 : 0;
        } else {
            oscillators[k] = &spare[k];
            frequency[k] = spare[k].increment();
        }
    }
    V increment{}, squareAmplitude{}, sawAmplitude{}, phase{}, nextSquare{}, nextRamp{}, state{};
    M high{};
    for (std::size_t k = 0; k < kWidth; ++k) {
        const State o = oscillators[k]->lane_state();
        increment[k] = o.increment;
        squareAmplitude[k] = o.squareAmplitude;
        sawAmplitude[k] = o.sawAmplitude;
        phase[k] = o.phase;
        nextSquare[k] = o.nextSquare;
        nextRamp[k] = o.nextRamp;
        state[k] = o.filterState;
        high[k] = o.high ? -1 : 0;
    }
    const float steps = static_cast<float>(n);
    const V incrementStep = (frequency - increment) / steps;
    const V squareStep = (squareTarget - squareAmplitude) / steps;
    const V sawStep = (sawTarget - sawAmplitude) / steps;
    const V zero{};
    const V one = zero + 1.0f;
    alignas(sizeof(V)) float ys[DivideDownOscillator::kMaxRenderMany][kWidth];

    for (std::size_t i = 0; i < n; ++i) {
        increment += incrementStep;
        squareAmplitude += squareStep;
        sawAmplitude += sawStep;
        const V inc = increment;

        V square = nextSquare;
        V ramp = nextRamp;
        phase += inc;

        M rise = ~high & (phase >= 0.5f);
        const M wrap = phase >= 1.0f;
        if (!AnyLane(rise | wrap)) {
            // No lane has an edge this sample (most samples): nothing to correct.
            nextSquare = zero + (high ? one : zero);
            nextRamp = zero + phase;
        } else {
            const V t = (phase - 0.5f) / inc;
            square = rise ? square + 0.5f * t * t : square;
            V newSquare = rise ? zero - 0.5f * (1.0f - t) * (1.0f - t) : zero;
            high |= rise;

            phase = wrap ? phase - 1.0f : phase;
            const V u = phase / inc;
            const V before = 0.5f * u * u;
            const V after = 0.5f * (1.0f - u) * (1.0f - u);
            square = wrap ? square - before : square;
            ramp = wrap ? ramp - before : ramp;
            newSquare = wrap ? newSquare + after : newSquare;
            const V newRamp = wrap ? zero + after : zero;
            high = wrap ? M{} : high;

            nextSquare = newSquare + (high ? one : zero);
            nextRamp = newRamp + phase;
        }

        V squareValue;
        if constexpr (kTones == Tones::kDark) {
            state = state + 2.0f * inc * (4.0f * (square - 0.5f) - state);
            squareValue = state;
        } else if constexpr (kTones == Tones::kBright) {
            const V bipolar = 2.0f * square - 1.0f;
            state = state + 2.0f * inc * (bipolar - state);
            squareValue = 0.5f * (bipolar - state);
        } else {
            const V darkState = state + 2.0f * inc * (4.0f * (square - 0.5f) - state);
            const V bipolar = 2.0f * square - 1.0f;
            const V brightState = state + 2.0f * inc * (bipolar - state);
            state = dark ? darkState : brightState;
            squareValue = dark ? state : 0.5f * (bipolar - state);
        }
        const V y = squareAmplitude * squareValue + sawAmplitude * (2.0f * ramp - 1.0f);
        std::memcpy(ys[i], &y, sizeof y);
    }
    // Samples to rows, four samples of four lanes at a time through a transpose where every lane is
    // in use.
    std::size_t i = 0;
    if (used == kWidth) {
        for (; i + 4 <= n; i += 4) {
            for (std::size_t first = 0; first < kWidth; first += 4) {
                Four r0, r1, r2, r3;
                std::memcpy(&r0, ys[i] + first, sizeof r0);
                std::memcpy(&r1, ys[i + 1] + first, sizeof r1);
                std::memcpy(&r2, ys[i + 2] + first, sizeof r2);
                std::memcpy(&r3, ys[i + 3] + first, sizeof r3);
                const Four t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
                const Four t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
                const Four t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
                const Four t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
                const Four c0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
                const Four c1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
                const Four c2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
                const Four c3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
                std::memcpy(outs[first] + i, &c0, sizeof c0);
                std::memcpy(outs[first + 1] + i, &c1, sizeof c1);
                std::memcpy(outs[first + 2] + i, &c2, sizeof c2);
                std::memcpy(outs[first + 3] + i, &c3, sizeof c3);
            }
        }
    }
    for (std::size_t k = 0; k < used; ++k)
        for (std::size_t j = i; j < n; ++j) outs[k][j] = ys[j][k];

    for (std::size_t k = 0; k < used; ++k) {
        // Land exactly on the targets, as Render does.
        State o;
        o.increment = frequency[k];
        o.squareAmplitude = squareTarget[k];
        o.sawAmplitude = sawTarget[k];
        o.phase = phase[k];
        o.nextSquare = nextSquare[k];
        o.nextRamp = nextRamp[k];
        o.filterState = state[k];
        o.high = high[k] != 0;
        oscillators[k]->set_lane_state(o);
    }
}

// The group's lanes with the filters its tones need.
template <typename V, typename M>
void RenderOscillatorGroup(const DivideDownOscillator::Job* const* jobs, std::size_t used, std::size_t n,
                           bool allDark, bool allBright) noexcept {
    if (allDark) {
        RenderOscillatorLanes<Tones::kDark, V, M>(jobs, used, n);
    } else if (allBright) {
        RenderOscillatorLanes<Tones::kBright, V, M>(jobs, used, n);
    } else {
        RenderOscillatorLanes<Tones::kMixed, V, M>(jobs, used, n);
    }
}

} // namespace
} // namespace reson
