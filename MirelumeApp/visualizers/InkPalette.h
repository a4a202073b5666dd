#pragma once
// The per-skin settings of the ink fluid: medium and dye colours, which look the present pass
// takes, and the simulation and streakline tuning. One renderer draws thirteen skins; these
// records are all that tells them apart.
#include <array>

#include "OrvaneKit/VisualizerSkinID.h"

namespace MirelumeApp {

using InkRgb = std::array<float, 3>;
using InkRgba = std::array<float, 4>;

// The present pass's branches, numbered in the order the fragment tries them.
enum class InkLook { streaklines = 1, blotWall, boundedBlot, characters, halftone, bands, marble, standard };

struct InkPalette {
    InkRgb medDeep{0.006f, 0.018f, 0.09f};
    InkRgb medBright{0.028f, 0.085f, 0.23f};
    InkRgb medAccent{0.008f, 0.09f, 0.15f};
    std::array<InkRgb, 4> dropletStops{
        {{0.06f, 0.1f, 0.5f}, {0.12f, 0.32f, 0.95f}, {0.22f, 0.62f, 1.0f}, {0.55f, 0.92f, 1.0f}}};
    InkRgba stir{0.4f, 0.62f, 1.0f, 0.05f};
    float exposure = 2.0f;
    float bloom = 1.0f;
    float marbleThreshold = 0.3f;
    float marbleAA = 0.05f;
    float inkDiss = 0.9985f;
    float inkReplenishScale = 0.3f;
    float marbleCoreLo = 1.0f;
    float marbleCoreHi = 1.6f;
    float marbleVeinGain = 1.2f;
    float marbleSheen = 0.5f;
    bool streaklines = false;
    float velDiss = 0.99f;
    float currentStrength = 18.0f;
    float currentTurb = 0.6f;
    int viscPasses = 2;
    float streakDecay = 0.985f;
    float streakDeposit = 0.26f;
    float streakSpeedNorm = 26.0f;
    float streakFloor = 0.07f;
    float streakDisturbNorm = 0.0f;
    float streakTrailK = 2.4f;
    float streakWidth = 4.0f;
    InkRgb streakRampLo{0.0f, 0.3f, 0.28f};
    InkRgb streakRampMid{0.15f, 0.7f, 0.25f};
    InkRgb streakRampHi{0.8f, 0.85f, 0.2f};
    float vorticity = 10.0f;
    float splatRadiusScale = 1.0f;
    float bandCount = 0.0f;
    float bandDropletGain = 0.0425f;
    float bandFieldTau = 0.0f;
    float bandWarpGain = 0.0f;
    float bandWarpTau = 2.0f;
    float halftonePitch = 0.0f;
    float rorschachThreshold = 0.0f;
    float weatherRate = 1.0f;
    float inkZeroMean = 0.0f;
    float weatherMix = 1.0f;
    float weatherScale = 1.0f;
    float asciiCell = 0.0f;
    float currentDrive = 0.0f;

    bool operator==(const InkPalette&) const = default;

    // The skin's palette as listed; a skin that is not an ink skin gets the plain `ink` one.
    static InkPalette baseForSkin(OrvaneKit::VisualizerSkinID skin);
    // What the renderer runs: streak palettes without a current drive get a gentle one, so the
    // tracers keep showing the medium's own current between notes.
    static InkPalette forRenderer(OrvaneKit::VisualizerSkinID skin);
    // The dye gradient at x (clamped to [0, 1]) through the four stops.
    InkRgb droplet(float x) const;
    // The present branch this palette takes.
    InkLook look() const;
};

// The four skins whose splats push the flow without dye and which draw tracer streaklines.
bool isInkCurrentSkin(OrvaneKit::VisualizerSkinID skin);
// The thirteen skins the ink renderer draws.
bool isInkSkin(OrvaneKit::VisualizerSkinID skin);

} // namespace MirelumeApp
