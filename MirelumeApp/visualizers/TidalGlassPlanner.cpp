/*
 * Simulates drifting masses in a unit square and writes them, with the style, as records for
 * drawing. plan() seeds the masses when needed, then applies drift, pointer force, damping and
 * walls, and lastly a kick from the frame's notes. Swelling changes only the written radius, not
 * the stored mass, so it cannot build up from frame to frame.
 */
#include "visualizers/TidalGlassPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizSineHash.h"

namespace MirelumeApp {

int TidalGlassPlanner::massCount(OrvaneKit::VizQuality quality) const {
    switch (quality) {
        case OrvaneKit::VizQuality::low:
            return style_.massesLow;
        case OrvaneKit::VizQuality::medium:
            return style_.massesMed;
        case OrvaneKit::VizQuality::high:
        case OrvaneKit::VizQuality::ultra:
            break;
    }
    return style_.massesHigh;
}

// Fills all 24 masses whatever the quality, so a later rise in the count finds them ready.
// Starting places lie between 0.2 and 0.8, inside the walls at 0.08 and 0.92.
void TidalGlassPlanner::seed() {
    for (int i = 0; i < maxMasses; ++i) {
        const float f = static_cast<float>(i);
        const float a = vizSineHash((1.7f * f + 0.1f) * 12.9898f + 156.466f);
        const float b = vizSineHash((1.9f * f + 0.4f) * 78.233f + 38.9694f);
        const float c = vizSineHash((2.3f * f + 0.7f) * 12.9898f + 391.165f);
        Mass& m = masses_[static_cast<std::size_t>(i)];
        m.pos = {0.2f + 0.6f * a, 0.2f + 0.6f * b};
        m.vel = {(a - 0.5f) * style_.drift, (b - 0.5f) * style_.drift};
        m.baseR = style_.radiusMin + c * (style_.radiusMax - style_.radiusMin);
        m.phase = 6.2831f * a;
    }
    seeded_ = true;
}

// Picks the mass by horizontal distance alone, among the n in use; on a tie the lower index wins.
// Note 60 aims at 0.5.
void TidalGlassPlanner::kick(const VizNoteOnset& onset, int n) {
    const float note = vizFiniteOrZero(onset.midiNote);
    const float tx = std::clamp((note - 36.0f) / 48.0f, 0.05f, 0.95f);
    int nearest = 0;
    for (int i = 1; i < n; ++i) {
        if (std::abs(masses_[static_cast<std::size_t>(i)].pos[0] - tx) <
            std::abs(masses_[static_cast<std::size_t>(nearest)].pos[0] - tx))
            nearest = i;
    }
    Mass& m = masses_[static_cast<std::size_t>(nearest)];
    const float dx = m.pos[0] - 0.5f, dy = m.pos[1] - 0.5f;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Close to the centre the outward direction is undefined and len may be zero, so the push goes
    // to the right instead.
    float px = 0.06f, py = 0.0f;
    if (len > 0.01f) {
        px = 0.06f * dx / len;
        py = 0.06f * dy / len;
    }
    const float count = static_cast<float>(std::min<std::int64_t>(std::max<std::int64_t>(onset.count, 0), 4));
    // One note at velocity 1 gives a gain of 1.05; four or more give 1.8, the limit set by the
    // clamp on the count.
    const float gain = (0.5f * vizFiniteOrZero(onset.velocity) + 0.5f) * (0.25f * count + 0.8f);
    m.vel[0] += px * gain;
    m.vel[1] += py * gain;
}

const TidalFramePlan& TidalGlassPlanner::plan(const VizFrameInput& frame) {
    const Style& s = style_;
    if (!seeded_) seed();
    const int n = massCount(frame.quality);

    float energy = 0.0f;
    for (const auto& impulse : frame.impulses) energy += vizFiniteOrZero(impulse.amplitude);
    energy = std::min(energy, 2.0f);
    const float dt = vizBoundedStep(frame.dt, 1.0f / 60.0f);
    swellEnv_ += (energy - swellEnv_) * s.swellFollow;

    // The 0.5 keeps the masses moving in silence: drive is 0.025 at energy 0 and 0.085 at the cap
    // of 2.
    const float drive = (energy * s.energize + 0.5f) * s.drift;
    // A NaN here would pass through the sines into velocity and position and stay there, since the
    // wall comparisons are false for NaN.
    const float t = std::isfinite(frame.time) ? static_cast<float>(frame.time) : 0.0f;
    const bool touching = frame.touch.active;
    const float tu = vizFiniteOrZero(frame.touch.uv.first), tv = vizFiniteOrZero(frame.touch.uv.second);
    // The force grows with the distance to the pointer, like a spring. Speeds up to 1 attract with
    // 5; faster ones push away with 6.5.
    const float pull = vizFiniteOrZero(frame.touch.speed) <= s.flickSpeed ? s.attract : -s.repel;
    for (int i = 0; i < n; ++i) {
        Mass& m = masses_[static_cast<std::size_t>(i)];
        // Each mass's phase and the unequal rates, 0.5 and 0.43, keep the masses from swaying in
        // step.
        m.vel[0] += std::sin(0.5f * t + m.phase) * drive * dt;
        m.vel[1] += std::cos(1.3f * m.phase + 0.43f * t) * drive * dt;
        if (touching) {
            m.vel[0] += pull * (tu - m.pos[0]) * dt;
            m.vel[1] += pull * (tv - m.pos[1]) * dt;
        }
        for (int axis = 0; axis < 2; ++axis) {
            m.vel[axis] *= s.damp;
            m.pos[axis] += m.vel[axis] * dt;
            // Besides putting the mass back on the wall, the sign is set with abs rather than
            // flipped, so the velocity points inward whichever way it pointed before.
            if (m.pos[axis] < 0.08f) {
                m.pos[axis] = 0.08f;
                m.vel[axis] = std::abs(m.vel[axis]);
            } else if (m.pos[axis] > 0.92f) {
                m.pos[axis] = 0.92f;
                m.vel[axis] = -std::abs(m.vel[axis]);
            }
        }
    }
    // Runs after the movement, so the kick first shows in the positions of the next frame.
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) kick(*onset, n);

    for (int i = 0; i < n; ++i) {
        const Mass& m = masses_[static_cast<std::size_t>(i)];
        // A base radius of 0.12 at swell 1 is written as 0.12 * 1.35 = 0.162.
        plan_.masses[static_cast<std::size_t>(i)] = {m.pos[0], m.pos[1],
                                                     m.baseR * (1.0f + swellEnv_ * s.swellAmt), 0.0f};
    }
    TidalU& u = plan_.u;
    u.bodyCol = s.bodyCol;
    u.specCol = s.specCol;
    u.rimCol = s.rimCol;
    u.glowCol = s.glowCol;
    u.bgCol = s.bgCol;
    u.aspect = vizAspect(drawableSize_.width, drawableSize_.height);
    u.iso = s.iso;
    u.soft = s.soft;
    u.normalScale = s.normalScale;
    u.specPower = s.specPower;
    u.fresPower = s.fresPower;
    u.glowAmt = s.glowAmt;
    u.brightness = std::clamp(vizFiniteOrZero(frame.patch.brightness), 0.0f, 1.0f);
    // Records from n on may hold masses of an earlier, higher quality, so a reader has to stop at
    // this count.
    u.count = static_cast<std::uint32_t>(n);
    return plan_;
}

} // namespace MirelumeApp
