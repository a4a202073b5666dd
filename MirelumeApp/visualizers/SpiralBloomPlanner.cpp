/*
 * Plans a frame as two passes: one draws the Julia field into an offscreen texture, the other
 * presents that texture. plan() moves the state on in a fixed order (touch, breath, sparkle,
 * wander, decay of the tap kicks, springs), and the two record functions then read it without
 * changing it. The springs chase a target made of the anchor, the wander and the tap offset, so a
 * kick reaches the picture as a glide, not a jump.
 */
#include "visualizers/SpiralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::OKLabColor;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

namespace {

struct LCh {
    float l, c, h;
};
OKLabColor make(LCh v) { return OKLabColor::fromLCh(v.l, v.c, v.h); }
// The result is filled by position, so the colours must keep the member order of SpiralPalette.
SpiralPalette palette(const char* name, LCh near, LCh mid, LCh high, LCh peak, LCh interior, LCh glow) {
    return {name, make(near), make(mid), make(high), make(peak), make(interior), make(glow)};
}

} // namespace

// Built on first use and kept for the program's life. paletteIndex_ counts into this order, and
// its seed of 1 picks the second entry.
const std::vector<SpiralPalette>& SpiralPalette::candidates() {
    static const std::vector<SpiralPalette> list{
        palette("moltenJewel", {0.04f, 0.045f, -30}, {0.46f, 0.17f, -8}, {0.70f, 0.165f, 50},
                {0.91f, 0.10f, 90}, {0.045f, 0.04f, -32}, {0.38f, 0.14f, 18}),
        palette("deepOceanTide", {0.04f, 0.05f, -110}, {0.42f, 0.155f, -145}, {0.68f, 0.145f, -170},
                {0.92f, 0.075f, 175}, {0.045f, 0.045f, -112}, {0.40f, 0.13f, -160}),
        palette("auroraViolet", {0.045f, 0.05f, -70}, {0.40f, 0.15f, -105}, {0.66f, 0.15f, 175},
                {0.90f, 0.08f, 145}, {0.045f, 0.045f, -72}, {0.38f, 0.13f, -130}),
    };
    return list;
}

SpiralBloomPlanner::SpiralBloomPlanner() { seedState(); }

// Gives 56, 96, 128 and, for ultra, 128 × 3 / 2 = 192. Being static, it reads the default style,
// not a planner's own.
int SpiralBloomPlanner::iterationLimit(VizQuality quality) {
    const SpiralBloomStyle s;
    switch (quality) {
        case VizQuality::low:
            return s.maxIterLow;
        case VizQuality::medium:
            return s.maxIterMed;
        case VizQuality::high:
            return s.maxIterHigh;
        case VizQuality::ultra:
            break;
    }
    return s.maxIterHigh * 3 / 2;
}

float SpiralBloomPlanner::touchHash(std::uint32_t generation, float m, float o) {
    const float g = static_cast<float>(generation);
    const float v = std::sin(m * g * 12.9898f + o) * 43758.547f;
    // Subtracting the floor keeps negative values in range too: −2.25 becomes 0.75.
    return v - std::floor(v);
}

// Puts c at rest on the anchor and forgets every touch, but keeps the textures and the drawable
// size, so a reset needs no new allocation.
void SpiralBloomPlanner::seedState() {
    wanderPhaseX_ = 0;
    wanderPhaseY_ = 0;
    tapOffset_ = {0, 0};
    lastTouchGeneration_ = 0;
    tapZoomKick_ = 0;
    paletteIndex_ = 1;
    breath_ = {};
    starSparkleEnv_ = 0;
    cx_ = {style_.cAnchor.x, 0.0f};
    cy_ = {style_.cAnchor.y, 0.0f};
    lastKick_ = {};
}

void SpiralBloomPlanner::drawableSizeWillChange(VizSize size, VizQuality quality,
                                                const FP::TextureMaker& make) {
    // The size must be stored first, because ensureTextures() reads it.
    drawableSize_ = size;
    viewAspect_ = FP::viewAspect(size);
    ensureTextures(quality, make);
}

bool SpiralBloomPlanner::ensureTextures(VizQuality quality, const FP::TextureMaker& make) {
    return textures_.ensure(quality, drawableSize_, make);
}

void SpiralBloomPlanner::applyTapPerturbation(const VizTouchState& touch) {
    // A held touch keeps its generation, so it perturbs the state once. After a reset the stored
    // value is 0, so generation 0 does not count as a press.
    if (!touch.active || touch.generation == lastTouchGeneration_) return;
    const std::uint32_t g = touch.generation;
    lastTouchGeneration_ = g;
    const float theta = static_cast<float>(2.0 * FP::kPi) * touchHash(g, 1.618034f, 547.631f);
    // Each touchHash() call has its own pair of constants, so one generation gives separate draws.
    // The radius runs from 0.35 × 0.0095 × 0.5, about 0.0017, to 1.6 × 0.0095 = 0.0152.
    const float radius =
        (style_.tapJitterRadiusMin +
         (style_.tapJitterRadiusMax - style_.tapJitterRadiusMin) * touchHash(g, 2.645751f, 1799.359f)) *
        style_.tapJitterRadius * (0.5f + 0.5f * touchHash(g, 2.236068f, 860.563f));
    // Replaces the old offset instead of adding to it, so quick taps cannot push c further and
    // further from the anchor.
    tapOffset_ = {radius * std::cos(theta), radius * std::sin(theta)};
    lastKick_ = {theta, radius};
    if (touchHash(g, 2.718282f, 1017.029f) < style_.tapPaletteRotateChance) {
        const int n = static_cast<int>(SpiralPalette::candidates().size());
        // The step is 1 to n − 1 so that the palette really changes: with three palettes a hash
        // below 0.5 moves one on, any other moves two.
        const int step = 1 + static_cast<int>(touchHash(g, 3.302891f, 2268.757f) * static_cast<float>(n - 1));
        paletteIndex_ = (paletteIndex_ + step) % n;
    }
    // The size is 0.015 to 0.05, and a further draw decides the sign.
    tapZoomKick_ = (0.3f + 0.7f * touchHash(g, 1.414214f, 1329.961f)) * style_.tapZoomKickMagnitude;
    if (touchHash(g, 1.732051f, 1486.427f) < 0.5f) tapZoomKick_ = -tapZoomKick_;
}

void SpiralBloomPlanner::updateStarSparkle(const std::vector<VizNoteOnset>& onsets, float dt) {
    float s = starSparkleEnv_;
    // All onsets of the frame count as one. At full velocity it adds 0.55, so a second one close
    // behind reaches the ceiling of 1.
    if (const auto onset = VizNoteOnset::coalesced(FP::finiteOnsets(onsets)))
        s = std::min(1.0f,
                     starSparkleEnv_ + std::clamp(onset->velocity, 0.0f, 1.0f) * style_.starSparkleOnsetKick);
    // The decay also applies to a kick from this same frame; after 0.16 s about 37% is left. The
    // lower bound on the time constant avoids a division by zero.
    starSparkleEnv_ = s * std::exp(-dt / std::max(style_.starSparkleDecayTauSec, 0.0001f));
}

// The periods of 26 and 34 s differ, so the path repeats only after 442 s. Taking off one whole
// turn leaves sine and cosine unchanged and keeps the phases small enough for float precision.
void SpiralBloomPlanner::stepWander(float dt) {
    wanderPhaseX_ += dt * FP::kTwoPi / style_.wanderPeriodX;
    wanderPhaseY_ += dt * FP::kTwoPi / style_.wanderPeriodY;
    if (wanderPhaseX_ > 2.0f * FP::kTwoPi) wanderPhaseX_ -= FP::kTwoPi;
    if (wanderPhaseY_ > 2.0f * FP::kTwoPi) wanderPhaseY_ -= FP::kTwoPi;
}

SpiralFieldU SpiralBloomPlanner::fieldRecord(VizQuality quality) const {
    const SpiralPalette& p = SpiralPalette::candidates()[static_cast<std::size_t>(paletteIndex_)];
    SpiralFieldU u;
    u.c = {cx_.value, cy_.value};
    u.iterLimit = static_cast<float>(iterationLimit(quality));
    // Squared here, 16 to 256, so that it can be compared with a squared length.
    u.bailout2 = style_.escapeRadius * style_.escapeRadius;
    u.planeHalfWidth = style_.planeHalfWidth;
    u.exposure =
        style_.baseExposure * (1.0f + style_.breatheExposureGain * breath_.level(style_.breatheEnergyRef));
    u.glowFalloff = style_.glowFalloff;
    u.rampSpan = style_.rampSpanIter;
    // The order must match the palette slots of SpiralFieldU.
    u.palette = {lab(p.stopNear), lab(p.stopMid),  lab(p.stopHigh),
                 lab(p.stopPeak), lab(p.interior), lab(p.glow)};
    return u;
}

// Rotation and zoom come from the absolute time, not from summed steps, so uneven frames cannot
// make them drift.
SpiralPresentU SpiralBloomPlanner::presentRecord(double time) const {
    const float breath = breath_.level(style_.breatheEnergyRef);
    const float rotation = FP::periodicAngle(time, style_.viewRotationPeriodSec);
    const float zoomAngle = FP::periodicAngle(time, style_.viewZoomPeriodSec);
    SpiralPresentU u;
    u.aspectScale = FP::aspectScale(viewAspect_);
    u.rotationSin = std::sin(rotation);
    u.rotationCos = std::cos(rotation);
    // The breath and the tap kick change the size of the swing, not the zoom itself, so they do
    // nothing while the sine is 0. A kick of −0.05 outweighs the base 0.035 and turns the swing
    // round.
    u.zoom =
        1.0f + std::sin(zoomAngle) * (style_.viewZoomAmount + style_.breatheZoomGain * breath + tapZoomKick_);
    u.emboss = style_.embossBaseGain *
               (1.0f + style_.breatheEmbossGain * breath + style_.starSparkleGain * starSparkleEnv_);
    // The lower bound avoids dividing by zero when the texture size is 0.
    const float texel = 1.0f / static_cast<float>(std::max(textures_.current, 1));
    u.texel = {texel, texel};
    return u;
}

const VizFramePlan& SpiralBloomPlanner::plan(const VizFrameInput& frame, const FP::TextureMaker& make) {
    plan_.clear();
    ensureTextures(frame.quality, make);
    // Without textures the plan is empty and no state moves, so the motion later resumes where it
    // stopped.
    if (!textures_.held) return plan_;
    const float dt = FP::stepDt(frame.dt);
    applyTapPerturbation(frame.touch);
    breath_.follow(FP::totalVoiceEnergy(frame.voices), dt, style_.breatheFollowTau);
    updateStarSparkle(frame.noteOnsets, dt);
    stepWander(dt);
    // An exponential in dt fades the same amount over a second at any frame rate.
    const float offsetDecay = std::exp(-dt / std::max(style_.tapDecayTauSec, 0.0001f));
    tapOffset_ = {tapOffset_.x * offsetDecay, tapOffset_.y * offsetDecay};
    tapZoomKick_ *= std::exp(-dt / std::max(style_.tapZoomKickDecayTauSec, 0.0001f));
    const float tx = style_.cAnchor.x + style_.wanderRadiusBase * std::cos(wanderPhaseX_) + tapOffset_.x;
    const float ty = style_.cAnchor.y +
                     style_.wanderRadiusBase * std::sin(wanderPhaseY_ + style_.wanderPhaseOffset) +
                     tapOffset_.y;
    cx_.step(tx, style_.cMusicSpringK, style_.cMusicDamping, dt);
    cy_.step(ty, style_.cMusicSpringK, style_.cMusicDamping, dt);

    // The records are built after the springs have moved, so they show this frame's c.
    const SpiralFieldU field = fieldRecord(frame.quality);
    const SpiralPresentU present = presentRecord(frame.time);
    const std::string texture(FP::fieldTexture);
    // The field pass must come first, since the present pass reads the texture it draws.
    plan_.passes.push_back(FP::offscreenPass(texture, FP::pipelineKey(fieldFunction), FP::bytesOf(field)));
    plan_.passes.push_back(
        FP::presentPass(FP::pipelineKey(presentFunction), FP::bytesOf(present), {texture}));
    return plan_;
}

} // namespace MirelumeApp
