/*
 * Computes the list of wave sources and the shared record for one ripple frame. Sources are packed
 * from the front in a fixed order: the ambient pair, then voices, then the pointer, with n
 * counting the live ones. Voice and pointer levels persist between frames and ease towards
 * targets, so sources swell and fade instead of switching.
 */
#include "visualizers/RippleTankPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizSineHash.h"

namespace MirelumeApp {

namespace {

// A level following its target at a rate per second, faster up than down.
float follow(float level, float target, float dt, float attack, float release) {
    const float rate = target > level ? attack : release;
    // The cap at 1 stops a long step from overshooting the target. At 1/30 s an attack rate of 9
    // closes 30% of the gap and a release rate of 2.6 about 9%.
    return level + (target - level) * std::min(rate * dt, 1.0f);
}

} // namespace

// The held pointer position may stay, since the level remains 0 until a new touch overwrites it.
void RippleTankPlanner::reset() {
    touchLevel_ = 0;
    voiceLevel_.fill(0.0f);
}

float RippleTankPlanner::scale() const {
    const double h = std::isfinite(drawableSize_.height) ? drawableSize_.height : 1.0;
    // A height of 1000 gives 2, and anything up to 300 gives 0.6.
    return static_cast<float>(std::max(h, 300.0) / 500.0);
}

const RippleFramePlan& RippleTankPlanner::plan(const VizFrameInput& frame) {
    const Style& s = style_;
    const float dt = vizBoundedStep(frame.dt, 1.0f / 30.0f);
    const float t = std::isfinite(frame.time) ? static_cast<float>(frame.time) : 0.0f;
    const float sc = scale();

    // Clearing all entries keeps last frame's sources from lingering beyond the live count.
    plan_.sources.fill(RippleSource{});
    // The ambient pair breathes in opposite phase.
    const float a = 0.5f * std::sin(0.4f * t) + 0.5f;
    // As a runs from 0 to 1, this amplitude goes from 0.225 to 0.375 while its partner does the
    // reverse, so their sum stays 0.6.
    plan_.sources[0] = {0.42f + 0.06f * std::sin(0.23f * t),
                        0.46f + 0.05f * std::cos(0.19f * t),
                        31.0f * sc,
                        (0.75f + 0.5f * a) * s.ambientAmp,
                        s.decay * sc,
                        0.0f};
    plan_.sources[1] = {0.58f + 0.05f * std::cos(0.17f * t),
                        0.55f + 0.06f * std::sin(0.21f * t),
                        39.0f * sc,
                        (0.75f + 0.5f * (1.0f - a)) * s.ambientAmp,
                        s.decay * sc,
                        0.0f};
    int n = 2;

    for (const auto& voice : frame.voices) {
        if (voice.slot < 0 || voice.slot >= voiceSlots) continue;
        const float energy = vizFiniteOrZero(voice.energy);
        const float sounding = std::min(energy + 0.3f, 1.2f);
        // A gated voice sounds even at zero energy, with a target of 0.3; a released one holds on
        // until its energy falls to 0.03. Energy 0.5 gives 0.8, and 0.9 or more gives 1.2.
        const float target = voice.gated ? sounding : (energy > 0.03f ? sounding : 0.0f);
        float& level = voiceLevel_[static_cast<std::size_t>(voice.slot)];
        level = follow(level, target, dt, s.attackRate, s.releaseRate);
        // The last source belongs to the pointer.
        if (level > 0.015f && n < s.maxSources - 1) {
            // The angle depends on the slot alone, so a voice keeps its place on the ring whatever
            // else plays.
            const float theta = 1.7f * static_cast<float>(voice.slot) + 0.6f;
            const float note = vizFiniteOrZero(voice.midiNote);
            // Note 60 gives 20 * 0.9 + 26 = 44 before scaling; very low notes stop at 14.
            plan_.sources[static_cast<std::size_t>(n++)] = {
                0.5f + 0.3f * std::cos(theta),
                0.5f + 0.3f * std::sin(theta),
                std::max((note - 40.0f) * s.freqPerSemi + s.freqBase, 14.0f) * sc,
                level,
                s.decay * sc,
                0.0f};
        }
    }

    float touchTarget = 0.0f;
    if (frame.touch.active) {
        touchHeldUV_ = {vizFiniteOrZero(frame.touch.uv.first), vizFiniteOrZero(frame.touch.uv.second)};
        // The added 0.5 keeps a touch of zero strength visible.
        touchTarget = (vizFiniteOrZero(frame.touch.strength) + 0.5f) * s.touchAmp;
    }
    // After release the pointer's waves fade where it last was.
    touchLevel_ = follow(touchLevel_, touchTarget, dt, s.attackRate, s.releaseRate);
    if (touchLevel_ > 0.015f && n < s.maxSources)
        plan_.sources[static_cast<std::size_t>(n++)] = {touchHeldUV_[0], touchHeldUV_[1],   s.touchFreq * sc,
                                                        touchLevel_,     s.touchDecay * sc, 0.0f};

    RippleU& u = plan_.u;
    u.time = t;
    u.aspect = vizAspect(drawableSize_.width, drawableSize_.height);
    u.sourceCount = n;
    u.speed = s.speed;
    u.waveColor = s.waveColor;
    u.bgColor = s.bgColor;
    u.decay = s.decay;
    u.gain = s.gain;
    return plan_;
}

} // namespace MirelumeApp
