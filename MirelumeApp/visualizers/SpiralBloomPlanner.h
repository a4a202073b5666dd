#pragma once
// The spiral bloom skin apart from the GPU: a spiral Julia set whose parameter c wanders on a tiny
// orbit round a fixed anchor, pulled by a stiff spring; loudness makes it breathe, onsets sparkle
// through the emboss, and each new touch kicks c, kicks the zoom and sometimes switches palette.
// The only pseudo-random values are hashes of the touch generation, so a replay plans the same
// bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneKit/Simulations/OKLabColor.h"
#include "OrvaneKit/Simulations/Point2.h"
#include "visualizers/FieldPresentScheme.h"

namespace MirelumeApp {

struct SpiralBloomStyle {
    OrvaneKit::Point2 cAnchor{-0.7269f, 0.1889f};
    float wanderRadiusBase = 0.0048f;
    float wanderPeriodX = 26, wanderPeriodY = 34;
    float wanderPhaseOffset = 2.3f;
    float tapJitterRadius = 0.0095f;
    float tapDecayTauSec = 6;
    float tapJitterRadiusMin = 0.35f, tapJitterRadiusMax = 1.6f;
    float tapPaletteRotateChance = 0.35f;
    float tapZoomKickMagnitude = 0.05f;
    float tapZoomKickDecayTauSec = 2.2f;
    float cMusicSpringK = 165, cMusicDamping = 17.5f;
    float breatheFollowTau = 4.5f, breatheEnergyRef = 1.1f;
    float breatheExposureGain = 0.035f, breatheZoomGain = 0.012f, breatheEmbossGain = 0.05f;
    float starSparkleDecayTauSec = 0.16f;
    float starSparkleOnsetKick = 0.55f;
    float starSparkleGain = 0.16f;
    float planeHalfWidth = 1.2f;
    float escapeRadius = 16;
    int maxIterLow = 56, maxIterMed = 96, maxIterHigh = 128;
    float rampSpanIter = 40;
    float baseExposure = 1.25f;
    float glowFalloff = 9;
    float viewRotationPeriodSec = 78;
    float viewZoomAmount = 0.035f, viewZoomPeriodSec = 42;
    float embossBaseGain = 1.4f;
};

struct SpiralPalette {
    std::string name;
    OrvaneKit::OKLabColor stopNear, stopMid, stopHigh, stopPeak, interior, glow;
    bool operator==(const SpiralPalette&) const = default;
    // moltenJewel, deepOceanTide, auroraViolet.
    static const std::vector<SpiralPalette>& candidates();
};

// GPU records, 4-byte little-endian fields; colours are OKLab (L, a, b, 0).
struct SpiralFieldU {
    std::array<float, 2> c{};
    float iterLimit = 0;
    float bailout2 = 0;
    float planeHalfWidth = 0;
    float exposure = 0;
    float glowFalloff = 0;
    float rampSpan = 0;
    std::array<std::array<float, 4>, 6> palette{}; // near, mid, high, peak, interior, glow
};
struct SpiralPresentU {
    std::array<float, 2> aspectScale{};
    float rotationSin = 0;
    float rotationCos = 1;
    float zoom = 1;
    float emboss = 0;
    std::array<float, 2> texel{};
};
static_assert(sizeof(SpiralFieldU) == 128 && sizeof(SpiralPresentU) == 32);

class SpiralBloomPlanner {
public:
    static constexpr std::string_view vertexFunction = "spiral_fs_v";
    static constexpr std::string_view fieldFunction = "spiral_field_f";
    static constexpr std::string_view presentFunction = "spiral_present_f";

    // What a touch did, for tests.
    struct Kick {
        float theta = 0;
        float radius = 0;
    };

    SpiralBloomPlanner(); // seeded

    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality,
                                const FieldPresent::TextureMaker& make);
    bool ensureTextures(OrvaneKit::VizQuality quality, const FieldPresent::TextureMaker& make);
    void reset() { seedState(); }
    const VizFramePlan& plan(const VizFrameInput& frame, const FieldPresent::TextureMaker& make);

    // h(m, o) = fract(sin(m × G × 12.9898 + o) × 43758.547) in single precision, left to right.
    static float touchHash(std::uint32_t generation, float m, float o);
    static int iterationLimit(OrvaneKit::VizQuality quality);
    // Perturbs the state when the touch is a new press.
    void applyTapPerturbation(const VizTouchState& touch);
    void updateStarSparkle(const std::vector<VizNoteOnset>& onsets, float dt);
    SpiralFieldU fieldRecord(OrvaneKit::VizQuality quality) const;
    SpiralPresentU presentRecord(double time) const;

    const SpiralBloomStyle& style() const { return style_; }
    const FieldPresent::FieldTextures& textures() const { return textures_; }
    OrvaneKit::Point2 cCurrent() const { return {cx_.value, cy_.value}; }
    OrvaneKit::Point2 cVelocity() const { return {cx_.velocity, cy_.velocity}; }
    OrvaneKit::Point2 tapOffset() const { return tapOffset_; }
    float tapZoomKick() const { return tapZoomKick_; }
    int paletteIndex() const { return paletteIndex_; }
    float starSparkleEnv() const { return starSparkleEnv_; }
    float breatheEnv() const { return breath_.env; }
    float wanderPhaseX() const { return wanderPhaseX_; }
    float wanderPhaseY() const { return wanderPhaseY_; }
    std::uint32_t lastTouchGeneration() const { return lastTouchGeneration_; }
    const Kick& lastKick() const { return lastKick_; }

private:
    void seedState();
    void stepWander(float dt);

    SpiralBloomStyle style_;
    FieldPresent::FieldTextures textures_;
    VizSize drawableSize_{1, 1};
    float viewAspect_ = 1.0f;
    float wanderPhaseX_ = 0, wanderPhaseY_ = 0;
    OrvaneKit::Point2 tapOffset_;
    std::uint32_t lastTouchGeneration_ = 0;
    float tapZoomKick_ = 0;
    int paletteIndex_ = 1;
    FieldPresent::BreathFollower breath_;
    float starSparkleEnv_ = 0;
    FieldPresent::Spring cx_, cy_;
    Kick lastKick_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
