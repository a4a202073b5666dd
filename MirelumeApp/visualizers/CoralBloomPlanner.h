#pragma once
// The coral skin apart from the GPU: the reaction-diffusion grid's size, the inject discs of each
// frame (grains, the finger, the loudest note), the fixed-rate step count and the two records the
// kernels and the present pass read, as one plan per frame. Nothing in it is random: inject places
// come from the sine hash of a running counter and of the note, so a replay plans the same bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct CoralGrid {
    int width = 0;
    int height = 0;
    bool operator==(const CoralGrid&) const = default;
};

// GPU records, little-endian 4-byte fields, sent without tail padding.
struct CoralInject {
    float x = 0, y = 0; // grid UV
    float amount = 0;
    float radius = 0; // UV units
    bool operator==(const CoralInject&) const = default;
};
struct CoralStepU {
    float dt = 1.0f;
    float du = 0, dv = 0, feed = 0, kill = 0;
    float time = 0;
    std::array<float, 2> reserved{};
    bool operator==(const CoralStepU&) const = default;
};
struct CoralPresentU {
    std::array<float, 2> texel{};
    float bloom = 0;
    float edgeGlow = 0;
    std::array<float, 4> colorLow{}, colorHigh{}, colorEdge{};
    float brightness = 0;
    float vignette = 0;
    std::array<float, 2> reserved{};
    bool operator==(const CoralPresentU&) const = default;
};
static_assert(sizeof(CoralInject) == 16 && sizeof(CoralStepU) == 32 && sizeof(CoralPresentU) == 80);

// The compute passes of one frame in order. Textures: 0 and 1 are the ping-pong pair, `previous`
// the pair's current texture before a reallocation (read once by the resample).
struct CoralPass {
    enum class Kind { resample, seed, inject, step };
    static constexpr int previous = -1; // the old pair's current texture
    static constexpr int none = -2;
    Kind kind = Kind::step;
    int read = none; // texture read
    int write = 0;   // texture written
    bool operator==(const CoralPass&) const = default;
};

struct CoralFramePlan {
    std::vector<CoralPass> passes;
    std::vector<CoralInject> injects; // written into the inject buffer from record 0
    CoralStepU step;
    CoralPresentU present;
    int presentTexture = 0; // the current texture after the passes
    bool operator==(const CoralFramePlan&) const = default;
};

class CoralBloomPlanner {
public:
    struct Style {
        float stepsPerSecond = 180;
        int maxSubstepsPerFrame = 12;
        float du = 0.105f;
        float dvBase = 0.045f, dvSpan = 0.03f;
        float feedBase = 0.03f, feedSpan = 0.03f;
        float killBase = 0.06f, killSpan = 0.003f;
        std::array<float, 3> colorLow{0.01f, 0.034f, 0.024f};
        std::array<float, 3> colorHigh{0.075f, 0.34f, 0.19f};
        std::array<float, 3> colorEdge{0.62f, 0.95f, 0.5f};
        float edgeGlow = 5.6f;
        float bloomBase = 0.04f, bloomSpan = 0.12f;
        float vignette = 0.4f;
        float injectGain = 0.11f;
        float injectRadius = 0.02f;
        int maxInjectPerFrame = 24;
        float touchAmount = 0.9f;
        float touchRadius = 0.033f;
    };
    static constexpr int maxInject = 64;
    static constexpr std::size_t injectBufferBytes = 1024;
    static constexpr CoralGrid initialGrid{384, 384};

    static CoralGrid targetGrid(OrvaneKit::VizQuality quality, VizSize size);
    // The sine hash in single precision, as the kernels compute it.
    static float hash(float x);

    // The grid a quality and drawable size call for, when it differs from the current one. The
    // caller makes the new pair and reports it with `allocated`; a failed allocation reports
    // nothing and the old pair stays in use.
    std::optional<CoralGrid> gridChange(OrvaneKit::VizQuality quality, VizSize size) const;
    // A new pair is in place (the first one at construction). The old field is carried over by a
    // resample unless a seed is still pending: a field never written is not worth carrying, and
    // the new pair needs that seed.
    void allocated(CoralGrid grid);
    // The frame's passes and records, after any grid change was made (or failed).
    const CoralFramePlan& plan(const VizFrameInput& frame);
    void reset() { needsSeed_ = true; }
    // The frame's compute passes could not be encoded: the current texture stays where it was and
    // a resample stays pending (the seed counts as done, as the injects and steps were spent).
    void computeSkipped();

    // Parts of the plan, for tests.
    std::vector<CoralInject> buildInjects(const VizFrameInput& frame);
    CoralStepU stepUniforms(const VizFrameInput& frame) const;
    CoralPresentU presentUniforms(const VizFrameInput& frame) const;
    int takeSteps(float dt);

    CoralGrid grid() const { return grid_; }
    bool needsSeed() const { return needsSeed_; }
    bool resamplePending() const { return resamplePending_; }
    std::uint32_t injectCounter() const { return injectCounter_; }
    float stepAccumulator() const { return stepAccumulator_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    CoralGrid grid_{};
    bool hasPair_ = false;
    bool needsSeed_ = true;
    bool resamplePending_ = false;
    int cur_ = 0;
    int curBefore_ = 0;
    bool resampledThisFrame_ = false;
    std::uint32_t injectCounter_ = 0;
    float stepAccumulator_ = 0;
    CoralFramePlan plan_;
};

// dt as the planners use it: a non-finite value counts as one frame at 30 Hz.
float vizFiniteDt(float dt);

} // namespace MirelumeApp
