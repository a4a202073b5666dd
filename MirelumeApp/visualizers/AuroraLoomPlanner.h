#pragma once
// The aurora loom skin apart from the GPU: how many fibres hang, the wind that follows the grain
// loudness, the gusts of the playheads and of the latest note, the drag's impulse waiting for the
// wake string, and the fixed-rate wake steps of a frame with the records the wake kernel and the
// fibre pass read. The wake itself lives on the GPU; the planner only says when to zero it.
#include <array>
#include <cstdint>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct LoomGust {
    float x = 0, y = 0.5f; // x 0..1 left to right
    float strength = 0;
    float radius = 0;
    bool operator==(const LoomGust&) const = default;
};
struct LoomWakeU {
    float step = 1, speed2 = 0, damping = 0, displDecay = 0, injectX = 0, inject = 0, injectRadius = 0;
    std::uint32_t columns = 0;
    bool operator==(const LoomWakeU&) const = default;
};
struct LoomU {
    std::array<float, 4> colorLow{}, colorMid{}, colorHigh{};
    float time = 0, wind = 0, swayAmp = 0, turbulence = 0, halfWidth = 0, brightness = 0, glow = 0;
    float aspect = 1, touchX = 0, touchY = 0, touchStrength = 0, wakeGain = 0;
    std::uint32_t segments = 0, fibers = 0, gustCount = 0, wakeColumns = 0;
    bool operator==(const LoomU&) const = default;
};
static_assert(sizeof(LoomGust) == 16 && sizeof(LoomWakeU) == 32 && sizeof(LoomU) == 112);

struct LoomFramePlan {
    bool clearWake = false;           // zero the wake buffers before the steps
    std::vector<LoomGust> gusts;      // into the gust buffer from record 0
    std::vector<LoomWakeU> wakeSteps; // one wake kernel dispatch each, in order
    LoomU u;
    int vertexCount = 0; // per fibre strip
    bool operator==(const LoomFramePlan&) const = default;
};

class AuroraLoomPlanner {
public:
    struct Style {
        int segments = 40, fibersLow = 180, fibersMed = 280, fibersHigh = 400;
        float swayAmp = 0.085f, halfWidth = 0.0028f, glow = 1.6f, brightnessScale = 1.0f, wakeGain = 1.0f;
        float turbBase = 0.05f, turbSpan = 0.22f, windFollow = 0.08f, headGust = 0.5f, headRadius = 0.07f;
        int maxGust = 32, wakeColumns = 256;
        float wakeSpeed2 = 0.15f, wakeDamping = 0.985f, wakeDisplDecay = 0.997f, wakeInjectRadius = 0.05f;
        float wakeInjectGain = 2.2f, wakeStepsPerSecond = 30;
        int maxWakeStepsPerFrame = 3;
        std::array<float, 4> colorLow{0.05f, 0.1f, 0.34f, 1}, colorMid{0.1f, 0.72f, 0.46f, 1},
            colorHigh{0.62f, 1.0f, 0.8f, 1};
    };
    static constexpr std::size_t gustBytes = 512;
    static constexpr std::size_t wakeBytes = 256 * sizeof(float);

    static int fiberCount(OrvaneKit::VizQuality quality);

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const LoomFramePlan& plan(const VizFrameInput& frame);
    // The renderer zeroed the wake buffers (its blit ran).
    void wakeClearDone() { wakeCleared_ = true; }

    // Parts of a frame, for tests.
    const std::vector<LoomGust>& buildGusts(const VizFrameInput& frame);

    float windEnv() const { return windEnv_; }
    float noteGustAmp() const { return noteGustAmp_; }
    float noteGustX() const { return noteGustX_; }
    float pendingInject() const { return pendingInject_; }
    float wakeAccumulator() const { return wakeAccumulator_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    VizSize drawableSize_{1, 1};
    bool wakeCleared_ = false;
    float wakeAccumulator_ = 0;
    float pendingInject_ = 0;
    float windEnv_ = 0;
    float noteGustAmp_ = 0;
    float noteGustX_ = 0.5f;
    LoomFramePlan plan_;
};

} // namespace MirelumeApp
