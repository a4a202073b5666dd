/*
 * Animates a set of roots that orbit, hop on notes, follow a drag and now and then meet in pairs
 * and collide. Outside calls mostly set targets, and step then moves each root through springs
 * towards them, so motion shows only after the next step. Encounters run through phase_ from idle
 * to approach to separate and back, started by a timer or by a strong note. Collisions and notes
 * write shocks into one shared ring. All random values come from rng_, so the same seed, config
 * and order of calls repeat the same motion.
 */
#include "OrvaneKit/Simulations/NewtonBasinsSim.h"

#include "OrvaneKit/Simulations/Checked.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

// Twice the single-precision pi the picture was tuned with (3.1415925), not the float nearest 2 pi.
constexpr float kFullTurn = 6.283185f;

Point2 add(Point2 p, Point2 q) { return {p.x + q.x, p.y + q.y}; }
Point2 sub(Point2 p, Point2 q) { return {p.x - q.x, p.y - q.y}; }
Point2 scaled(Point2 p, float k) { return {p.x * k, p.y * k}; }

// Clamps into [0, 1] with NaN as 0: energies come from frames a take may have damaged.
float unitClamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// v += ((target - x) * k - damping * v) * d; x += d * v (the new velocity).
void springStep(Point2& x, Point2& v, Point2 target, float k, float damping, float d) {
    v.x += ((target.x - x.x) * k - damping * v.x) * d;
    v.y += ((target.y - x.y) * k - damping * v.y) * d;
    // Using the velocity just updated keeps the spring steadier than using the old one would.
    x.x += d * v.x;
    x.y += d * v.y;
}

// The weights add up to 1, so the result stays within -1..1, and the unequal rates keep the
// pattern from repeating soon. The seed shifts the waves, giving each root its own course.
float wander(float seed, float phase) {
    return 0.6f * std::sin(seed + 0.9f * phase) + 0.3f * std::sin(1.7f * seed + 0.37f * phase) +
           0.1f * std::sin(3.1f * seed + 1.6f * phase);
}

// Also within -1..1, so orbitRadiusDrift is the largest change it can make to a radius.
float radiusWander(float seed, float j) {
    return 0.6f * std::sin(0.9f * j + seed) + 0.3f * std::sin(1.7f * seed + 0.37f * j) +
           0.1f * std::sin(3.1f * seed + 1.6f * j);
}

float squaredDistance(Point2 p, Point2 q) {
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    return dx * dx + dy * dy;
}

} // namespace

// Relies on unsigned arithmetic wrapping at 32 bits. The state only steps by an odd constant, so
// it passes through all 2^32 values before repeating; the mixing works on a copy.
std::uint32_t Mulberry32::next() {
    state += 0x6D2B79F5u;
    std::uint32_t z = state;
    z = (z ^ (z >> 15)) * (z | 1u);
    z = z ^ (z + (z ^ (z >> 7)) * (z | 61u));
    return z ^ (z >> 14);
}

// The range includes 1: converting the largest integers to float rounds them up to 2^32. Code that
// turns this into an index must cap it.
float Mulberry32::unit() { return static_cast<float>(next()) * 0x1p-32f; }

NewtonBasinsSim::NewtonBasinsSim(const NewtonBasinsSimConfig& config, std::uint32_t seed) : config_(config) {
    // The private copy is corrected before anything reads it. At least one shock slot must exist,
    // because spawnShock writes to the ring and takes a remainder by its size.
    config_.rootCount = std::max<std::int64_t>(config_.rootCount, 0);
    config_.shockPool = std::max<std::int64_t>(config_.shockPool, 1);
    // Seeds 0 and 1 therefore give the same run.
    rng_.state = seed == 0 ? 1u : seed;
    shockRing_.assign(static_cast<std::size_t>(config_.shockPool), NewtonBasinsShock{});

    const auto& c = config_;
    const float count = static_cast<float>(c.rootCount);
    roots_.resize(static_cast<std::size_t>(c.rootCount));
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        float u[12];
        // Each root takes exactly eleven draws, in order, whatever the config says. Adding or
        // dropping a draw would change every later root and the first encounter time.
        for (int k = 1; k <= 11; ++k) {
            u[k] = rng_.unit();
        }
        Root& r = roots_[i];
        // Even spacing plus up to 0.25 radians either way: four roots start near 0, 1.57, 3.14 and
        // 4.71.
        r.angle = static_cast<float>(i) * kFullTurn / count + (u[3] - 0.5f) * 0.5f;
        const float speed = kFullTurn / (c.orbitPeriodMin + u[1] * (c.orbitPeriodMax - c.orbitPeriodMin));
        r.angleSpeed = u[4] < 0.5f ? -speed : speed;
        r.baseRadius = c.orbitRadiusMin + u[5] * (c.orbitRadiusMax - c.orbitRadiusMin);
        r.radiusSeed = 10.0f + 900.0f * u[6];
        r.emberSeed = 10.0f + 900.0f * u[7];
        r.breathPhase = kFullTurn * u[8];
        r.epiAngle = kFullTurn * u[9];
        const float epiSpeed =
            kFullTurn / (c.epicyclePeriodMin + u[2] * (c.epicyclePeriodMax - c.epicyclePeriodMin));
        r.epiSpeed = u[10] < 0.5f ? -epiSpeed : epiSpeed;
        r.epiRadius = c.epicycleRadiusMin + u[11] * (c.epicycleRadiusMax - c.epicycleRadiusMin);
        r.journey = add(scaled({std::cos(r.angle), std::sin(r.angle)}, r.baseRadius),
                        scaled({std::cos(r.epiAngle), std::sin(r.epiAngle)}, r.epiRadius));
        r.position = r.journey;
        r.displayEnergy = c.emberBase;
    }
    const float u = rng_.unit();
    nextEncounterTime_ = c.encounterIntervalMin + u * (c.encounterIntervalMax - c.encounterIntervalMin);
}

// step computes the same formula inline, so the two must be changed together.
float NewtonBasinsSim::journeySpeedMultiplier(float energy, const NewtonBasinsSimConfig& config) {
    return config.journeySpeedFloor + std::clamp(energy, 0.0f, 1.0f) * config.journeySpeedEnergyGain;
}

// The order matters: roots move first, then are pushed apart, then the encounter is judged on
// those final positions, and shocks age last, including ones spawned by a collision in this step.
void NewtonBasinsSim::step(float dt, std::span<const float> voiceEnergies) {
    const auto& c = config_;
    // A negative or NaN dt counts as no time passing.
    const float d = dt >= 0.0f ? dt : 0.0f;
    time_ += d;

    float meanEnergy = 0.0f;
    if (!voiceEnergies.empty()) {
        float sum = 0.0f;
        for (float e : voiceEnergies) {
            sum += unitClamp(e);
        }
        meanEnergy = sum / static_cast<float>(voiceEnergies.size());
    }
    // Moves by the share d / tau of the gap, so 0.5 against 2 closes a quarter of it. The cap at 1
    // lands a long step on the target instead of beyond it.
    journeyEnergy_ += (meanEnergy - journeyEnergy_) * std::min(d / c.journeyEnergyTau, 1.0f);
    const float s = c.journeySpeedFloor + std::clamp(journeyEnergy_, 0.0f, 1.0f) * c.journeySpeedEnergyGain;
    // Energy speeds up this clock and the orbits, while embers and breathing run on plain time_.
    journeyTime_ += d * s;

    if (c.rootCount >= 2 && phase_ == Phase::idle && time_ >= nextEncounterTime_) {
        encounterPair_ = randomPair();
        phase_ = Phase::approach;
        approachStart_ = time_;
    }

    const float rMax = c.scale * 0.72f;
    const float J = journeyTime_ * c.radiusDriftRate;
    const float E = c.emberRate * time_;
    const float B = c.breathRate * time_;
    // The exponential makes the decay independent of step size: two half steps equal one whole
    // step.
    const float hopDecay = std::exp(-d / c.hopDecayTau);
    const float surgeDecay = std::exp(-d / c.collisionSurgeTau);
    const float ease = std::min(c.pitchEaseRate * d, 1.0f);

    for (std::size_t i = 0; i < roots_.size(); ++i) {
        Root& r = roots_[i];
        r.angle += r.angleSpeed * s * d;
        r.epiAngle += r.epiSpeed * s * d;

        float radius = r.baseRadius + c.orbitRadiusDrift * radiusWander(r.radiusSeed, J);
        radius = std::min(radius, rMax);
        // The lower limit comes last and wins: a scale of 0.4 gives rMax = 0.288, yet the radius
        // becomes 0.3.
        radius = std::max(radius, 0.3f);
        r.journey = add(scaled({std::cos(r.angle), std::sin(r.angle)}, radius),
                        scaled({std::cos(r.epiAngle), std::sin(r.epiAngle)}, r.epiRadius));

        // The target itself sinks to zero, so a hopped root drifts back to its journey.
        r.hopTarget = scaled(r.hopTarget, hopDecay);
        springStep(r.hop, r.hopVel, r.hopTarget, c.hopSpringK, c.hopSpringD, d);
        const Point2 base = add(r.journey, r.hop);

        const bool captured = static_cast<std::int64_t>(i) == capturedIndex_;
        // The offset that would carry this root from its base to the pointer, renewed each step
        // because the base keeps moving. Without a capture it is zero and the drag spring returns
        // the root.
        const Point2 dragTarget = captured ? sub(dragPointer_, base) : Point2{};

        Point2 encounterTarget{};
        if (phase_ == Phase::approach) {
            const auto index = static_cast<std::int32_t>(i);
            std::int32_t partner = -1;
            if (index == encounterPair_.first) {
                partner = encounterPair_.second;
            } else if (index == encounterPair_.second) {
                partner = encounterPair_.first;
            }
            if (partner >= 0) {
                // A partner with a lower index has already moved in this step, while one with a
                // higher index still holds its previous position.
                const Point2 toward = sub(roots_[static_cast<std::size_t>(partner)].position, r.position);
                encounterTarget = scaled(toward, c.encounterPull);
            }
        }

        // Voice i drives root i; roots beyond the last voice hear silence.
        const float target = i < voiceEnergies.size() ? unitClamp(voiceEnergies[i]) : 0.0f;
        const float tau = target > r.energySmoothed ? c.energyAttackTau : c.energyReleaseTau;
        r.energySmoothed += (target - r.energySmoothed) * std::min(d / tau, 1.0f);

        r.surge *= surgeDecay;

        const float ember = c.emberBase + c.emberWander * wander(r.emberSeed, E);
        // The factor swings between 1 - breathDepth and 1: a depth of 0.4 gives 0.6 to 1. A silent
        // root has no breath and shows its ember.
        const float breath =
            ((1.0f - c.breathDepth / 2.0f) + (c.breathDepth / 2.0f) * std::sin(B + r.breathPhase)) *
            r.energySmoothed;
        r.displayEnergy = std::max(c.displayEnergyFloor,
                                   std::min(1.0f, std::max(ember, breath) + c.collisionSurgeGain * r.surge));

        springStep(r.drag, r.dragVel, dragTarget, c.dragSpringK, c.dragSpringD, d);
        springStep(r.enc, r.encVel, encounterTarget, c.encounterSpringK, c.encounterSpringD, d);
        r.pitchOffset += (r.pitchOffsetTarget - r.pitchOffset) * ease;
        r.position = add(add(base, r.drag), r.enc);
    }

    // Works on copies and writes back only the position, so the push never enters the springs and
    // is worked out afresh in each step.
    std::vector<Point2> positions = rootPositions();
    separate(positions, c.rootMinSep);
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        roots_[i].position = positions[i];
    }

    if (phase_ == Phase::separate) {
        if (time_ - lastCollisionTime_ > c.encounterRelaxSec) {
            phase_ = Phase::idle;
            nextEncounterTime_ = time_ + c.encounterIntervalMin +
                                 rng_.unit() * (c.encounterIntervalMax - c.encounterIntervalMin);
        }
    } else if (phase_ == Phase::approach) {
        const Point2 a = roots_[static_cast<std::size_t>(encounterPair_.first)].position;
        const Point2 b = roots_[static_cast<std::size_t>(encounterPair_.second)].position;
        const float distance = std::sqrt(squaredDistance(a, b));
        // Reaching the timeout also collides, so an approach cannot last forever. Since the pair
        // has just been pushed apart, encounterNearDist should exceed rootMinSep, or the timeout
        // will usually decide.
        if (distance < c.encounterNearDist || time_ - approachStart_ > c.encounterTimeout) {
            collide();
        }
    }

    for (auto& shock : shockRing_) {
        // An age of -1 marks a free slot, while a delayed shock waits between -0.9 and 0. The
        // threshold tells the two apart despite rounding.
        if (shock.age > -0.999f) {
            shock.age += d;
            if (shock.age > c.shockLife) {
                shock.age = -1.0f;
            }
        }
    }
}

// Needs at least two roots, which step checks before calling.
NewtonBasinsSim::Pair NewtonBasinsSim::randomPair() {
    const std::int64_t n = config_.rootCount;
    const float u1 = rng_.unit();
    const float u2 = rng_.unit();
    // The cap matters because unit() can return 1, which would give index n.
    const std::int64_t a = std::min(n - 1, checkedTrunc(u1 * static_cast<float>(n), 0, n));
    const std::int64_t k = std::min(n - 2, checkedTrunc(u2 * static_cast<float>(n - 1), 0, n));
    // With k in 0..n - 2 the offset is never a full turn, so b differs from a: for n = 4, a = 3
    // and k = 2, b is 6 % 4 = 2.
    const std::int64_t b = (a + 1 + k) % n;
    return {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
}

// Needs a valid encounterPair_. Kicks the two roots apart along the line between them and starts
// the relaxation that step waits out.
void NewtonBasinsSim::collide() {
    const auto& c = config_;
    Root& a = roots_[static_cast<std::size_t>(encounterPair_.first)];
    Root& b = roots_[static_cast<std::size_t>(encounterPair_.second)];
    const Point2 delta = sub(a.position, b.position);
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // Coinciding roots have no direction between them, so a fixed one avoids dividing by zero.
    const Point2 direction = length > 1e-5f ? Point2{delta.x / length, delta.y / length} : Point2{1.0f, 0.0f};
    a.encVel = add(a.encVel, scaled(direction, c.slingshotSpeed));
    b.encVel = sub(b.encVel, scaled(direction, c.slingshotSpeed));
    // Set rather than added, so collisions in quick succession do not pile up brightness.
    a.surge = 1.0f;
    b.surge = 1.0f;
    spawnShock(a.position, c.collisionShockAmp, 0.0f);
    spawnShock(b.position, c.collisionShockAmp, 0.0f);
    const Point2 middle{(a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f};
    spawnShock(middle, c.collisionShockEcho, c.collisionShockEchoDelay);
    collisionCount_ += 1;
    lastCollisionTime_ = time_;
    lastCollisionPair_ = encounterPair_;
    phase_ = Phase::separate;
}

void NewtonBasinsSim::spawnShock(Point2 position, float amplitude, float delay) {
    // NaN delays start at once, like negative ones.
    const float wait = delay > 0.0f ? std::min(delay, 0.9f) : 0.0f;
    // The delay is stored as a negative age, so 0.3 starts at -0.3 and reaches 0 after that time.
    // When the ring is full, the slot written longest ago is overwritten.
    shockRing_[shockWrite_] = {position, -wait, amplitude};
    shockWrite_ = (shockWrite_ + 1) % shockRing_.size();
}

void NewtonBasinsSim::noteOnset(std::int64_t rootIndex, float midiNote, float velocity,
                                std::int64_t chordSize) {
    const auto& c = config_;
    // A bad index returns before the onset time or the random sequence is touched.
    if (rootIndex < 0 || rootIndex >= static_cast<std::int64_t>(roots_.size())) {
        return;
    }
    Root& root = roots_[static_cast<std::size_t>(rootIndex)];
    // The gap is measured from the last note on any root. time_ moves only in step, so notes
    // arriving between two steps have a gap of 0, and with a positive glissGapSec the later ones
    // count as gliss.
    const float gap = time_ - lastOnsetTime_;
    lastOnsetTime_ = time_;
    const bool gliss = gap < c.glissGapSec;

    // A NaN velocity from a damaged take counts as silent instead of poisoning the hop for good.
    const float v = unitClamp(velocity);
    const float theta = kFullTurn * rng_.unit();
    // Larger chords hop further: three notes give 1.3.
    const float chordFactor = chordSize < 2 ? 1.0f : 1.0f + 0.15f * static_cast<float>(chordSize - 1);
    const float stepLength = (gliss ? c.hopStepGliss : c.hopStep) * (0.6f + 0.7f * v) * chordFactor;
    // Each axis is limited on its own, so targets fill a square. std::clamp requires hopMax not to
    // be negative.
    root.hopTarget.x = std::clamp(root.hopTarget.x + stepLength * std::cos(theta), -c.hopMax, c.hopMax);
    root.hopTarget.y = std::clamp(root.hopTarget.y + stepLength * std::sin(theta), -c.hopMax, c.hopMax);

    // A non-finite note keeps the previous target, so the eased offset (and the root's hue) stays finite.
    if (std::isfinite(midiNote)) {
        // Only the place within the octave counts: note 60 gives -0.5 and note 69 gives 9 / 12 -
        // 0.5 = 0.25.
        root.pitchOffsetTarget = std::fmod(midiNote, 12.0f) / 12.0f - 0.5f;
    }

    spawnShock(root.position, (0.6f * v + 0.4f) * (gliss ? c.shockAmpGliss : c.shockAmp), 0.0f);

    // A strong note may start an encounter ahead of the timer, pairing its root with the nearest
    // other one. Requiring two roots guarantees that a partner is found, and requiring idle
    // protects a running encounter.
    if (!gliss && v >= c.strongOnsetVelocity && c.rootCount >= 2 && phase_ == Phase::idle &&
        time_ - lastCollisionTime_ > c.strongOnsetEncounterCooldown) {
        std::int64_t partner = -1;
        float best = 0.0f;
        for (std::size_t j = 0; j < roots_.size(); ++j) {
            if (static_cast<std::int64_t>(j) == rootIndex) {
                continue;
            }
            const float dist2 = squaredDistance(roots_[j].position, root.position);
            if (partner < 0 || dist2 < best) {
                partner = static_cast<std::int64_t>(j);
                best = dist2;
            }
        }
        encounterPair_ = {static_cast<std::int32_t>(rootIndex), static_cast<std::int32_t>(partner)};
        phase_ = Phase::approach;
        approachStart_ = time_;
    }
}

// Captures the nearest root, the lowest index on a tie. With no roots it returns 0 without
// capturing, so the return value alone does not prove a capture.
std::int64_t NewtonBasinsSim::beginDrag(Point2 plane) {
    dragPointer_ = plane;
    if (roots_.empty()) {
        return 0;
    }
    std::int64_t nearest = 0;
    float best = squaredDistance(roots_[0].position, plane);
    for (std::size_t i = 1; i < roots_.size(); ++i) {
        const float dist2 = squaredDistance(roots_[i].position, plane);
        if (dist2 < best) {
            best = dist2;
            nearest = static_cast<std::int64_t>(i);
        }
    }
    capturedIndex_ = nearest;
    return nearest;
}

void NewtonBasinsSim::updateDrag(Point2 plane) {
    if (capturedIndex_ >= 0) {
        dragPointer_ = plane;
    }
}

// The position does not jump: the next step sees a zero drag target and the spring brings the root
// back.
void NewtonBasinsSim::endDrag() { capturedIndex_ = -1; }

std::optional<std::int64_t> NewtonBasinsSim::capturedRootIndex() const {
    if (capturedIndex_ < 0) {
        return std::nullopt;
    }
    return capturedIndex_;
}

// Entries follow root order, as in displayEnergies and pitchOffsets, so one index fits all three
// lists.
std::vector<Point2> NewtonBasinsSim::rootPositions() const {
    std::vector<Point2> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) {
        out.push_back(r.position);
    }
    return out;
}

std::vector<float> NewtonBasinsSim::displayEnergies() const {
    std::vector<float> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) {
        out.push_back(r.displayEnergy);
    }
    return out;
}

std::vector<float> NewtonBasinsSim::pitchOffsets() const {
    std::vector<float> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) {
        out.push_back(r.pitchOffset);
    }
    return out;
}

// One pass in index order, where later pairs see earlier moves, so among three or more points some
// may still end closer than minSep.
void NewtonBasinsSim::separate(std::vector<Point2>& points, float minSep) {
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const Point2 delta = sub(points[j], points[i]);
            const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
            // Points that coincide are left alone, as there is no direction to push them in.
            if (length < minSep && length > 1e-6f) {
                // Each point takes half: at distance 0.1 with minSep 0.3, both move 0.1.
                const float push = (minSep - length) / 2.0f;
                const Point2 move{push * (delta.x / length), push * (delta.y / length)};
                points[i] = sub(points[i], move);
                points[j] = add(points[j], move);
            }
        }
    }
}

} // namespace OrvaneKit
