#pragma once
// The telemetry sources that read the engine's own state: live grains and tape heads, loop taps,
// and the fallback that merges a leading source with the analysis of what is heard.
#include <array>
#include <cstdint>

#include "VizTelemetryFrame.h"
#include "orvane.h"

namespace qvviz {

// The pan each of the three tape heads is drawn with.
inline constexpr std::array<float, 3> kQvHeadPan{0.0f, -0.6f, 0.6f};

// Live grains of the particles stage and its three heads (cloud engine modes 0 and 2).
class GranularTelemetrySource final : public rzviz::TelemetrySource {
public:
    static constexpr int kMaxGrains = 256;

    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext& context) noexcept override;
    void synthesizeGrains(rzviz::VizTelemetryFrame&, const rzviz::TelemetryContext&) noexcept override {}

    OrvaneEngine* engine = nullptr;

private:
    std::array<OrvaneGrainSnapshotC, kMaxGrains> staging_{};
    std::array<rzviz::VizGrainT, kMaxGrains> grains_{};
    std::array<rzviz::VizHeadT, 3> heads_{};
};

// The looping delay's taps: a head and a grain per tap (cloud engine mode 1).
class LoopTelemetrySource final : public rzviz::TelemetrySource {
public:
    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext& context) noexcept override;
    void synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                          const rzviz::TelemetryContext& context) noexcept override;

    OrvaneEngine* engine = nullptr;

private:
    std::array<OrvaneLoopTapC, 3> taps_{};
    std::array<rzviz::VizGrainT, 3> grains_{};
    std::array<rzviz::VizHeadT, 3> heads_{};
    std::int32_t tapCount_ = 0;
};

// The leading source's frame, with loudness, spectrum and material filled in from the analysis
// where the leader has none, and the analysis grains when the leader has no grains of its own.
class FallbackTelemetrySource final : public rzviz::TelemetrySource {
public:
    void fill(rzviz::VizTelemetryFrame& frame, const rzviz::TelemetryContext& context) noexcept override;
    void synthesizeGrains(rzviz::VizTelemetryFrame& frame,
                          const rzviz::TelemetryContext& context) noexcept override;

    rzviz::TelemetrySource* primary = nullptr;
    rzviz::TelemetrySource* secondary = nullptr;
    const rzviz::VizTelemetryFrame& primaryFrame() const noexcept { return frameA_; }
    const rzviz::VizTelemetryFrame& secondaryFrame() const noexcept { return frameB_; }

private:
    rzviz::VizTelemetryFrame frameA_;
    rzviz::VizTelemetryFrame frameB_;
};

// The engine's float head index as a whole number, halves away from zero (0 for NaN; saturated).
std::int32_t roundedHead(float head) noexcept;

} // namespace qvviz
