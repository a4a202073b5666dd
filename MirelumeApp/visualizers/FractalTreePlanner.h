#pragma once
// The fractal tree skin apart from the GPU: up to four binary trees from one root, each growing,
// holding and retracting on its own slow cycle, swaying in a wind whose amplitude follows the
// sounding voices, their forks bent by a drag; taps (or ten idle seconds) plant new trees. Every
// frame the whole forest is rebuilt and written as stroke quads (two triangles a segment) straight
// into the vertex buffer the renderer draws in one call. Nothing in it is random: a planted tree is
// a function of its generation number and the tap's place, so replays grow the same forest.
#include <cstdint>
#include <span>
#include <vector>

#include "OrvaneKit/Simulations/FractalTree.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// One stroke vertex, little-endian 4-byte fields: the position in tree space, the side of the
// stroke (+1 left edge, -1 right edge), zero, and the straight-alpha colour.
struct TreeVertex {
    float x = 0, y = 0, side = 0, zero = 0;
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const TreeVertex&) const = default;
};
struct TreeU {
    float viewAspect = 1, fit = 0, zero0 = 0, zero1 = 0;
    bool operator==(const TreeU&) const = default;
};
static_assert(sizeof(TreeVertex) == 32 && sizeof(TreeU) == 16);

struct TreeInstance {
    OrvaneKit::FractalTreeParams params;
    float growthElapsed = 0; // seconds into its growth cycle
    bool operator==(const TreeInstance&) const = default;
};

class FractalTreePlanner {
public:
    struct Style {
        OrvaneKit::FractalTreeParams defaultParams{1.5707963f, 0.41887903f, 0.29670596f,
                                                   0.82f,      0.67f,       0.19198622f};
        OrvaneKit::Point2 origin{0.0f, -0.86f};
        float trunkLength = 0.58f, minSegmentLength = 0.006f;
        int maxDepthLow = 9, maxDepthMedium = 11, maxDepthHigh = 12;
        float growthMinDepth = 4.5f, growthRampSec = 2.8f, growthHoldSec = 34, growthRetractSec = 11;
        float windPeriodSec = 28, windAngleDegrees = 3.9f, baselineSwayFrac = 0.41f;
        float breatheFollowTau = 4.5f, breatheEnergyRef = 1.1f;
        float pushMaxAngleDeg = 16, pushFollowTau = 0.28f, pushRetainFrac = 0.9f;
        float tapMoveThreshold = 0.03f;
        float reseedAngleJitterDeg = 10, reseedRatioJitter = 0.06f, reseedCurlBiasJitterDeg = 16;
        float reseedOrientationRange = 0.785398126f, ratioFloor = 0.5f, ratioCeiling = 0.88f;
        float idleAutoSpawnSec = 10;
        float trunkColor[3] = {0.30f, 0.22f, 0.14f};
        float twigColor[3] = {0.94f, 0.92f, 0.86f};
        float baseHalfWidth = 0.014f, minHalfWidth = 0.0014f, widthRatio = 0.86f, strokeAlpha = 0.92f;
        float fit = 0.92f;
    };
    static constexpr std::size_t maxVertices = 196800; // four full depth-12 trees of 8200 segments
    static constexpr std::size_t vertexBytes = maxVertices * sizeof(TreeVertex);
    static constexpr std::int64_t segmentCap = 8200;
    static constexpr std::uint32_t idleGenerationBase = 1u << 20; // never a touch generation's tree

    FractalTreePlanner();

    void drawableSizeWillChange(VizSize size);
    void reset();
    // Advances one frame and writes its vertices from the start of `out` (never more than it
    // holds, nor more than maxVertices); returns how many were written.
    std::size_t plan(const VizFrameInput& frame, std::span<TreeVertex> out);
    TreeU uniforms() const { return {viewAspect_, style_.fit, 0, 0}; }

    // Parts of a frame, for tests.
    void updateTouch(const VizTouchState& touch);
    void spawnTree(float uvX, std::uint32_t generation);
    static float totalVoiceEnergy(const std::vector<OrvaneKit::VizVoice>& voices);
    int tierMaxDepth(OrvaneKit::VizQuality quality) const;
    // Growth 0..1 of a tree `elapsed` seconds into its cycle.
    float growth(float elapsed) const;
    std::size_t writeVertices(const std::vector<OrvaneKit::FractalTreeSegment>& segments, int tierMaxDepth,
                              std::size_t cursor, std::span<TreeVertex> out) const;

    const std::vector<TreeInstance>& trees() const { return trees_; }
    float pushEnv() const { return pushEnv_; }
    float restLean() const { return restLean_; }
    float breatheEnv() const { return breatheEnv_; }
    float wind() const { return wind_; }
    std::uint32_t idleSpawnSeq() const { return idleSpawnSeq_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    float viewAspect_ = 1;
    std::vector<TreeInstance> trees_;
    bool touchWasActive_ = false;
    VizFloatPair touchDownUV_{0.5f, 0.5f};
    std::uint32_t touchDownGeneration_ = 0;
    float touchMovedMax_ = 0;
    float pushEnv_ = 0, restLean_ = 0;
    float idleSinceLastSpawn_ = 0;
    std::uint32_t idleSpawnSeq_ = 0;
    float windPhase_ = 0, breatheEnv_ = 0, wind_ = 0;
};

} // namespace MirelumeApp
