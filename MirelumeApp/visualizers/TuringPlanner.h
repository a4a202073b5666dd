#pragma once
// The Turing pattern skin apart from the GPU: a Gray–Scott reaction–diffusion grid that follows
// the drawable's shape and the quality, stepped at a fixed rate of frame time. The resonator's
// structure sets the kind of pattern, the cloud's texture and the grains make it drift, notes and
// the pointer drop ink, and the brightness sets the ink's threshold. The planner decides each
// frame's passes and records; the renderer owns the textures.
#include <array>
#include <cstdint>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct TuringStyle {
    float stepsPerSecond = 360;
    int maxSubstepsPerFrame = 24;
    float du = 0.16f, dv = 0.08f;
    float feedBase = 0.029f, feedSpan = 0.004f;
    float killBase = 0.0565f, killSpan = 0.002f;
    double gridScale = 0.34;
    int minGridEdge = 64;
    float advectBase = 0.02f, advectSpan = 0.028f, advectPerGrain = 0.055f;
    float threshold = 0.16f, softness = 0.85f, vignette = 0.14f;
    std::array<float, 3> ink{0.055f, 0.055f, 0.058f};
    std::array<float, 3> paper{0.955f, 0.95f, 0.94f};
    float injectGain = 0.3f, injectRadius = 0.016f;
    float touchAmount = 0.07f, touchRadius = 0.03f;
    float touchDragGain = 0.0034f, touchDragRadius = 0.068f;
};

struct TuringGrid {
    int width = 0, height = 0;
    bool operator==(const TuringGrid&) const = default;
};

// GPU records, little-endian 4-byte fields.
struct TuringStepU {
    float stepDt = 1, du = 0, dv = 0, feed = 0, kill = 0, time = 0, advect = 0, dragGain = 0;
    float dragU = 0, dragV = 0, dragDeltaU = 0, dragDeltaV = 0, dragRadius = 0, zero0 = 0, zero1 = 0,
          zero2 = 0;
    bool operator==(const TuringStepU&) const = default;
};
struct TuringInject {
    float u = 0, v = 0, amount = 0, radius = 0;
    bool operator==(const TuringInject&) const = default;
};
struct TuringPresentU {
    float threshold = 0, softness = 0, vignette = 0, zero = 0;
    std::array<float, 4> ink{}, paper{};
    bool operator==(const TuringPresentU&) const = default;
};
static_assert(sizeof(TuringStepU) == 64 && sizeof(TuringInject) == 16 && sizeof(TuringPresentU) == 48);

struct TuringFramePlan {
    bool resample = false; // carry the old grid's state into the new current texture first
    bool seed = false;     // then write the initial state into the current texture
    TuringStepU step;
    std::array<TuringInject, 2> injects{};
    std::uint32_t injectCount = 0;
    int steps = 0;
    TuringPresentU present;
};

class TuringPlanner {
public:
    static constexpr std::size_t injectBufferBytes = 512;

    static TuringGrid targetGrid(OrvaneKit::VizQuality quality, VizSize size, const TuringStyle& style = {});
    // Where a note's drop lands (0 … 1 over the grid).
    static std::array<float, 2> noteDropCenter(float midiNote, float velocity);

    // A new texture pair of this grid is in place: the state carries over when there was a seeded
    // grid before, else the new one is seeded.
    void allocated(TuringGrid grid);
    TuringGrid grid() const { return grid_; }
    bool needsSeed() const { return needsSeed_; }
    bool resamplePending() const { return resample_; }
    void reset() { needsSeed_ = true; }
    const TuringFramePlan& plan(const VizFrameInput& frame);

    const TuringStyle& style() const { return style_; }
    float stepAccumulator() const { return stepAccumulator_; }
    float grainEnergy() const { return grainEnergy_; }

private:
    void buildInjects(const VizFrameInput& frame, float dt);

    TuringStyle style_;
    TuringGrid grid_;
    bool needsSeed_ = true;
    bool resample_ = false;
    float stepAccumulator_ = 0;
    float grainEnergy_ = 0;
    TuringFramePlan plan_;
};

} // namespace MirelumeApp
