#pragma once
// The radial mandala skin apart from the GPU: a folded escape-time fractal whose parameter c walks
// the rim of the main cardioid, its wedges turning, breathing with the voices; each new touch steps
// the fold count and cross-fades to the next palette. A 20 × 20 CPU probe of the same fractal keeps
// the colour ramp fitted to what the field shows. Nothing is random, so a replay plans the same
// bytes.
#include <array>
#include <cstdint>
#include <optional>

#include "OrvaneKit/Simulations/RadialMandala.h"
#include "visualizers/FieldPresentScheme.h"

namespace MirelumeApp {

struct RadialMandalaStyle {
    std::array<float, 6> foldCounts{5, 6, 7, 8, 10, 12};
    int foldCountDefaultIndex = 1;
    float foldCountSpringK = 40, foldCountDamping = 12;
    float foldPhasePeriodSec = 105;
    float cArcLo = 0.45f, cArcHi = 2.7f, cArcPeriodSec = 210;
    float cDepthLo = 0.03f, cDepthHi = 0.1f, cDepthPeriodSec = 48;
    float breatheFollowTau = 4.5f, breatheEnergyRef = 1.1f;
    float breatheExposureGain = 0.03f, breatheZoomGain = 0.01f;
    float paletteTransitionSec = 1.6f;
    float earlyBloomSpeedMultiplier = 4.5f, earlyBloomSettleSec = 8;
    float planeHalfWidth = 0.65f;
    float escapeRadius = 16;
    int maxIterLow = 56, maxIterMed = 96, maxIterHigh = 128;
    float rampSpanIter = 40;
    float baseExposure = 1.15f;
    int autoRampGridEdge = 20;
    float autoRampLitFraction = 0.22f;
    float autoRampSpanMin = 8, autoRampSpanMax = 48;
    float autoRampFollowTau = 2.5f;
    float cellCount = 6;
    float groutWidth = 0.12f, spokeWidth = 0.045f;
    float viewZoomBase = 1, viewZoomAmount = 0.02f, viewZoomPeriodSec = 20;
    float viewRotationPeriodSec = 120;
    float presentBlurRadiusTexels = 1.1f;
};

// GPU records, 4-byte little-endian fields; colours are OKLab (L, a, b, 0).
struct MandalaFieldU {
    std::array<float, 2> c{};
    float foldCount = 0;
    float foldPhase = 0;
    float iterLimit = 0;
    float bailout2 = 0;
    float planeHalfWidth = 0;
    float exposure = 0;
    float rampSpan = 0;
    float cellCount = 0;
    float groutWidth = 0;
    float spokeWidth = 0;
    std::array<std::array<float, 4>, 5> palette{}; // near, mid, high, peak, interior
};
struct MandalaPresentU {
    std::array<float, 2> aspectScale{};
    float rotationSin = 0;
    float rotationCos = 1;
    float zoom = 1;
    float blurRadius = 0; // texture coordinates
    std::array<float, 2> reserved{};
};
static_assert(sizeof(MandalaFieldU) == 128 && sizeof(MandalaPresentU) == 32);

class RadialMandalaPlanner {
public:
    static constexpr std::string_view vertexFunction = "mandala_fs_v";
    static constexpr std::string_view fieldFunction = "mandala_field_f";
    static constexpr std::string_view presentFunction = "mandala_present_f";

    RadialMandalaPlanner(); // seeded

    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality,
                                const FieldPresent::TextureMaker& make);
    bool ensureTextures(OrvaneKit::VizQuality quality, const FieldPresent::TextureMaker& make);
    void reset() { seedState(); }
    // One frame: the textures sized first; without a field texture the plan has no pass.
    const VizFramePlan& plan(const VizFrameInput& frame, const FieldPresent::TextureMaker& make);

    static int iterationLimit(OrvaneKit::VizQuality quality);
    OrvaneKit::Point2 c() const;
    MandalaFieldU fieldRecord(OrvaneKit::VizQuality quality) const;
    MandalaPresentU presentRecord(double time) const;

    const RadialMandalaStyle& style() const { return style_; }
    const FieldPresent::FieldTextures& textures() const { return textures_; }
    float viewAspect() const { return viewAspect_; }
    float foldPhase() const { return foldPhase_; }
    int foldCountIndex() const { return foldCountIndex_; }
    float foldCountTarget() const { return foldCountTarget_; }
    float foldCountCurrent() const { return foldCount_.value; }
    float cArcPhase() const { return cArcPhase_; }
    float cDepthPhase() const { return cDepthPhase_; }
    float breatheEnv() const { return breath_.env; }
    float timeSinceSeed() const { return timeSinceSeed_; }
    float boost() const;
    float rampSpanCurrent() const { return rampSpanCurrent_; }
    std::uint32_t lastTouchGeneration() const { return lastTouchGeneration_; }
    int paletteIndexCurrent() const { return paletteIndexCurrent_; }
    int paletteIndexPrev() const { return paletteIndexPrev_; }
    float paletteBlendT() const { return paletteBlendT_; }
    OrvaneKit::RadialMandalaPaletteCombo blendedPalette() const;

    // The ramp probe with the state's c and fold (for tests: the probe's own quality).
    void recalibrateRampSpan(std::optional<float> dt, OrvaneKit::VizQuality quality);
    // For tests: the fold count the spring is at (and stops there).
    void setFoldCount(float count) { foldCount_ = {count, 0.0f}; }
    // For tests: a point of c's journey.
    void setJourney(float arcPhase, float depthPhase) {
        cArcPhase_ = arcPhase;
        cDepthPhase_ = depthPhase;
    }

private:
    void seedState();
    void applyTapEvolution(const VizTouchState& touch);
    void stepCJourney(float dt, float boost);

    RadialMandalaStyle style_;
    FieldPresent::FieldTextures textures_;
    VizSize drawableSize_{1, 1};
    float viewAspect_ = 1.0f;
    float foldPhase_ = 0;
    int foldCountIndex_ = 1;
    float foldCountTarget_ = 6;
    FieldPresent::Spring foldCount_{6, 0};
    float cArcPhase_ = 0, cDepthPhase_ = 0;
    FieldPresent::BreathFollower breath_;
    float timeSinceSeed_ = 0;
    float rampSpanCurrent_ = 40;
    std::uint32_t lastTouchGeneration_ = 0;
    int paletteIndexCurrent_ = 0, paletteIndexPrev_ = 0;
    float paletteBlendT_ = 1;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
