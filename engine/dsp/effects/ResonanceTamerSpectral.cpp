// Resonance tamer: the spectral stage. A 1024-point STFT with a square-root Hann window on analysis
// and synthesis at hop 256; bins that stand out from their neighbourhood are cut.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dspkit/Math.h"
#include "effects/ResonanceTamer.h"
#include "pffft.h"

namespace Orvane {

namespace {

constexpr size_t kN = ResonanceTamer::kFftSize;
constexpr size_t kHop = ResonanceTamer::kHop;
constexpr size_t kBins = ResonanceTamer::kBins;
constexpr size_t kOverlapSize = kN + kHop;
constexpr int32_t kStartupFrames = ResonanceTamer::kFftSize; // the processed signal's latency
constexpr float kLowestCutHz = 40.0f;
constexpr float kPeakThresholdDb = 6.0f;
constexpr float kCutPerExcessDb = 0.8f;
constexpr float kMaxBinCutDb = 18.0f;
constexpr float kReleasePerHop = 0.85f;
constexpr float kFullScaleDb = 60.205997f; // 20 log10(1024): a full-scale sine's bin level
constexpr float kFloorDb = -80.0f;
// Backward transform's factor 1/1024 times the 1/2 that undoes four overlapping squared windows.
constexpr float kSynthesisScale = 1.0f / 2048.0f;

} // namespace

void ResonanceTamer::AllocateSpectral() {
    window_.resize(kN);
    for (size_t i = 0; i < kN; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * static_cast<double>(i) / kN);
        window_[i] = static_cast<float>(std::sqrt(hann)); // periodic, so squared windows overlap-add flat
    }
    inputL_.assign(kN, 0.0f);
    inputR_.assign(kN, 0.0f);
    overlapL_.assign(kOverlapSize, 0.0f);
    overlapR_.assign(kOverlapSize, 0.0f);
    binPower_.assign(kBins, 0.0f);
    binReductionDb_.assign(kBins, 0.0f);
    powerPrefix_.assign(kBins + 1, 0.0);
    spectralAllocated_ = true;
}

void ResonanceTamer::CreateTransform() noexcept {
    fftSetup_ = pffft_new_setup(kFftSize, PFFFT_REAL);
    float** buffers[] = {&fftWork_, &spectrumL_, &spectrumR_, &timeScratch_};
    bool complete = fftSetup_ != nullptr;
    for (float** b : buffers) {
        if (*b == nullptr) *b = static_cast<float*>(pffft_aligned_malloc(kN * sizeof(float)));
        complete = complete && *b != nullptr;
    }
    if (!complete) {
        // Without every piece the spectral stage stays off; the multiband stage is unaffected.
        pffft_destroy_setup(fftSetup_);
        fftSetup_ = nullptr;
    }
}

void ResonanceTamer::ResetSpectral() noexcept {
    std::fill(inputL_.begin(), inputL_.end(), 0.0f);
    std::fill(inputR_.begin(), inputR_.end(), 0.0f);
    std::fill(overlapL_.begin(), overlapL_.end(), 0.0f);
    std::fill(overlapR_.begin(), overlapR_.end(), 0.0f);
    std::fill(binReductionDb_.begin(), binReductionDb_.end(), 0.0f);
    hopPos_ = 0;
    startupCountdown_ = kStartupFrames;
    wet_ = 0.0f;
}

float ResonanceTamer::PeakCutDb(float binPower, double neighbourMean) noexcept {
    const float level = 10.0f * std::log10(std::fmax(binPower, 1e-20f));
    const auto excess = static_cast<float>(level - 10.0 * std::log10(neighbourMean) - kPeakThresholdDb);
    if (level - kFullScaleDb > kFloorDb && excess > 0.0f)
        return std::fmin(excess * kCutPerExcessDb, kMaxBinCutDb);
    return 0.0f;
}

void ResonanceTamer::processSpectral(float* left, float* right, int32_t frames, bool enabled) noexcept {
    if (!enabled && wet_ <= 0.0f) {
        spectralActive_ = false;
        return;
    }
    for (int32_t n = 0; n < frames; ++n) {
        if (startupCountdown_ > 0) {
            --startupCountdown_;
        } else if (enabled) {
            wet_ = std::fmin(1.0f, wet_ + wetStep_);
        } else {
            wet_ = std::fmax(0.0f, wet_ - wetStep_);
        }
        const auto pos = static_cast<size_t>(hopPos_);
        const float xL = left[n];
        const float xR = right[n];
        // The analysis history must stay finite: one bad sample would poison four frames' spectra.
        inputL_[kN - kHop + pos] = dspkit::Sanitize(xL);
        inputR_[kN - kHop + pos] = dspkit::Sanitize(xR);
        left[n] = xL + (overlapL_[pos] - xL) * wet_;
        right[n] = xR + (overlapR_[pos] - xR) * wet_;
        if (++hopPos_ == ResonanceTamer::kHop) {
            hopPos_ = 0;
            spectralFrame();
        }
    }
    if (!enabled && wet_ <= 0.0f) spectralActive_ = false;
}

void ResonanceTamer::spectralFrame() noexcept {
    for (size_t i = 0; i < kN; ++i) timeScratch_[i] = inputL_[i] * window_[i];
    pffft_transform_ordered(fftSetup_, timeScratch_, spectrumL_, fftWork_, PFFFT_FORWARD);
    for (size_t i = 0; i < kN; ++i) timeScratch_[i] = inputR_[i] * window_[i];
    pffft_transform_ordered(fftSetup_, timeScratch_, spectrumR_, fftWork_, PFFFT_FORWARD);

    // Ordered layout: DC and Nyquist share the first pair, then (re, im) of bins 1..511.
    const float* L = spectrumL_;
    const float* R = spectrumR_;
    binPower_[0] = L[0] * L[0] + R[0] * R[0];
    binPower_[kBins - 1] = L[1] * L[1] + R[1] * R[1];
    for (size_t m = 1; m < kBins - 1; ++m)
        binPower_[m] = L[2 * m] * L[2 * m] + L[2 * m + 1] * L[2 * m + 1] + R[2 * m] * R[2 * m] +
                       R[2 * m + 1] * R[2 * m + 1];
    powerPrefix_[0] = 0.0;
    for (size_t m = 0; m < kBins; ++m) powerPrefix_[m + 1] = powerPrefix_[m] + binPower_[m];

    // A bin is compared with the mean of a neighbourhood about a third of its frequency wide (at
    // least 8 bins each side), leaving out its own +-2 bins so a peak's skirt does not hide it.
    const float firstCutBin = kLowestCutHz * static_cast<float>(kN) / sampleRate_;
    std::array<float, kBins> gains;
    for (size_t m = 0; m < kBins; ++m) {
        float cut = 0.0f;
        if (static_cast<float>(m) >= firstCutBin) {
            const auto mi = static_cast<int32_t>(m);
            const int32_t w = std::max(8, mi / 3);
            const int32_t lo = std::max(0, mi - w);
            const int32_t hi = std::min(ResonanceTamer::kBins - 1, mi + w);
            const int32_t innerLo = std::max(lo, mi - 2);
            const int32_t innerHi = std::min(hi, mi + 2);
            const double sum =
                (powerPrefix_[static_cast<size_t>(hi + 1)] - powerPrefix_[static_cast<size_t>(lo)]) -
                (powerPrefix_[static_cast<size_t>(innerHi + 1)] - powerPrefix_[static_cast<size_t>(innerLo)]);
            int32_t count = (hi - lo) - (innerHi - innerLo);
            if (count < 2) count = 1;
            cut = PeakCutDb(binPower_[m], std::max(1e-20, sum / count));
        }
        // Instant attack, release by a fixed factor per hop. A cut that is still called for holds:
        // releasing whenever the target merely equals the current cut would flip a steady peak's cut
        // between c and 0.85 c every hop, a flutter at the hop rate.
        binReductionDb_[m] = std::max(cut, binReductionDb_[m] * kReleasePerHop);
        gains[m] = std::pow(10.0f, -binReductionDb_[m] / 20.0f);
    }

    resynthesise(spectrumL_, overlapL_.data(), inputL_.data(), gains.data());
    resynthesise(spectrumR_, overlapR_.data(), inputR_.data(), gains.data());
}

void ResonanceTamer::resynthesise(float* spectrum, float* overlap, float* input,
                                  const float* gains) noexcept {
    spectrum[0] *= gains[0];
    spectrum[1] *= gains[kBins - 1];
    for (size_t m = 1; m < kBins - 1; ++m) {
        spectrum[2 * m] *= gains[m];
        spectrum[2 * m + 1] *= gains[m];
    }
    pffft_transform_ordered(fftSetup_, spectrum, timeScratch_, fftWork_, PFFFT_BACKWARD);

    std::memmove(overlap, overlap + kHop, kN * sizeof(float));
    std::fill(overlap + kN, overlap + kOverlapSize, 0.0f);
    for (size_t i = 0; i < kN; ++i) overlap[i] += timeScratch_[i] * window_[i] * kSynthesisScale;
    std::memmove(input, input + kHop, (kN - kHop) * sizeof(float));
}

} // namespace Orvane
