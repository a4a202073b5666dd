/*
 * Turns one frame of audio input into a list of draws for the harmonograph figure, without
 * touching the GPU itself. plan() runs its stages in a fixed order: the followers fill wet_ and
 * dry_, lockPitch() filters them in place, excite() updates the onset envelope and the tilt, and
 * transform() rotates, scales and clips the points before they are packed into one shared array.
 * Envelopes, angles and filter memory persist between calls, so each call advances the animation.
 * The returned plan belongs to the planner and is overwritten by the next call.
 */
#include "visualizers/HarmonographPlanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// Non-finite sides and sides below one become 1, so the ratios taken from the result never divide
// by zero; 0 x 720 counts as 1 x 720.
VizSize atLeastOne(VizSize size) {
    return {std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0,
            std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0};
}

} // namespace

// Reserves the largest sizes plan() fills: with 320 points per figure that is 641 points including
// the centre dot, five trail draws (the dot and two per figure) and four live draws.
HarmonographPlanner::HarmonographPlanner() {
    wet_.reserve(style_.maxPoints);
    dry_.reserve(style_.maxPoints);
    filtered_.reserve(style_.maxPoints);
    plan_.points.reserve(2 * style_.maxPoints + 1);
    plan_.beams.reserve(5);
    plan_.live.reserve(4);
}

int HarmonographPlanner::trailEdge(OrvaneKit::VizQuality quality) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 256;
        case Q::medium:
            return 384;
        case Q::high:
            return 512;
        case Q::ultra:
            return 768;
    }
    return 512;
}

void HarmonographPlanner::allocated(int edge) {
    currentEdge_ = edge;
    needsSeed_ = true;
}

// Leaves the trail edge and the point buffer index alone, so the buffer rotation carries on across
// a reset. A pitchLockHz_ of 0 marks the lock as unset, and lockPitch() then starts from the
// fallback frequency.
void HarmonographPlanner::reset() {
    needsSeed_ = true;
    wetFollower_ = dryFollower_ = HarmonographFollower{};
    exciteEnv_ = rotationAngle_ = activityEnv_ = pitchAngleTarget_ = pitchAngleCurrent_ = 0;
    wetPitchLock_ = dryPitchLock_ = HarmonographPitchLock{};
    pitchLockHz_ = 0;
}

std::array<float, 2> HarmonographPlanner::clipRadii(const HarmonographStyle& style, VizSize size) {
    const VizSize s = atLeastOne(size);
    // The shorter side keeps maxDrawRadius and the longer one is stretched by the aspect: 1920 x
    // 1080 gives about {1.87, 1.05}.
    const float ratio = static_cast<float>(std::max(s.width, s.height) / std::min(s.width, s.height));
    if (s.width >= s.height) return {style.maxDrawRadius * ratio, style.maxDrawRadius};
    return {style.maxDrawRadius, style.maxDrawRadius * ratio};
}

float HarmonographPlanner::liveSizeFactor(VizSize size) {
    const VizSize s = atLeastOne(size);
    // A shorter side of 1080 gives 1 and 2160 gives 2; 400 would give 0.37 and is raised to 0.5.
    return std::clamp(static_cast<float>(std::min(s.width, s.height) / 1080.0), 0.5f, 3.0f);
}

void HarmonographPlanner::lockPitch(const VizFrameInput& frame, float dt) {
    if (pitchLockHz_ == 0.0f) pitchLockHz_ = style_.pitchLockFallbackHz;
    const OrvaneKit::VizVoice* loudest = nullptr;
    for (const auto& v : frame.voices) {
        // A voice with a non-finite note or energy cannot say where to lock.
        if (!v.gated || !std::isfinite(v.midiNote) || !std::isfinite(v.energy)) continue;
        // The strict comparison keeps the earlier voice when energies are equal.
        if (loudest == nullptr || v.energy > loudest->energy) loudest = &v;
    }
    if (loudest != nullptr) {
        const float target = 440.0f * std::exp2((loudest->midiNote - 69.0f) / 12.0f);
        // An exponential glide, so its speed follows time and not frame count: 1/60 s against 0.05
        // s closes about 28% of the gap. With no usable voice the last frequency is held.
        pitchLockHz_ +=
            (target - pitchLockHz_) * (1.0f - std::exp(-dt / std::max(style_.pitchLockGlideSec, 0.001f)));
    }
    const auto coeffs = HarmonographBandpassCoeffs::bandpass(pitchLockHz_, style_);
    const float blend = std::clamp(style_.pitchLockBlend, 0.0f, 1.0f);
    const auto filter = [&](std::vector<HarmonographPoint>& points, HarmonographPitchLock& lock) {
        if (points.empty()) return;
        // The filter works on a scratch copy because the blend still needs the unfiltered points;
        // a blend of 0.6 keeps 40% of them. An empty window returns earlier and leaves the filter
        // state as it was.
        filtered_.assign(points.begin(), points.end());
        lock.process(filtered_, coeffs);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {points[i].x * (1.0f - blend) + filtered_[i].x * blend,
                         points[i].y * (1.0f - blend) + filtered_[i].y * blend};
    };
    filter(wet_, wetPitchLock_);
    filter(dry_, dryPitchLock_);
}

void HarmonographPlanner::excite(const VizFrameInput& frame, float dt) {
    // Decay comes before the onset is added, so a new note enters at full strength.
    exciteEnv_ *= std::exp(-dt / style_.exciteDecayTauSec);
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (onset && std::isfinite(onset->midiNote) && std::isfinite(onset->velocity)) {
        const float c = static_cast<float>(std::clamp<std::int64_t>(onset->count, 0, 4));
        // One onset at velocity 0.5 adds 1.0 * 0.75 = 0.75; four at full velocity would add 1.9
        // and are held to exciteMax, 1.7.
        exciteEnv_ =
            std::min(exciteEnv_ + (0.7f + 0.3f * c) * (0.5f + 0.5f * onset->velocity), style_.exciteMax);
        rotationAngle_ += style_.onsetPrecessionNudge;
        // Note 72 gives 0.5 * 0.55 = 0.275 radians; the tilt saturates two octaves either side of
        // note 60.
        pitchAngleTarget_ =
            std::clamp((onset->midiNote - 60.0f) / 24.0f, -1.0f, 1.0f) * style_.pitchAngleRange;
    }
    pitchAngleCurrent_ += (pitchAngleTarget_ - pitchAngleCurrent_) * style_.pitchAngleFollow;
}

void HarmonographPlanner::transform(std::vector<HarmonographPoint>& points, float theta, float g,
                                    std::array<float, 2> radii) const {
    const float c = std::cos(theta), s = std::sin(theta);
    for (auto& p : points) {
        HarmonographPoint q{c * g * p.x - s * g * p.y, s * g * p.x + c * g * p.y};
        // k is the distance in units of the ellipse, so dividing by it pulls an outlying point
        // straight back to the rim and keeps its direction. This has to follow the rotation, since
        // the ellipse is aligned with the drawable and not with the figure.
        const float k = std::hypot(q.x / radii[0], q.y / radii[1]);
        if (k > 1.0f) q = {q.x / k, q.y / k};
        p = q;
    }
}

const HarmonographFramePlan& HarmonographPlanner::plan(const VizFrameInput& frame) {
    HarmonographFramePlan& p = plan_;
    const float dt = vizFiniteDt(frame.dt);
    wetFollower_.process(frame.scope, style_, wet_);
    dryFollower_.process(frame.scopeDry, style_, dry_);
    if (style_.pitchLockedPen) lockPitch(frame, dt);
    excite(frame, dt);
    // The dry signal can raise activity to 0.5 at most, while the wet level or an onset can take
    // it to 1.
    const float target = std::max({std::min(wetFollower_.levelEnv, 1.0f),
                                   std::min(0.5f * dryFollower_.levelEnv, 0.5f), std::min(exciteEnv_, 1.0f)});
    activityEnv_ += (target - activityEnv_) * style_.persistEnergyFollow;
    // Activity shortens the trail: 7 s when idle, 3.5 s at full activity, before the pitch lock
    // multiplier of 1.8 makes that 12.6 s and 6.3 s.
    float tau =
        style_.persistTauIdleSec + (style_.persistTauBusySec - style_.persistTauIdleSec) * activityEnv_;
    const float boostA = 1.0f + style_.exciteAlphaGain * exciteEnv_;
    float coreA = std::sqrt(style_.coreDepositRate * dt) * boostA;
    float haloA = std::sqrt(style_.haloDepositRate * dt) * boostA;
    if (style_.pitchLockedPen) {
        tau *= style_.pitchLockPersistTauMul;
        coreA *= style_.pitchLockDepositAlphaMul;
        haloA *= style_.pitchLockDepositAlphaMul;
    }
    const float dotA = std::sqrt(style_.restingDotRate * dt);
    rotationAngle_ += dt * style_.rotationSpeed;
    if (rotationAngle_ > kTwoPi) rotationAngle_ -= kTwoPi;

    const auto radii = clipRadii(style_, frame.drawableSize);
    const float theta = pitchAngleCurrent_ + rotationAngle_;
    const float g = 1.0f + style_.excitePosGain * exciteEnv_;
    transform(wet_, theta, g, radii);
    transform(dry_, theta + style_.dryRotationOffset, g * style_.dryNestScale, radii);

    // The clear request is handed out once per reset or allocation, and the flag drops as soon as
    // a plan carries it.
    p.clearTrails = needsSeed_;
    needsSeed_ = false;
    p.pointBuffer = pointBuffer_;
    pointBuffer_ = (pointBuffer_ + 1) % pointBuffersInFlight;
    p.wetCount = static_cast<int>(std::min(wet_.size(), style_.maxPoints));
    p.dryCount = static_cast<int>(std::min(dry_.size(), style_.maxPoints));
    p.points.assign(wet_.begin(), wet_.begin() + p.wetCount);
    p.points.insert(p.points.end(), dry_.begin(), dry_.begin() + p.dryCount);
    // The dot follows both figures, so its index is wetCount + dryCount and it exists even when
    // both windows are empty.
    p.points.push_back({0, 0});
    const int dot = p.wetCount + p.dryCount;
    p.decay = {std::exp(-dt / tau), style_.maxAccum, 0, 0};

    const auto beam = [&](HarmonographPipe pipe, bool strip, int first, int count, float alpha, float size) {
        return HarmonographBeamDraw{pipe, strip, first, count, {style_.coreColor, alpha, size, 0, 0}};
    };
    p.beams.clear();
    p.beams.push_back(beam(HarmonographPipe::halo, false, dot, 1, dotA, 1.4f * style_.haloSize));
    const float drySize = style_.haloSize * style_.dryHaloSizeMul;
    // A figure needs two points to form a line strip; below that, both its halo and its core are
    // left out.
    if (p.dryCount >= 2) {
        p.beams.push_back(
            beam(HarmonographPipe::halo, false, p.wetCount, p.dryCount, haloA * style_.dryAlphaMul, drySize));
        p.beams.push_back(
            beam(HarmonographPipe::core, true, p.wetCount, p.dryCount, coreA * style_.dryAlphaMul, drySize));
    }
    if (p.wetCount >= 2) {
        p.beams.push_back(beam(HarmonographPipe::halo, false, 0, p.wetCount, haloA, style_.haloSize));
        p.beams.push_back(beam(HarmonographPipe::core, true, 0, p.wetCount, coreA, style_.haloSize));
    }

    const VizSize size = atLeastOne(frame.drawableSize);
    const float aspect = static_cast<float>(size.width / size.height);
    p.present = {aspect, style_.exposure, style_.fit, 0};
    p.view = {aspect, style_.fit, 0, 0};
    const float liveBoost = 1.0f + style_.liveExciteAlphaGain * exciteEnv_;
    const float s = liveSizeFactor(frame.drawableSize);
    p.live.clear();
    if (p.dryCount >= 2) {
        // The live overlay scales with the drawable, unlike the trail sizes above, and its boosted
        // alphas are capped at 1.
        const float liveDry = style_.liveHaloSize * s * style_.dryHaloSizeMul;
        p.live.push_back(beam(HarmonographPipe::liveHalo, false, p.wetCount, p.dryCount,
                              std::min(style_.liveHaloAlpha * style_.liveDryAlphaMul * liveBoost, 1.0f),
                              liveDry));
        p.live.push_back(beam(HarmonographPipe::liveCore, true, p.wetCount, p.dryCount,
                              std::min(style_.liveCoreAlpha * style_.liveDryAlphaMul * liveBoost, 1.0f),
                              liveDry));
    }
    if (p.wetCount >= 2) {
        const float liveWet = style_.liveHaloSize * s;
        p.live.push_back(beam(HarmonographPipe::liveHalo, false, 0, p.wetCount,
                              std::min(style_.liveHaloAlpha * liveBoost, 1.0f), liveWet));
        p.live.push_back(beam(HarmonographPipe::liveCore, true, 0, p.wetCount,
                              std::min(style_.liveCoreAlpha * liveBoost, 1.0f), liveWet));
    }
    return p;
}

} // namespace MirelumeApp
