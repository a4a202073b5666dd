/*
 * Turns each frame's input into one reused plan of gusts, uniforms and wake steps. The wind and
 * note envelopes, the waiting drag impulse and the step accumulator carry over between calls, so
 * plan belongs once in each frame. The next call overwrites the plan it returned. When clearWake
 * is set, the caller zeroes the wake buffers and then reports it through wakeClearDone; until then
 * each plan asks again.
 */
#include "visualizers/AuroraLoomPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizFrameReading.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

int AuroraLoomPlanner::fiberCount(OrvaneKit::VizQuality quality) {
    const Style style;
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return style.fibersLow;
        case Q::medium:
            return style.fibersMed;
        case Q::high:
        case Q::ultra:
            return style.fibersHigh;
    }
    return style.fibersHigh;
}

// noteGustX_ may keep its old value: only an onset lifts the amplitude from 0, and it sets the
// place as well.
void AuroraLoomPlanner::reset() {
    wakeCleared_ = false;
    windEnv_ = 0;
    noteGustAmp_ = 0;
    wakeAccumulator_ = 0;
    pendingInject_ = 0;
}

const std::vector<LoomGust>& AuroraLoomPlanner::buildGusts(const VizFrameInput& frame) {
    auto& gusts = plan_.gusts;
    gusts.clear();
    // 32 records of 16 bytes fill gustBytes exactly. Playheads come first, so the note's gust is
    // left out when they use up the cap.
    const auto cap = static_cast<std::size_t>(style_.maxGust);
    for (const auto& head : frame.heads) {
        if (gusts.size() >= cap) break;
        if (head.slot < 0 || !head.active || !std::isfinite(head.pan)) continue;
        gusts.push_back(
            {std::clamp(0.5f * head.pan + 0.5f, 0.02f, 0.98f), 0.5f, style_.headGust, style_.headRadius});
    }
    if (noteGustAmp_ > 0.01f && gusts.size() < cap)
        gusts.push_back({noteGustX_, 0.5f, noteGustAmp_, 0.8f * style_.headRadius});
    return gusts;
}

const LoomFramePlan& AuroraLoomPlanner::plan(const VizFrameInput& frame) {
    LoomFramePlan& p = plan_;
    const float dt = vizFiniteDt(frame.dt);
    const int fibers = fiberCount(frame.quality);

    // The exponent 30 * dt ties the decay to time, not to the frame rate: one frame of 1/30 s and
    // two of 1/60 s both leave 0.88. Decaying before the onset is read lets a new note start at
    // full strength.
    noteGustAmp_ *= std::pow(0.88f, 30.0f * dt);
    if (const auto onset = vizFiniteOnset(frame)) {
        const float c = static_cast<float>(std::clamp<std::int64_t>(onset->count, 0, 4));
        noteGustAmp_ = std::max(noteGustAmp_, (0.8f + 0.25f * c) * (0.55f + 0.35f * onset->velocity));
        noteGustX_ = std::clamp((onset->midiNote - 36.0f) / 48.0f, 0.05f, 0.95f);
    }
    buildGusts(frame);

    const float target = vizLoudness(frame);
    windEnv_ += (target - windEnv_) * (1.0f - std::pow(1.0f - style_.windFollow, 30.0f * dt));
    const auto& touch = frame.touch;
    const bool touching = vizTouchUsable(touch);
    LoomU& u = p.u;
    u.colorLow = style_.colorLow;
    u.colorMid = style_.colorMid;
    u.colorHigh = style_.colorHigh;
    u.time = vizFrameTime(frame);
    u.wind = windEnv_;
    u.swayAmp = style_.swayAmp;
    u.turbulence = style_.turbBase + style_.turbSpan * clamp01(frame.patch.cloudTexture);
    u.halfWidth = style_.halfWidth;
    u.brightness = style_.brightnessScale * (0.7f + 0.6f * clamp01(frame.patch.brightness));
    u.glow = style_.glow;
    u.aspect = vizAspect(drawableSize_);
    const bool placed = std::isfinite(touch.uv.first) && std::isfinite(touch.uv.second);
    u.touchX = placed ? touch.uv.first : 0.5f;
    u.touchY = placed ? 1.0f - touch.uv.second : 0.5f;
    u.touchStrength = touching ? touch.strength + 0.5f : 0.0f;
    u.wakeGain = style_.wakeGain;
    u.segments = static_cast<std::uint32_t>(style_.segments);
    u.fibers = static_cast<std::uint32_t>(fibers);
    u.gustCount = static_cast<std::uint32_t>(p.gusts.size());
    u.wakeColumns = static_cast<std::uint32_t>(style_.wakeColumns);

    p.clearWake = !wakeCleared_;
    if (touching) pendingInject_ += touch.delta.first * style_.wakeInjectGain;
    if (!std::isfinite(pendingInject_)) pendingInject_ = 0; // drags of absurd length cancelling out
    const float a = std::max(dt, 0.0f) * style_.wakeStepsPerSecond + wakeAccumulator_;
    // A dt of 1/60 s adds 0.5, so a step runs about every second frame. After a stall with a = 10,
    // 3 steps run, 3 are kept for later frames and 4 are dropped.
    const int n = std::min(static_cast<int>(std::floor(a)), style_.maxWakeStepsPerFrame);
    wakeAccumulator_ = std::min(static_cast<float>(style_.maxWakeStepsPerFrame), a - static_cast<float>(n));
    LoomWakeU step;
    step.step = 1.0f;
    step.speed2 = style_.wakeSpeed2;
    step.damping = style_.wakeDamping;
    step.displDecay = style_.wakeDisplDecay;
    step.injectX = u.touchX;
    step.inject = 0;
    step.injectRadius = style_.wakeInjectRadius;
    step.columns = static_cast<std::uint32_t>(style_.wakeColumns);
    p.wakeSteps.assign(static_cast<std::size_t>(std::max(n, 0)), step);
    if (n >= 1) {
        // Only the first step carries the drag, so the string is pushed once however many steps
        // run. In a frame with no step the impulse waits and adds up.
        if (touching) p.wakeSteps.front().inject = std::clamp(pendingInject_, -0.9f, 0.9f);
        pendingInject_ = 0;
    }
    p.vertexCount = (style_.segments + 1) * 2;
    return p;
}

} // namespace MirelumeApp
