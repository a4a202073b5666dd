#include "reson/DivideDownOscillator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "reson/DivideDownLanes.h"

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

namespace {
using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));
} // namespace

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
        for (std::size_t first = 0; first < batch;) {
            // Up to eight lanes where the processor has the wider unit, else four.
            const std::size_t left = batch - first;
            std::size_t used = std::min<std::size_t>(8, left);
            if (!RenderWideLanes(order + first, used, n, first + used <= darkCount, first >= darkCount)) {
                used = std::min<std::size_t>(4, left);
                RenderOscillatorGroup<Lanes, Mask>(order + first, used, n, first + used <= darkCount,
                                                   first >= darkCount);
            }
            first += used;
        }
    }
}

} // namespace reson
