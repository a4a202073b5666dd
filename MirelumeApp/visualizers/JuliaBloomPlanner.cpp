/*
 * Moves a handful of eased values on by one frame's dt and packs them into the records of three
 * passes. `ensureTextures` has to succeed first, since `plan` returns early without textures and
 * leaves the walk where it is. Inside `plan` the order counts: a tap is applied, then breath,
 * palette, angle and depth step on, and the spring chases a target built from those fresh values.
 * The two accumulation textures swap roles with each drawn plan, and `accumSkipped` takes the
 * latest swap back. View rotation and zoom come from the frame's own time, so `reset` does not
 * restart them.
 */
#include "visualizers/JuliaBloomPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/CoralBloomPlanner.h" // vizFiniteDt
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// A phase kept within two turns so single precision does not wear it down over a long session.
float wrapPhase(float phase) { return phase > 2.0f * kTwoPi ? phase - kTwoPi : phase; }

// 2 pi x (t mod period) / period, the remainder taken in double so a long run keeps its precision.
double turnAngle(double time, double period) {
    // Written as !(period > 0) so that a NaN period is caught along with zero and negative ones.
    if (!(period > 0) || !std::isfinite(time)) return 0;
    // With a period of 130, a time of 325 leaves 65, half a turn, so the angle is pi.
    return 2.0 * 3.14159265358979323846 * std::fmod(time, period) / period;
}

} // namespace

int JuliaBloomPlanner::textureEdge(OrvaneKit::VizQuality quality, VizSize drawable) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 256;
        case Q::medium:
            return 384;
        case Q::high:
            return 640;
        case Q::ultra: {
            // A NaN side could pass through the clamp and make the cast to int undefined, so it
            // counts as 0. 1920 x 1080 gives 1920, and 800 x 600 is raised to 1024.
            const double w = std::isfinite(drawable.width) ? drawable.width : 0.0;
            const double h = std::isfinite(drawable.height) ? drawable.height : 0.0;
            return static_cast<int>(std::clamp(std::max(w, h), 1024.0, 2816.0));
        }
    }
    return 640;
}

int JuliaBloomPlanner::iterationLimit(OrvaneKit::VizQuality quality) const {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return style_.maxIterLow;
        case Q::medium:
            return style_.maxIterMed;
        case Q::high:
            return style_.maxIterHigh;
        case Q::ultra:
            // Multiplied before the integer division: 128 gives 192, while 3 / 2 taken first would
            // leave it at 128.
            return style_.maxIterHigh * 3 / 2;
    }
    return style_.maxIterHigh;
}

// Leaves the texture flags, edges and current accumulation index alone, so a reset needs no new
// allocation.
void JuliaBloomPlanner::seedState() {
    autonomousPhase_ = 1;
    weavePhase_ = {0, 0, 0};
    depthAmount_ = style_.insideDepth;
    breatheEnv_ = 0;
    cCurrent_ = seededC;
    cVel_ = {0, 0};
    lastTouchGeneration_ = 0;
    paletteIndexCurrent_ = paletteIndexPrev_ = 0;
    paletteBlendT_ = 1;
    needsAccumSeed_ = true;
}

void JuliaBloomPlanner::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality,
                                               const Allocate& allocate) {
    // Stored first because `ensureTextures` reads it for the ultra edge.
    drawableSize_ = size;
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    viewAspect_ = static_cast<float>(w / h);
    ensureTextures(quality, allocate);
}

void JuliaBloomPlanner::ensureTextures(OrvaneKit::VizQuality quality, const Allocate& allocate) {
    const int edge = textureEdge(quality, drawableSize_);
    // Compared with the edge asked for, not the one in use. If ultra asks for 2048 and falls back
    // to 640, the next call still matches 2048 and does not retry the large allocation every
    // frame.
    if (edge == fieldEdgeRequested_ && hasField_ && hasAccumPair_) return;
    fieldEdgeRequested_ = edge;
    if (!allocate) return;
    int used = edge;
    Allocation made = allocate(edge);
    if (quality == OrvaneKit::VizQuality::ultra && (!made.field || !made.accumPair)) {
        used = fallbackEdge;
        made = allocate(used);
    }
    // The field flag follows the result even on failure, because the old field texture is replaced
    // either way; a failed pair leaves the old pair in use.
    hasField_ = made.field;
    if (made.accumPair) {
        hasAccumPair_ = true;
        accumCur_ = 0;
        needsAccumSeed_ = true;
    }
    fieldEdgeCurrent_ = used;
}

void JuliaBloomPlanner::applyTapEvolution(const VizTouchState& touch) {
    // A gesture stays active over many frames, so its number is remembered and it acts once.
    if (!touch.active || touch.generation == lastTouchGeneration_) return;
    lastTouchGeneration_ = touch.generation;
    const float g = static_cast<float>(touch.generation);
    const float h = fract(std::sin(g * 1.618034f * 12.9898f + 547.631f) * 43758.547f);
    // A finger without a finite place still turns the page; the walk keeps its angle.
    if (std::isfinite(touch.uv.first))
        autonomousPhase_ = kTwoPi * touch.uv.first + (h - 0.5f) * style_.tapThetaJitter;
    // The new fade starts from the palette the last one was heading for, even if that fade was
    // still running.
    paletteIndexPrev_ = paletteIndexCurrent_;
    paletteIndexCurrent_ = (paletteIndexCurrent_ + 1) % 6;
    paletteBlendT_ = 0;
}

float JuliaBloomPlanner::weaveDepth(float s1, float s2, float s3) const {
    // Dividing by the sum of the weights keeps w within -1 to 1. With the default style -1 gives
    // -0.05, 0 gives 0.045 and 1 gives 0.14.
    const float w = (s1 + style_.depthWeaveWeight2 * s2 + style_.depthWeaveWeight3 * s3) /
                    (1.0f + style_.depthWeaveWeight2 + style_.depthWeaveWeight3);
    return (style_.insideDepth + style_.outsideDepth) / 2.0f +
           (style_.outsideDepth - style_.insideDepth) / 2.0f * w;
}

void JuliaBloomPlanner::stepDepthWeave(float dt) {
    for (std::size_t k = 0; k < 3; ++k)
        weavePhase_[k] = wrapPhase(weavePhase_[k] + dt * kTwoPi / style_.depthWeavePeriod[k]);
    depthAmount_ = weaveDepth(std::sin(weavePhase_[0]), std::sin(weavePhase_[1] + style_.depthWeavePhase2),
                              std::sin(weavePhase_[2] + style_.depthWeavePhase3));
}

void JuliaBloomPlanner::accumSkipped() {
    // `plan` has already moved the index to the texture it expected to be written, so this must
    // run after that plan and before the next one.
    accumCur_ = plan_.accumRead;
    plan_.accumWrite = accumCur_;
}

const JuliaFramePlan& JuliaBloomPlanner::plan(const VizFrameInput& frame) {
    JuliaFramePlan& p = plan_;
    p.draw = hasField_ && hasAccumPair_;
    p.seedAccum = false;
    if (!p.draw) return p;
    // The cap keeps the spring stable after a stall: with the default stiffness and damping, steps
    // beyond about 0.09 s would make it diverge.
    const float dt = std::min(vizFiniteDt(frame.dt), 0.05f);

    applyTapEvolution(frame.touch);

    // Breath: the voices' energy, each voice at most 1.2 and all together at most 1.6, eased.
    float energy = 0;
    // One NaN added here would stay in the eased envelope for good, so such voices are skipped.
    for (const auto& voice : frame.voices)
        if (std::isfinite(voice.energy)) energy += std::clamp(voice.energy, 0.0f, 1.2f);
    energy = std::min(energy, 1.6f);
    breatheEnv_ += (energy - breatheEnv_) * (1.0f - std::exp(-dt / std::max(style_.breatheFollowTau, 1e-4f)));
    if (paletteBlendT_ < 1)
        paletteBlendT_ = std::min(paletteBlendT_ + dt / style_.paletteTransitionSec, 1.0f);
    autonomousPhase_ = wrapPhase(autonomousPhase_ + dt * kTwoPi / style_.thetaLapPeriodSec);
    stepDepthWeave(dt);

    // c follows a spring toward its place on (or just off) the cardioid, so a tap glides.
    const float theta = autonomousPhase_;
    const float d = std::clamp(depthAmount_, -style_.depthClamp, style_.depthClamp);
    const float t = std::isfinite(frame.time) ? static_cast<float>(frame.time) : 0.0f;
    // The main cardioid's edge is e^(i theta) / 2 - e^(2 i theta) / 4, scaled about the origin by
    // 1 + d: negative d lies inside, positive outside. At theta 1 and d 0 the x part is 0.374, as
    // in `seededC`.
    const float tx = (1 + d) * (0.5f * std::cos(theta) - 0.25f * std::cos(2 * theta)) +
                     style_.wanderRadiusBase * std::cos(kTwoPi * t / style_.wanderPeriodX);
    const float ty =
        (1 + d) * (0.5f * std::sin(theta) - 0.25f * std::sin(2 * theta)) +
        style_.wanderRadiusBase * std::sin(kTwoPi * t / style_.wanderPeriodY + style_.wanderPhaseOffset);
    const std::array<float, 2> target{tx, ty};
    for (std::size_t i = 0; i < 2; ++i) {
        // Velocity is updated first and the position then uses the new value; this order is part
        // of what keeps the spring steady at large steps.
        cVel_[i] +=
            dt * (style_.cMusicSpringK * (target[i] - cCurrent_[i]) - style_.cMusicDamping * cVel_[i]);
        cCurrent_[i] += dt * cVel_[i];
    }

    // Smoothstep eases both ends of the fade: a quarter of the way through, the mix is 0.156.
    const float s = std::clamp(paletteBlendT_, 0.0f, 1.0f);
    const auto& combos = OrvaneKit::JuliaBloomPalette::combos();
    const auto blended = OrvaneKit::JuliaBloomPalette::blend(
        combos[static_cast<std::size_t>(paletteIndexPrev_)],
        combos[static_cast<std::size_t>(paletteIndexCurrent_)], s * s * (3.0f - 2.0f * s));
    const float breath = std::clamp(breatheEnv_ / std::max(style_.breatheEnergyRef, 1e-4f), 0.0f, 1.0f);

    JuliaFieldU& f = p.field;
    f.c = cCurrent_;
    f.iterations = static_cast<float>(iterationLimit(frame.quality));
    f.escapeRadius2 = style_.escapeRadius * style_.escapeRadius;
    f.planeHalfWidth = style_.planeHalfWidth;
    f.exposure = style_.baseExposure * (1.0f + style_.breatheExposureGain * breath);
    f.glowFalloff = style_.glowFalloff;
    f.rampSpanIter = style_.rampSpanIter;
    f.colours = {lab(blended.stopNear), lab(blended.stopMid),  lab(blended.stopHigh),
                 lab(blended.stopPeak), lab(blended.interior), lab(blended.glow)};

    p.accum = {std::exp(-dt / style_.accumPersistTauSec), dt * style_.accumDepositRate, style_.accumClamp,
               0.0f};
    // Handed over once, so the clear happens on the first drawn frame after a reset or a new pair.
    p.seedAccum = needsAccumSeed_;
    needsAccumSeed_ = false;
    p.accumRead = accumCur_;
    p.accumWrite = 1 - accumCur_;
    accumCur_ = p.accumWrite;

    JuliaPresentU& u = p.present;
    const float a = std::max(viewAspect_, 0.05f);
    // Keeps the square texture from stretching: an aspect of 2 gives (1, 0.5), and 0.5 gives (0.5,
    // 1).
    u.aspectScale = {std::min(a, 1.0f), std::min(1.0f / a, 1.0f)};
    const double rotation = turnAngle(frame.time, style_.viewRotationPeriodSec);
    u.rotation = {static_cast<float>(std::sin(rotation)), static_cast<float>(std::cos(rotation))};
    const double zoomAngle = turnAngle(frame.time, style_.viewZoomPeriodSec);
    u.zoom = 1.0f + static_cast<float>(std::sin(zoomAngle)) *
                        (style_.viewZoomAmount + style_.breatheZoomGain * breath);
    u.accumGain = style_.accumPresentGain;
    // Texels become UV by dividing by the edge really in use, so a fallback keeps its blur width:
    // 1.1 / 640 is about 0.0017.
    u.blurRadius = style_.presentBlurRadiusTexels / static_cast<float>(std::max(fieldEdgeCurrent_, 1));
    u.zero = 0;
    return p;
}

} // namespace MirelumeApp
