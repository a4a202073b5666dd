#pragma once
// The rosette skin apart from the GPU: a two-armed pen whose rate follows the loudest voice and
// whose gear ratio snaps to the just interval between the two loudest voices. Each frame traces
// the pen's curve, joins it to the last frame's stroke, resamples it into evenly spaced stamps and
// plans the passes: fade the square trace, deposit the stamps, then paper, trace and the live
// stroke on the drawable. It draws with the harmonograph's shared trail and beam functions, so its
// stamps go to the GPU in their figure space (the square texture spanning −2 … 2, twice the
// curve's units of −1 … 1) and its present and view records carry half the fit.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct RosetteStyle {
    std::array<float, 4> paperColor{0, 0.502f, 0.502f, 1};
    std::array<float, 4> inkColor{0.96f, 0.99f, 1, 1};
    float haloSize = 6, coreDotSize = 7, coreDotAlphaMul = 0.85f;
    float exposure = 1, fit = 0.92f;
    float liveCoreAlpha = 0.9f, liveHaloAlpha = 0.24f, liveHaloSize = 12;
    float coreDepositRate = 22, haloDepositRate = 6, restingDotRate = 0.25f;
    float persistTauBusySec = 18, persistTauIdleSec = 45, persistEnergyFollow = 0.08f;
    float maxAccum = 1.8f;
    int substeps = 48;
    float stampSpacingPx = 1.6f;
    int stampCap = 384;
    float baseHz = 2.6f;
    bool trochoidPen = true;
    float arm1Frac = 0.6f, arm2Frac = 0.34f;
    bool counterRotate = true;
    float ratioGlideFollow = 0.3f, gearHoldSec = 1.4f, gearCommitWindowSec = 0.6f, gearEdgeFrac = 0.92f;
    float restThreshold = 0.02f, freqGlideFollow = 0.06f, ampAttackFollow = 0.35f, ampDecayTauSec = 4.5f;
    float soloYEnergyMul = 0.85f;
    float strikeMin = 0.35f, strikeMax = 1, strikeYMul = 0.85f;
    float strikePhaseKickX = 0.28f, strikePhaseKickY = -0.2f, strikeSpreadSec = 0.22f;
    float onsetDecayTauSec = 0.16f, onsetAlphaGain = 0.3f, onsetLiveAlphaGain = 1.3f;
    float onsetPrecessionNudge = 0.05f;
    float rotationSpeed = 0.15707962f;
};

struct RosettePoint {
    float x = 0, y = 0;
    bool operator==(const RosettePoint&) const = default;
};

// GPU records, little-endian 4-byte fields.
struct RosetteDecayU {
    float decay = 1, maxAccum = 0, zero0 = 0, zero1 = 0;
    bool operator==(const RosetteDecayU&) const = default;
};
struct RosetteStampU {
    std::array<float, 4> color{};
    float amount = 0, size = 0, zero0 = 0, zero1 = 0;
    bool operator==(const RosetteStampU&) const = default;
};
struct RosettePaperU {
    std::array<float, 4> color{};
    bool operator==(const RosettePaperU&) const = default;
};
struct RosettePresentU {
    float aspect = 1, exposure = 1, fit = 1, zero = 0;
    bool operator==(const RosettePresentU&) const = default;
};
struct RosetteViewU {
    float aspect = 1, fit = 1, zero0 = 0, zero1 = 0;
    bool operator==(const RosetteViewU&) const = default;
};
static_assert(sizeof(RosetteDecayU) == 16 && sizeof(RosetteStampU) == 32 && sizeof(RosettePaperU) == 16 &&
              sizeof(RosettePresentU) == 16 && sizeof(RosetteViewU) == 16);

struct RosetteFramePlan {
    bool clearTraces = false;         // both textures cleared before the fade
    std::vector<RosettePoint> points; // the stamps in figure space, then (0, 0) for the resting dot
    int stampCount = 0;
    RosetteDecayU decay;
    RosetteStampU restingDot, halo, core; // into the trace
    RosettePaperU paper;                  // then on the drawable
    RosettePresentU present;
    RosetteViewU view;
    RosetteStampU liveHalo, liveLine, liveDots;
};

class RosettePlanner {
public:
    static constexpr std::array<float, 12> justRatios{1.0f,        16.0f / 15.0f, 9.0f / 8.0f, 6.0f / 5.0f,
                                                      5.0f / 4.0f, 4.0f / 3.0f,   1.4f,        3.0f / 2.0f,
                                                      8.0f / 5.0f, 5.0f / 3.0f,   9.0f / 5.0f, 15.0f / 8.0f};
    static constexpr std::size_t stampBufferBytes = (384 + 1) * sizeof(RosettePoint);

    static int accumEdge(OrvaneKit::VizQuality quality);
    // A new texture pair of this edge is in place: both are cleared before the next deposit.
    void allocated(int edge);
    int currentEdge() const { return currentEdge_; }
    void reset();
    const RosetteFramePlan& plan(const VizFrameInput& frame);

    // Resamples a polyline into stamps at least `minSpacing` apart and at most `cap` of them.
    static void resample(const std::vector<RosettePoint>& curve, float minSpacing, int cap,
                         std::vector<RosettePoint>& out);

    // State, for tests.
    const RosetteStyle& style() const { return style_; }
    float freqX() const { return freqX_; }
    float freqY() const { return freqY_; }
    float phaseX() const { return phaseX_; }
    float ampX() const { return ampX_; }
    float ampY() const { return ampY_; }
    float prevAmpX() const { return prevAmpX_; }
    float prevAmpY() const { return prevAmpY_; }
    bool seeded() const { return seeded_; }
    float currentRatio() const { return currentRatio_; }
    int heldInterval() const { return heldInterval_; }
    std::optional<int> pendingInterval() const { return pendingInterval_; }
    float timeSinceGear() const { return timeSinceGear_; }
    float rotationAngle() const { return rotationAngle_; }
    float onsetEnv() const { return onsetEnv_; }
    float activityEnv() const { return activityEnv_; }
    std::optional<RosettePoint> lastPenPos() const { return lastPenPos_; }
    // The stamps of the last frame in the curve's units (−1 … 1 across the texture).
    const std::vector<RosettePoint>& stamps() const { return stamps_; }

private:
    struct Voices {
        bool any = false, second = false;
        float note0 = 0, energy0 = 0, note1 = 0, energy1 = 0;
    };
    static Voices pickVoices(const std::vector<OrvaneKit::VizVoice>& voices);
    void rateAndGear(const Voices& v, float dt);
    void traceCurve(float dt);
    void join();

    RosetteStyle style_;
    int currentEdge_ = 0;
    bool needsSeed_ = true;
    VizSize drawableSize_{1, 1};
    float freqX_ = 0, freqY_ = 0, phaseX_ = 0, phaseY_ = 0, ampX_ = 0, ampY_ = 0;
    bool seeded_ = false;
    float rotationAngle_ = 0, activityEnv_ = 0, onsetEnv_ = 0;
    std::optional<RosettePoint> lastPenPos_;
    float currentRatio_ = 1.5f;
    int heldInterval_ = 7;
    std::optional<int> pendingInterval_;
    float timeSinceGear_ = 1e9f, gearWait_ = 0;
    float prevAmpX_ = 0, prevAmpY_ = 0;
    float pendingKickX_ = 0, pendingKickY_ = 0, pendingNudge_ = 0;
    float strikeAmpFloorX_ = 0, strikeAmpFloorY_ = 0;
    std::vector<RosettePoint> curve_, stamps_;
    std::vector<float> arc_;
    RosetteFramePlan plan_;
};

} // namespace MirelumeApp
