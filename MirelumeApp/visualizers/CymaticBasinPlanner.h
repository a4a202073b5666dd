#pragma once
// The liquid basin apart from the GPU (skins cymaticBasin and liquidMercury): the height field's
// grid, the drops of each frame (each play head rains at a rate that follows its grains, the
// loudest note strikes an accent drop, the finger presses and leaves a wake), the fixed-rate step
// count and the records the kernels and the present pass read. Nothing in it is random: drop
// places come from the sine hash of a running counter, the slot, the time and the note.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

enum class BasinLook { lines, mercury };

// GPU records, little-endian 4-byte fields.
struct BasinStamp {
    std::array<float, 2> centre{}; // grid UV
    float strength = 0;
    float radius = 0; // UV units
    std::array<float, 2> push{};
    float hue = 0.5f; // 0.05, 0.5 or 0.95
    float reserved = 0;
    bool operator==(const BasinStamp&) const = default;
};
struct BasinStepU {
    float dt = 1.0f;
    float damping = 0, waveSpeed2 = 0, heightDecay = 0, viscosity = 0, tintDecay = 0, clampLimit = 0;
    float time = 0;
    float forcingAmp = 0;
    float reserved = 0;
    bool operator==(const BasinStepU&) const = default;
};
struct BasinPresentU {
    std::array<float, 2> texel{};
    float normalStrength = 0;
    float specPower = 0;
    std::array<float, 4> baseColor{}, hueA{}, hueB{}, hueC{}, lightColor{}, lightDir{};
    float heightColorScale = 0;
    float velocityGlow = 0;
    float vignette = 0;
    float causticAmt = 0;
    bool operator==(const BasinPresentU&) const = default;
};
static_assert(sizeof(BasinStamp) == 32 && sizeof(BasinStepU) == 40 && sizeof(BasinPresentU) == 128);

struct BasinPass {
    enum class Kind { seed, stamp, step };
    static constexpr int none = -1;
    Kind kind = Kind::step;
    int read = none;
    int write = 0;
    bool operator==(const BasinPass&) const = default;
};

struct BasinFramePlan {
    std::vector<BasinPass> passes;
    std::vector<BasinStamp> stamps; // written into the stamp buffer from record 0
    BasinStepU step;
    BasinPresentU present;
    int presentTexture = 0;
    bool operator==(const BasinFramePlan&) const = default;
};

class CymaticBasinPlanner {
public:
    struct Style {
        float normalStrength = 28, specPower = 22, heightColorScale = 7, velocityGlow = 3, causticAmt = 0.28f;
        float vignette = 0.45f;
        std::array<float, 3> baseColor{0.02f, 0.05f, 0.12f};
        std::array<float, 3> lightColor{0.45f, 0.66f, 0.95f};
        std::array<float, 2> lightDir{0.55f, 0.65f};
        std::array<std::array<float, 3>, 3> headHueColors{
            {{0.18f, 0.30f, 0.78f}, {0.20f, 0.62f, 0.92f}, {0.14f, 0.78f, 0.74f}}};
        std::array<float, 3> headHue{0.05f, 0.5f, 0.95f};
        float waveSpeed2 = 0.22f, heightDecay = 0.995f, viscosity = 0.10f, tintDecay = 0.985f, clampLimit = 6;
        float forcingAmp = 0.0011f;
        float dampingFloor = 0.99f, dampingRange = 0.06f;
        float impulseBase = 0.07f, impulseGain = 0.22f;
        float impactRate = 1.2f, impactRateGain = 4;
        int maxImpactsPerFrameTotal = 3;
        float impactRadius = 0.06f;
        float driftScale = 0.05f;
        float sweepFollow = 0.6f;
    };
    static constexpr int maxStamps = 64;
    static constexpr std::size_t stampBufferBytes = 2048;
    static constexpr CoralGrid initialGrid{256, 256};
    static constexpr float stepsPerSecond = 60;
    static constexpr int maxSubstepsPerFrame = 4;

    static CoralGrid targetGrid(OrvaneKit::VizQuality quality, VizSize size);

    // As the coral's: the caller makes the pair and reports it; every new pair is seeded.
    std::optional<CoralGrid> gridChange(OrvaneKit::VizQuality quality, VizSize size) const;
    void allocated(CoralGrid grid);
    const BasinFramePlan& plan(const VizFrameInput& frame);
    void reset() { needsSeed_ = true; }
    // The frame's compute passes could not be encoded: the current texture stays where it was.
    void computeSkipped() {
        cur_ = curBefore_;
        plan_.presentTexture = cur_;
    }

    std::vector<BasinStamp> buildStamps(const VizFrameInput& frame);
    BasinStepU stepUniforms(const VizFrameInput& frame) const;
    BasinPresentU presentUniforms(const VizFrameInput& frame) const;
    int takeSteps(float dt);

    CoralGrid grid() const { return grid_; }
    bool needsSeed() const { return needsSeed_; }
    const std::array<float, 3>& impactAccum() const { return impactAccum_; }
    std::uint32_t impactCounter() const { return impactCounter_; }
    float accentY() const { return accentY_; }
    float stepAccumulator() const { return stepAccumulator_; }

private:
    Style style_;
    CoralGrid grid_{};
    bool hasPair_ = false;
    bool needsSeed_ = true;
    int cur_ = 0;
    int curBefore_ = 0;
    float stepAccumulator_ = 0;
    std::array<float, 3> impactAccum_{};
    std::uint32_t impactCounter_ = 0;
    float accentY_ = 0.475f;
    double accentLastNoteAt_ = -10.0;
    BasinFramePlan plan_;
};

} // namespace MirelumeApp
