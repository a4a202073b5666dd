// The splats of one frame: grains, the coalesced note, the finger's touch-down and stir, and the
// gusts that keep a dye basin moving while sound plays.
#include <algorithm>
#include <cmath>

#include "visualizers/InkPlanner.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// Keeps the fractional part of a magnified sine, a repeatable pseudo-random value: equal inputs
// give equal results.
float hash(float x) {
    const float v = std::sin(x) * 43758.547f;
    return v - std::floor(v);
}

InkRgba rgba(const InkRgb& c, float a) { return {c[0], c[1], c[2], a}; }

// One bad field rejects the whole grain. The loudness sum and the splat loop share this test, so
// they cover the same grains.
bool finiteImpulse(const OrvaneKit::VizImpulse& g) {
    const float all[] = {g.position.x, g.position.y, g.amplitude,  g.size,
                         g.pan,        g.phase,      g.pitchRatio, g.rawPosition};
    return std::all_of(std::begin(all), std::end(all), [](float v) { return std::isfinite(v); });
}

} // namespace

// Takes the root mean square of the scope, summing both channels per pair, so a steady (0.3, 0.4)
// gives 0.5. Grain amplitudes are averaged only if the scope is empty; a scope holding nothing
// finite yields 0 instead.
float InkPlanner::inkEnergy(const VizFrameInput& frame) {
    float energy = 0.0f;
    if (!frame.scope.empty()) {
        double sum = 0.0;
        std::size_t counted = 0;
        for (const VizFloatPair& s : frame.scope) {
            if (!std::isfinite(s.first) || !std::isfinite(s.second)) continue;
            sum += static_cast<double>(s.first) * s.first + static_cast<double>(s.second) * s.second;
            ++counted;
        }
        energy = counted > 0 ? static_cast<float>(std::sqrt(sum / static_cast<double>(counted))) : 0.0f;
    } else if (!frame.impulses.empty()) {
        double sum = 0.0;
        std::size_t counted = 0;
        for (const auto& g : frame.impulses) {
            if (!std::isfinite(g.amplitude)) continue;
            sum += g.amplitude;
            ++counted;
        }
        energy = counted > 0 ? static_cast<float>(sum / static_cast<double>(counted)) : 0.0f;
    }
    return std::clamp(energy, 0.0f, 1.0f);
}

// Emits grains, then the note, the finger and the gusts. It also advances the smoothed grain rate,
// the finger state and the note scatter, so call it once per frame and after the aspect is set.
std::vector<InkSplat> InkPlanner::buildSplats(const VizFrameInput& frame, float dt) {
    std::vector<InkSplat> splats;
    splats.reserve(frame.impulses.size() + 4);
    // Current skins push 3.5 times harder, and a dye factor of zero removes the dye from their
    // grains, notes and touch-downs.
    const float gv = currentSkin_ ? 3.5f : 1.0f;
    const float gd = currentSkin_ ? 0.0f : 1.0f;
    const float radiusScale = palette_.splatRadiusScale;
    const InkVec2 s = fieldScaleFor(viewAspect_);

    // Sparse grains get up to four times the dye of a dense cloud.
    float ampSum = 0.0f;
    for (const auto& g : frame.impulses)
        if (finiteImpulse(g)) ampSum += std::clamp(g.amplitude, 0.0f, 1.0f);
    const float rate = ampSum / std::max(dt, 0.001f);
    // Moves a tenth of the way to the new rate per 1/30 s, whatever the frame rate, so one burst
    // does not make the dye jump.
    impulseRate_ += (rate - impulseRate_) * (1.0f - std::pow(0.9f, 30.0f * dt));
    // Ten grains of amplitude 0.5 in 1/30 s settle at a rate of 150 and a factor of 2.2. From 330
    // upward the factor is 1, and the first branch avoids dividing by a rate of zero.
    const float throttle = impulseRate_ <= 1.0f ? 4.0f : std::clamp(330.0f / impulseRate_, 1.0f, 4.0f);

    for (const auto& g : frame.impulses) {
        if (!finiteImpulse(g)) continue;
        const float amp01 = std::clamp(g.amplitude, 0.0f, 1.0f);
        // Hashes the grain's own properties and not the time, so a grain keeps its colour and
        // shade across frames while these four fields hold still.
        const float h1 = hash(12.9898f * (5.1f * g.size + 2.3f * g.pitchRatio) +
                              78.233f * (4.7f * g.pan + 1.9f * g.rawPosition));
        const float h2 = hash(12.9898f * (1.3f * g.pan + 3.7f * g.pitchRatio) +
                              78.233f * (6.2f * g.size + 2.7f * g.rawPosition));
        // Pan supplies 35 percent of the gradient position and the hash the rest: a centred grain
        // lands between 0.175 and 0.825.
        const float t = std::clamp(0.35f * (0.5f * g.pan + 0.5f) + 0.65f * h1, 0.0f, 1.0f);
        const InkRgb c = palette_.droplet(t);
        const float shade = 0.6f + 0.4f * h2;
        const float speed = 2.2f * (0.3f + 0.6f * amp01);
        const float theta = kTwoPi * g.position.x;
        InkSplat splat;
        splat.pos = fieldUV({g.position.x, g.position.y});
        // The horizontal position picks the heading. The vertical factor runs from -0.2 to 1, so
        // most grains drift towards positive y.
        splat.vel = {gv * speed * std::cos(theta), gv * speed * (0.4f + 0.6f * std::sin(theta))};
        // Dye fades in over the first fifth of the phase, while the radius below grows from 55
        // percent to full size over the first third.
        splat.color = {c[0] * shade, c[1] * shade, c[2] * shade,
                       0.35f * amp01 * std::min(5.0f * g.phase, 1.0f) * gd * throttle};
        splat.radius =
            (0.01f + 0.012f * g.size) * (0.55f + 0.45f * std::min(3.0f * g.phase, 1.0f)) * radiusScale;
        splat.inkWeight = 1.0f;
        splats.push_back(splat);
    }

    std::vector<VizNoteOnset> onsets;
    onsets.reserve(frame.noteOnsets.size());
    // Filtered before merging, so a single non-finite onset cannot spoil the combined note.
    for (const VizNoteOnset& o : frame.noteOnsets)
        if (std::isfinite(o.midiNote) && std::isfinite(o.velocity)) onsets.push_back(o);
    if (const auto onset = VizNoteOnset::coalesced(onsets)) {
        const float midi = onset->midiNote;
        const float nv = std::min(onset->velocity, 1.0f);
        // The radius stops growing at four notes: one gives 0.027 and four or more give 0.048,
        // before the palette's scale.
        const float k = static_cast<float>(std::clamp<std::int64_t>(onset->count, 0, 4));
        InkSplat splat;
        splat.radius = (0.02f + 0.007f * k) * radiusScale;
        splat.inkWeight = 1.0f;
        const InkRgb c = palette_.droplet(0.85f);
        if (!currentSkin_) {
            const auto blot = noteScatter_.note(midi, nv, frame.time);
            splat.pos = fieldUV({blot.position.x, blot.position.y});
            splat.vel = {blot.stirVel.x, blot.stirVel.y + 10.0f};
            splat.color = rgba(c, (0.14f * nv + 0.38f) * blot.dyeScale);
        } else {
            // Wrapping the time keeps enough float precision for the hashes to change between
            // frames. With time mixed in, a repeated pitch lands in a new place.
            const float tw =
                std::isfinite(frame.time) ? static_cast<float>(std::fmod(frame.time, 512.0)) : 0.0f;
            const float hx =
                hash(12.9898f * (12.9898f * midi + 1.618f * tw) + 78.233f * (3.1f + 0.707f * tw));
            const float hy = hash(78.233f * (1.7f + 7.13f * midi) + 12.9898f * (2.399f * tw + 0.317f * midi));
            const float angle = 6.2831f * hash(12.9898f * (3.7f * midi + tw) + 78.233f * 1.13f * tw);
            splat.pos = fieldUV({0.06f + 0.88f * hx, 0.1f + 0.8f * hy});
            splat.vel = {gv * 10.0f * std::cos(angle), gv * 10.0f * std::sin(angle)};
            splat.color = rgba(c, (0.14f * nv + 0.38f) * gd);
        }
        splats.push_back(splat);
    }

    const VizTouchState& touch = frame.touch;
    if (std::isfinite(touch.uv.first) && std::isfinite(touch.uv.second)) {
        // Touch v is flipped to match the field's y, and the drag's y is negated below for the
        // same reason.
        const InkVec2 p = fieldUV({touch.uv.first, 1.0f - touch.uv.second});
        // The generation is stored even when the touch is inactive, so each change is handled
        // once. With a non-finite position this is not reached, and the touch-down waits for a
        // usable one.
        if (touch.generation != lastTouchGen_) {
            lastTouchGen_ = touch.generation;
            if (touch.active) {
                InkSplat down;
                down.pos = p;
                down.vel = {0.0f, 14.0f * gv};
                down.color = rgba(palette_.droplet(0.85f), 0.55f * gd);
                down.radius = 0.035f * radiusScale;
                down.inkWeight = 1.0f;
                splats.push_back(down);
            }
        }
        if (touch.active) {
            const float dx = touch.delta.first * 2.0f, dy = touch.delta.second * -2.0f;
            // Tiny movements leave the stored direction alone, so a finger held still keeps
            // stirring the way it last moved. A delta of 0.05 at full field scale gives 90, and
            // 0.1 or more reaches the limit of 180.
            if (std::isfinite(dx) && std::isfinite(dy) && std::hypot(dx, dy) > 1e-5f)
                fingerDir_ = {std::clamp(dx * s[0] * 900.0f, -180.0f, 180.0f),
                              std::clamp(dy * s[1] * 900.0f, -180.0f, 180.0f)};
            InkSplat stir;
            stir.pos = p;
            stir.vel = fingerDir_;
            stir.color = palette_.stir;
            stir.radius = 0.05f;
            stir.inkWeight = 0.0f;
            splats.push_back(stir);
            // Fades after the splat has taken the direction, by 14 percent per 1/30 s, so a
            // resting finger's push dies away.
            const float fade = std::pow(0.86f, 30.0f * dt);
            fingerDir_ = {fingerDir_[0] * fade, fingerDir_[1] * fade};
        }
    }

    if (!currentSkin_) {
        // Gusts keep the default zero colour and ink weight, so they carry velocity alone. Their
        // strength input is this frame's sound energy.
        for (const auto& gust : noteScatter_.gusts(inkEnergy(frame), frame.time)) {
            InkSplat push;
            push.pos = fieldUV({gust.position.x, gust.position.y});
            push.vel = {gust.velocity.x, gust.velocity.y};
            push.radius = 0.05f;
            splats.push_back(push);
        }
    }
    return splats;
}

} // namespace MirelumeApp
