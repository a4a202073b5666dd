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

inline float ResonanceTamer::BandFilter::Process(float x) noexcept {
    const float d = x - ic2eq;
    const float bp = a1 * ic1eq + a2 * d;
    const float lp = ic2eq + a2 * ic1eq + a3 * d;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;
    return k * bp;
}

float ResonanceTamer::BandTargetGain(float envelope) noexcept {
    const float level = 20.0f * std::log10(std::fmax(envelope, 1e-9f)) + kThresholdDb;
    const float cut = level * kSlope;
    if (!(cut > 0.0f)) return 1.0f;
    return std::pow(10.0f, -std::fmin(cut, kMaxBandCutDb) / 20.0f);
}

void ResonanceTamer::processMultiband(float* left, float* right, int32_t frames, bool enabled) noexcept {
    if (!enabled) targetGain_.fill(1.0f); // fade every band back to unity

    for (int32_t n = 0; n < frames; ++n) {
        // Filter states would keep a non-finite sample forever; it enters as silence.
        const float xL = dspkit::Sanitize(left[n]);
        const float xR = dspkit::Sanitize(right[n]);
        float yL = xL;
        float yR = xR;
        for (size_t b = 0; b < static_cast<size_t>(kBands); ++b) {
            // Every band hears the input, not the previous band's output: the bands are parallel.
            const float bL = bandFiltersL_[b].Process(xL);
            const float bR = bandFiltersR_[b].Process(xR);
            const float e = std::fmax(std::fabs(bL), std::fabs(bR));
            envelope_[b] += (e - envelope_[b]) * (e > envelope_[b] ? attackCoef_ : releaseCoef_);
            bandGain_[b] += (targetGain_[b] - bandGain_[b]) * gainSmoothCoef_;
            yL += bL * (bandGain_[b] - 1.0f);
            yR += bR * (bandGain_[b] - 1.0f);
        }
        left[n] = yL;
        right[n] = yR;

        if (enabled && controlCounter_++ == kControlInterval - 1) {
            controlCounter_ = 0;
            for (size_t b = 0; b < static_cast<size_t>(kBands); ++b)
                targetGain_[b] = BandTargetGain(envelope_[b]);
        }
    }

    if (!enabled) {
        bool settled = true;
        for (float g : bandGain_) settled = settled && std::fabs(g - 1.0f) <= kUnityTolerance;
        if (settled) multibandActive_ = false;
    }
}

} // namespace Orvane
