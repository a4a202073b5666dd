/*
 * Turns audio drained from the ring into one telemetry frame. fill appends each chunk to a
 * circular history, unrolls it into time order and hands it to the spectral analysis. That step
 * must come first, because the smoothing, flux and material values below read the energy, bands
 * and flatness it leaves in the frame.
 */
#include "AnalysisTelemetrySource.h"
#include "FeatureClamp.h"

#include <algorithm>
#include <cmath>

namespace qvviz {

void AnalysisTelemetrySource::append(const float* left, const float* right, int count) noexcept {
    for (int i = 0; i < count; ++i) {
        history_[static_cast<std::size_t>(historyWrite_)] = {left[i], right[i]};
        historyWrite_ = (historyWrite_ + 1) % kHistory;
        historyCount_ = std::min(historyCount_ + 1, kHistory);
    }
}

void AnalysisTelemetrySource::linearizeHistory() noexcept {
    // Adding kHistory first keeps the unsigned subtraction from wrapping. With a write index of 10
    // and 10 frames held, start is 2048, which wraps to slot 0; with a full history it is slot 10,
    // the oldest frame.
    const std::uint64_t start = historyWrite_ + kHistory - static_cast<std::uint64_t>(historyCount_);
    for (int i = 0; i < historyCount_; ++i)
        linear_[static_cast<std::size_t>(i)] = history_[static_cast<std::size_t>((start + i) % kHistory)];
}

void AnalysisTelemetrySource::fill(rzviz::VizTelemetryFrame& frame,
                                   const rzviz::TelemetryContext& context) noexcept {
    frame.reset();
    if (!ring || !ring->armed()) return;

    // Catch up in chunks; the ring's drain stops at once when the plug-in closes the ring.
    bool drained = false;
    while (const int chunk = ring->drain(scratchL_.data(), scratchR_.data(), kHistory)) {
        append(scratchL_.data(), scratchR_.data(), chunk);
        drained = true;
    }
    if (!drained || historyCount_ < 2) return;

    linearizeHistory();
    spectral_.analyzeScope(linear_.data(), historyCount_, frame, context);
    spectral_.synthesizeGrains(frame, context);

    double sumL = 0.0, sumR = 0.0, sumLR = 0.0, sumMid = 0.0, sumSide = 0.0;
    for (int i = 0; i < historyCount_; ++i) {
        const double l = linear_[static_cast<std::size_t>(i)].left;
        const double r = linear_[static_cast<std::size_t>(i)].right;
        sumL += l * l;
        sumR += r * r;
        sumLR += l * r;
        const double mid = (l + r) / 2.0;
        const double side = (l - r) / 2.0;
        sumMid += mid * mid;
        sumSide += side * side;
    }

    const float dt = rzviz::effectiveDt(context);
    // Deriving the factor from dt keeps the smoothing speed independent of the frame rate: after
    // 0.045 s the fast envelope has covered about 63% of the gap.
    const float aFast = std::exp(-dt / 0.045f);
    const float aSlow = std::exp(-dt / 0.45f);
    const float e = frame.energy;
    fastEnvelope_ += (1.0f - aFast) * (e - fastEnvelope_);
    slowEnvelope_ += (1.0f - aSlow) * (e - slowEnvelope_);
    // The larger envelope wins, so loudness rises at the fast rate and falls at the slow one.
    frame.energy = clampf(std::max(fastEnvelope_, slowEnvelope_), 0.0f, 1.0f);

    float flux = 0.0f;
    // Only rising bands count: 0.2 to 0.5 adds 0.3, and the way back adds nothing.
    for (int j = 0; j < rzviz::kSpectrumBandCount; ++j) {
        const std::size_t b = static_cast<std::size_t>(j);
        flux += std::max(frame.spectrumBands[j] - previousBands_[b], 0.0f);
        previousBands_[b] = frame.spectrumBands[j];
    }

    const double total = sumMid + sumSide;
    // Identical channels give 0, opposite ones 1, and a single sounding channel 0.5. The threshold
    // avoids dividing by silence.
    frame.stereoWidth = total > 1e-12 ? clampf(static_cast<float>(sumSide / total), 0.0f, 1.0f) : 0.0f;
    const double scale = std::sqrt(sumL * sumR);
    frame.stereoCorrelation = scale > 1e-12 ? clampf(static_cast<float>(sumLR / scale), -1.0f, 1.0f) : 0.0f;

    frame.materialTransient =
        clampf(2.5f * (0.125f * flux) + 3.0f * std::max(fastEnvelope_ - slowEnvelope_, 0.0f), 0.0f, 1.0f);
    frame.materialHarmonic = clampf(1.0f - frame.spectralFlatness, 0.0f, 1.0f);
    frame.available |= rzviz::kMaterialFeatures;
}

} // namespace qvviz
