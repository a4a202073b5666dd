#pragma once
// Keeps ringing resonator partials from piling up, with two stages switched by a bit mask:
// - multiband (bit value 2): six fixed band-passes with peak envelopes drive a 3:1 cut of at most
//   9 dB above -24 dBFS on each band's share of the signal (a six-band dynamic equaliser);
// - spectral (bit value 4): a 1024-point STFT at hop 256 cuts bins that stand more than 6 dB above
//   their neighbourhood by up to 18 dB, with instant attack and a per-hop release. Its output lags
//   by 1024 frames, so switching it fades in over 50 ms after a 1024-frame wait.
// A stage that is switched off keeps running until it has faded out.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

struct PFFFT_Setup;

namespace Orvane {

class ResonanceTamer {
public:
    static constexpr uint32_t kMultibandBit = 2;
    static constexpr uint32_t kSpectralBit = 4;
    static constexpr int32_t kBands = 6;
    static constexpr int32_t kFftSize = 1024;
    static constexpr int32_t kHop = 256;
    static constexpr int32_t kBins = kFftSize / 2 + 1;

    ResonanceTamer() = default;
    ~ResonanceTamer();
    ResonanceTamer(const ResonanceTamer&) = delete;
    ResonanceTamer& operator=(const ResonanceTamer&) = delete;

    // Computes coefficients and resets both stages to inactive. The first call also sets up the
    // transform and its buffers (the only allocation); without a transform the spectral bit is ignored.
    void Prepare(double sampleRate);

    // Processes a stereo block in place. Reads the mask once. Allocates nothing.
    void Process(float* left, float* right, int32_t frames) noexcept;

    // Mask controls, safe from any thread. SetMask keeps only the two stage bits.
    void SetMask(uint32_t mask) noexcept { mask_.store(mask & (kMultibandBit | kSpectralBit)); }
    void SetMultiband(bool on) noexcept { SetBit(kMultibandBit, on); }
    void SetSpectral(bool on) noexcept { SetBit(kSpectralBit, on); }
    uint32_t Mask() const noexcept { return mask_.load(); }

    // Gain of a band whose peak envelope is at the given level: 3:1 above -24 dBFS, at most 9 dB.
    static float BandTargetGain(float envelope) noexcept;
    // Cut in dB of a bin of the given power whose neighbours average neighbourMean.
    static float PeakCutDb(float binPower, double neighbourMean) noexcept;

    // Read-outs for telemetry and tests.
    bool MultibandActive() const noexcept { return multibandActive_; }
    bool SpectralActive() const noexcept { return spectralActive_; }
    bool HasTransform() const noexcept { return fftSetup_ != nullptr; }
    float BandGain(int32_t band) const noexcept { return bandGain_[static_cast<size_t>(band)]; }
    float Wet() const noexcept { return wet_; }
    float BinReductionDb(int32_t bin) const noexcept {
        return binReductionDb_.empty() ? 0.0f : binReductionDb_[static_cast<size_t>(bin)];
    }

private:
    // Trapezoidal state-variable filter; k * band-pass output has unity gain at the centre.
    struct BandFilter {
        float g, k, a1, a2, a3;
        float ic1eq, ic2eq;
    };

    void SetBit(uint32_t bit, bool on) noexcept;
    void ResetMultiband() noexcept;
    void ResetSpectral() noexcept;
    void AllocateSpectral();
    void CreateTransform() noexcept;
    void processMultiband(float* left, float* right, int32_t frames, bool enabled) noexcept;
    void processSpectral(float* left, float* right, int32_t frames, bool enabled) noexcept;
    void spectralFrame() noexcept;
    void resynthesise(float* spectrum, float* overlap, float* input, const float* gains) noexcept;

    std::array<BandFilter, kBands> bandFiltersL_{};
    std::array<BandFilter, kBands> bandFiltersR_{};
    std::array<float, kBands> envelope_{};
    std::array<float, kBands> bandGain_{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, kBands> targetGain_{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float attackCoef_ = 0.0f;
    float releaseCoef_ = 0.0f;
    float gainSmoothCoef_ = 0.0f;
    int32_t controlCounter_ = 0;
    bool multibandActive_ = false;

    PFFFT_Setup* fftSetup_ = nullptr;
    float* fftWork_ = nullptr;
    float* spectrumL_ = nullptr;
    float* spectrumR_ = nullptr;
    float* timeScratch_ = nullptr;
    bool spectralAllocated_ = false;
    std::vector<float> window_;
    std::vector<float> inputL_, inputR_;
    std::vector<float> overlapL_, overlapR_;
    std::vector<float> binPower_;
    std::vector<float> binReductionDb_;
    std::vector<double> powerPrefix_;
    int32_t hopPos_ = 0;
    int32_t startupCountdown_ = 0;
    bool spectralActive_ = false;
    float wet_ = 0.0f;
    float wetStep_ = 0.0f;
    float sampleRate_ = 48000.0f;

    std::atomic<uint32_t> mask_{0};
};

} // namespace Orvane
