#pragma once
// The analysis of what is actually heard: drains the plug-in's analysis ring, keeps the newest
// 2048 stereo frames and reports their spectrum, peak grains, smoothed loudness, spectral flux,
// stereo width and correlation. The history, envelopes and last bands persist across builds and
// rings; a build that drains nothing reports nothing (and lets nothing decay).
#include <array>
#include <cstdint>

#include "SpectralTelemetrySource.h"
#include "StereoPushBuffer.h"
#include "VizTelemetryFrame.h"

namespace qvviz {

class AnalysisTelemetrySource final : public rzviz::TelemetrySource {
public:
    static constexpr int kHistory = SpectralTelemetrySource::kSize;

    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext& context) noexcept override;
    // The grains are made inside fill.
    void synthesizeGrains(rzviz::VizTelemetryFrame&, const rzviz::TelemetryContext&) noexcept override {}

    // Appends count frames to the circular history.
    void append(const float* left, const float* right, int count) noexcept;
    // The history in time order, oldest first, into the linear array.
    void linearizeHistory() noexcept;

    AnalysisPushBuffer* ring = nullptr;

    int historyCount() const noexcept { return historyCount_; }
    const std::array<OrvaneScopePointC, kHistory>& linear() const noexcept { return linear_; }
    const SpectralTelemetrySource& spectral() const noexcept { return spectral_; }

private:
    SpectralTelemetrySource spectral_;
    std::array<float, kHistory> scratchL_{};
    std::array<float, kHistory> scratchR_{};
    std::array<OrvaneScopePointC, kHistory> history_{};
    std::array<OrvaneScopePointC, kHistory> linear_{};
    std::array<float, rzviz::kSpectrumBandCount> previousBands_{};
    std::uint64_t historyWrite_ = 0;
    std::int32_t historyCount_ = 0;
    float fastEnvelope_ = 0.0f;
    float slowEnvelope_ = 0.0f;
};

} // namespace qvviz
