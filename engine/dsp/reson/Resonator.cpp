#include "reson/Resonator.h"

#include <algorithm>

#include "dspkit/CosineOscillator.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"
#include "reson/Tables.h"

namespace reson {

namespace {
constexpr float kHighestMode = 0.49f; // cycles per sample; modes above are parked here, silent
} // namespace

void Resonator::Init() noexcept { *this = Resonator{}; }

int Resonator::ComputeFilters() noexcept {
    float stiffness = dspkit::Interpolate(lut_stiffness, structure_, 256.0f);
    float q = 500.0f * dspkit::Interpolate(lut_exp_decades, damping_, 256.0f);

    // Bright, stiff structures lose high partials faster; brightness shapes how fast.
    const float oneMinusStructure = 1.0f - structure_;
    const float a2 = oneMinusStructure * oneMinusStructure;
    const float a4 = a2 * a2;
    const float brightnessAttenuation = a4 * a4;
    const float b = brightness_ * (1.0f - 0.2f * brightnessAttenuation);
    float qLoss = b * (2.0f - b) * 0.85f + 0.15f;
    const float qLossRate = structure_ * (2.0f - structure_) * 0.1f;

    float harmonic = frequency_;
    float stretch = 1.0f;
    int modes = 0;
    const int count = std::clamp(resolution_, 0, kMaxModes);
    for (int i = 0; i < count; ++i) {
        float partial = harmonic * stretch;
        // Written so that a NaN partial is parked too, keeping the filter states finite.
        if (partial < kHighestMode) {
            modes = i + 1;
        } else {
            partial = kHighestMode;
        }
        const float g = dspkit::TanMedium(partial);
        const float r = 1.0f / (1.0f + partial * q);
        filters_[static_cast<std::size_t>(i)].SetGR(g, r);

        stretch += stiffness;
        stiffness *= stiffness < 0.0f ? 0.93f : 0.98f;
        qLoss += qLossRate * (1.0f - qLoss);
        harmonic += frequency_;
        q *= qLoss;
    }
    return modes;
}

void Resonator::Process(const float* in, float* out, float* aux, std::size_t n) noexcept {
    const int modes = ComputeFilters();
    if (n == 0) return;

    const float positionStep = (position_ - previousPosition_) / static_cast<float>(n);
    float position = previousPosition_;

    if (modes < 1) {
        std::fill(out, out + n, 0.0f);
        std::fill(aux, aux + n, 0.0f);
        for (std::size_t s = 0; s < n; ++s) position += positionStep;
        previousPosition_ = position;
        return;
    }

    for (std::size_t s = 0; s < n; ++s) {
        position += positionStep;
        // Partial k is weighted by cos(2 pi k position): the pickup comb-filters the series.
        dspkit::CosineOscillator pickup;
        pickup.Init(position);
        const float input = in[s] * 0.125f;
        float odd = 0.0f;
        float even = 0.0f;
        for (int i = 0; i < modes; i += 2) {
            odd += pickup.Next() * filters_[static_cast<std::size_t>(i)].BandPass(input);
            even += pickup.Next() * filters_[static_cast<std::size_t>(i + 1)].BandPass(input);
        }
        out[s] = odd;
        aux[s] = even;
    }
    previousPosition_ = position;
}

} // namespace reson
