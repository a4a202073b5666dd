#include "reson/Resonator.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dspkit/CosineOscillator.h"
#include "dspkit/FourSamples.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"
#include "reson/Tables.h"

// The filters of one sample are independent of each other, so four neighbouring modes step
// together in the lanes of a vector; the pickup-weighted sums of one mode's outputs are independent
// from sample to sample, so four samples are summed together. Each lane does the arithmetic of the
// plain per-mode, per-sample loop in the same order (the build forbids fusing or reassociating it),
// so the samples are the same to the bit.

namespace reson {

namespace {
constexpr float kHighestMode = 0.49f; // cycles per sample; modes above are parked here, silent

using Lanes = float __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;

using dspkit::LoadFour;
using dspkit::Splat;
using dspkit::StoreFour;
} // namespace

void Resonator::Init() noexcept { *this = Resonator{}; }

dspkit::Svf Resonator::filter(int index) const noexcept {
    const std::size_t i = static_cast<std::size_t>(index);
    dspkit::Svf f;
    f.SetGRH(bank_.g[i], bank_.r[i], bank_.h[i]);
    f.s1 = bank_.s1[i];
    f.s2 = bank_.s2[i];
    return f;
}

Resonator::Tuning Resonator::CurrentTuning() const noexcept {
    return {std::bit_cast<uint32_t>(frequency_), std::bit_cast<uint32_t>(structure_),
            std::bit_cast<uint32_t>(brightness_), std::bit_cast<uint32_t>(damping_), resolution_};
}

int Resonator::ComputeFilters() noexcept {
    // The same settings give the same coefficients: most calls of a held note change nothing.
    const Tuning tuning = CurrentTuning();
    if (tuned_ && tuning == tuning_) return tunedModes_;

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
        const std::size_t k = static_cast<std::size_t>(i);
        bank_.g[k] = g;
        bank_.r[k] = r;
        bank_.h[k] = 1.0f / (1.0f + r * g + g * g);

        stretch += stiffness;
        stiffness *= stiffness < 0.0f ? 0.93f : 0.98f;
        qLoss += qLossRate * (1.0f - qLoss);
        harmonic += frequency_;
        q *= qLoss;
    }
    tuned_ = true;
    tuning_ = tuning;
    tunedModes_ = modes;
    return modes;
}

const float* Resonator::StillWeights(float position, std::size_t active) noexcept {
    const uint32_t bits = std::bit_cast<uint32_t>(position);
    if (stillActive_ < active || stillPosition_ != bits) {
        // Partial k is weighted by cos(2 pi k position): the pickup comb-filters the series.
        dspkit::CosineOscillator pickup;
        pickup.Init(position);
        for (std::size_t i = 0; i < active; ++i) stillWeights_[i] = pickup.Next();
        stillPosition_ = bits;
        stillActive_ = active;
    }
    return stillWeights_.data();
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

    // The sums take the modes in pairs, so an odd count also rings the parked filter above it.
    const std::size_t active = (static_cast<std::size_t>(modes) + 1) & ~std::size_t{1};
    for (std::size_t done = 0; done < n; done += kChunk) {
        const std::size_t count = std::min(kChunk, n - done);
        ProcessChunk(in + done, out + done, aux + done, count, active, positionStep, position);
    }
    previousPosition_ = position;
}

template <std::size_t kGroups>
void Resonator::RingGroups(std::size_t first, const float* x, std::size_t n,
                           GroupSample (&band)[kMaxGroups][kChunk]) noexcept {
    Lanes g[kGroups], r[kGroups], h[kGroups], s1[kGroups], s2[kGroups];
    for (std::size_t j = 0; j < kGroups; ++j) {
        const std::size_t k = first + j * kLanes;
        g[j] = LoadFour(&bank_.g[k]);
        r[j] = LoadFour(&bank_.r[k]);
        h[j] = LoadFour(&bank_.h[k]);
        s1[j] = LoadFour(&bank_.s1[k]);
        s2[j] = LoadFour(&bank_.s2[k]);
    }
    for (std::size_t s = 0; s < n; ++s) {
        const Lanes input = Splat(x[s]);
        // Unrolled, so that the groups' states live in registers rather than in the arrays.
#pragma GCC unroll 4
        for (std::size_t j = 0; j < kGroups; ++j) {
            const Lanes high = (input - r[j] * s1[j] - g[j] * s1[j] - s2[j]) * h[j];
            const Lanes bandPass = g[j] * high + s1[j];
            const Lanes low = g[j] * bandPass + s2[j];
            s1[j] = g[j] * high + bandPass;
            s2[j] = g[j] * bandPass + low;
            band[first / kLanes + j][s] = bandPass;
        }
    }
    for (std::size_t j = 0; j < kGroups; ++j) {
        const std::size_t k = first + j * kLanes;
        StoreFour(&bank_.s1[k], s1[j]);
        StoreFour(&bank_.s2[k], s2[j]);
    }
}

namespace {

// Four samples of a group's four modes (one vector per sample) into one vector per mode.
inline void ModesOfFourSamples(const Lanes* samples, Lanes (&modes)[4]) noexcept {
    const Lanes t0 = __builtin_shufflevector(samples[0], samples[1], 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(samples[2], samples[3], 0, 4, 1, 5);
    const Lanes t2 = __builtin_shufflevector(samples[0], samples[1], 2, 6, 3, 7);
    const Lanes t3 = __builtin_shufflevector(samples[2], samples[3], 2, 6, 3, 7);
    modes[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    modes[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    modes[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    modes[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

} // namespace

DSPKIT_WIDE_CLONES void Resonator::ProcessChunk(const float* in, float* out, float* aux, std::size_t n,
                                                std::size_t active, float positionStep,
                                                float& position) noexcept {
    const std::size_t groups = (active + kLanes - 1) / kLanes;
    const std::size_t vectors = (n + kLanes - 1) / kLanes;

    // Each group's band-pass outputs, sample by sample (four modes to a vector); samples past n stay
    // finite and are not written out.
    alignas(16) GroupSample band[kMaxGroups][kChunk];
    for (std::size_t j = 0; j < groups; ++j)
        for (std::size_t s = n; s < vectors * kLanes; ++s) band[j][s] = Splat(0.0f);

    // A last group wider than the modes in use leaves its spare filters untouched.
    const std::size_t spareFrom = active;
    const std::size_t spareTo = groups * kLanes;
    float spare[2][kLanes] = {};
    for (std::size_t i = spareFrom; i < spareTo; ++i) {
        spare[0][i - spareFrom] = bank_.s1[i];
        spare[1][i - spareFrom] = bank_.s2[i];
    }

    // Up to three groups ring together over the chunk with their states held in registers: three
    // independent chains in flight, and no state stored and reloaded on every sample.
    float x[kChunk];
    for (std::size_t s = 0; s < n; ++s) x[s] = in[s] * 0.125f;
    std::size_t k = 0;
    for (; k + 3 * kLanes <= groups * kLanes; k += 3 * kLanes) RingGroups<3>(k, x, n, band);
    if (k + 2 * kLanes == groups * kLanes) RingGroups<2>(k, x, n, band);
    if (k + kLanes == groups * kLanes) RingGroups<1>(k, x, n, band);

    for (std::size_t i = spareFrom; i < spareTo; ++i) {
        bank_.s1[i] = spare[0][i - spareFrom];
        bank_.s2[i] = spare[1][i - spareFrom];
    }

    // The modes are summed in pairs (odd and even outputs) in mode order for every sample; four
    // samples at a time, each group's block of four samples turned into one vector per mode.
    alignas(16) float oddOut[kChunk];
    alignas(16) float evenOut[kChunk];
    if (positionStep == 0.0f) {
        // The pickup stands still: one set of weights for every sample.
        for (std::size_t s = 0; s < n; ++s) position += positionStep;
        const float* weights = StillWeights(position, active);
        for (std::size_t v = 0; v < vectors; ++v) {
            Lanes odd = Splat(0.0f);
            Lanes even = Splat(0.0f);
            for (std::size_t j = 0; j < groups; ++j) {
                Lanes modes[4];
                ModesOfFourSamples(&band[j][v * kLanes], modes);
                for (std::size_t m = 0; m < kLanes && j * kLanes + m < active; m += 2) {
                    odd += Splat(weights[j * kLanes + m]) * modes[m];
                    even += Splat(weights[j * kLanes + m + 1]) * modes[m + 1];
                }
            }
            StoreFour(oddOut + v * kLanes, odd);
            StoreFour(evenOut + v * kLanes, even);
        }
    } else {
        // The pickup glides: each sample's weights run from its own oscillator, four samples at once.
        alignas(16) float coefficient[kChunk] = {};
        alignas(16) float previous[kChunk] = {};
        alignas(16) float current[kChunk];
        std::fill(current, current + kChunk, 0.5f);
        for (std::size_t s = 0; s < n; ++s) {
            position += positionStep;
            dspkit::CosineOscillator pickup;
            pickup.Init(position);
            coefficient[s] = pickup.coefficient();
            previous[s] = pickup.y1();
            current[s] = pickup.y0();
        }
        const Lanes half = Splat(0.5f);
        for (std::size_t v = 0; v < vectors; ++v) {
            const Lanes c = LoadFour(coefficient + v * kLanes);
            Lanes y1 = LoadFour(previous + v * kLanes);
            Lanes y0 = LoadFour(current + v * kLanes);
            Lanes odd = Splat(0.0f);
            Lanes even = Splat(0.0f);
            for (std::size_t j = 0; j < groups; ++j) {
                Lanes modes[4];
                ModesOfFourSamples(&band[j][v * kLanes], modes);
                for (std::size_t m = 0; m < kLanes && j * kLanes + m < active; m += 2) {
                    // As CosineOscillator::Next: the value, then one step.
                    Lanes y = c * y0 - y1;
                    odd += (y0 + half) * modes[m];
                    y1 = y0;
                    y0 = y;
                    y = c * y0 - y1;
                    even += (y0 + half) * modes[m + 1];
                    y1 = y0;
                    y0 = y;
                }
            }
            StoreFour(oddOut + v * kLanes, odd);
            StoreFour(evenOut + v * kLanes, even);
        }
    }
    std::copy(oddOut, oddOut + n, out);
    std::copy(evenOut, evenOut + n, aux);
}

} // namespace reson
