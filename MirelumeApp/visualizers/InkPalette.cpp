/*
 * Holds the colour and simulation settings of each ink skin and derives from them which look is
 * drawn. baseForSkin() starts from the struct's defaults and overrides what a skin changes, using
 * shared helpers for related skins; forRenderer() then fills in a drive for streaklines that have
 * none. droplet() reads the four colour stops as a gradient, and look() infers the look from which
 * settings are switched on. No look is stored, so changing a threshold or cell size can change the
 * look as well.
 */
#include "visualizers/InkPalette.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

using Skin = OrvaneKit::VisualizerSkinID;

// The marble looks of the brighter inks share a softer vein and no sheen.
void softVeins(InkPalette& p) {
    p.marbleCoreLo = 0.85f;
    p.marbleCoreHi = 1.2f;
    p.marbleVeinGain = 1.0f;
    p.marbleSheen = 0.0f;
}

// The current skins show tracers only: no bloom, no marble, a livelier current.
void currentLook(InkPalette& p) {
    // Overwrites several fields, so a skin has to call this before setting its own velDiss or
    // current values, or they are lost.
    p.bloom = 0.0f;
    p.marbleThreshold = 0.0f;
    softVeins(p);
    p.streaklines = true;
    p.velDiss = 0.995f;
    p.currentStrength = 22.0f;
    p.currentTurb = 1.4f;
}

// The shared base of the five field skins, so a change here reaches all of them except where a
// skin sets the same field again afterwards.
InkPalette fieldBands() {
    const InkRgb paper{0.955f, 0.95f, 0.94f};
    const InkRgb inkColour{0.055f, 0.055f, 0.058f};
    InkPalette p;
    p.medDeep = p.medBright = p.medAccent = paper;
    // Equal pairs at both ends leave the outer thirds of the gradient flat, with the whole change
    // from ink to paper between x = 1/3 and x = 2/3.
    p.dropletStops = {inkColour, inkColour, paper, paper};
    p.stir = {0.0f, 0.0f, 0.0f, 0.0f};
    p.exposure = 1.0f;
    p.bloom = 0.0f;
    p.marbleThreshold = 0.0f;
    p.inkDiss = 0.999f;
    softVeins(p);
    p.velDiss = 0.982f;
    p.currentStrength = 7.5f;
    p.currentTurb = 0.35f;
    p.vorticity = 6.0f;
    p.splatRadiusScale = 2.8f;
    p.bandCount = 9.0f;
    p.bandFieldTau = 0.75f;
    p.bandWarpGain = 0.003f;
    return p;
}

} // namespace

// These are the four skins that baseForSkin() passes through currentLook(); a new one has to be
// added in both places.
bool isInkCurrentSkin(Skin skin) {
    return skin == Skin::inkCurrent || skin == Skin::inkBio || skin == Skin::inkJetStream ||
           skin == Skin::inkMagma;
}

// Lists skins by hand, apart from the switch in baseForSkin(), so a new ink skin needs an entry
// here too.
bool isInkSkin(Skin skin) {
    switch (skin) {
        case Skin::ink:
        case Skin::inkCherry:
        case Skin::inkSquid:
        case Skin::inkCreamsicle:
        case Skin::inkCurrent:
        case Skin::inkBio:
        case Skin::inkJetStream:
        case Skin::inkMagma:
        case Skin::fieldBands:
        case Skin::fieldHalftone:
        case Skin::fieldRorschach:
        case Skin::fieldAscii:
        case Skin::fieldRorschachWall:
            return true;
        default:
            return false;
    }
}

// Skin::ink has no case of its own: it takes the struct's defaults through the default branch, as
// does a skin that is not an ink at all.
InkPalette InkPalette::baseForSkin(Skin skin) {
    InkPalette p;
    switch (skin) {
        case Skin::inkCherry:
            p.medDeep = {0.82f, 0.078f, 0.068f};
            p.medBright = {1.15f, 0.17f, 0.14f};
            p.medAccent = {0.68f, 0.052f, 0.05f};
            // Components may go above 1, and droplet() does not clamp them: its red reaches 1.2 at
            // the last stop.
            p.dropletStops = {
                {{1.0f, 0.72f, 0.66f}, {1.05f, 0.85f, 0.78f}, {1.1f, 0.95f, 0.9f}, {1.2f, 1.1f, 1.02f}}};
            p.stir = {1.0f, 0.93f, 0.88f, 0.06f};
            p.exposure = 1.9f;
            p.bloom = 0.7f;
            softVeins(p);
            p.velDiss = 0.993f;
            p.currentStrength = 28.0f;
            p.currentTurb = 0.45f;
            p.viscPasses = 4;
            p.vorticity = 16.0f;
            p.splatRadiusScale = 1.3f;
            p.currentDrive = 0.02f;
            break;
        case Skin::inkSquid:
            p.medDeep = {0.008f, 0.01f, 0.012f};
            p.medBright = {0.03f, 0.038f, 0.046f};
            p.medAccent = {0.012f, 0.03f, 0.028f};
            p.dropletStops = {
                {{0.035f, 0.04f, 0.05f}, {0.07f, 0.08f, 0.1f}, {0.13f, 0.15f, 0.19f}, {0.42f, 0.47f, 0.58f}}};
            p.stir = {0.3f, 0.34f, 0.42f, 0.04f};
            p.exposure = 1.5f;
            p.bloom = 1.6f;
            // Sets its own vein range, gain and sheen in place of softVeins(), which would put the
            // sheen at 0.
            p.marbleCoreLo = 1.1f;
            p.marbleCoreHi = 1.9f;
            p.marbleVeinGain = 1.5f;
            p.marbleSheen = 0.8f;
            p.velDiss = 0.993f;
            p.currentStrength = 13.0f;
            p.currentTurb = 0.45f;
            break;
        case Skin::inkCreamsicle:
            p.medDeep = {0.62f, 0.34f, 0.055f};
            p.medBright = {0.9f, 0.58f, 0.17f};
            p.medAccent = {0.5f, 0.23f, 0.035f};
            p.dropletStops = {
                {{1.0f, 0.82f, 0.5f}, {1.0f, 0.9f, 0.66f}, {1.0f, 0.96f, 0.82f}, {1.1f, 1.06f, 0.98f}}};
            p.stir = {1.0f, 0.95f, 0.85f, 0.06f};
            // Exposure and velDiss are not set here, so this skin follows the struct's defaults
            // for both.
            p.bloom = 0.8f;
            softVeins(p);
            p.currentStrength = 16.0f;
            p.currentTurb = 0.55f;
            break;
        case Skin::inkCurrent:
            p.medDeep = {0.01f, 0.03f, 0.115f};
            p.medBright = {0.03f, 0.08f, 0.23f};
            p.medAccent = {0.012f, 0.085f, 0.135f};
            p.dropletStops = {
                {{0.0f, 0.3f, 0.28f}, {0.15f, 0.7f, 0.25f}, {0.45f, 0.78f, 0.22f}, {0.8f, 0.85f, 0.2f}}};
            p.stir = {0.2f, 0.5f, 0.45f, 0.05f};
            p.exposure = 1.6f;
            currentLook(p);
            break;
        case Skin::inkBio:
            p.medDeep = {0.004f, 0.01f, 0.03f};
            p.medBright = {0.012f, 0.03f, 0.075f};
            p.medAccent = {0.005f, 0.028f, 0.045f};
            p.dropletStops = {
                {{0.0f, 0.1f, 0.12f}, {0.0f, 0.5f, 0.55f}, {0.2f, 0.75f, 0.72f}, {0.45f, 1.0f, 0.9f}}};
            p.stir = {0.1f, 0.45f, 0.5f, 0.05f};
            p.exposure = 1.3f;
            currentLook(p);
            p.streakDecay = 0.982f;
            p.streakDeposit = 0.3f;
            p.streakFloor = 0.06f;
            p.streakDisturbNorm = 0.3f;
            p.streakTrailK = 3.0f;
            p.streakWidth = 1.4f;
            // The streak ramp repeats droplet stops 0, 1 and 3, as in the other two skins that set
            // one. Recolouring the droplets means changing both lists if streaks and droplets are
            // to match.
            p.streakRampLo = {0.0f, 0.1f, 0.12f};
            p.streakRampMid = {0.0f, 0.5f, 0.55f};
            p.streakRampHi = {0.45f, 1.0f, 0.9f};
            break;
        case Skin::inkJetStream:
            p.medDeep = {0.012f, 0.01f, 0.055f};
            p.medBright = {0.045f, 0.04f, 0.14f};
            p.medAccent = {0.025f, 0.018f, 0.09f};
            p.dropletStops = {
                {{0.1f, 0.13f, 0.18f}, {0.38f, 0.55f, 0.65f}, {0.65f, 0.75f, 0.82f}, {0.95f, 0.98f, 1.0f}}};
            p.stir = {0.6f, 0.7f, 0.85f, 0.05f};
            p.exposure = 1.5f;
            currentLook(p);
            // Replaces the 0.995, 22 and 1.4 just set by currentLook() with a faster, more
            // turbulent current.
            p.velDiss = 0.996f;
            p.currentStrength = 30.0f;
            p.currentTurb = 2.0f;
            p.viscPasses = 1;
            p.streakDecay = 0.955f;
            p.streakDeposit = 0.22f;
            p.streakSpeedNorm = 40.0f;
            p.streakFloor = 0.06f;
            p.streakTrailK = 2.6f;
            p.streakWidth = 3.0f;
            p.streakRampLo = {0.1f, 0.13f, 0.18f};
            p.streakRampMid = {0.38f, 0.55f, 0.65f};
            p.streakRampHi = {0.95f, 0.98f, 1.0f};
            break;
        case Skin::inkMagma:
            p.medDeep = {0.016f, 0.008f, 0.006f};
            p.medBright = {0.055f, 0.02f, 0.014f};
            p.medAccent = {0.085f, 0.016f, 0.008f};
            p.dropletStops = {
                {{0.16f, 0.02f, 0.0f}, {0.8f, 0.2f, 0.02f}, {0.95f, 0.5f, 0.15f}, {1.0f, 0.85f, 0.45f}}};
            p.stir = {0.9f, 0.35f, 0.08f, 0.05f};
            p.exposure = 1.5f;
            currentLook(p);
            // Comes after currentLook() for the same reason as in the jet stream case; here the
            // current is weaker, 10 against the shared 22.
            p.velDiss = 0.992f;
            p.currentStrength = 10.0f;
            p.currentTurb = 0.9f;
            p.viscPasses = 4;
            p.streakDecay = 0.99f;
            p.streakDeposit = 0.32f;
            p.streakSpeedNorm = 14.0f;
            p.streakFloor = 0.05f;
            p.streakTrailK = 2.3f;
            p.streakWidth = 4.5f;
            p.streakRampLo = {0.16f, 0.02f, 0.0f};
            p.streakRampMid = {0.8f, 0.2f, 0.02f};
            p.streakRampHi = {1.0f, 0.85f, 0.45f};
            break;
        case Skin::fieldBands:
            p = fieldBands();
            break;
        case Skin::fieldHalftone:
            p = fieldBands();
            // Turns off the bands inherited from fieldBands(). look() would pick halftone ahead of
            // bands in any case, but the field itself no longer asks for them.
            p.bandCount = 0.0f;
            p.bandDropletGain = 1.5f;
            p.bandFieldTau = 0.25f;
            p.bandWarpGain = 0.008f;
            p.halftonePitch = 0.014f;
            p.weatherRate = 10.0f;
            p.inkZeroMean = 1.0f;
            break;
        case Skin::fieldRorschach:
            p = fieldBands();
            p.bandCount = 0.0f;
            p.splatRadiusScale = 1.6f;
            p.bandDropletGain = 0.8f;
            p.bandFieldTau = 1.2f;
            // The sign selects the look: a positive threshold gives the bounded blot, a negative
            // one the blot wall.
            p.rorschachThreshold = 1.0f;
            p.weatherRate = 0.15f;
            p.inkZeroMean = 1.0f;
            break;
        case Skin::fieldAscii:
            p = fieldBands();
            // Swaps the ends of the gradient, so 0 is now paper and 1 is ink, the reverse of the
            // other field skins.
            std::reverse(p.dropletStops.begin(), p.dropletStops.end());
            p.bandCount = 0.0f;
            p.bandDropletGain = 0.6f;
            p.inkZeroMean = 1.0f;
            p.weatherScale = 1.4f;
            p.asciiCell = 0.02f;
            break;
        case Skin::fieldRorschachWall:
            p = fieldBands();
            p.bandCount = 0.0f;
            p.splatRadiusScale = 1.1f;
            // Zero here cancels the droplet gain, and unlike the other three skins that drop the
            // bands, this one leaves inkZeroMean at its default.
            p.bandDropletGain = 0.0f;
            p.rorschachThreshold = -0.5f;
            p.weatherRate = 0.2f;
            p.weatherMix = 0.05f;
            break;
        default:
            break;
    }
    return p;
}

InkPalette InkPalette::forRenderer(Skin skin) {
    InkPalette p = baseForSkin(skin);
    // Applies only when the drive is exactly 0, so a streakline skin that sets its own drive keeps
    // it. Code that calls baseForSkin() directly sees the value before this step.
    if (p.streaklines && p.currentDrive == 0.0f) p.currentDrive = 0.012f;
    return p;
}

InkRgb InkPalette::droplet(float x) const {
    // NaN falls to stop 0 rather than indexing with it.
    const float t = 3.0f * (x > 0.0f ? std::min(x, 1.0f) : 0.0f);
    // Capping the segment at 2 keeps i + 1 inside the four stops: x = 1 gives t = 3, i = 2 and f =
    // 1, which is exactly the last stop. For x = 0.4, t is 1.2, so the result lies a fifth of the
    // way from stop 1 to stop 2.
    const int i = std::min(static_cast<int>(std::floor(t)), 2);
    const float f = t - static_cast<float>(i);
    const InkRgb& a = dropletStops[static_cast<std::size_t>(i)];
    const InkRgb& b = dropletStops[static_cast<std::size_t>(i + 1)];
    return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

InkLook InkPalette::look() const {
    // The order of these tests is the priority when several settings are on. Streaklines come
    // first but also need a positive streakTrailK; with the flag alone the choice falls through to
    // the tests below.
    if (streaklines && streakTrailK > 0.0f) return InkLook::streaklines;
    if (rorschachThreshold < 0.0f) return InkLook::blotWall;
    if (rorschachThreshold > 0.0f) return InkLook::boundedBlot;
    if (asciiCell > 0.0f) return InkLook::characters;
    if (halftonePitch > 0.0f) return InkLook::halftone;
    // Reached only with the blot, character and halftone settings at zero, so a non-zero bandCount
    // does not by itself mean that bands are drawn.
    if (bandCount > 0.0f) return InkLook::bands;
    if (marbleThreshold > 0.0f) return InkLook::marble;
    // Also the result when marbleThreshold is 0 and nothing above applies.
    return InkLook::standard;
}

} // namespace MirelumeApp
