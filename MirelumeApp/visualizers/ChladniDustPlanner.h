#pragma once
// The Chladni dust skin apart from the GPU: how many grains lie on the plate and when they are
// scattered afresh, the settling time after each seeding, the scatter records of a frame (impacts
// thrown by sudden rises in loudness, the finger, the loudest note) and the record the update
// kernel and the point pass read, with the drifting mode pairs that shape the nodal lines.
// Nothing in it is random: impact places come from the sine hash of a running counter.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields, sent without tail padding.
struct ChladniScatter {
    float x = 0, y = 0; // plate units 0..1, y downward as the touch's
    float amp = 0;
    float radius = 0;
    bool operator==(const ChladniScatter&) const = default;
};
struct ChladniU {
    float step = 1, time = 0, seek = 0, damping = 0, turbulence = 0, turbScale = 0, brightness = 0;
    float pointSize = 0, aspect = 1, aux = 0.5f, mixA = 0, mixB = 0;
    std::array<float, 4> modes{}; // two (m, n) mode pairs
    float flow = 0;
    std::uint32_t count = 0;
    std::uint32_t reserved = 0;
    bool operator==(const ChladniU&) const = default;
};
static_assert(sizeof(ChladniScatter) == 16 && sizeof(ChladniU) == 76);

struct ChladniFramePlan {
    std::optional<std::uint32_t> seedCount; // scatter this many grains afresh first
    std::uint32_t count = 0;
    std::vector<ChladniScatter> scatter; // into the scatter buffer from record 0
    ChladniU u;
    bool operator==(const ChladniFramePlan&) const = default;
};

class ChladniDustPlanner {
public:
    struct Style {
        float seekStrength = 0.0008f, dampingFloor = 0.9f, dampingRange = 0.1f;
        float turbulence = 0.007f, turbScale = 6, flowStrength = 0.0018f;
        float flowEnergyBoost = 0.2f, turbEnergyBoost = 0.3f, pointSize = 0.0058f, mix = 0.9f;
        float complexityBase = 2, complexitySpan = 4, driftAmp = 1.2f, driftRate = 0.06f;
        float envFollow = 0.06f, transientGate = 0.05f, warmupTime = 1.2f, warmupSeekBoost = 4;
        float impactRateGain = 14, scatterAmp = 0.05f, scatterRadius = 0.12f, touchRadius = 0.05f;
        int maxScatterPerFrame = 2;
    };
    static constexpr std::uint32_t maxCount = 80000;
    static constexpr std::size_t particleBytes = std::size_t{maxCount} * 16;
    static constexpr int maxScatter = 64;
    static constexpr std::size_t scatterBytes = maxScatter * sizeof(ChladniScatter);

    static std::uint32_t particleCount(OrvaneKit::VizQuality quality);

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const ChladniFramePlan& plan(const VizFrameInput& frame);
    // The frame's seeding could not be dispatched: it is tried again next frame.
    void seedSkipped() { needsSeed_ = true; }

    // Parts of a frame, for tests: the scatter records (advancing the settling, the follower and
    // the impacts) and the record of a frame at a particle count.
    const std::vector<ChladniScatter>& buildScatter(const VizFrameInput& frame);
    ChladniU uniforms(const VizFrameInput& frame, std::uint32_t count) const;

    float energyEnv() const { return energyEnv_; }
    float warmup() const { return warmup_; }
    float impactAccum() const { return impactAccum_; }
    std::uint32_t impactCounter() const { return impactCounter_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    VizSize drawableSize_{1, 1};
    bool needsSeed_ = true;
    std::int64_t seededCount_ = -1;
    float impactAccum_ = 0;
    std::uint32_t impactCounter_ = 0;
    float energyEnv_ = 0;
    float warmup_ = 0;
    ChladniFramePlan plan_;
};

} // namespace MirelumeApp
