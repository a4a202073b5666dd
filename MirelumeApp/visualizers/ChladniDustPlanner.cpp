/*
 * Plans a particle field for each frame: when to seed it, which scatter records push it and the
 * uniforms that steer it. plan first compares the particle count with the last seeded one, then
 * buildScatter advances the settling clock and the loudness follower, and uniforms reads that
 * clock, so this order has to stay. buildScatter moves state and belongs once in each frame. A
 * fresh seed restarts the settling, during which loudness and notes throw nothing and only a touch
 * scatters.
 */
#include "visualizers/ChladniDustPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizFrameReading.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

std::uint32_t ChladniDustPlanner::particleCount(OrvaneKit::VizQuality quality) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 12000;
        case Q::medium:
            return 24000;
        case Q::high:
            return 40000;
        case Q::ultra:
            return 80000;
    }
    return 40000;
}

// impactAccum_ and impactCounter_ carry on across a reset, so later impacts continue the hashed
// sequence of places.
void ChladniDustPlanner::reset() {
    needsSeed_ = true;
    energyEnv_ = 0;
    warmup_ = 0;
}

const std::vector<ChladniScatter>& ChladniDustPlanner::buildScatter(const VizFrameInput& frame) {
    auto& records = plan_.scatter;
    records.clear();
    const float dt = vizFiniteDt(frame.dt);
    const float E = vizLoudness(frame);
    // The loudest grain (the first of equal amplitudes) sets the impacts' strength and side.
    float a = 0, bias = 0.25f;
    bool any = false;
    for (const auto& impulse : frame.impulses) {
        if (!std::isfinite(impulse.amplitude) || !std::isfinite(impulse.pan)) continue;
        if (!any || impulse.amplitude > a) {
            a = impulse.amplitude;
            // Pan -1, 0 and 1 give 0, 0.25 and 0.5; with hx from 0 to 1, impacts then fall in the
            // left, middle or right half.
            bias = 0.25f + 0.25f * impulse.pan;
            any = true;
        }
    }
    const bool touching = vizTouchUsable(frame.touch);
    const auto touchRecord = [&] {
        const auto& t = frame.touch;
        records.push_back(
            {t.uv.first, t.uv.second, (2.0f * t.strength + 1.5f) * style_.scatterAmp, style_.touchRadius});
    };

    warmup_ += dt;
    if (warmup_ < style_.warmupTime) {
        // Settling: the follower sits on the loudness so the end of the settling throws nothing.
        energyEnv_ = E;
        if (touching) touchRecord();
        return records;
    }
    energyEnv_ += (E - energyEnv_) * style_.envFollow;
    // The follower has already moved, so a gap g counts as g * (1 - envFollow), less the gate.
    const float rise = std::max(E - energyEnv_ - style_.transientGate, 0.0f);
    impactAccum_ += dt * rise * style_.impactRateGain;
    // An accumulator of 2.4 throws 2 impacts and keeps 0.4; impacts over the frame's limit wait
    // there too. The loop stops at 63 records at the latest, which leaves the touch a place, and a
    // note joins only at 62 or fewer, so the list stays within 64.
    while (impactAccum_ >= 1.0f && static_cast<int>(records.size()) < style_.maxScatterPerFrame &&
           records.size() <= 62) {
        impactAccum_ -= 1.0f;
        ++impactCounter_;
        const float k = static_cast<float>(impactCounter_);
        const float hx = CoralBloomPlanner::hash(k * 1.37f * 12.9898f + 156.466f);
        const float hy = CoralBloomPlanner::hash(k * 1.91f * 78.233f + 38.9694f);
        records.push_back({std::clamp(0.5f * hx + bias, 0.05f, 0.95f), std::clamp(hy, 0.05f, 0.95f),
                           style_.scatterAmp * (std::min(a, 1.0f) + 0.5f), style_.scatterRadius});
    }
    if (touching) touchRecord();
    if (const auto onset = vizFiniteOnset(frame); onset && records.size() <= 62) {
        const float m = onset->midiNote, v = onset->velocity;
        // The bound 2^20 is a whole number a float still holds exactly. The strength stops growing
        // at 4: velocity 1 and count 4 give 1.2 * 1.8 = 2.16 times scatterAmp.
        const float c = static_cast<float>(std::clamp<std::int64_t>(onset->count, 0, 1 << 20));
        const float t = std::isfinite(frame.time) ? static_cast<float>(std::fmod(frame.time, 53.0)) : 0.0f;
        const float x = std::clamp((m - 36.0f) / 48.0f, 0.05f, 0.95f);
        const float hh = CoralBloomPlanner::hash((2.1f * c + 7.3f * v) * 78.233f + (t + 5.1f * m) * 12.9898f);
        const float y = std::clamp(0.5f * hh + 0.25f, 0.25f, 0.75f);
        records.push_back({x, y, (0.8f + 0.4f * v) * style_.scatterAmp * (0.8f + 0.25f * std::min(c, 4.0f)),
                           0.6f * style_.scatterRadius});
    }
    return records;
}

ChladniU ChladniDustPlanner::uniforms(const VizFrameInput& frame, std::uint32_t count) const {
    const float E = vizLoudness(frame);
    const float T = vizFrameTime(frame) + 9.0f;
    const float K = style_.driftRate * T;
    const auto& patch = frame.patch;
    const float c = style_.complexityBase + style_.complexitySpan * clamp01(patch.structure);
    const float d = style_.driftAmp;
    ChladniU u;
    u.step = 1.0f;
    u.time = T;
    // With warmup_ at 0 the pull is 1 + warmupSeekBoost times seekStrength, and it falls evenly to
    // seekStrength at warmupTime.
    u.seek =
        style_.seekStrength * (1.0f + style_.warmupSeekBoost * (1.0f - clamp01(warmup_ / style_.warmupTime)));
    u.damping = std::max(0.5f, style_.dampingFloor - style_.dampingRange * clamp01(patch.damping));
    u.turbulence =
        style_.turbulence * (1.0f + style_.turbEnergyBoost * E) + 0.004f * clamp01(patch.cloudTexture);
    u.turbScale = style_.turbScale;
    u.brightness = clamp01(patch.brightness);
    u.pointSize = style_.pointSize;
    u.aspect = vizAspect(drawableSize_);
    u.aux = 0.5f;
    u.mixA = style_.mix;
    u.mixB = style_.mix;
    // Two modes wander around c and two around 0.85c, each by up to driftAmp: c = 4 gives 4 and
    // 3.4. The unequal rates keep the four from moving in step.
    u.modes = {c + d * std::sin(K), 0.85f * c + d * std::sin(0.83f * K + 1.1f),
               c + d * std::sin(0.91f * K + 1.7f), 0.85f * c + d * std::sin(0.72f * K + 2.3f)};
    u.flow = style_.flowStrength * (1.0f + style_.flowEnergyBoost * E);
    u.count = count;
    u.reserved = 0;
    return u;
}

const ChladniFramePlan& ChladniDustPlanner::plan(const VizFrameInput& frame) {
    ChladniFramePlan& p = plan_;
    const std::uint32_t n = particleCount(frame.quality);
    p.count = n;
    p.seedCount.reset();
    // Each quality has its own count, so switching between them seeds again. seedCount is set for
    // this frame alone, as the next call clears it first.
    if (needsSeed_ || static_cast<std::int64_t>(n) != seededCount_) {
        p.seedCount = n;
        needsSeed_ = false;
        seededCount_ = n;
        energyEnv_ = 0;
        warmup_ = 0;
    }
    buildScatter(frame);
    p.u = uniforms(frame, n);
    return p;
}

} // namespace MirelumeApp
