#pragma once
// The root simulation of the Newton basins skin. A handful of roots drift through the complex plane
// and the renderer colours every pixel by the root Newton's method reaches from it; music nudges the
// roots, makes them glow, launches shock rings and now and then draws two roots into a collision.
// Everything is single precision in a fixed order, because the picture a seed gives depends on it.
#include "OrvaneKit/Simulations/Point2.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace OrvaneKit {

struct NewtonBasinsSimConfig {
    std::int64_t rootCount = 5;
    float scale = 1.6f;
    float orbitPeriodMin = 48.0f;
    float orbitPeriodMax = 100.0f;
    float orbitRadiusMin = 0.45f;
    float orbitRadiusMax = 0.92f;
    float orbitRadiusDrift = 0.3f;
    float radiusDriftRate = 0.12f;
    float epicycleRadiusMin = 0.08f;
    float epicycleRadiusMax = 0.2f;
    float epicyclePeriodMin = 6.0f;
    float epicyclePeriodMax = 14.0f;
    float rootMinSep = 0.07f;
    float journeySpeedFloor = 0.55f;
    float journeySpeedEnergyGain = 1.9f;
    float journeyEnergyTau = 0.8f;
    float hopStep = 0.075f;
    float hopStepGliss = 0.032f;
    float hopMax = 0.34f;
    float hopDecayTau = 5.0f;
    float hopSpringK = 26.0f;
    float hopSpringD = 7.0f;
    float encounterIntervalMin = 15.0f;
    float encounterIntervalMax = 40.0f;
    float encounterPull = 0.6f;
    float encounterSpringK = 7.0f;
    float encounterSpringD = 3.5f;
    float encounterNearDist = 0.16f;
    float encounterTimeout = 6.0f;
    float slingshotSpeed = 1.1f;
    float encounterRelaxSec = 3.0f;
    float collisionSurgeGain = 0.5f;
    float collisionSurgeTau = 1.3f;
    float collisionShockAmp = 1.15f;
    float collisionShockEcho = 0.7f;
    float collisionShockEchoDelay = 0.16f;
    float strongOnsetVelocity = 0.85f;
    float strongOnsetEncounterCooldown = 8.0f;
    float energyAttackTau = 0.5f;
    float energyReleaseTau = 2.2f;
    float breathRate = 1.3f;
    float breathDepth = 0.16f;
    float emberBase = 0.14f;
    float emberWander = 0.08f;
    float emberRate = 0.12f;
    float displayEnergyFloor = 0.04f;
    std::int64_t shockPool = 8;
    float shockLife = 2.2f;
    float shockAmp = 0.6f;
    float shockAmpGliss = 0.3f;
    float pitchEaseRate = 1.6f;
    float dragSpringK = 40.0f;
    float dragSpringD = 9.0f;
    float glissGapSec = 0.12f;

    bool operator==(const NewtonBasinsSimConfig&) const = default;
};

// An expanding ring: free when age <= -0.999 (free slots hold -1), waiting to start while age is
// negative, running from 0 to the shock life.
struct NewtonBasinsShock {
    Point2 position;
    float age = -1.0f;
    float amp = 0.0f;

    bool operator==(const NewtonBasinsShock&) const = default;
};

// The simulation's own 32-bit generator (Mulberry32); its draw order fixes the picture of a seed.
struct Mulberry32 {
    std::uint32_t state = 1;

    std::uint32_t next();
    // The output rounded to the nearest float, times 2^-32 (so 1.0 is possible).
    float unit();

    bool operator==(const Mulberry32&) const = default;
};

class NewtonBasinsSim {
public:
    struct Root {
        float angle = 0.0f;
        float angleSpeed = 0.0f;
        float baseRadius = 0.0f;
        float radiusSeed = 0.0f;
        float emberSeed = 0.0f;
        float breathPhase = 0.0f;
        float epiAngle = 0.0f;
        float epiSpeed = 0.0f;
        float epiRadius = 0.0f;
        Point2 journey;
        Point2 hop;
        Point2 hopVel;
        Point2 hopTarget;
        Point2 drag;
        Point2 dragVel;
        Point2 enc;
        Point2 encVel;
        float surge = 0.0f;
        Point2 position;
        float pitchOffset = 0.0f;
        float pitchOffsetTarget = 0.0f;
        float energySmoothed = 0.0f;
        float displayEnergy = 0.0f;

        bool operator==(const Root&) const = default;
    };

    using Pair = std::pair<std::int32_t, std::int32_t>;

    // A configuration with fewer than 0 roots or 1 shock slot is raised to that, so no configuration
    // can divide by zero or index outside the roots or the ring.
    NewtonBasinsSim(const NewtonBasinsSimConfig& config, std::uint32_t seed);

    void step(float dt, std::span<const float> voiceEnergies);
    void noteOnset(std::int64_t rootIndex, float midiNote, float velocity, std::int64_t chordSize);

    std::int64_t beginDrag(Point2 plane);
    void updateDrag(Point2 plane);
    void endDrag();
    std::optional<std::int64_t> capturedRootIndex() const;

    std::vector<Point2> rootPositions() const;
    std::vector<float> displayEnergies() const;
    std::vector<float> pitchOffsets() const;
    std::vector<NewtonBasinsShock> shocks() const { return shockRing_; }

    const NewtonBasinsSimConfig& config() const { return config_; }
    const std::vector<Root>& roots() const { return roots_; }
    float time() const { return time_; }
    std::int64_t collisionCount() const { return collisionCount_; }
    float lastCollisionTime() const { return lastCollisionTime_; }
    std::optional<Pair> lastCollisionPair() const { return lastCollisionPair_; }
    float nextEncounterTime() const { return nextEncounterTime_; }
    bool encounterRunning() const { return phase_ != Phase::idle; }

    static float journeySpeedMultiplier(float energy, const NewtonBasinsSimConfig& config);
    float currentJourneySpeedMultiplier() const { return journeySpeedMultiplier(journeyEnergy_, config_); }

    // One pass pushing apart points closer than minSep; coincident points stay together.
    static void separate(std::vector<Point2>& points, float minSep);

    bool operator==(const NewtonBasinsSim&) const = default;

private:
    enum class Phase { idle, approach, separate };

    Pair randomPair();
    void collide();
    void spawnShock(Point2 position, float amplitude, float delay);

    NewtonBasinsSimConfig config_;
    std::vector<Root> roots_;
    std::vector<NewtonBasinsShock> shockRing_;
    std::size_t shockWrite_ = 0;
    Mulberry32 rng_;
    float time_ = 0.0f;
    float lastOnsetTime_ = -1e9f;
    float journeyEnergy_ = 0.0f;
    float journeyTime_ = 0.0f;
    Phase phase_ = Phase::idle;
    Pair encounterPair_{-1, -1};
    float approachStart_ = 0.0f;
    float nextEncounterTime_ = 0.0f;
    std::int64_t collisionCount_ = 0;
    float lastCollisionTime_ = -1e9f;
    std::optional<Pair> lastCollisionPair_;
    std::int64_t capturedIndex_ = -1;
    Point2 dragPointer_;
};

} // namespace OrvaneKit
