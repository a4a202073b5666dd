#pragma once
// The particle cloud's simulation, apart from the GPU: one fixed step per frame over a pool of 640
// bubbles (re-seeded at the frame's impulses, plus touch ripples and note bursts), written out as
// the instance records the cloud's shader draws. Every random draw is made here, in a fixed
// order, so a seed and a sequence of frames redraw the same cloud.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "OrvaneKit/Simulations/SeededGenerator.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// One bubble slot. x, y in normalised device coordinates with y up.
struct CloudParticle {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float life = 0.0f;
    float maxLife = 1.0f;
    float size = 0.5f;
    float amp = 0.0f;
    float rank = 0.0f; // below 0.55 the bubble is in front: crisp and brighter
    std::int64_t head = 0;
    bool alive = false;
    bool operator==(const CloudParticle&) const = default;
};

// The GPU's per-instance record: 36 bytes of little-endian floats in a 48-byte stride.
struct OrvaneGrainInstance {
    std::array<float, 2> pos{};
    std::array<float, 2> halfExtent{};
    std::array<float, 4> color{};
    float sharpness = 0.0f;

    static constexpr std::size_t stride = 48;
    static constexpr std::size_t writtenBytes = 36;
    // Reads one record back from an instance buffer (tests and diagnostics).
    static OrvaneGrainInstance read(std::span<const std::byte> buffer, std::size_t index);
    bool operator==(const OrvaneGrainInstance&) const = default;
};

class CloudPlanner {
public:
    static constexpr std::size_t poolSize = 640;
    static constexpr std::size_t maxInstances = 672;
    static constexpr std::size_t bufferBytes = maxInstances * OrvaneGrainInstance::stride; // 32,256
    static constexpr std::int64_t targetCap = 630;

    explicit CloudPlanner(std::uint64_t seed);

    // Advances the cloud one step and writes its instances into `instances` (the padding of each
    // record is left as it was). Returns how many were written; never more than fit.
    std::size_t plan(const VizFrameInput& frame, std::span<std::byte> instances);

    // Empties the pool (the next frame starts from nothing); ripple, burst and generator carry on.
    void reset() { particles_.clear(); }

    const std::vector<CloudParticle>& particles() const { return particles_; }
    float rippleStrength() const { return rippleStrength_; }
    std::uint32_t lastTouchGeneration() const { return lastTouchGen_; }
    float burstNY() const { return burstNY_; }
    double burstLastNoteAt() const { return burstLastNoteAt_; }
    const OrvaneKit::SeededGenerator& generator() const { return rng_; }
    // Direct access to the pool, for tests that place a bubble exactly.
    std::vector<CloudParticle>& poolForTesting() { return particles_; }
    // The re-seed target of the last planned frame.
    std::int64_t lastTarget() const { return lastTarget_; }

private:
    struct Impulse {
        float x, y, amp, size, pitch;
        std::int64_t head;
    };

    void spawnRipple(float tpx, float tpy, float sizeScale);
    void spawnBurst(const VizNoteOnset& onset, double time, float sizeScale);

    std::vector<CloudParticle> particles_;
    std::vector<Impulse> impulses_; // this frame's impulse tables, capacity kept between frames
    float rippleStrength_ = 0.0f;
    std::uint32_t lastTouchGen_ = 0;
    float burstNY_ = 0.0f;
    double burstLastNoteAt_ = -10.0;
    OrvaneKit::SeededGenerator rng_;
    std::int64_t lastTarget_ = 0;
};

} // namespace MirelumeApp
