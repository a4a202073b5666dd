/*
 * Advances the swarm's CPU-side state by one frame and packs it into a FirefliesFramePlan. plan()
 * decides whether the ambient particles need seeding, feeds the beat clock, smooths the touch
 * scatter, then spawns, moves and expires note flies and trail dots before copying them into
 * instance lists. Flies hold no brightness of their own: glow() works it out from the frame's
 * voices whenever it is needed. The plan is a member reused by every call, so its contents last
 * only until the next one.
 */
#include "visualizers/FirefliesPlanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// The remainder of division by 1, plus 1 when negative: [0, 1).
float wrapUnit(float v) {
    float r = std::fmod(v, 1.0f);
    if (r < 0) r += 1.0f;
    // A tiny negative remainder such as -1e-9 rounds to exactly 1 once 1 is added, so it is folded
    // to 0 to keep the range half open.
    return r >= 1.0f ? 0.0f : r;
}

} // namespace

std::uint32_t FirefliesPlanner::ambientCount(OrvaneKit::VizQuality quality) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 500;
        case Q::medium:
            return 700;
        case Q::high:
            return 1000;
        case Q::ultra:
            return 2000;
    }
    // Reached only by a value outside the enumerators; it gets the same count as high.
    return 1000;
}

// Forces a new seeding on the next plan(). The random generator is not rewound and the instance
// buffer rotation carries on from where it was.
void FirefliesPlanner::reset() {
    needsSeed_ = true;
    lastSeededCount_ = -1;
    beatClock_ = OrvaneKit::BeatClock();
    noteFlies_.clear();
    trailDots_.clear();
    touchScatterStrength_ = 0;
    lastTrailUV_ = {-1, -1};
}

// While the voice that started the fly still sounds, its energy, capped at 1, is the glow.
// Otherwise the fly is an ember whose decay counts from birth, not from the release: 15 s after
// birth it is 0.35 / e, about 0.13.
float FirefliesPlanner::glow(const NoteFly& fly, const VizFrameInput& frame) const {
    if (fly.generation != 0) {
        for (const auto& voice : frame.voices) {
            if (voice.slot != fly.slot || voice.generation != fly.generation) continue;
            if (finite(voice.energy) && voice.energy > 0.01f) return std::min(voice.energy, 1.0f);
            // The fly's own voice was found but is nearly silent, so searching on is pointless and
            // the ember applies.
            break;
        }
    }
    return style_.noteEmberAmp * std::exp(-(frameTime(frame) - fly.birth) / style_.emberLinger);
}

// Place and heading come from hashes of the onset's pitch, velocity, count and time, so spawning
// draws nothing from rng_ and leaves the jitter sequence alone. The onset must have finite pitch
// and velocity, which plan() checks first.
void FirefliesPlanner::spawnNoteFly(const VizNoteOnset& onset, const VizFrameInput& frame) {
    const float m = onset.midiNote, v = onset.velocity;
    const float k = static_cast<float>(std::clamp<std::int64_t>(onset.count, 0, 1 << 20));
    // Wrapping the time at 61 s keeps the hash input small enough for a float to hold its fraction
    // in long sessions.
    const float t = std::isfinite(frame.time) ? static_cast<float>(std::fmod(frame.time, 61.0)) : 0.0f;
    const float K = 5.1f * k + 3.7f * t + 12.9898f * m;
    NoteFly fly;
    fly.pos = {std::clamp(CoralBloomPlanner::hash((7.7f * v + 1.3f) * 78.233f + K * 12.9898f), 0.06f, 0.94f),
               std::clamp(CoralBloomPlanner::hash((1.7f * K + 9.2f) * 12.9898f + (4.1f * v + 2.9f) * 78.233f),
                          0.06f, 0.94f)};
    const float theta =
        2.0f * std::numbers::pi_v<float> * CoralBloomPlanner::hash(3.1f * K * 12.9898f + 602.3941f);
    // Three notes at velocity 0.5 give 10 + 7 + 10 = 27; at velocity 1 the sum is 34 and is cut to
    // 30.
    fly.size = std::min(style_.noteBaseSize + style_.noteSizeVelGain * v +
                            style_.noteSizeChordGain * std::max(k - 1.0f, 0.0f),
                        30.0f);
    const float speed = style_.noteDriftSpeed / (1.0f + 0.02f * fly.size);
    fly.drift = {speed * std::cos(theta), speed * std::sin(theta)};
    fly.birth = frameTime(frame);
    fly.slot = onset.slot;
    // Ties the fly to the note now on its slot. With no such voice the generation stays 0, which
    // glow() reads as ember only.
    for (const auto& voice : frame.voices)
        if (voice.slot == onset.slot) {
            fly.generation = voice.generation;
            break;
        }
    if (static_cast<int>(noteFlies_.size()) < style_.noteCap) {
        noteFlies_.push_back(fly);
        return;
    }
    // At the cap the dimmest fly gives way, the earliest of them on a tie, even when the new one
    // is dimmer still.
    std::size_t weakest = 0;
    float least = glow(noteFlies_[0], frame);
    for (std::size_t i = 1; i < noteFlies_.size(); ++i) {
        const float g = glow(noteFlies_[i], frame);
        if (g < least) {
            least = g;
            weakest = i;
        }
    }
    noteFlies_[weakest] = fly;
}

void FirefliesPlanner::updateNoteFlies(float dt, const VizFrameInput& frame) {
    for (auto& fly : noteFlies_) {
        // One number is drawn per fly in list order, so changing the order or count of flies
        // changes every later jitter in a replay.
        const float j = rng_.uniform(-0.5f, 0.5f);
        // Only the heading carries over from the stored drift; the speed is worked out again from
        // the size, so rounding cannot build up in it.
        const float theta = std::atan2(fly.drift[1], fly.drift[0]) + j * style_.noteHeadingJitter * dt;
        const float speed = style_.noteDriftSpeed / (1.0f + 0.02f * fly.size);
        fly.drift = {speed * std::cos(theta), speed * std::sin(theta)};
        fly.pos = {wrapUnit(fly.pos[0] + fly.drift[0] * dt), wrapUnit(fly.pos[1] + fly.drift[1] * dt)};
    }
    const float now = frameTime(frame);
    std::erase_if(noteFlies_, [&](const NoteFly& fly) {
        // With the default style an ember falls below 0.004 about 67 s after birth, later than the
        // 45 s age limit, so brightness decides. A sounding voice keeps its fly above the limit.
        return glow(fly, frame) < 0.004f && now - fly.birth > 3.0f * style_.emberLinger;
    });
}

void FirefliesPlanner::updateTouchTrail(const VizFrameInput& frame) {
    const auto& touch = frame.touch;
    const float now = frameTime(frame);
    if (touch.active && finite(touch.uv.first) && finite(touch.uv.second)) {
        const float dx = touch.uv.first - lastTrailUV_[0], dy = touch.uv.second - lastTrailUV_[1];
        // A negative x means no dot has been laid since the finger came down, so the first contact
        // leaves one without any gap.
        if (lastTrailUV_[0] < 0 || std::sqrt(dx * dx + dy * dy) > style_.trailSpawnGap) {
            if (static_cast<int>(trailDots_.size()) >= style_.trailCap) trailDots_.erase(trailDots_.begin());
            trailDots_.push_back({{touch.uv.first, touch.uv.second}, now, style_.trailDotSize});
            lastTrailUV_ = {touch.uv.first, touch.uv.second};
        }
    } else {
        // Forgetting the last place makes the next touch start a fresh trail, however near it
        // lands.
        lastTrailUV_ = {-1, -1};
    }
    std::erase_if(trailDots_, [&](const TrailDot& dot) { return now - dot.birth > style_.trailLife; });
}

const FirefliesFramePlan& FirefliesPlanner::plan(const VizFrameInput& frame) {
    FirefliesFramePlan& p = plan_;
    const float dt = vizFiniteDt(frame.dt);
    const std::uint32_t n = ambientCount(frame.quality);
    p.ambientCount = n;
    p.seedCount.reset();
    // The count is compared as well as the flag, so a change of quality tier reseeds the swarm.
    // seedCount is cleared just above because plan_ still holds the last frame's value.
    if (needsSeed_ || static_cast<std::int64_t>(n) != lastSeededCount_) {
        p.seedCount = n;
        needsSeed_ = false;
        lastSeededCount_ = n;
    }
    beatClock_.advance(frame.time);
    auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    // A NaN pitch or velocity would spread into the fly's place and size, so the whole onset is
    // dropped.
    if (onset && (!finite(onset->midiNote) || !finite(onset->velocity))) onset.reset();
    if (onset && std::isfinite(frame.time)) beatClock_.registerOnset(frame.time);
    const bool touching = frame.touch.active;
    const float tau = touching ? style_.touchScatterRiseTau : style_.touchScatterFallTau;
    // The exponential makes the easing independent of frame rate: about 63% of the gap closes in
    // 0.12 s on touch and in 0.7 s after release.
    touchScatterStrength_ +=
        (1.0f - std::exp(-std::max(dt, 0.0f) / tau)) * ((touching ? 1.0f : 0.0f) - touchScatterStrength_);
    // Spawning comes before the update, so a new fly already drifts in the frame of its onset.
    if (onset) spawnNoteFly(*onset, frame);
    updateNoteFlies(dt, frame);
    updateTouchTrail(frame);

    const float T = frameTime(frame);
    const double w = std::isfinite(drawableSize_.width) ? std::max(drawableSize_.width, 1.0) : 1.0;
    const double ht = std::isfinite(drawableSize_.height) ? std::max(drawableSize_.height, 1.0) : 1.0;
    const float aspect = static_cast<float>(w / ht);
    FirefliesU& u = p.u;
    u.dt = dt;
    u.time = T;
    u.aspect = aspect;
    u.pointSize = style_.pointSize;
    u.beatPhase = beatClock_.phase();
    u.beatConfidence = frame.patch.freeze ? std::max(beatClock_.confidence(), 0.3f) : beatClock_.confidence();
    u.coupleClock = style_.coupleClock;
    u.wanderSpeed = style_.wanderSpeed;
    u.wanderScale = style_.wanderScale;
    u.wanderSin = std::sin(style_.wanderRotation);
    u.wanderCos = std::cos(style_.wanderRotation);
    u.edgeMargin = style_.edgeMargin;
    u.edgeStrength = style_.edgeStrength;
    const bool touchFinite = finite(frame.touch.uv.first) && finite(frame.touch.uv.second);
    u.touchU = touchFinite ? frame.touch.uv.first : 0.5f;
    u.touchV = touchFinite ? frame.touch.uv.second : 0.5f;
    u.touchScatterRadius = style_.touchScatterRadius;
    u.touchScatterStrength = touchScatterStrength_;
    u.touchScatterGain = style_.touchScatterGain;
    u.ambientMin = style_.ambientMin;
    u.riseFraction = style_.riseFraction;
    u.fallFraction = style_.fallFraction;
    u.count = n;
    u.reserved = 0;

    p.notes.clear();
    for (const auto& fly : noteFlies_) {
        // Birth time and slot offset the phase so that flies bob out of step. The sway goes only
        // into the output and never into fly.pos, so it cannot accumulate.
        const float ph = 0.7f * fly.birth + 2.399f * static_cast<float>(fly.slot) + 1.3057f * T;
        p.notes.push_back({fly.pos[0] + 0.0022f * std::sin(0.62f * ph + 1.1f),
                           fly.pos[1] + 0.0022f * std::sin(ph), fly.size, glow(fly, frame)});
    }
    p.noteU = {aspect, style_.noteReferencePx, static_cast<std::uint32_t>(p.notes.size()), 0};
    p.noteBuffer = noteInstanceIndex_;
    // The index moves on only when there is something to write. The plan keeps the index it used,
    // which is what drawSkipped() uses to step back.
    if (!p.notes.empty()) noteInstanceIndex_ = (noteInstanceIndex_ + 1) % instancesInFlight;
    p.trail.clear();
    for (const auto& dot : trailDots_) {
        const float fade = std::max(0.0f, 1.0f - (T - dot.birth) / style_.trailLife);
        // Squaring makes the tail drop quickly: halfway through its 1.3 s life a dot glows at 0.16
        // * 0.25 = 0.04.
        p.trail.push_back({dot.pos[0], dot.pos[1], dot.size, style_.trailGlowAmp * fade * fade});
    }
    p.trailU = {aspect, style_.trailReferencePx, static_cast<std::uint32_t>(p.trail.size()), 0};
    p.trailBuffer = trailInstanceIndex_;
    if (!p.trail.empty()) trailInstanceIndex_ = (trailInstanceIndex_ + 1) % instancesInFlight;
    return p;
}

} // namespace MirelumeApp
