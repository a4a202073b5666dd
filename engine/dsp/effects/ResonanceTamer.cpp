// Resonance tamer: lifecycle, mask handling and the multiband stage.
#include "effects/ResonanceTamer.h"

#include "dspkit/SampleRate.h"

#include <cmath>

#include "dspkit/Math.h"
#include "pffft.h"

namespace Orvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kBandCentresHz[ResonanceTamer::kBands] = {110.0f, 250.0f, 550.0f, 1200.0f, 2700.0f, 6000.0f};
constexpr float kBandDamping = 0.71428573f; // 1 / Q with Q = 1.4
constexpr int32_t kControlInterval = 32;    // frames between gain-target updates
constexpr float kThresholdDb = 24.0f;       // -24 dBFS
constexpr float kSlope = 0.6666666f;        // 3:1
constexpr float kMaxBandCutDb = 9.0f;
constexpr float kUnityTolerance = 0.0001f;

float OnePoleCoefficient(float seconds, float sampleRate) {
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * sampleRate)));
}

} // namespace

ResonanceTamer::~ResonanceTamer() {
    pffft_destroy_setup(fftSetup_);
    pffft_aligned_free(fftWork_);
    pffft_aligned_free(spectrumL_);
    pffft_aligned_free(spectrumR_);
    pffft_aligned_free(timeScratch_);
}

void ResonanceTamer::SetBit(uint32_t bit, bool on) noexcept {
    // Read-modify-write, so the two switches can be flipped from different threads.
    if (on) {
        mask_.fetch_or(bit);
    } else {
        mask_.fetch_and(~bit);
    }
}

void ResonanceTamer::Prepare(double sampleRate) {
    const auto rate = static_cast<float>(sampleRate);
    sampleRate_ = static_cast<float>(dspkit::UsableSampleRate(rate));

    for (int32_t b = 0; b < kBands; ++b) {
        const float fc = std::fmin(0.45f * sampleRate_, kBandCentresHz[b]);
        BandFilter f{};
        f.g = static_cast<float>(std::tan(kPi * fc / sampleRate_));
        f.k = kBandDamping;
        f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
        f.a2 = f.g * f.a1;
        f.a3 = f.g * f.a2;
        bandFiltersL_[static_cast<size_t>(b)] = f;
        bandFiltersR_[static_cast<size_t>(b)] = f;
    }
    attackCoef_ = OnePoleCoefficient(0.005f, sampleRate_);
    releaseCoef_ = OnePoleCoefficient(0.15f, sampleRate_);
    gainSmoothCoef_ = OnePoleCoefficient(0.01f, sampleRate_);
    ResetMultiband();

    if (!spectralAllocated_) AllocateSpectral();
    if (fftSetup_ == nullptr) CreateTransform();
    wetStep_ = 1.0f / (0.05f * sampleRate_); // 50 ms ramp
    ResetSpectral();
    spectralActive_ = false;
}

void ResonanceTamer::ResetMultiband() noexcept {
    for (int32_t b = 0; b < kBands; ++b) {
        const auto i = static_cast<size_t>(b);
        bandFiltersL_[i].ic1eq = bandFiltersL_[i].ic2eq = 0.0f;
        bandFiltersR_[i].ic1eq = bandFiltersR_[i].ic2eq = 0.0f;
        envelope_[i] = 0.0f;
        bandGain_[i] = targetGain_[i] = 1.0f;
    }
    controlCounter_ = 0;
    multibandActive_ = false;
}

void ResonanceTamer::Process(float* left, float* right, int32_t frames) noexcept {
    const uint32_t mask = mask_.load(std::memory_order_relaxed);
    const bool multibandOn = (mask & kMultibandBit) != 0;
    const bool spectralOn = (mask & kSpectralBit) != 0 && fftSetup_ != nullptr;

    if (multibandOn && !multibandActive_) {
        ResetMultiband();
        multibandActive_ = true;
    }
    if (spectralOn && !spectralActive_) {
        ResetSpectral();
        spectralActive_ = true;
    }
    if (frames < 1 || left == nullptr || right == nullptr) return;
    if (multibandActive_) processMultiband(left, right, frames, multibandOn);
    if (spectralActive_) processSpectral(left, right, frames, spectralOn);
}

float ResonanceTamer::BandTargetGain(float envelope) noexcept {
    const float level = 20.0f * std::log10(std::fmax(envelope, 1e-9f)) + kThresholdDb;
    const float cut = level * kSlope;
    if (!(cut > 0.0f)) return 1.0f;
    return std::pow(10.0f, -std::fmin(cut, kMaxBandCutDb) / 20.0f);
}

namespace {

using Float4 = float __attribute__((vector_size(16)));

inline Float4 Splat(float v) noexcept { return Float4{v, v, v, v}; }

// The six bands of one channel in two lane groups: bands 0-3, then bands 4-5 and two idle lanes
// whose coefficients are 0 (their states stay 0 and nothing reads them).
struct BandLanes {
    Float4 a1[2], a2[2], a3[2], k[2], ic1[2], ic2[2];
};

template <typename Filters> BandLanes LoadLanes(const Filters& filters) noexcept {
    BandLanes lanes{};
    for (size_t b = 0; b < filters.size(); ++b) {
        const size_t g = b / 4, l = b % 4;
        lanes.a1[g][l] = filters[b].a1;
        lanes.a2[g][l] = filters[b].a2;
        lanes.a3[g][l] = filters[b].a3;
        lanes.k[g][l] = filters[b].k;
        lanes.ic1[g][l] = filters[b].ic1eq;
        lanes.ic2[g][l] = filters[b].ic2eq;
    }
    return lanes;
}

template <typename Filters> void StoreStates(const BandLanes& lanes, Filters& filters) noexcept {
    for (size_t b = 0; b < filters.size(); ++b) {
        filters[b].ic1eq = lanes.ic1[b / 4][b % 4];
        filters[b].ic2eq = lanes.ic2[b / 4][b % 4];
    }
}

// One step of every band filter of a lane group (trapezoidal state-variable filters; k times the
// band-pass output has unity gain at the centre).
inline Float4 StepBands(BandLanes& f, size_t g, Float4 x) noexcept {
    const Float4 d = x - f.ic2[g];
    const Float4 bp = f.a1[g] * f.ic1[g] + f.a2[g] * d;
    const Float4 lp = f.ic2[g] + f.a2[g] * f.ic1[g] + f.a3[g] * d;
    f.ic1[g] = Splat(2.0f) * bp - f.ic1[g];
    f.ic2[g] = Splat(2.0f) * lp - f.ic2[g];
    return f.k[g] * bp;
}

inline Float4 Abs(Float4 x) noexcept { return x < Splat(0.0f) ? -x : x; }

} // namespace

// The twelve band filters, envelopes and gain smoothers run four lanes at a time; each lane does
// exactly the scalar arithmetic, and the band contributions are summed in band order as before,
// so the output is unchanged to the bit.
void ResonanceTamer::processMultiband(float* left, float* right, int32_t frames, bool enabled) noexcept {
    if (!enabled) targetGain_.fill(1.0f); // fade every band back to unity

    BandLanes filtersL = LoadLanes(bandFiltersL_);
    BandLanes filtersR = LoadLanes(bandFiltersR_);
    Float4 envelope[2] = {}, gain[2] = {}, target[2] = {};
    for (size_t b = 0; b < static_cast<size_t>(kBands); ++b) {
        envelope[b / 4][b % 4] = envelope_[b];
        gain[b / 4][b % 4] = bandGain_[b];
        target[b / 4][b % 4] = targetGain_[b];
    }
    const Float4 attack = Splat(attackCoef_), release = Splat(releaseCoef_), smooth = Splat(gainSmoothCoef_);

    for (int32_t n = 0; n < frames; ++n) {
        // Filter states would keep a non-finite sample forever; it enters as silence.
        const float xL = dspkit::Sanitize(left[n]);
        const float xR = dspkit::Sanitize(right[n]);
        Float4 shareL[2], shareR[2];
        for (size_t g = 0; g < 2; ++g) {
            // Every band hears the input, not the previous band's output: the bands are parallel.
            const Float4 bL = StepBands(filtersL, g, Splat(xL));
            const Float4 bR = StepBands(filtersR, g, Splat(xR));
            const Float4 aL = Abs(bL), aR = Abs(bR);
            const Float4 e = (aL > aR || aR != aR) ? aL : aR; // fmax, NaN included
            envelope[g] += (e - envelope[g]) * (e > envelope[g] ? attack : release);
            gain[g] += (target[g] - gain[g]) * smooth;
            shareL[g] = bL * (gain[g] - Splat(1.0f));
            shareR[g] = bR * (gain[g] - Splat(1.0f));
        }
        float yL = xL;
        float yR = xR;
        for (size_t b = 0; b < static_cast<size_t>(kBands); ++b) {
            yL += shareL[b / 4][b % 4];
            yR += shareR[b / 4][b % 4];
        }
        left[n] = yL;
        right[n] = yR;

        if (enabled && controlCounter_++ == kControlInterval - 1) {
            controlCounter_ = 0;
            for (size_t b = 0; b < static_cast<size_t>(kBands); ++b) {
                targetGain_[b] = BandTargetGain(envelope[b / 4][b % 4]);
                target[b / 4][b % 4] = targetGain_[b];
            }
        }
    }

    StoreStates(filtersL, bandFiltersL_);
    StoreStates(filtersR, bandFiltersR_);
    for (size_t b = 0; b < static_cast<size_t>(kBands); ++b) {
        envelope_[b] = envelope[b / 4][b % 4];
        bandGain_[b] = gain[b / 4][b % 4];
    }

    if (!enabled) {
        bool settled = true;
        for (float g : bandGain_) settled = settled && std::fabs(g - 1.0f) <= kUnityTolerance;
        if (settled) multibandActive_ = false;
    }
}

} // namespace Orvane
