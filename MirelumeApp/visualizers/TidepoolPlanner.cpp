/*
 * Turns a frame of sound, touch and quality into what a fluid simulation reads: uniforms, a list
 * of pushes and a seed flag. plan() fills the one plan_ member in place and returns a reference to
 * it, so the next call overwrites what the caller holds. buildImpulses() writes the pushes, grains
 * before the note, and remembers the note's lane between frames. The drawable size feeds the ball
 * radius and the aspect, so it has to be current before plan().
 */
#include "visualizers/TidepoolPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizSineHash.h"

namespace MirelumeApp {

// high and ultra share the count that equals maxCount, which sizes the per-particle buffers; a
// larger count here needs a larger maxCount.
std::uint32_t TidepoolPlanner::particleCount(OrvaneKit::VizQuality quality) {
    switch (quality) {
        case OrvaneKit::VizQuality::low:
            return 9000;
        case OrvaneKit::VizQuality::medium:
            return 14000;
        case OrvaneKit::VizQuality::high:
        case OrvaneKit::VizQuality::ultra:
            break;
    }
    return 20000;
}

float TidepoolPlanner::ballRadius() const {
    const double h = std::isfinite(drawableSize_.height) ? std::max(drawableSize_.height, 1.0) : 1.0;
    // With the 18 pixel ball, a height of 1000 gives 0.036; the upper bound takes over below 480
    // and the lower one above 3600.
    return std::clamp(static_cast<float>(2.0 * style_.ballPixelRadius / h), 0.01f, 0.075f);
}

std::uint32_t TidepoolPlanner::buildImpulses(const VizFrameInput& frame) {
    const Style& s = style_;
    // The bound of 48 is the length of plan_.impulses, so no style setting can write past it.
    const std::uint32_t room = static_cast<std::uint32_t>(std::clamp(s.maxImpulse, 0, 48));
    std::uint32_t n = 0;
    for (const auto& grain : frame.impulses) {
        if (n >= room) break;
        const float amplitude = vizFiniteOrZero(grain.amplitude);
        // A skipped grain leaves n alone, so the hashed places depend on the grains accepted so
        // far, not on positions in the input.
        if (!(amplitude > 0.001f)) continue;
        const float k = static_cast<float>(n + 1);
        const float pan = vizFiniteOrZero(grain.pan);
        const float x = 0.5f * vizSineHash(k * 1.37f * 12.9898f + 156.466f) + 0.5f * (0.5f * pan + 0.5f);
        const float y = vizSineHash(k * 1.91f * 78.233f + 38.9694f);
        plan_.impulses[n++] = {std::clamp(x, 0.05f, 0.95f), std::clamp(y, 0.05f, 0.95f),
                               amplitude * s.exciteGain, s.exciteRadius};
    }
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (!onset || !std::isfinite(onset->midiNote)) return n;
    const double time = std::isfinite(frame.time) ? frame.time : 0.0;
    const float note = onset->midiNote;
    // Notes closer than 0.6 s share a lane; a new phrase starts at a hashed height.
    if (time - noteLaneAt_ > 0.6)
        noteLaneY_ = 0.25f + 0.5f * vizSineHash(static_cast<float>(std::fmod(time, 97.0)) * 78.233f +
                                                note * 3.7f * 12.9898f);
    // Moves with each note, even when no slot is left for its push, so the 0.6 s runs from the
    // last note: notes 0.5 s apart hold one lane for the whole phrase.
    noteLaneAt_ = time;
    const float tx = std::clamp((note - 36.0f) / 48.0f, 0.05f, 0.95f);
    const std::int64_t m = std::min<std::int64_t>(std::max<std::int64_t>(onset->count, 1), 3);
    const float strength = (0.6f * vizFiniteOrZero(onset->velocity) + 0.9f) * s.exciteGain;
    const float radius = 1.2f * s.exciteRadius;
    // A single note is handled apart because the spread below divides by m - 1.
    if (m == 1) {
        if (n < room) plan_.impulses[n++] = {tx, noteLaneY_, strength, radius};
        return n;
    }
    // A chord spreads its pushes 0.1 wide around the pitch's place.
    for (std::int64_t j = 0; j < m && n < room; ++j) {
        // Three notes get offsets of -0.05, 0 and 0.05, two get -0.05 and 0.05.
        const float x = tx + (static_cast<float>(j) / static_cast<float>(m - 1) - 0.5f) * 0.1f;
        plan_.impulses[n++] = {std::clamp(x, 0.05f, 0.95f), noteLaneY_, strength, radius};
    }
    return n;
}

const TidepoolFramePlan& TidepoolPlanner::plan(const VizFrameInput& frame) {
    const Style& s = style_;
    const std::uint32_t count = particleCount(frame.quality);
    TidepoolU& u = plan_.u;
    u.dt = vizBoundedStep(frame.dt, 1.0f / 60.0f);
    u.cell = 1.0f / 48.0f;
    u.cell2 = 1.0f / (48.0f * 48.0f);
    u.one0 = u.one1 = u.one2 = 1.0f;
    u.restDensity = s.restDensity;
    u.stiffness = s.stiffness;
    u.viscosity = s.viscosity;
    u.gravity = s.gravity;
    u.smoothing = 0.0177083f;
    u.ballRadius = ballRadius();
    u.aspect = vizAspect(drawableSize_.width, drawableSize_.height);
    const float brightness = std::min(vizFiniteOrZero(frame.patch.brightness), 1.0f);
    u.brightness = brightness < 0.01f ? 0.0f : brightness;
    u.time = std::isfinite(frame.time) ? static_cast<float>(frame.time) : 0.0f;
    const VizTouchState& touch = frame.touch;
    u.touchUV = {vizFiniteOrZero(touch.uv.first), vizFiniteOrZero(touch.uv.second)};
    u.touchDelta = {vizFiniteOrZero(touch.delta.first), vizFiniteOrZero(touch.delta.second)};
    u.touchStrength = touch.active ? vizFiniteOrZero(touch.strength) + 0.5f : 0.0f;
    u.touchRadius = s.touchRadius;
    u.wallDamp = s.wallDamp;
    u.globalDamp = s.globalDamp;
    u.ambient = s.ambient;
    u.cohesion = s.cohesion;
    u.boundaryK = s.boundaryK;
    u.boundaryDensity = s.boundaryDensity;
    u.count = count;
    u.gridDim = gridDim;
    u.impulseCount = buildImpulses(frame);

    // A reset or a change of count (a quality change) seeds the fluid again.
    plan_.seed = needsSeed_ || count != seededCount_;
    // Cleared as if the seed pass will run; seedSkipped() raises it again when it did not.
    needsSeed_ = false;
    seededCount_ = count;
    return plan_;
}

} // namespace MirelumeApp
