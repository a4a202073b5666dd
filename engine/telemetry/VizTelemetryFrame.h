#pragma once
// The frame a telemetry source fills once per drawn picture, and the source interface. Grain and
// head records have exactly the byte layout the editor reads (QvVizGrainC, QvVizHeadC), so a
// build can copy them out without conversion.
#include <cstdint>

namespace rzviz {

struct VizGrainT {
    float position = 0.0f;
    float phase = 0.0f;
    float amplitude = 0.0f;
    float pan = 0.0f;
    float size = 0.0f;
    std::int32_t head = 0;
    float pitch_ratio = 1.0f;
};

struct VizHeadT {
    std::int32_t slot = 0;
    bool active = false;
    float position = 0.0f;
    float velocity = 0.0f;
    float pan = 0.0f;
};

inline constexpr std::uint32_t kSpectralFeatures = 1u; // bands, centroid, flatness, roll-off
inline constexpr std::uint32_t kMaterialFeatures = 4u; // transient, harmonic, stereo width and correlation
inline constexpr int kSpectrumBandCount = 8;

struct VizTelemetryFrame {
    std::int32_t schemaVersion = 1;
    std::uint32_t available = 0;
    const VizGrainT* grains = nullptr; // into the storage of the source (or router) that set it
    std::uint64_t grainCount = 0;
    const VizHeadT* heads = nullptr;
    std::uint64_t headCount = 0;
    float energy = 0.0f;
    float spectrumBands[kSpectrumBandCount] = {};
    float spectralCentroid = 0.0f;
    float spectralFlatness = 0.0f;
    float spectralRolloff = 0.0f;
    float materialTransient = 0.0f;
    float materialHarmonic = 0.0f;
    float stereoWidth = 0.0f;
    float stereoCorrelation = 0.0f;

    void reset() noexcept { *this = VizTelemetryFrame{}; }
    void copySpectralFeaturesFrom(const VizTelemetryFrame& other) noexcept;
    void copyMaterialFeaturesFrom(const VizTelemetryFrame& other) noexcept;
};

inline void VizTelemetryFrame::copySpectralFeaturesFrom(const VizTelemetryFrame& other) noexcept {
    for (int j = 0; j < kSpectrumBandCount; ++j) spectrumBands[j] = other.spectrumBands[j];
    spectralCentroid = other.spectralCentroid;
    spectralFlatness = other.spectralFlatness;
    spectralRolloff = other.spectralRolloff;
}

inline void VizTelemetryFrame::copyMaterialFeaturesFrom(const VizTelemetryFrame& other) noexcept {
    materialTransient = other.materialTransient;
    materialHarmonic = other.materialHarmonic;
    stereoWidth = other.stereoWidth;
    stereoCorrelation = other.stereoCorrelation;
}

struct TelemetryContext {
    float dt = 0.0f;         // seconds since the previous build, as the caller says
    float sampleRate = 0.0f; // Hz
    std::int32_t cloudEngineMode = 0;
    float salt = 0.0f;
};

// Smoothing never trusts a dt that is not a finite positive number.
inline float effectiveDt(const TelemetryContext& context) noexcept {
    const float dt = context.dt;
    return (dt > 0.0f && dt <= 3.4e38f) ? dt : 1.0f / 60.0f;
}

// The caller resets the frame, then calls fill and synthesizeGrains with the same context. A
// source points the frame's grains and heads at arrays it owns (valid until its next fill) and
// sets only the fields it knows.
class TelemetrySource {
public:
    virtual ~TelemetrySource() = default;
    virtual void fill(VizTelemetryFrame& frame, const TelemetryContext& context) noexcept = 0;
    virtual void synthesizeGrains(VizTelemetryFrame& frame, const TelemetryContext& context) noexcept = 0;
};

} // namespace rzviz
