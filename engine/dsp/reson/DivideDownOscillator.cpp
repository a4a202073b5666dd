#include "reson/DivideDownOscillator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace reson {

void DivideDownOscillator::Render(float frequency, float squareAmplitude, float sawAmplitude, SquareTone tone,
                                  float* out, std::size_t n) noexcept {
    if (n == 0) return;
    const float steps = static_cast<float>(n);
    const float incrementStep = (frequency - increment_) / steps;
    const float squareStep = (squareAmplitude - squareAmplitude_) / steps;
    const float sawStep = (sawAmplitude - sawAmplitude_) / steps;

    for (std::size_t i = 0; i < n; ++i) {
        increment_ += incrementStep;
        squareAmplitude_ += squareStep;
        sawAmplitude_ += sawStep;
        const float inc = increment_;

        float square = nextSquare_;
        float ramp = nextRamp_;
        nextSquare_ = 0.0f;
        nextRamp_ = 0.0f;

        phase_ += inc;
        if (!high_ && phase_ >= 0.5f) {
            // Rising square edge: t is how far into the sample it happened.
            const float t = (phase_ - 0.5f) / inc;
            square += 0.5f * t * t;
            nextSquare_ -= 0.5f * (1.0f - t) * (1.0f - t);
            high_ = true;
        }
        if (phase_ >= 1.0f) {
            // Wrap: the square falls and the ramp resets together.
            phase_ -= 1.0f;
            const float t = phase_ / inc;
            square -= 0.5f * t * t;
            ramp -= 0.5f * t * t;
            nextSquare_ += 0.5f * (1.0f - t) * (1.0f - t);
            nextRamp_ += 0.5f * (1.0f - t) * (1.0f - t);
            high_ = false;
        }
        nextSquare_ += high_ ? 1.0f : 0.0f;
        nextRamp_ += phase_;

        float squareValue;
        if (tone == SquareTone::kDark) {
            filterState_ += 2.0f * inc * (4.0f * (square - 0.5f) - filterState_);
            squareValue = filterState_;
        } else {
            const float bipolar = 2.0f * square - 1.0f;
            filterState_ += 2.0f * inc * (bipolar - filterState_);
            squareValue = 0.5f * (bipolar - filterState_);
        }
        out[i] += squareAmplitude_ * squareValue + sawAmplitude_ * (2.0f * ramp - 1.0f);
    }
    // Land exactly on the targets so rounding in the ramps never accumulates across calls.
    increment_ = frequency;
    squareAmplitude_ = squareAmplitude;
    sawAmplitude_ = sawAmplitude;
}

// The edges of Render become selects between both outcomes, each lane computing exactly what the
// taken branch computes; a string synth chord runs up to 36 oscillators, whose branchy one-at-a-time
// loops cost far more than the arithmetic.
namespace {
using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;

inline void Store(float* p, Lanes v) noexcept { std::memcpy(p, &v, sizeof v); }

// True when any lane of the mask is set.
inline bool AnyLane(Mask m) noexcept {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

// Which square filters a group of lanes runs: a group of one tone computes only that filter.
enum class Tones { kDark, kBright, kMixed };
} // namespace

template <int kTones>
void DivideDownOscillator::RenderLanes(const Job* const* jobs, std::size_t used, std::size_t n) noexcept {
    constexpr auto tones = static_cast<Tones>(kTones);
    // Spare lanes run a silent oscillator of their own, never written out.
    DivideDownOscillator spare[kLanes];
    DivideDownOscillator* oscillators[kLanes];
    float* outs[kLanes] = {};
    Lanes frequency{}, squareTarget{}, sawTarget{};
    Mask dark{};
    for (std::size_t k = 0; k < kLanes; ++k) {
        if (k < used) {
            const Job& job = *jobs[k];
            oscillators[k] = job.oscillator;
            outs[k] = job.out;
            frequency[k] = job.frequency;
            squareTarget[k] = job.squareAmplitude;
            sawTarget[k] = job.sawAmplitude;
            dark[k] = job.tone == SquareTone::kDark ? -1 : 0;
        } else {
            oscillators[k] = &spare[k];
            frequency[k] = spare[k].increment_;
        }
    }
    Lanes increment{}, squareAmplitude{}, sawAmplitude{}, phase{}, nextSquare{}, nextRamp{}, state{};
    Mask high{};
    for (std::size_t k = 0; k < kLanes; ++k) {
        const DivideDownOscillator& o = *oscillators[k];
        increment[k] = o.increment_;
        squareAmplitude[k] = o.squareAmplitude_;
        sawAmplitude[k] = o.sawAmplitude_;
        phase[k] = o.phase_;
        nextSquare[k] = o.nextSquare_;
        nextRamp[k] = o.nextRamp_;
        state[k] = o.filterState_;
        high[k] = o.high_ ? -1 : 0;
    }
    const float steps = static_cast<float>(n);
    const Lanes incrementStep = (frequency - increment) / steps;
    const Lanes squareStep = (squareTarget - squareAmplitude) / steps;
    const Lanes sawStep = (sawTarget - sawAmplitude) / steps;
    const Lanes zero{};
    const Lanes one = zero + 1.0f;
    alignas(16) float ys[kMaxRenderMany][kLanes];

    for (std::size_t i = 0; i < n; ++i) {
        increment += incrementStep;
        squareAmplitude += squareStep;
        sawAmplitude += sawStep;
        const Lanes inc = increment;

        Lanes square = nextSquare;
        Lanes ramp = nextRamp;
        phase += inc;

        Mask rise = ~high & (phase >= 0.5f);
        const Mask wrap = phase >= 1.0f;
        if (!AnyLane(rise | wrap)) {
            // No lane has an edge this sample (most samples): nothing to correct.
            nextSquare = zero + (high ? one : zero);
            nextRamp = zero + phase;
        } else {
            const Lanes t = (phase - 0.5f) / inc;
            square = rise ? square + 0.5f * t * t : square;
            Lanes newSquare = rise ? zero - 0.5f * (1.0f - t) * (1.0f - t) : zero;
            high |= rise;

            phase = wrap ? phase - 1.0f : phase;
            const Lanes u = phase / inc;
            const Lanes before = 0.5f * u * u;
            const Lanes after = 0.5f * (1.0f - u) * (1.0f - u);
            square = wrap ? square - before : square;
            ramp = wrap ? ramp - before : ramp;
            newSquare = wrap ? newSquare + after : newSquare;
            const Lanes newRamp = wrap ? zero + after : zero;
            high = wrap ? Mask{} : high;

            nextSquare = newSquare + (high ? one : zero);
            nextRamp = newRamp + phase;
        }

        Lanes squareValue;
        if constexpr (tones == Tones::kDark) {
            state = state + 2.0f * inc * (4.0f * (square - 0.5f) - state);
            squareValue = state;
        } else if constexpr (tones == Tones::kBright) {
            const Lanes bipolar = 2.0f * square - 1.0f;
            state = state + 2.0f * inc * (bipolar - state);
            squareValue = 0.5f * (bipolar - state);
        } else {
            const Lanes darkState = state + 2.0f * inc * (4.0f * (square - 0.5f) - state);
            const Lanes bipolar = 2.0f * square - 1.0f;
            const Lanes brightState = state + 2.0f * inc * (bipolar - state);
            state = dark ? darkState : brightState;
            squareValue = dark ? state : 0.5f * (bipolar - state);
        }
        const Lanes y = squareAmplitude * squareValue + sawAmplitude * (2.0f * ramp - 1.0f);
        Store(ys[i], y);
    }
    // Samples to rows, four at a time through a transpose where every lane is in use.
    std::size_t i = 0;
    if (used == kLanes) {
        for (; i + 4 <= n; i += 4) {
            Lanes r0, r1, r2, r3;
            std::memcpy(&r0, ys[i], sizeof r0);
            std::memcpy(&r1, ys[i + 1], sizeof r1);
            std::memcpy(&r2, ys[i + 2], sizeof r2);
            std::memcpy(&r3, ys[i + 3], sizeof r3);
            const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
            const Lanes t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
            const Lanes t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
            const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
            Store(outs[0] + i, __builtin_shufflevector(t0, t1, 0, 1, 4, 5));
            Store(outs[1] + i, __builtin_shufflevector(t0, t1, 2, 3, 6, 7));
            Store(outs[2] + i, __builtin_shufflevector(t2, t3, 0, 1, 4, 5));
            Store(outs[3] + i, __builtin_shufflevector(t2, t3, 2, 3, 6, 7));
        }
    }
    for (std::size_t k = 0; k < used; ++k)
        for (std::size_t j = i; j < n; ++j) outs[k][j] = ys[j][k];

    for (std::size_t k = 0; k < used; ++k) {
        DivideDownOscillator& o = *oscillators[k];
        // Land exactly on the targets, as Render does.
        o.increment_ = frequency[k];
        o.squareAmplitude_ = squareTarget[k];
        o.sawAmplitude_ = sawTarget[k];
        o.phase_ = phase[k];
        o.nextSquare_ = nextSquare[k];
        o.nextRamp_ = nextRamp[k];
        o.filterState_ = state[k];
        o.high_ = high[k] != 0;
    }
}

void DivideDownOscillator::RenderMany(const Job* jobs, std::size_t count, std::size_t n) noexcept {
    if (n == 0) return;
    if (n > kMaxRenderMany) {
        // Longer calls glide over their whole length, so they are not cut: one by one.
        for (std::size_t k = 0; k < count; ++k) {
            const Job& job = jobs[k];
            std::fill(job.out, job.out + n, 0.0f);
            job.oscillator->Render(job.frequency, job.squareAmplitude, job.sawAmplitude, job.tone, job.out,
                                   n);
        }
        return;
    }
    // Each lane is an oscillator of its own, so the lanes may take the jobs in any order: the dark
    // ones first, then the bright ones, leaves at most one group that needs both filters.
    constexpr std::size_t kMaxJobs = 64;
    for (std::size_t done = 0; done < count; done += kMaxJobs) {
        const std::size_t batch = std::min(kMaxJobs, count - done);
        const Job* order[kMaxJobs];
        std::size_t darkCount = 0;
        for (std::size_t k = 0; k < batch; ++k)
            if (jobs[done + k].tone == SquareTone::kDark) order[darkCount++] = &jobs[done + k];
        std::size_t placed = darkCount;
        for (std::size_t k = 0; k < batch; ++k)
            if (jobs[done + k].tone != SquareTone::kDark) order[placed++] = &jobs[done + k];
        for (std::size_t first = 0; first < batch; first += kLanes) {
            const std::size_t used = std::min(kLanes, batch - first);
            if (first + used <= darkCount) {
                RenderLanes<static_cast<int>(Tones::kDark)>(order + first, used, n);
            } else if (first >= darkCount) {
                RenderLanes<static_cast<int>(Tones::kBright)>(order + first, used, n);
            } else {
                RenderLanes<static_cast<int>(Tones::kMixed)>(order + first, used, n);
            }
        }
    }
}

} // namespace reson
