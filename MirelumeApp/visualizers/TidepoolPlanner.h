#pragma once
// The tidepool apart from the GPU: the particle count by quality, when the fluid is seeded again,
// the simulation's uniform record, and the pushes the sound gives it (every loud grain at a place
// following its pan, every note in a lane at its pitch's place), written as the records the six
// compute passes and the ball draw read. Everything comes from fixed hashes, so a replay pushes
// the same fluid the same way.
#include <array>
#include <cstdint>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct TidepoolImpulse {
    float x = 0, y = 0, strength = 0, radius = 0;
    bool operator==(const TidepoolImpulse&) const = default;
};
struct TidepoolU {
    float dt = 0, cell = 0, cell2 = 0, one0 = 1, one1 = 1, one2 = 1;
    float restDensity = 0, stiffness = 0, viscosity = 0, zero0 = 0, gravity = 0, smoothing = 0;
    float ballRadius = 0, aspect = 1, brightness = 0, time = 0;
    std::array<float, 2> touchUV{}, touchDelta{};
    float touchStrength = 0, touchRadius = 0, wallDamp = 0, globalDamp = 0, ambient = 0, cohesion = 0;
    float boundaryK = 0, boundaryDensity = 0;
    std::uint32_t count = 0, gridDim = 0, impulseCount = 0, zero1 = 0;
    bool operator==(const TidepoolU&) const = default;
};
static_assert(sizeof(TidepoolImpulse) == 16 && sizeof(TidepoolU) == 128);

struct TidepoolFramePlan {
    bool seed = false; // run the seed pass for u.count particles first
    TidepoolU u;
    std::array<TidepoolImpulse, 48> impulses{}; // the first u.impulseCount are written
    bool operator==(const TidepoolFramePlan&) const = default;
};

class TidepoolPlanner {
public:
    struct Style {
        float restDensity = 4, stiffness = 5, viscosity = 3, gravity = 0, ambient = 0.1f, cohesion = 0;
        float boundaryK = 10, boundaryDensity = 4.5f, globalDamp = 0.992f, wallDamp = 0.96f;
        float ballPixelRadius = 18, exciteGain = 1.6f, exciteRadius = 0.1f;
        int maxImpulse = 48;
        float touchRadius = 0.18f;
    };
    static constexpr std::uint32_t maxCount = 20000;
    static constexpr std::uint32_t gridDim = 48;
    static constexpr std::uint32_t cellSlots = 48; // particles recorded per cell
    static constexpr std::size_t particleBytes = maxCount * 16;
    static constexpr std::size_t accelBytes = maxCount * 8;
    static constexpr std::size_t densityBytes = maxCount * 8;
    static constexpr std::size_t cellCountBytes = gridDim * gridDim * 4;
    static constexpr std::size_t cellTableBytes = gridDim * gridDim * cellSlots * 4;
    static constexpr std::size_t impulseBytes = 48 * sizeof(TidepoolImpulse);

    static std::uint32_t particleCount(OrvaneKit::VizQuality quality);

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset() { needsSeed_ = true; }
    const TidepoolFramePlan& plan(const VizFrameInput& frame);
    // The seed pass could not be encoded: it is asked for again next frame.
    void seedSkipped() { needsSeed_ = true; }

    // clamp(2 × ball pixel radius / max(height, 1), 0.01, 0.075), a broken height counting as 1.
    float ballRadius() const;
    float noteLaneY() const { return noteLaneY_; }
    const Style& style() const { return style_; }

private:
    std::uint32_t buildImpulses(const VizFrameInput& frame);

    Style style_;
    VizSize drawableSize_{1, 1};
    bool needsSeed_ = true;
    std::uint32_t seededCount_ = 0;
    float noteLaneY_ = 0.5f;
    double noteLaneAt_ = -10.0;
    TidepoolFramePlan plan_;
};

} // namespace MirelumeApp
