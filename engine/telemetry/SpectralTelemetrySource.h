#pragma once
// A 2048-point spectrum of a block of stereo samples: loudness, eight log-spaced bands, centroid,
// flatness, roll-off and up to sixteen peaks, each peak drawn as a grain. As a leading source it
// reads the particles stage's output scope (cloud engine mode 3); the analysis source embeds one
// to look at the master output. Every array is embedded: nothing is allocated.
#include <array>
#include <cstdint>

#include "VizTelemetryFrame.h"
#include "orvane.h"

namespace qvviz {

class SpectralTelemetrySource final : public rzviz::TelemetrySource {
public:
    static constexpr int kSize = 2048;
    static constexpr int kBins = kSize / 2;
    static constexpr int kMaxPeaks = 16;

    struct Peak {
        std::int32_t bin = 0;
        float magnitude = 0.0f;
        float phase = 0.0f;
    };

    SpectralTelemetrySource() noexcept;

    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext& context) noexcept override;
    // One grain per peak of the last analysis.
    void synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                          const rzviz::TelemetryContext& context) noexcept override;

    // Forgets the last analysis's peaks and balance and clears the frame's loudness, spectral
    // features, grains and heads (its schema version and material features stay).
    void resetFrameState(rzviz::VizTelemetryFrame& frame) noexcept;
    // Analyses the newest 2048 of n points (all of them, windowed over n, when fewer).
    void analyzeScope(const OrvaneScopePointC* points, int n, rzviz::VizTelemetryFrame& frame,
                      const rzviz::TelemetryContext& context) noexcept;
    // In-place forward transform of (re, im), input in bit-reversed order.
    void fft() noexcept;
    // Keeps the peaks in descending magnitude; equal magnitudes keep their arrival order.
    void insertPeak(std::int32_t bin, float magnitude, float phase) noexcept;

    OrvaneEngine* engine = nullptr;

    int peakCount() const noexcept { return peakCount_; }
    const Peak& peak(int i) const noexcept { return peaks_[static_cast<std::size_t>(i)]; }
    float balance() const noexcept { return balance_; }
    float normalizer() const noexcept { return normalizer_; }
    const std::array<float, kBins>& magnitudes() const noexcept { return magnitudes_; }
    std::array<float, kSize>& re() noexcept { return re_; }
    std::array<float, kSize>& im() noexcept { return im_; }

private:
    std::array<OrvaneScopePointC, kSize> scopeBuffer_{};
    std::array<float, kSize> re_{};
    std::array<float, kSize> im_{};
    std::array<float, kSize> window_{};
    std::array<float, kBins> twiddleCos_{};
    std::array<float, kBins> twiddleSin_{};
    std::array<std::int32_t, kSize> bitReverse_{};
    std::array<float, kBins> magnitudes_{};
    std::array<Peak, kMaxPeaks> peaks_{};
    std::array<rzviz::VizGrainT, kMaxPeaks> grains_{};
    std::int32_t peakCount_ = 0;
    float normalizer_ = 0.02f;
    float balance_ = 0.0f;
};

} // namespace qvviz
