/*
 * Steps a fixed pool of bubbles once per call of plan() and writes the live ones as instance
 * records. The frame's impulses set how many bubbles to aim for and where dead slots are refilled,
 * while touch and notes add a few directly through spawnRipple() and spawnBurst(). Both helpers
 * run before the stepping loop and take only dead slots, so with a full pool they add nothing.
 * frame.dt is not read: a call moves the cloud on by 1/30 s, however long the frame took. One
 * generator serves all draws, so adding or reordering a draw changes those after it.
 */
#include "visualizers/CloudPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace MirelumeApp {

static_assert(std::endian::native == std::endian::little, "instance records are written as host floats");

namespace {

constexpr float kStep = 1.0f / 30.0f;

// One row per head value. Heads are clamped to 0..2 or drawn with below(3), so another row needs
// those limits widened too.
constexpr std::array<std::array<float, 3>, 3> kHeadTint{{
    {0.831f, 0.643f, 0.290f},
    {0.561f, 0.847f, 0.706f},
    {0.875f, 0.416f, 0.235f},
}};

// Clamps that send NaN to the low bound: telemetry (a take's decoded impulses included) may carry
// NaN, and several of these values end in integer conversions or vertex positions.
float clampSafe(float v, float lo, float hi) {
    // NaN fails every ordered comparison, so the negated test catches it where v < lo would let it
    // through.
    if (!(v >= lo)) {
        return lo;
    }
    return v > hi ? hi : v;
}
float clampSafe01(float v) { return clampSafe(v, 0.0f, 1.0f); }

// A size of zero, a negative one or a non-finite one counts as one point.
float atLeastOne(double v) {
    const auto f = static_cast<float>(v);
    return std::isfinite(f) ? std::max(1.0f, f) : 1.0f;
}

// Copies field by field because the record is 36 bytes in a 48-byte stride. Nothing is
// bounds-checked here: plan() keeps the index below the capacity it worked out from the span.
void writeInstance(std::span<std::byte> out, std::size_t index, const OrvaneGrainInstance& inst) {
    std::byte* at = out.data() + index * OrvaneGrainInstance::stride;
    std::memcpy(at + 0, inst.pos.data(), 8);
    std::memcpy(at + 8, inst.halfExtent.data(), 8);
    std::memcpy(at + 16, inst.color.data(), 16);
    std::memcpy(at + 32, &inst.sharpness, 4);
}

} // namespace

OrvaneGrainInstance OrvaneGrainInstance::read(std::span<const std::byte> buffer, std::size_t index) {
    OrvaneGrainInstance inst;
    const std::byte* at = buffer.data() + index * stride;
    std::memcpy(inst.pos.data(), at + 0, 8);
    std::memcpy(inst.halfExtent.data(), at + 8, 8);
    std::memcpy(inst.color.data(), at + 16, 16);
    std::memcpy(&inst.sharpness, at + 32, 4);
    return inst;
}

CloudPlanner::CloudPlanner(std::uint64_t seed) : rng_(seed) {
    particles_.reserve(poolSize);
    impulses_.reserve(256);
}

// The position is in device coordinates, y up. plan() takes off the frame's decay first, so one
// call adds at most 3 bubbles: a fast held touch gives 4 * (1 - 1/60) = 3.93, cut to 3. Below a
// strength of 0.25 there are none.
void CloudPlanner::spawnRipple(float tpx, float tpy, float sizeScale) {
    const auto count = static_cast<std::int64_t>(4.0f * rippleStrength_);
    std::int64_t spawned = 0;
    for (CloudParticle& p : particles_) {
        if (spawned >= count) {
            break;
        }
        if (p.alive) {
            continue;
        }
        // Drawing into separate locals fixes the order; as arguments of a single call the draws
        // could be evaluated in any order, and a seed would no longer give one cloud.
        const float jx = rng_.uniform(-0.05f, 0.05f);
        const float jy = rng_.uniform(-0.05f, 0.05f);
        const float theta = rng_.uniform(0.0f, kTwoPi);
        const float sp = rng_.uniform(0.06f, 0.20f);
        const float l = rng_.uniform(0.45f, 1.0f);
        const float s = rng_.uniform(0.55f, 1.05f);
        const auto head = static_cast<std::int64_t>(rng_.below(3));
        const float speed = sp * (rippleStrength_ + 0.4f);
        p.x = clampSafe(tpx + jx, -0.96f, 0.96f);
        p.y = clampSafe(tpy + jy, -0.96f, 0.96f);
        p.vx = std::cos(theta) * speed;
        p.vy = std::sin(theta) * speed;
        p.life = l;
        p.maxLife = l;
        p.size = s * sizeScale;
        p.amp = 0.85f;
        p.rank = 0.0f;
        p.head = head;
        p.alive = true;
        ++spawned;
    }
}

void CloudPlanner::spawnBurst(const VizNoteOnset& onset, double time, float sizeScale) {
    // Notes no more than 0.6 s apart share a height. The time is renewed with each burst, so a
    // steady run stays on its line for as long as it lasts.
    if (time - burstLastNoteAt_ > 0.6) {
        burstNY_ = rng_.uniform(-0.35f, 0.35f);
    }
    burstLastNoteAt_ = time;
    const float burstX = 2.0f * clampSafe((onset.midiNote - 36.0f) / 48.0f, 0.05f, 0.95f) - 1.0f;
    const std::int64_t count = 3 + std::clamp<std::int64_t>(onset.count - 1, 0, 2);
    const float velocity = std::isfinite(onset.velocity) ? onset.velocity : 0.0f;
    std::int64_t spawned = 0;
    for (CloudParticle& p : particles_) {
        if (spawned >= count) {
            break;
        }
        if (p.alive) {
            continue;
        }
        const float jx = rng_.uniform(-0.06f, 0.06f);
        const float jy = rng_.uniform(-0.06f, 0.06f);
        const float theta = rng_.uniform(0.0f, kTwoPi);
        const float sp = rng_.uniform(0.05f, 0.16f);
        const float l = rng_.uniform(0.5f, 1.0f);
        const float s = rng_.uniform(0.5f, 0.92f);
        const auto head = static_cast<std::int64_t>(rng_.below(3));
        const float speed = sp * (velocity + 0.4f);
        p.x = clampSafe(burstX + jx, -0.96f, 0.96f);
        p.y = clampSafe(burstNY_ + jy, -0.96f, 0.96f);
        p.vx = std::cos(theta) * speed;
        p.vy = std::sin(theta) * speed;
        p.life = l;
        p.maxLife = l;
        p.size = s * sizeScale;
        p.amp = 0.68f + 0.32f * velocity;
        p.rank = 0.0f;
        p.head = head;
        p.alive = true;
        ++spawned;
    }
}

std::size_t CloudPlanner::plan(const VizFrameInput& frame, std::span<std::byte> instances) {
    const std::size_t capacity = std::min(maxInstances, instances.size() / OrvaneGrainInstance::stride);

    // View metrics.
    const float viewW = atLeastOne(frame.viewSize.width);
    const float viewH = atLeastOne(frame.viewSize.height);
    const float drawH = atLeastOne(frame.drawableSize.height);
    const float areaScale = std::clamp(viewW * viewH / 184000.0f, 1.0f, 4.0f);
    const float sizeScale = std::clamp(viewH / 460.0f, 1.0f, 2.2f);
    const float aspect = viewW / viewH;

    if (particles_.size() != poolSize) {
        particles_.assign(poolSize, CloudParticle{});
    }

    // The patch's look.
    const VizPatchState& patch = frame.patch;
    const float reverb = clampSafe01(patch.reverbMix);
    const float clarity =
        clampSafe01(0.35f + 0.65f * std::sqrt(clampSafe01(patch.brightness)) - 0.5f * reverb * reverb);
    const float shade = 0.55f + 0.45f * clampSafe01(patch.textureMix);
    const float density = clampSafe01(patch.cloudDensity);
    const float jitter = 0.1f + 0.4f * clampSafe01(patch.cloudSpread);
    const float speedTex = 0.5f + 1.4f * clampSafe01(patch.cloudTexture);
    const float lifeFb = 1.0f + 1.8f * clampSafe01(patch.cloudFeedback);
    const bool freeze = patch.freeze;
    // Added to vy on each step, so bubbles gather speed towards the top. Freezing weakens this
    // lift for the whole cloud, but its slower speed and longer life reach only bubbles refilled
    // while it is on.
    const float drift = freeze ? 0.0000666667f : 0.0005f;
    const float lifeFreeze = freeze ? 2.4f : 1.0f;
    const float speedFreeze = freeze ? 0.22f : 1.0f;

    // Impulse tables.
    impulses_.clear();
    float ampSum = 0.0f;
    for (const OrvaneKit::VizImpulse& impulse : frame.impulses) {
        Impulse row{};
        row.x = clampSafe(2.0f * impulse.position.x - 1.0f, -0.92f, 0.92f);
        row.y = clampSafe(2.0f * impulse.position.y - 1.0f, -0.92f, 0.92f);
        row.amp = clampSafe01(impulse.amplitude);
        row.size = clampSafe01(impulse.size);
        row.head = std::clamp<std::int64_t>(impulse.head, 0, 2);
        row.pitch = impulse.pitchRatio;
        ampSum += row.amp;
        impulses_.push_back(row);
    }
    // Two impulses of amplitude 0.5 come to 26 here. At density 0.5 and area scale 1 the target is
    // then (0.5 + 0.5) * (26 + 40) = 66. Without impulses it stays 0, and bubbles already alive
    // play out their lives.
    ampSum *= 26.0f;
    std::int64_t target = 0;
    if (!impulses_.empty()) {
        // Every factor is finite here (the amplitudes are clamped), and the cap is applied before
        // the conversion so a very long impulse list cannot overflow it.
        const float wanted = areaScale * ((density + 0.5f) * (std::trunc(ampSum) + 40.0f));
        target = static_cast<std::int64_t>(std::min(wanted, static_cast<float>(targetCap)));
    }
    lastTarget_ = target;

    // Touch ripple.
    const VizTouchState& touch = frame.touch;
    const float tpx = 2.0f * touch.uv.first - 1.0f;
    const float tpy = 1.0f - 2.0f * touch.uv.second;
    const bool touchFinite = std::isfinite(tpx) && std::isfinite(tpy);
    // A new generation gives at least 0.7 even if the touch is no longer active, so a very short
    // tap still shows. With the finger off, 0.7 fades by 1/12 a frame and is gone after nine.
    if (touch.generation != lastTouchGen_) {
        rippleStrength_ = std::max(rippleStrength_, 0.7f);
        lastTouchGen_ = touch.generation;
    }
    if (touch.active) {
        // While the touch is held, the strength is raised to at least 0.4 each frame, so the decay
        // below cannot end the ripple.
        rippleStrength_ = std::max(rippleStrength_, clampSafe(std::fabs(touch.speed) * 0.25f, 0.4f, 1.0f));
    }
    if (rippleStrength_ > 0.0f) {
        rippleStrength_ = std::max(0.0f, rippleStrength_ - (touch.active ? 1.0f / 60.0f : 1.0f / 12.0f));
    }
    if (rippleStrength_ > 0.0f && touchFinite) {
        spawnRipple(tpx, tpy, sizeScale);
    }

    // Note burst.
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        spawnBurst(*onset, frame.time, sizeScale);
    }

    // Step, respawn and write.
    const float ripple = touchFinite ? rippleStrength_ : 0.0f;
    std::int64_t liveCount = 0;
    std::size_t instanceCount = 0;
    for (CloudParticle& p : particles_) {
        bool alive = p.alive;
        if (alive) {
            p.life -= kStep;
            if (ripple > 0.0f) {
                const float dx = p.x - tpx;
                const float dy = p.y - tpy;
                const float dist2 = dx * dx + dy * dy;
                // The push reaches 0.3, whose square is 0.09, and fades to nothing there: at 0.15
                // with ripple 0.6 it is 0.5 * 0.6 * 0.06 = 0.018. Almost on the touch point there
                // is no usable direction, and the lower limit avoids dividing by nearly zero.
                if (dist2 >= 0.00001f && dist2 <= 0.09f) {
                    const float dist = std::sqrt(dist2);
                    const float push = (1.0f - dist / 0.3f) * ripple * 0.06f;
                    p.vx += dx / dist * push;
                    p.vy += dy / dist * push;
                }
            }
            p.x += p.vx / 30.0f;
            p.y += p.vy / 30.0f;
            p.vy += drift;
            // A NaN position fails these tests too, which frees the slot.
            alive = p.life > 0.0f && std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 1.0f;
        }
        // A bubble that died in this step can be refilled at once. liveCount covers only the slots
        // already visited, and the target limits refills alone, so a falling target thins the
        // cloud as bubbles expire and removes none early.
        if (!alive && liveCount < target && !impulses_.empty()) {
            const Impulse& src = impulses_[rng_.below(impulses_.size())];
            const float jx = rng_.uniform(-jitter, jitter);
            const float jy = rng_.uniform(-jitter, jitter);
            const float vx0 = rng_.uniform(-0.05f, 0.05f);
            const float vy0 = rng_.uniform(-0.05f, 0.03f);
            const float l = rng_.uniform(0.7f, 1.8f);
            const float rank = rng_.uniform(0.0f, 1.0f);
            const float speed = speedFreeze * speedTex * clampSafe(src.pitch, 0.5f, 1.8f);
            p.x = clampSafe(src.x + jx, -0.94f, 0.94f);
            p.y = clampSafe(src.y + jy, -0.94f, 0.94f);
            p.vx = vx0 * speed;
            p.vy = vy0 * speed;
            p.life = l * lifeFreeze * lifeFb;
            p.maxLife = p.life;
            p.amp = src.amp;
            p.size = (0.5f + 1.1f * src.amp) * (0.3f + 0.7f * src.size);
            p.head = src.head;
            p.rank = rank;
            alive = true;
        }
        p.alive = alive;
        if (!alive) {
            continue;
        }
        ++liveCount;
        // Bubbles beyond the capacity are still stepped and counted, so the simulation does not
        // depend on the buffer's size.
        if (instanceCount >= capacity) {
            continue;
        }

        const float t = std::clamp(p.life / std::max(p.maxLife, 0.001f), 0.0f, 1.0f);
        // The envelope is 0 at birth, 1 at half life and 0 at the end; the 0.05 floor on alpha
        // below keeps a live bubble faintly visible.
        const float env = std::sin((1.0f - t) * std::numbers::pi_v<float>);
        const float sharp =
            std::max({clampSafe01((p.amp - 0.5f * (1.0f - clarity)) * 1.7f), 0.45f, 0.7f * clarity});
        // Refills draw their rank evenly from 0 to 1, so about 55% are in front; ripple and burst
        // bubbles have rank 0 and always are. Front bubbles already have full focus, so the touch
        // boost sharpens only those behind.
        const bool front = p.rank < 0.55f;
        float focus = front ? 1.0f : sharp;
        if (ripple > 0.0f) {
            const float dx = p.x - tpx;
            const float dy = p.y - tpy;
            focus += std::max(1.0f - (dx * dx + dy * dy) / 0.0784f, 0.0f) * 0.5f * ripple;
        }
        focus = std::min(focus, 1.0f);
        const float depth = front ? 1.12f : 0.82f;
        const auto& tint = kHeadTint[static_cast<std::size_t>(std::clamp<std::int64_t>(p.head, 0, 2))];
        const float lift = 0.7f + 0.5f * focus;

        OrvaneGrainInstance inst;
        inst.pos = {p.x, p.y};
        const float px = (10.0f + 30.0f * p.size) * (1.0f - 0.3f * focus);
        // drawH cancels out, leaving px / 160 * 460 / viewH. Size 1 at full focus has px = 40 *
        // 0.7 = 28, which is 0.175 in a view 460 points high. Dividing by the aspect for x keeps
        // the bubble round.
        const float halfY = px * (drawH / 320.0f) / drawH * 2.0f * (460.0f / viewH);
        inst.halfExtent = {halfY / aspect, halfY};
        inst.color = {tint[0] * shade * lift * depth, tint[1] * shade * lift * depth,
                      tint[2] * shade * lift * depth, std::max(env * (0.35f + 0.55f * focus) * depth, 0.05f)};
        inst.sharpness = focus;
        writeInstance(instances, instanceCount, inst);
        ++instanceCount;
    }
    return instanceCount;
}

} // namespace MirelumeApp
