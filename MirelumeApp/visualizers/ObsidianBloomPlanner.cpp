/*
 * Turns frame input into the uniforms of a ray-marched bulb whose image is blended with the
 * previous frame's. updateTier() picks the effective tier, ensureTextures() sizes the targets from
 * that tier, and plan() then advances the animation and fills the records, so they are meant to
 * run in that order. Camera, drag, nodules and page all move in advance(), which plan() calls
 * before reading them. historyPrimed_ links the parts: whatever makes the old image unusable
 * clears it, and the next plan() then takes the new image alone.
 */
#include "visualizers/ObsidianBloomPlanner.h"
#include "visualizers/VizSineHash.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MirelumeApp {

namespace {

constexpr float kObsidianTwoPi = 2.0f * ObsidianBloomPlanner::pi;
constexpr float kQuarterPi = 0.7853981f;
// Textures larger than this would never be made; the cap keeps the size arithmetic in range.
constexpr double kMaxTextureSide = 16384.0;

// x follows t with time constant tau over a step of dt.
void follow(float& x, float target, float tau, float dt) { x += (1.0f - std::exp(-dt / tau)) * (target - x); }

// MIDI 36 to 96 spans 0 to 1, so note 66 is 0.5; notes outside are held at the ends.
float laneOf(float midi) { return std::clamp((midi - 36.0f) / 60.0f, 0.0f, 1.0f); }

} // namespace

// The first eight points of the Halton sequence in bases 2 and 3, each shifted by -0.5 to lie
// around the pixel centre. plan() takes one per frame and wraps after eight.
const std::array<std::array<float, 2>, 8> ObsidianBloomPlanner::jitterSeq{{{0.0f, -1.0f / 6.0f},
                                                                           {-0.25f, 1.0f / 6.0f},
                                                                           {0.25f, -7.0f / 18.0f},
                                                                           {-0.375f, -1.0f / 18.0f},
                                                                           {0.125f, 5.0f / 18.0f},
                                                                           {-0.125f, -5.0f / 18.0f},
                                                                           {0.375f, 1.0f / 18.0f},
                                                                           {-7.0f / 16.0f, 7.0f / 18.0f}}};

ObsidianBloomPlanner::ObsidianBloomPlanner(MbulbTier baseTier, Pressure pressure)
    : baseTier_(baseTier), effectiveTier_(baseTier), thermalPressure_(pressure) {
    // Keeps baseTier_ a drawable tier for the object's whole life, so updateTier() never meets
    // belowFloor.
    if (baseTier == MbulbTier::belowFloor) throw ObsidianBloomError::belowDeviceFloor();
    restoreAnimation();
}

ObsidianTierSettings ObsidianBloomPlanner::settings(MbulbTier tier) {
    switch (tier) {
        case MbulbTier::belowFloor: // never drawn; the lowest row keeps the answer total
        case MbulbTier::low:
            return {0.35f, {true, true, true, true, true}};
        case MbulbTier::mid:
            return {0.40f, {true, true, true, true, true}};
        case MbulbTier::high:
            return {0.45f, {true, false, true, true, true}};
    }
    return {0.35f, {true, true, true, true, true}};
}

// Packs constants 1 to 3 into bits 1 to 3: all true gives 0x1F, and the high tier, with constant 1
// off, gives 0x1D. Constants 0 and 4 are not in the key, so settings that differ only there would
// share one; every row of settings() has both true.
std::uint8_t ObsidianBloomPlanner::fieldPipelineKey(const ObsidianTierSettings& s) {
    return static_cast<std::uint8_t>(0x10 + 1 + 2 * int(s.constants[1]) + 4 * int(s.constants[2]) +
                                     8 * int(s.constants[3]));
}

MbulbTier ObsidianBloomPlanner::baseTierFor(MbulbTier deviceTier, bool lowPowerMode) {
    // belowFloor must return here, since loweredOneTier() would turn it into low.
    if (deviceTier == MbulbTier::belowFloor || !lowPowerMode) return deviceTier;
    return MbulbTiers::loweredOneTier(deviceTier);
}

// Hue is in turns and wraps, so 1.25 equals 0.25. That gives 1.5 after scaling: sector 1 with f
// 0.5, halfway from yellow to green.
std::array<float, 3> ObsidianBloomPlanner::hsv(float h, float s, float v) {
    h = fract(h) * 6.0f;
    const float whole = std::floor(h);
    // The clamp keeps a scaled hue of exactly 6 in the last sector, and a hue that is not a number
    // takes sector 0, as converting it to an integer would be undefined.
    const int i = std::min(std::isfinite(whole) ? static_cast<int>(std::clamp(whole, 0.0f, 5.0f)) : 0, 5);
    const float f = h - static_cast<float>(i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// Yaw times pitch times roll, so a column vector is rolled first and yawed last. The result is a
// pure rotation, which lets plan() use its transpose as the inverse.
ObsidianMat3 ObsidianBloomPlanner::rotation(float yaw, float pitch, float roll) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    const ObsidianMat3 ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const ObsidianMat3 rx{{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
    const ObsidianMat3 rz{{{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}}};
    const auto mul = [](const ObsidianMat3& a, const ObsidianMat3& b) {
        ObsidianMat3 m{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        return m;
    };
    return mul(mul(ry, rx), rz);
}

std::optional<ObsidianScissor> ObsidianBloomPlanner::roiScissor(float dist, int width, int height) {
    // The squared length of the tangent from the camera to the bounding sphere.
    const float q = dist * dist - boundRadius2;
    // Inside (or on) the bounding sphere, or no distance at all: the bulb may fill the view.
    if (!(q > 0.001f) || !std::isfinite(q)) return std::nullopt;
    // Held below the target's extent before it becomes an integer: a larger circle covers it anyway.
    const float reach = std::ceil(static_cast<float>(height) * 1.2405599f / std::sqrt(q));
    // The 6 pixels are a margin around the circle. For an 800 by 600 target, a reach of 200 gives
    // r 206 and a box of 412 by 412 at (194, 94).
    const int r = static_cast<int>(std::min(reach, 2.0f * static_cast<float>(width + height))) + 6;
    const int cx = width / 2, cy = height / 2;
    const int x0 = std::max(cx - r, 0), y0 = std::max(cy - r, 0);
    const int x1 = std::min(cx + r, width), y1 = std::min(cy + r, height);
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    // A box covering the whole target is reported as no scissor, the same answer as from inside
    // the sphere.
    if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) return std::nullopt;
    return ObsidianScissor{x0, y0, x1 - x0, y1 - y0};
}

std::optional<ObsidianTextureSize> ObsidianBloomPlanner::textureSize(VizSize drawable, float scale) {
    // A size that is not a number counts as too small: nothing is made, nothing drawn.
    const auto bigEnough = [](double length) { return std::isfinite(length) && length > 8.0; };
    if (!bigEnough(drawable.width) || !bigEnough(drawable.height)) return std::nullopt;
    const auto side = [scale](double length) {
        const double scaled = std::clamp(length * static_cast<double>(scale), 0.0, kMaxTextureSide);
        // Each side is rounded and floored at 64 on its own: 1920 by 1080 at 0.45 gives 864 by
        // 486, while 100 at 0.35 would be 35 and becomes 64.
        return std::max(64, static_cast<int>(std::round(std::isfinite(scaled) ? scaled : 64.0)));
    };
    return ObsidianTextureSize{side(drawable.width), side(drawable.height)};
}

// Leaves the image history, jitter index and last touch generation alone. Since touching_ is
// cleared but the generation is kept, a finger still down is ignored until a new touch starts.
void ObsidianBloomPlanner::restoreAnimation() {
    simTime_ = 0;
    autoYaw_ = 0.6f;
    camDist_ = 3.2f;
    energy_ = 0;
    level_ = 0;
    dragYaw_ = dragPitch_ = 0;
    dragYawVelocity_ = dragPitchVelocity_ = 0;
    touching_ = false;
    pageIndex_ = pagePrev_ = 0;
    pageBlendT_ = 1;
    lane_ = 0.5f;
    nodules_ = {};
    angles_ = {autoYaw_, 0, 0};
}

void ObsidianBloomPlanner::drawableSizeWillChange(VizSize size) {
    // Only marks the textures; the next ensureTextures() call makes them.
    if (!(size == allocatedSize_)) texturesDirty_ = true;
}

void ObsidianBloomPlanner::reset(OrvaneKit::VizResetReason reason) {
    using R = OrvaneKit::VizResetReason;
    // Selecting or a user reset restarts the animation; a quality change or a return to the
    // foreground keeps it and drops only the image history, the former also remaking textures.
    switch (reason) {
        case R::selected:
        case R::userRequested:
            restoreAnimation();
            historyPrimed_ = false;
            break;
        case R::qualityChanged:
            texturesDirty_ = true;
            historyPrimed_ = false;
            break;
        case R::foregrounded:
            historyPrimed_ = false;
            break;
    }
}

MbulbTier ObsidianBloomPlanner::updateTier(const VizFrameInput& frame) {
    const std::int64_t offset = governor_.update(thermalPressure_, frame.time);
    // Quality low forces the low tier, medium caps at mid without raising a lower base, and high
    // and ultra leave the base. A high base at medium quality with an offset of -1 goes to mid,
    // then low.
    MbulbTier capped = baseTier_;
    switch (frame.quality) {
        case OrvaneKit::VizQuality::low:
            capped = MbulbTier::low;
            break;
        case OrvaneKit::VizQuality::medium:
            capped = std::min(baseTier_, MbulbTier::mid);
            break;
        case OrvaneKit::VizQuality::high:
        case OrvaneKit::VizQuality::ultra:
            break;
    }
    const MbulbTier tier = MbulbTiers::applying(capped, offset);
    // The tier decides the render scale and the pipeline constants, so the targets are remade and
    // the old image is not blended in.
    if (tier != effectiveTier_) {
        effectiveTier_ = tier;
        texturesDirty_ = true;
        historyPrimed_ = false;
    }
    return tier;
}

bool ObsidianBloomPlanner::ensureTextures(VizSize drawable, const Allocate& allocate) {
    const float scale = settings(effectiveTier_).renderScale;
    const auto size = textureSize(drawable, scale);
    // A drawable too small to size keeps the current textures and their state, dirty flag
    // included.
    if (!size) return complete_;
    if (!texturesDirty_ && drawable == allocatedSize_ && scale == allocatedScale_ && complete_) return true;
    // The size and scale are recorded even when allocation fails; complete_ is then false, which
    // defeats the early return above and makes the next call try again.
    complete_ = allocate(*size);
    allocated_ = size;
    cur_ = 0;
    historyPrimed_ = false;
    texturesDirty_ = false;
    allocatedSize_ = drawable;
    allocatedScale_ = scale;
    return complete_;
}

void ObsidianBloomPlanner::spawnNodule(float midi, float amp) {
    // Takes over the slot with the earliest start time, the lowest index winning a tie.
    std::size_t slot = 0;
    for (std::size_t i = 1; i < nodules_.size(); ++i)
        if (nodules_[i].t0 < nodules_[slot].t0) slot = i;
    // The direction is hashed from the note and the simulation time, with no random state, so the
    // same input replays to the same nodule.
    const float seed = 7.919f * midi + 13.37f * simTime_;
    const float z = 2.0f * fract(std::sin(12.9898f * seed) * 43758.547f) - 1.0f;
    // Gives the direction unit length for the chosen z; the max stops rounding from putting a
    // negative under the root.
    const float rho = std::sqrt(std::max(0.0f, 1.0f - z * z));
    float phi = kObsidianTwoPi * fract(std::sin(78.233f * seed + 11.13f) * 24634.635f);
    // Halfway to the nearest eighth of a turn: the nodules lean towards the bulb's lobes.
    phi += (std::round(phi / kQuarterPi) * kQuarterPi - phi) * 0.5f;
    ObsidianNodule& n = nodules_[slot];
    n.t0 = simTime_;
    n.dir = {rho * std::cos(phi), rho * std::sin(phi), z};
    n.amp = amp;
    n.lane = laneOf(midi);
}

void ObsidianBloomPlanner::applyTouch(const VizTouchState& touch, double time, float dt) {
    if (touch.active) {
        if (touch.generation != lastTouchGeneration_) {
            lastTouchGeneration_ = touch.generation;
            touching_ = true;
            touchStartTime_ = time;
            touchTravelUV_ = 0;
            dragYawVelocity_ = dragPitchVelocity_ = 0;
        } else if (!touching_) {
            // The generation is already known but the touch was dropped by restoreAnimation(), so
            // the rest of this hold does nothing.
            return;
        }
        const float dx = vizFiniteOrZero(touch.delta.first), dy = vizFiniteOrZero(touch.delta.second);
        touchTravelUV_ += std::sqrt(dx * dx + dy * dy);
        const float rateX = -style_.dragGain[0] * dx, rateY = -style_.dragGain[1] * dy;
        dragYaw_ += rateX;
        dragPitch_ += rateY;
        // Held to 1 ms so that a frame with dt 0 does not divide by zero when the drag becomes a
        // velocity.
        const float step = std::max(dt, 0.001f);
        // Smoothed over 0.08 s, so the coast after release follows the recent motion and not just
        // the last delta.
        follow(dragYawVelocity_, rateX / step, 0.08f, dt);
        follow(dragPitchVelocity_, rateY / step, 0.08f, dt);
        return;
    }
    if (touching_) {
        touching_ = false;
        // A short, nearly still touch is a tap: it turns the page and drops the velocity so the
        // bulb does not coast.
        if (touchTravelUV_ < 0.02f && time - touchStartTime_ < 0.3) {
            pagePrev_ = pageIndex_;
            pageIndex_ = (pageIndex_ + 1) % 3;
            pageBlendT_ = 0;
            dragYawVelocity_ = dragPitchVelocity_ = 0;
        }
    }
    // After release the drag coasts with a 1.1 s time constant. The cutoff at 0.01 ends it: a
    // velocity of 1 stops after about 5 s.
    if (dragYawVelocity_ != 0.0f || dragPitchVelocity_ != 0.0f) {
        dragYaw_ += dragYawVelocity_ * dt;
        dragPitch_ += dragPitchVelocity_ * dt;
        const float decay = std::exp(-dt / 1.1f);
        dragYawVelocity_ *= decay;
        dragPitchVelocity_ *= decay;
        if (std::abs(dragYawVelocity_) < 0.01f) dragYawVelocity_ = 0;
        if (std::abs(dragPitchVelocity_) < 0.01f) dragPitchVelocity_ = 0;
    }
}

void ObsidianBloomPlanner::advance(const VizFrameInput& frame) {
    // A negative dt or one that is not a number counts as 0, so simulation time never runs
    // backwards.
    const float dt = std::isfinite(frame.dt) ? std::max(frame.dt, 0.0f) : 0.0f;
    simTime_ += dt;

    float sum = 0;
    for (const auto& voice : frame.voices) sum += std::clamp(vizFiniteOrZero(voice.energy), 0.0f, 1.2f);
    // Voices are summed, and a total of 2.2 or more is full energy.
    const float target = std::min(sum / 2.2f, 1.0f);

    if (!frame.noteOnsets.empty()) {
        // Non-numbers count as 0; a note that is not a number raises nothing.
        std::vector<VizNoteOnset> onsets = frame.noteOnsets;
        for (auto& o : onsets) o.velocity = vizFiniteOrZero(o.velocity);
        // All onsets of a frame merge into one, so a chord uses a single nodule slot. Three notes
        // with a merged velocity of 0.6 give 1.3 times 0.6, an amplitude of 0.78.
        if (auto onset = VizNoteOnset::coalesced(onsets); onset && std::isfinite(onset->midiNote)) {
            const float count = static_cast<float>(std::max<std::int64_t>(onset->count, 1));
            const float amp =
                std::max(0.2f, std::min(1.0f, (1.0f + 0.15f * (count - 1.0f)) * onset->velocity));
            spawnNodule(onset->midiNote, amp);
            follow(lane_, laneOf(onset->midiNote), 1.2f, std::max(dt, 0.001f));
        }
    }

    // Both rise fast and fall slowly. level_ is the slower of the two, so the camera distance it
    // sets moves gently.
    follow(energy_, target, target > energy_ ? 0.2f : 1.6f, dt);
    follow(level_, target, target > level_ ? 0.4f : 4.0f, dt);
    applyTouch(frame.touch, frame.time, dt);
    // Runs after applyTouch(), so a tap starts its 0.35 s page blend in the same frame.
    if (pageBlendT_ < 1.0f) pageBlendT_ = std::min(1.0f, pageBlendT_ + dt / 0.35f);

    const float phase = kObsidianTwoPi * simTime_;
    // Louder music pulls the camera in from 3.2 to 2.6, with a sway of 0.1 either way about every
    // 4.3 s.
    const float targetDist = 3.2f - 0.6f * level_ + 0.1f * std::sin(0.23f * phase);
    autoYaw_ += 0.1f * dt;
    follow(camDist_, targetDist, 0.9f, dt);
    // The drag is added on top of the automatic motion, not fed into it, so a drag leaves a
    // lasting offset.
    angles_ = {autoYaw_ + dragYaw_, 0.35f * std::sin(0.045f * phase) + dragPitch_,
               0.14f * std::sin(0.031f * phase)};
}

// During a page change the two pages are mixed in RGB, so the blend does not sweep through the
// hues between them.
std::array<float, 3> ObsidianBloomPlanner::currentGlowColor(float lane, float satScale) const {
    const auto colour = [&](int page) {
        const auto& p = style_.pages[static_cast<std::size_t>(page)];
        return hsv(p.hueBase + p.hueSpan * lane, p.saturation * satScale, 1.0f);
    };
    auto current = colour(pageIndex_);
    if (pageBlendT_ < 1.0f) {
        const auto prev = colour(pagePrev_);
        for (std::size_t i = 0; i < 3; ++i) current[i] = prev[i] + (current[i] - prev[i]) * pageBlendT_;
    }
    return current;
}

// A nodule lives 4 s: it rises with a 0.045 s time constant and fades with one of 1.5 s. Outside
// that span the envelope is -1, which a live one cannot reach, and the colour is zero.
std::array<ObsidianFloat4, 2> ObsidianBloomPlanner::noduleUniforms(int slot) const {
    const ObsidianNodule& n = nodules_[static_cast<std::size_t>(slot)];
    const float age = simTime_ - n.t0;
    if (age >= 0.0f && age < 4.0f) {
        const float envelope = (1.0f - std::exp(-age / 0.045f)) * std::exp(-age / 1.5f);
        const auto c = currentGlowColor(n.lane, 0.9f);
        return {ObsidianFloat4{n.dir[0], n.dir[1], n.dir[2], envelope},
                ObsidianFloat4{c[0], c[1], c[2], n.amp}};
    }
    return {ObsidianFloat4{n.dir[0], n.dir[1], n.dir[2], -1.0f}, ObsidianFloat4{0, 0, 0, 0}};
}

std::array<float, 3> ObsidianBloomPlanner::cameraAngles() const { return angles_; }

const ObsidianFramePlan& ObsidianBloomPlanner::plan(const VizFrameInput& frame) {
    // Must come first: the rotation, scissor and uniforms below read the state it moves.
    advance(frame);
    const ObsidianMat3 rot = rotation(angles_[0], angles_[1], angles_[2]);
    const ObsidianTextureSize size = allocated_.value_or(ObsidianTextureSize{64, 64});
    const auto jitter = jitterSeq[jitterIndex_ % jitterSeq.size()];
    jitterIndex_ += 1;

    ObsidianFramePlan& p = plan_;
    p.bulb = size;
    p.cur = cur_;
    // cur_ flips at the end, so the target that is current in this frame is the previous one in
    // the next.
    p.prev = 1 - cur_;
    const std::array<float, 2> resolution{static_cast<float>(size.width), static_cast<float>(size.height)};

    ObsidianFieldU& f = p.field;
    // Each entry is one column of the matrix, padded to four floats.
    for (std::size_t c = 0; c < 3; ++c) f.rot[c] = {rot[0][c], rot[1][c], rot[2][c], 0.0f};
    f.resolution = resolution;
    f.jitter = jitter;
    f.camDist = camDist_;
    f.time = simTime_;
    f.energy = 0.15f + 0.85f * energy_;
    f.level = level_;
    const auto glow = currentGlowColor(lane_, 1.0f);
    f.glow = {glow[0], glow[1], glow[2], 0.7f};
    for (int i = 0; i < 4; ++i) {
        const auto u = noduleUniforms(i);
        f.noduleDir[static_cast<std::size_t>(i)] = u[0];
        f.noduleColor[static_cast<std::size_t>(i)] = u[1];
    }
    p.scissor = roiScissor(camDist_, size.width, size.height);

    ObsidianReprojectU& r = p.reproject;
    // Taking rows of the previous rotation as columns yields its transpose, which undoes that
    // rotation.
    for (std::size_t c = 0; c < 3; ++c)
        r.prevRotT[c] = {prevRot_[c][0], prevRot_[c][1], prevRot_[c][2], 0.0f};
    r.resolution = resolution;
    r.prevJitter = prevJitter_;
    r.prevDist = prevDist_;
    // A primed history gives the new image a weight of 0.15; an unprimed one gives it 1, so
    // nothing stale shows.
    r.blend = historyPrimed_ ? 0.15f : 1.0f;
    r.tolerance = tolerance;
    r.padding = 0;
    historyPrimed_ = true;

    p.aspect = resolution[0] / std::max(1.0f, resolution[1]);

    // Saved only after the reprojection record has read the old values; any earlier and it would
    // hold this frame's camera in place of the last one's.
    prevRot_ = rot;
    prevDist_ = camDist_;
    prevJitter_ = jitter;
    cur_ = 1 - cur_;
    return p;
}

} // namespace MirelumeApp
