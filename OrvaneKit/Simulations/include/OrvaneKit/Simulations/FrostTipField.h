#pragma once
// The growth simulation of the frost skin. Ice-crystal tips grow across the unit square (the frost
// texture's UV space), a coarse 64 x 64 grid remembers where and when frost was laid down, and
// every step returns the short strokes the tips drew. The same seed and the same calls give the
// same strokes: every random choice is drawn, in a fixed order, from one SeededGenerator.
#include "OrvaneKit/Simulations/Point2.h"
#include "OrvaneKit/Simulations/SeededGenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace OrvaneKit {

struct FrostSegment {
    Point2 from; // UV
    Point2 to;
    float width = 0.0f;          // the tip's stroke width factor
    std::int64_t generation = 0; // 0 for seed tips, parent's + 1 for branches

    bool operator==(const FrostSegment&) const = default;
};

class FrostTipField {
public:
    static constexpr std::size_t maxTips = 600;
    static constexpr std::size_t maxSegmentsPerStep = 512;
    static constexpr std::size_t fringeTipCount = 24;
    static constexpr int gridSize = 64;

    struct Tip {
        Point2 pos;
        float angle = 0.0f; // the tip moves along (cos, sin) of it
        float age = 0.0f;
        float tau = 0.0f; // life time constant; strength = exp(-age / tau) * energy0
        float energy0 = 0.0f;
        float width = 0.0f;
        std::int64_t generation = 0;
        float sinceBranch = 0.0f;
        float branchInterval = 0.0f;
        float branchWindowLeft = 0.0f; // seconds in which a generation-1 tip may still branch
        bool isFringe = false;         // a slow edge tip that never branches

        bool operator==(const Tip&) const = default;
    };

    explicit FrostTipField(std::uint64_t seed);
    FrostTipField(const FrostTipField&) = delete;
    FrostTipField& operator=(const FrostTipField&) = delete;

    // Back to the seed: no frost, 24 fringe tips, the generator restarted.
    void reset();
    // Seeds tips for one note at a UV point chosen by the caller: a fresh crystal there, or two
    // tips growing out of frost found within 0.12. A non-finite point or velocity does nothing.
    void noteOnset(float velocity, Point2 scatterUV);
    // Clears the grid cells whose centres lie within `radius` of the point; tips live on.
    // A non-finite point or radius does nothing.
    void meltTouch(Point2 at, float radius);
    // Moves the field on by dt seconds (growthDrive scales tip speed) and returns the strokes drawn,
    // in the order the tips were visited (at most 512). A non-finite or negative dt does nothing.
    std::vector<FrostSegment> advance(float dt, float growthDrive);
    // Share of grid cells holding frost.
    float occupancyCoverage() const;

    std::uint64_t seed() const { return seedValue_; }
    const SeededGenerator& generator() const { return rng_; }
    const std::vector<Tip>& tips() const { return tips_; }
    // Row-major by y then x; each cell holds the time frost last passed through it, 0 = none.
    const std::vector<float>& occupancy() const { return occupancy_; }
    float now() const { return now_; }
    float fringeRespawnTimer() const { return fringeRespawnTimer_; }
    static std::size_t gridIndex(Point2 uv);

private:
    void spawnFringeTip();
    void spawnBranch(std::size_t parentIndex);
    void maintainFringe(float dt);
    void killTip(std::size_t index);
    std::optional<Point2> nearestOccupiedCell(Point2 p, float radius) const;
    float outwardAngle(Point2 anchor, Point2 scatter);

    std::uint64_t seedValue_;
    SeededGenerator rng_;
    std::vector<Tip> tips_;
    std::vector<float> occupancy_;
    float now_ = 0.0f;
    float fringeRespawnTimer_ = 0.0f;
};

} // namespace OrvaneKit
