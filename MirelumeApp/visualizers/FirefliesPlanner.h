#pragma once
// The fireflies skin apart from the GPU: the beat clock the notes set, the finger's smoothed
// scatter, the note flies (spawned per onset, glowing with their voice, drifting with seeded
// jitter, fading to embers) and the finger's trail, written as the records the swarm's kernels
// and the instanced draws read. Its only randomness is a generator seeded with the replay seed.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "OrvaneKit/BeatClock.h"
#include "OrvaneKit/Simulations/SeededGenerator.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields, sent without tail padding.
struct FirefliesU {
    float dt = 0, time = 0, aspect = 1, pointSize = 0, beatPhase = 0, beatConfidence = 0, coupleClock = 0;
    float wanderSpeed = 0, wanderScale = 0, wanderSin = 0, wanderCos = 0, edgeMargin = 0, edgeStrength = 0;
    float touchU = 0, touchV = 0; // at 52 and 56: a pair off the 8-byte grid, so two floats
    float touchScatterRadius = 0, touchScatterStrength = 0, touchScatterGain = 0, ambientMin = 0;
    float riseFraction = 0, fallFraction = 0;
    std::uint32_t count = 0;
    std::uint32_t reserved = 0;
    bool operator==(const FirefliesU&) const = default;
};
struct FireflyInstance {
    float x = 0, y = 0, size = 0, glow = 0;
    bool operator==(const FireflyInstance&) const = default;
};
struct FireflyInstanceU {
    float aspect = 1, referencePx = 0;
    std::uint32_t count = 0, reserved = 0;
    bool operator==(const FireflyInstanceU&) const = default;
};
static_assert(sizeof(FirefliesU) == 92 && sizeof(FireflyInstance) == 16 && sizeof(FireflyInstanceU) == 16);

struct NoteFly {
    std::array<float, 2> pos{}, drift{};
    float size = 0;
    float birth = 0;
    std::int64_t slot = 0;
    std::uint32_t generation = 0;
    bool operator==(const NoteFly&) const = default;
};
struct TrailDot {
    std::array<float, 2> pos{};
    float birth = 0;
    float size = 0;
    bool operator==(const TrailDot&) const = default;
};

struct FirefliesFramePlan {
    std::optional<std::uint32_t> seedCount; // reseed this many ambient particles first
    std::uint32_t ambientCount = 0;
    FirefliesU u;
    std::vector<FireflyInstance> notes; // into note instance buffer `noteBuffer`
    int noteBuffer = 0;
    FireflyInstanceU noteU;
    std::vector<FireflyInstance> trail;
    int trailBuffer = 0;
    FireflyInstanceU trailU;
    bool operator==(const FirefliesFramePlan&) const = default;
};

class FirefliesPlanner {
public:
    struct Style {
        float emberLinger = 15, pointSize = 0.0068f, wanderSpeed = 0.028f, wanderScale = 6;
        float edgeMargin = 0.08f, edgeStrength = 0.9f, coupleClock = 0.9f, ambientMin = 0.1f;
        float touchScatterRadius = 0.22f, touchScatterGain = -1.6f;
        float touchScatterRiseTau = 0.12f, touchScatterFallTau = 0.7f;
        float riseFraction = 0.3f, fallFraction = 0.22f, wanderRotation = 0.69813168f;
        int noteCap = 12;
        float noteBaseSize = 10, noteSizeVelGain = 14, noteSizeChordGain = 5, noteDriftSpeed = 0.01f;
        float noteHeadingJitter = 0.6f, noteReferencePx = 288, noteEmberAmp = 0.35f;
        float trailSpawnGap = 0.018f;
        int trailCap = 40;
        float trailDotSize = 5, trailLife = 1.3f, trailGlowAmp = 0.16f, trailReferencePx = 288;
    };
    static constexpr std::uint32_t maxAmbient = 2000;
    static constexpr std::size_t particleBytes = maxAmbient * 32;
    static constexpr int instancesInFlight = 3;

    explicit FirefliesPlanner(std::uint64_t seed) : rng_(seed) {}

    static std::uint32_t ambientCount(OrvaneKit::VizQuality quality);

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const FirefliesFramePlan& plan(const VizFrameInput& frame);
    // The frame's seed could not be dispatched: it is tried again next frame.
    void seedSkipped() { needsSeed_ = true; }
    // The frame drew nothing: the instance buffers' rotation stays where it was.
    void drawSkipped() {
        noteInstanceIndex_ = plan_.noteBuffer;
        trailInstanceIndex_ = plan_.trailBuffer;
    }

    // Parts of a frame, for tests.
    void spawnNoteFly(const VizNoteOnset& onset, const VizFrameInput& frame);
    void updateNoteFlies(float dt, const VizFrameInput& frame);
    void updateTouchTrail(const VizFrameInput& frame);
    float glow(const NoteFly& fly, const VizFrameInput& frame) const;

    const std::vector<NoteFly>& noteFlies() const { return noteFlies_; }
    const std::vector<TrailDot>& trailDots() const { return trailDots_; }
    const OrvaneKit::BeatClock& beatClock() const { return beatClock_; }
    float touchScatterStrength() const { return touchScatterStrength_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    VizSize drawableSize_{1, 1};
    bool needsSeed_ = true;
    std::int64_t lastSeededCount_ = -1;
    OrvaneKit::BeatClock beatClock_;
    std::vector<NoteFly> noteFlies_;
    float touchScatterStrength_ = 0;
    std::vector<TrailDot> trailDots_;
    std::array<float, 2> lastTrailUV_{-1, -1};
    OrvaneKit::SeededGenerator rng_;
    int noteInstanceIndex_ = 0;
    int trailInstanceIndex_ = 0;
    FirefliesFramePlan plan_;
};

} // namespace MirelumeApp
