/*
 * Plans the mandala as two passes: a field pass drawn into an offscreen texture and a present pass
 * that reads it. plan() sizes the texture, advances the animation state, fits the colour ramp to
 * the new state and only then packs both GPU records. The record builders are const and read only
 * that state, the quality or the time, so calling them again changes nothing. Without a texture
 * plan() returns before any state advances, so the animation waits instead of running unseen.
 */
#include "visualizers/RadialMandalaPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

RadialMandalaPlanner::RadialMandalaPlanner() { seedState(); }

int RadialMandalaPlanner::iterationLimit(VizQuality quality) {
    // Being static, this reads a default-constructed style and not the instance's style_.
    const RadialMandalaStyle s;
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
    // Ultra gets half as many iterations again as high: 128 * 3 / 2 = 192.
    return s.maxIterHigh * 3 / 2;
}

// Texture, drawable size and aspect survive a reseed. With the touch generation back at 0, a
// finger still held with a nonzero generation counts as a new tap on the next planned frame.
void RadialMandalaPlanner::seedState() {
    foldPhase_ = 0;
    foldCountIndex_ = style_.foldCountDefaultIndex;
    foldCountTarget_ = style_.foldCounts[static_cast<std::size_t>(foldCountIndex_)];
    foldCount_ = {foldCountTarget_, 0.0f};
    cArcPhase_ = 0;
    cDepthPhase_ = 0;
    breath_ = {};
    timeSinceSeed_ = 0;
    rampSpanCurrent_ = style_.rampSpanIter;
    lastTouchGeneration_ = 0;
    paletteIndexCurrent_ = 0;
    paletteIndexPrev_ = 0;
    paletteBlendT_ = 1;
    // This must come last, since the probe reads c, the fold count and the fold phase set above.
    // Passing no dt makes the span jump to its target instead of easing; if the probe finds none,
    // the style's starting span stands.
    recalibrateRampSpan(std::nullopt, VizQuality::high);
}

void RadialMandalaPlanner::drawableSizeWillChange(VizSize size, VizQuality quality,
                                                  const FP::TextureMaker& make) {
    drawableSize_ = size;
    viewAspect_ = FP::viewAspect(size);
    ensureTextures(quality, make);
}

bool RadialMandalaPlanner::ensureTextures(VizQuality quality, const FP::TextureMaker& make) {
    return textures_.ensure(quality, drawableSize_, make);
}

OrvaneKit::Point2 RadialMandalaPlanner::c() const {
    return OrvaneKit::RadialMandalaOrbit::c(cArcPhase_, cDepthPhase_, style_.cArcLo, style_.cArcHi,
                                            style_.cDepthLo, style_.cDepthHi);
}

// The speed factor starts at 4.5 and decays towards 1: after 8 s it is 1 + 3.5 * e^-1, about 2.29.
// The floor on the settle time prevents a division by zero.
float RadialMandalaPlanner::boost() const {
    return 1.0f + (style_.earlyBloomSpeedMultiplier - 1.0f) *
                      std::exp(-timeSinceSeed_ / std::max(style_.earlyBloomSettleSec, 0.001f));
}

void RadialMandalaPlanner::recalibrateRampSpan(std::optional<float> dt, VizQuality quality) {
    const auto samples = OrvaneKit::RadialMandalaAutoRamp::escapedNu(
        c(), foldCount_.value, foldPhase_, style_.planeHalfWidth, style_.escapeRadius * style_.escapeRadius,
        iterationLimit(quality), style_.autoRampGridEdge);
    const auto target =
        OrvaneKit::RadialMandalaAutoRamp::targetSpan(samples, style_.cellCount, style_.autoRampLitFraction,
                                                     style_.autoRampSpanMin, style_.autoRampSpanMax);
    // No target means the probe had nothing to fit, so the current span is kept.
    if (!target) return;
    // The exponential form makes the easing independent of frame rate. With dt 1/30 and a tau of
    // 2.5, each step closes about 1.3% of the gap, so a span of 40 heading for 20 first moves by
    // about 0.27.
    if (!dt)
        rampSpanCurrent_ = *target;
    else
        rampSpanCurrent_ += (*target - rampSpanCurrent_) *
                            (1.0f - std::exp(-*dt / std::max(style_.autoRampFollowTau, 0.0001f)));
}

void RadialMandalaPlanner::applyTapEvolution(const VizTouchState& touch) {
    // Comparing generations makes a held touch count once, however many frames it lasts.
    if (!touch.active || touch.generation == lastTouchGeneration_) return;
    lastTouchGeneration_ = touch.generation;
    const int folds = static_cast<int>(style_.foldCounts.size());
    foldCountIndex_ = (foldCountIndex_ + 1) % folds;
    // Only the target jumps here; the spring in plan() carries the drawn fold count there. Index 5
    // (12 folds) wraps to index 0 (5 folds).
    foldCountTarget_ = style_.foldCounts[static_cast<std::size_t>(foldCountIndex_)];
    const int combos = static_cast<int>(OrvaneKit::RadialMandalaPalette::combos().size());
    paletteIndexPrev_ = paletteIndexCurrent_;
    paletteIndexCurrent_ = (paletteIndexCurrent_ + 1) % combos;
    paletteBlendT_ = 0;
}

void RadialMandalaPlanner::stepCJourney(float dt, float boost) {
    cArcPhase_ += boost * dt / style_.cArcPeriodSec;
    cDepthPhase_ += boost * dt / style_.cDepthPeriodSec;
    // Subtracting 1 instead of resetting to 0 keeps the overshoot, so c moves on without a hitch.
    // One subtraction is enough while a step stays below a full period.
    if (cArcPhase_ > 1.0f) cArcPhase_ -= 1.0f;
    if (cDepthPhase_ > 1.0f) cDepthPhase_ -= 1.0f;
}

OrvaneKit::RadialMandalaPaletteCombo RadialMandalaPlanner::blendedPalette() const {
    const auto& combos = OrvaneKit::RadialMandalaPalette::combos();
    const float s = std::clamp(paletteBlendT_, 0.0f, 1.0f);
    // The smoothstep weight eases both ends of the fade: a blend position of 0.25 gives a weight
    // of about 0.16, and 0.5 gives 0.5.
    return OrvaneKit::RadialMandalaPalette::blend(combos[static_cast<std::size_t>(paletteIndexPrev_)],
                                                  combos[static_cast<std::size_t>(paletteIndexCurrent_)],
                                                  s * s * (3.0f - 2.0f * s));
}

MandalaFieldU RadialMandalaPlanner::fieldRecord(VizQuality quality) const {
    const auto at = c();
    const auto palette = blendedPalette();
    MandalaFieldU u;
    u.c = {at.x, at.y};
    u.foldCount = foldCount_.value;
    u.foldPhase = foldPhase_;
    u.iterLimit = static_cast<float>(iterationLimit(quality));
    // The squared radius (16 gives 256) is the same figure the ramp probe receives, as are c, the
    // folds and the iteration limit. Keep them in step, or the ramp will be fitted to a different
    // picture.
    u.bailout2 = style_.escapeRadius * style_.escapeRadius;
    u.planeHalfWidth = style_.planeHalfWidth;
    u.exposure =
        style_.baseExposure * (1.0f + style_.breatheExposureGain * breath_.level(style_.breatheEnergyRef));
    u.rampSpan = rampSpanCurrent_;
    u.cellCount = style_.cellCount;
    u.groutWidth = style_.groutWidth;
    u.spokeWidth = style_.spokeWidth;
    u.palette = {lab(palette.stopNear), lab(palette.stopMid), lab(palette.stopHigh), lab(palette.stopPeak),
                 lab(palette.interior)};
    return u;
}

MandalaPresentU RadialMandalaPlanner::presentRecord(double time) const {
    const float breath = breath_.level(style_.breatheEnergyRef);
    const float rotation = FP::periodicAngle(time, style_.viewRotationPeriodSec);
    const float zoomAngle = FP::periodicAngle(time, style_.viewZoomPeriodSec);
    MandalaPresentU u;
    u.aspectScale = FP::aspectScale(viewAspect_);
    u.rotationSin = std::sin(rotation);
    u.rotationCos = std::cos(rotation);
    // Breathing widens the zoom swing and does not shift its centre: at rest the zoom runs from
    // 0.98 to 1.02, and at a breath level of 1 from 0.97 to 1.03.
    u.zoom = style_.viewZoomBase *
             (1.0f + std::sin(zoomAngle) * (style_.viewZoomAmount + style_.breatheZoomGain * breath));
    // Dividing by the texture edge turns texels into texture coordinates; the floor of 1 covers
    // the time before a texture exists.
    u.blurRadius = style_.presentBlurRadiusTexels / static_cast<float>(std::max(textures_.current, 1));
    return u;
}

// The returned reference points at a member that the next call clears, so the caller must be done
// with it by then.
const VizFramePlan& RadialMandalaPlanner::plan(const VizFrameInput& frame, const FP::TextureMaker& make) {
    plan_.clear();
    ensureTextures(frame.quality, make);
    if (!textures_.held) return plan_;
    const float dt = FP::stepDt(frame.dt);
    applyTapEvolution(frame.touch);
    breath_.follow(FP::totalVoiceEnergy(frame.voices), dt, style_.breatheFollowTau);
    if (paletteBlendT_ < 1.0f)
        paletteBlendT_ = std::min(1.0f, paletteBlendT_ + dt / style_.paletteTransitionSec);
    timeSinceSeed_ += dt;
    const float b = boost();
    foldPhase_ += b * (FP::kTwoPi / style_.foldPhasePeriodSec) * dt;
    // Past two turns exactly one turn is taken off, which leaves the angle the same while keeping
    // the float small.
    if (foldPhase_ > 12.56637f) foldPhase_ -= FP::kTwoPi;
    foldCount_.step(foldCountTarget_, style_.foldCountSpringK, style_.foldCountDamping, dt);
    stepCJourney(dt, b);
    // The probe runs after the fold and c have moved, so the span follows the state this frame
    // draws.
    recalibrateRampSpan(dt, frame.quality);

    const MandalaFieldU field = fieldRecord(frame.quality);
    const MandalaPresentU present = presentRecord(frame.time);
    const std::string texture(FP::fieldTexture);
    // Both passes use the same texture name, and the field pass must come first because the
    // present pass samples what it wrote.
    plan_.passes.push_back(FP::offscreenPass(texture, FP::pipelineKey(fieldFunction), FP::bytesOf(field)));
    plan_.passes.push_back(
        FP::presentPass(FP::pipelineKey(presentFunction), FP::bytesOf(present), {texture}));
    return plan_;
}

} // namespace MirelumeApp
