#pragma once
// The Julia bloom skin apart from the GPU: the edge of its square textures and when they are made
// anew, the slow walk of the constant c along the main cardioid's edge (a lap, a three-wave weave
// in and out of the set, a small wander, all followed by a spring), the breath the voices give it,
// a tap steering the walk and stepping to the next palette, and the three records of the field,
// accumulation and present passes. Nothing here is random: a tap's jitter is a sine hash of its
// gesture number.
#include <array>
#include <cstdint>
#include <functional>

#include "OrvaneKit/Simulations/OKLabColor.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct JuliaFieldU {
    std::array<float, 2> c{};
    float iterations = 0;
    float escapeRadius2 = 0;
    float planeHalfWidth = 0;
    float exposure = 0;
    float glowFalloff = 0;
    float rampSpanIter = 0;
    // stopNear, stopMid, stopHigh, stopPeak, interior, glow as OKLab (L, a, b, 0)
    std::array<std::array<float, 4>, 6> colours{};
    bool operator==(const JuliaFieldU&) const = default;
};
struct JuliaAccumU {
    float keep = 0;
    float deposit = 0;
    float clamp = 0;
    float zero = 0;
    bool operator==(const JuliaAccumU&) const = default;
};
struct JuliaPresentU {
    std::array<float, 2> aspectScale{1, 1};
    std::array<float, 2> rotation{0, 1}; // sin, cos
    float zoom = 1;
    float accumGain = 0;
    float blurRadius = 0; // texture UV
    float zero = 0;
    bool operator==(const JuliaPresentU&) const = default;
};
static_assert(sizeof(JuliaFieldU) == 128 && sizeof(JuliaAccumU) == 16 && sizeof(JuliaPresentU) == 32);

struct JuliaFramePlan {
    bool draw = false;      // textures exist; without them nothing is drawn
    bool seedAccum = false; // clear both accumulation textures before the accumulation
    int accumRead = 0;      // accumulation texture read
    int accumWrite = 1;     // and written (then presented)
    JuliaFieldU field;
    JuliaAccumU accum;
    JuliaPresentU present;
    bool operator==(const JuliaFramePlan&) const = default;
};

class JuliaBloomPlanner {
public:
    struct Style {
        float thetaLapPeriodSec = 140;
        float insideDepth = -0.05f;
        float outsideDepth = 0.14f;
        std::array<float, 3> depthWeavePeriod{95, 145, 230};
        float depthWeaveWeight2 = 0.6f;
        float depthWeaveWeight3 = 0.35f;
        float depthWeavePhase2 = 1.9f;
        float depthWeavePhase3 = 4.1f;
        float depthClamp = 0.55f;
        float wanderRadiusBase = 0.014f;
        float wanderPeriodX = 27;
        float wanderPeriodY = 34;
        float wanderPhaseOffset = 1.7f;
        float breatheFollowTau = 4.5f;
        float breatheEnergyRef = 1.1f;
        float breatheExposureGain = 0.035f;
        float breatheZoomGain = 0.012f;
        float cMusicSpringK = 130;
        float cMusicDamping = 15;
        float tapThetaJitter = 0.5f;
        float paletteTransitionSec = 1.4f;
        float accumPersistTauSec = 100;
        float accumDepositRate = 0.009f;
        float accumPresentGain = 0.7f;
        float accumClamp = 2.2f;
        float planeHalfWidth = 1.15f;
        float escapeRadius = 16;
        int maxIterLow = 56;
        int maxIterMed = 96;
        int maxIterHigh = 128;
        float presentBlurRadiusTexels = 1.1f;
        float rampSpanIter = 44;
        float baseExposure = 1.3f;
        float glowFalloff = 9;
        double viewRotationPeriodSec = 130;
        float viewZoomAmount = 0.03f;
        double viewZoomPeriodSec = 34;
    };
    static constexpr std::array<float, 2> seededC{0.37418786f, 0.19341113f}; // the cardioid at 1 rad
    static constexpr int fallbackEdge = 640;

    // What an allocation made: the field texture, and both accumulation textures.
    struct Allocation {
        bool field = false;
        bool accumPair = false;
    };
    // Makes the three textures at an edge, replacing the field texture with whatever was made and
    // the accumulation pair only when both were made.
    using Allocate = std::function<Allocation(int edge)>;

    JuliaBloomPlanner() { seedState(); }

    static int textureEdge(OrvaneKit::VizQuality quality, VizSize drawable);
    int iterationLimit(OrvaneKit::VizQuality quality) const;

    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality, const Allocate& allocate);
    void ensureTextures(OrvaneKit::VizQuality quality, const Allocate& allocate);
    // One frame, after `ensureTextures`.
    const JuliaFramePlan& plan(const VizFrameInput& frame);
    // The accumulation pass could not be encoded: the shown texture stays the last one written.
    void accumSkipped();
    // Every reset reason alike: the walk, breath and palette start over and the accumulation is
    // cleared to black before the next frame.
    void reset() { seedState(); }

    // Parts of the plan, for tests.
    void applyTapEvolution(const VizTouchState& touch);
    // The weave's depth for the three waves' sine values.
    float weaveDepth(float sine1, float sine2, float sine3) const;

    float autonomousPhase() const { return autonomousPhase_; }
    float depthAmount() const { return depthAmount_; }
    float breatheEnv() const { return breatheEnv_; }
    std::array<float, 2> c() const { return cCurrent_; }
    std::array<float, 2> cVelocity() const { return cVel_; }
    int paletteIndexCurrent() const { return paletteIndexCurrent_; }
    int paletteIndexPrev() const { return paletteIndexPrev_; }
    float paletteBlendT() const { return paletteBlendT_; }
    int fieldEdgeCurrent() const { return fieldEdgeCurrent_; }
    int fieldEdgeRequested() const { return fieldEdgeRequested_; }
    bool needsAccumSeed() const { return needsAccumSeed_; }
    int accumCurrent() const { return accumCur_; }
    const Style& style() const { return style_; }

private:
    void seedState();
    void stepDepthWeave(float dt);

    Style style_;
    bool hasField_ = false;
    bool hasAccumPair_ = false;
    int accumCur_ = 0;
    int fieldEdgeCurrent_ = 0;
    int fieldEdgeRequested_ = 0;
    bool needsAccumSeed_ = true;
    VizSize drawableSize_{1, 1};
    float viewAspect_ = 1;
    float autonomousPhase_ = 1;
    std::array<float, 3> weavePhase_{};
    float depthAmount_ = 0;
    float breatheEnv_ = 0;
    std::array<float, 2> cCurrent_ = seededC;
    std::array<float, 2> cVel_{};
    std::uint32_t lastTouchGeneration_ = 0;
    int paletteIndexCurrent_ = 0;
    int paletteIndexPrev_ = 0;
    float paletteBlendT_ = 1;
    JuliaFramePlan plan_;
};

} // namespace MirelumeApp
