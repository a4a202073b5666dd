#pragma once
// The koi pond's values: its style, one fish, the coloured patches of its skin, the draws of the
// fish pass and the records the two GPU passes read. Positions are in pond coordinates: the pond
// is the unit square, x right and y down, drawn into a square texture.
#include <array>
#include <cmath>
#include <cstdint>

#include "OrvaneKit/Simulations/KoiChain.h"

namespace MirelumeApp {

// The pond's one source of variety: fract(sin(x) × 43758.547) in single precision, so a replayed
// stream of frames gives the same pond.
inline float koiDraw(float x) {
    const float v = std::sin(x) * 43758.547f;
    return v - std::floor(v);
}

using KoiColor = std::array<float, 3>;

struct KoiStyle {
    bool patchesEnabled = true;
    bool abstract = false; // bodies only, no fins, tail or patches
    KoiColor bodyColor{0.92f, 0.88f, 0.80f};
    KoiColor orangeColor{0.85f, 0.31f, 0.16f};
    KoiColor blackColor{0.07f, 0.06f, 0.05f};
    KoiColor finColor{0.92f, 0.90f, 0.85f};
    KoiColor deepColor{0.02f, 0.10f, 0.09f};
    KoiColor liftColor{0.05f, 0.18f, 0.16f};
    float shoulderHalfWidth = 0.0155f;
    float finLength = 0.03f;
    float finSweep = 0.63f;
    float tailLength = 0.046f;
    float speedBase = 0.045f;
    float speedVigorGain = 0.045f;
    float hoverDriftSpeed = 0.006f;
    float burstSpeedMul = 1.4f;
    float burstAccelTau = 0.35f;
    float glideDecayTau = 1.8f;
    float burstDurMin = 0.7f, burstDurMax = 1.3f;
    float glideDurMin = 1.2f, glideDurMax = 2.8f;
    float hoverDurMin = 2.5f, hoverDurMax = 7.0f;
    float chainBurstBase = 0.2f;
    float chainBurstVigorGain = 0.55f;
    float gaitEnvRiseTau = 0.25f, gaitEnvFallTau = 0.6f;
    float vigorTau = 8.0f;
    float vigorFloorNormal = 0.08f, vigorFloorFreeze = 0.25f;
    float panBiasWeight = 0.15f;
    float panBiasRate = 0.02f;
    double focusRotatePeriod = 45.0;
    float cruiseSegmentMin = 3.0f, cruiseSegmentMax = 6.0f;
    float cruiseTurnDurationMin = 1.0f, cruiseTurnDurationMax = 2.0f;
    float cruiseTurnRateMax = 0.5f;
    float cruiseTurnAngleMax = 2.094f;
    float cruiseStraightJitter = 0.15f;
    float edgeSoftMargin = 0.10f, edgeHardMargin = 0.045f;
    float nudgeRadius = 0.16f;
    float nudgeSpeedThreshold = 0.05f;
    float curiosityPull = 0.5f;
    int maxRipples = 24;
    float rippleLife = 2.6f, rippleSpeed = 0.16f, rippleWidth = 0.035f;
    float marchStep = 0.06f;
    double phraseGap = 0.6;
    float refractGain = 0.0025f, crestGain = 0.09f, troughGain = 0.06f;
    float waterRotationDegrees = 40.0f;
};

using KoiPoint = OrvaneKit::Point2;

struct KoiFish {
    enum class SwimMode : std::uint32_t { hover = 0, burst = 1, glide = 2 };
    enum class CruisePhase : std::uint32_t { straight = 0, turning = 1 };

    OrvaneKit::KoiChain chain{OrvaneKit::KoiChainConfig{}, {}, 0.0f};
    KoiPoint homeRel; // in the visible rectangle, 0..1 per axis
    KoiPoint homeUV;  // in the pond, follows the visible rectangle
    KoiPoint headPos; // joint 0 as the last geometry saw it
    float vigorBias = 0;
    float sizeScale = 1;
    float wanderSeed = 0;
    float finPhase = 0;
    float phase = 0;
    CruisePhase cruisePhase = CruisePhase::straight;
    float straightHeading = 0;
    float phaseTimeLeft = 0;
    SwimMode swimMode = SwimMode::hover;
    float modeTimeLeft = 0;
    float speedCurrent = 0;
    float gaitEnv = 0;
    float turnCurrent = 0, turnTarget = 0, turnDuration = 1, turnElapsed = 0;
    float segSeedCounter = 0;
    std::uint32_t lastNudgeGeneration = 0xFFFFFFFFu;

    bool operator==(const KoiFish&) const = default;
};

// One coloured spot on a fish's back, in body coordinates: t from head (0) to tail (1), lat
// across the body (−1..+1), and the spot's radii along and across.
struct KoiAnatomyPatch {
    float t = 0, lat = 0, tR = 0, latR = 0;
    bool black = false;
    bool operator==(const KoiAnatomyPatch&) const = default;
};

struct KoiDrawRange {
    enum Kind : std::uint32_t { body = 0, fin = 1, lobe = 2 };
    int fishIndex = 0;
    std::uint32_t kind = body;
    int start = 0; // first vertex
    int count = 0;
    bool operator==(const KoiDrawRange&) const = default;
};

// GPU records, little-endian, in the layouts the koi shaders declare.
struct KoiVertex {
    float x = 0, y = 0; // pond coordinates
    float along = 0;    // 0 at the part's front edge, 1 at its far end
    float side = 0;     // +1 or −1: the strip's edge
    bool operator==(const KoiVertex&) const = default;
};
using KoiFloat4 = std::array<float, 4>;
// Per fish four (t, lat, tR, latR) slots; a black patch carries −latR, an empty slot zeros.
using KoiPatchBuffer = std::array<KoiFloat4, 20>;
struct KoiFishU {
    KoiFloat4 body{}, orange{}, black{}, fin{};
    float patchesOn = 0;
    std::array<float, 3> reserved{};
    bool operator==(const KoiFishU&) const = default;
};
struct KoiDrawInfo {
    std::uint32_t fishIndex = 0;
    std::uint32_t kind = 0;
    float shade = 1;
    std::uint32_t reserved = 0;
    bool operator==(const KoiDrawInfo&) const = default;
};
struct KoiRipple {
    float x = 0.5f, y = 0.5f; // centre, pond coordinates
    float birth = -1000;      // frame time, seconds
    float amp = 0;
    bool operator==(const KoiRipple&) const = default;
};
struct KoiPresentU {
    std::array<float, 2> viewScale{};
    float time = 0;
    float rippleSpeed = 0, rippleLife = 0, rippleWidth = 0;
    std::array<float, 2> rotation{}; // sin θ, cos θ
    KoiFloat4 deep{}, lift{};
    float refractGain = 0;
    std::uint32_t rippleCount = 0;
    float crestGain = 0, troughGain = 0;
    bool operator==(const KoiPresentU&) const = default;
};
static_assert(sizeof(KoiVertex) == 16 && sizeof(KoiPatchBuffer) == 320 && sizeof(KoiFishU) == 80 &&
              sizeof(KoiDrawInfo) == 16 && sizeof(KoiRipple) == 16 && sizeof(KoiPresentU) == 80);

} // namespace MirelumeApp
