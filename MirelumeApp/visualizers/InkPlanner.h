#pragma once
// Everything the ink fluid decides on the CPU, so the GPU side only binds and dispatches: the
// grid and trail sizes, the per-frame parameter records, the ordered list of passes with the
// ping-pong members each reads and writes, the splats the frame's sound and finger make, the
// weather statistics the blot and character looks threshold against, and the tracers' first
// positions.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "OrvaneKit/Simulations/InkNoteScatter.h"
#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VizTypes.h"
#include "visualizers/InkPalette.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

using InkVec2 = std::array<float, 2>;

// GPU records, byte for byte as the kernels declare them.
struct InkFluidParams {
    InkVec2 texel{};
    float dt = 0, velDiss = 0, dyeDiss = 0, vorticity = 0, replenish = 0;
    std::uint32_t gridN = 0;
    float inkDiss = 0, inkReplenishScale = 0, currentStrength = 0, currentTurb = 0, currentDrive = 0;
    float bandRelaxK = 0, bandWarpGain = 0, bandWarpKeep = 0;
    InkRgba medDeep{}, medBright{}, medAccent{};
    bool operator==(const InkFluidParams&) const = default;
};
static_assert(sizeof(InkFluidParams) == 112);

struct InkSplat {
    InkVec2 pos{};
    InkVec2 vel{};
    InkRgba color{};
    float radius = 0;
    float inkWeight = 0;
    float pad1 = 0, pad2 = 0;
    bool operator==(const InkSplat&) const = default;
};
static_assert(sizeof(InkSplat) == 48);

struct InkStreakParams {
    float dt = 0, decay = 0, depositK = 0, speedNorm = 0, speedFloor = 0, pointSize = 0, gridN = 0;
    std::uint32_t frame = 0;
    float disturbNorm = 0, trailN = 0, width = 0, respawnP = 0;
    InkRgba rampLo{}, rampMid{}, rampHi{};
    bool operator==(const InkStreakParams&) const = default;
};
static_assert(sizeof(InkStreakParams) == 96);

struct InkTracer {
    InkVec2 pos{};
    InkVec2 pvel{};
    float seed = 0;
    float intensity = 0;
    InkVec2 prevPos{};
    bool operator==(const InkTracer&) const = default;
};
static_assert(sizeof(InkTracer) == 32);

struct InkPresentParams {
    float exposure = 0, bloom = 0, bloomRadius = 0, marbleThreshold = 0, marbleAA = 0;
    float fieldDyeMix = 0.3f, glowScale = 0.25f, glowCap = 0.2f;
    float marbleCoreLo = 0, marbleCoreHi = 0, marbleVeinGain = 0, marbleSheen = 0;
    InkVec2 fieldScale{1, 1};
    float streakTrailK = 0, bandCount = 0, rorschachThreshold = 0, weatherRate = 0, inkZeroMean = 0;
    float weatherMix = 0, weatherScale = 0, fieldMean = 0, fieldInvStd = 1, asciiCell = 0;
    InkRgba veinFloor{}, veinCeil{}, medBright{};
    bool operator==(const InkPresentParams&) const = default;
};
static_assert(sizeof(InkPresentParams) == 144);

// One GPU step. The ping-pong fields are named by the member that is "A" (the current one) when
// the pass runs; "B" is the other.
struct InkPass {
    enum class Kind {
        seedMedium, // ink_seed into seedTex
        seedDye,    // ink_seed into dye A
        seedVel,    // ink_seed_vel into vel A
        primeBand,  // ink_band_relax with bandRelaxK 1: dye A, band B -> band A
        advectVel,
        viscosity,
        splat,
        curl,
        vorticity,
        divergence,
        jacobi,
        gradSub,
        advectDye,
        bandRelax,
        trailDecay,
        tracerAdvance,
    };
    Kind kind;
    std::uint8_t vel = 0, dye = 0, prs = 0, band = 0, trail = 0;
    bool operator==(const InkPass&) const = default;
};

struct InkFramePlan {
    float dt = 0;
    InkFluidParams fluid;
    InkFluidParams priming; // the copy the band priming pass reads
    std::vector<InkPass> passes;
    std::size_t splatBuffer = 0;  // which of the three upload buffers this frame writes
    std::vector<InkSplat> upload; // at most maxSplats, all finite with a positive radius
    bool streaks = false;
    InkStreakParams streak;
    std::uint8_t depositInto = 0; // trail member the deposit pass draws into (then it is "A")
    InkPresentParams present;
    // The members the present pass samples.
    std::uint8_t presentDye = 0, presentTrail = 0, presentBand = 0;
};

// The cells of the character and halftone looks whose weather one compute pass evaluates per
// frame: cell indices cellOrigin .. cellOrigin + cellCount - 1 on each axis (as the shaders declare
// the block). A count of zero means the look reads the weather per pixel.
struct InkCellGrid {
    std::array<std::int32_t, 2> origin{0, 0};
    std::array<std::int32_t, 2> count{0, 0};
    bool empty() const { return count[0] <= 0 || count[1] <= 0; }
    bool operator==(const InkCellGrid&) const = default;
};
static_assert(sizeof(InkCellGrid) == 16);

struct InkStandingStats {
    float mean = 0;
    float invStd = 1;
};

class InkPlanner {
public:
    static constexpr int initialGrid = 256;
    static constexpr int initialTrail = 1024;
    static constexpr std::size_t maxSplats = 512;
    static constexpr std::size_t splatBufferBytes = maxSplats * sizeof(InkSplat);
    static constexpr std::size_t tracerCount = 3072;
    static constexpr int jacobiIterations = 30;
    static constexpr int depositVertices = static_cast<int>(tracerCount) * 6;

    explicit InkPlanner(OrvaneKit::VisualizerSkinID skin);

    static int gridEdge(OrvaneKit::VizQuality quality);
    static int trailEdge(VizSize drawable, OrvaneKit::VizQuality quality);
    // The visible share of the square field per axis for a width / height ratio.
    static InkVec2 fieldScaleFor(float aspect);
    static std::vector<InkTracer> initialTracers();
    // The cells whose centres the character or halftone look of a palette can reach anywhere in
    // the field, with a cell to spare on every side; empty for the other looks.
    static InkCellGrid cellGrid(const InkPalette& palette);
    static constexpr int maxCellsPerAxis = 1024;
    // The rotated four-octave value noise of the weather, as the GPU evaluates it.
    static float fbmRot(InkVec2 p);

    // Sizing: `allocate` makes the textures for an edge and reports success; the planner records
    // the outcome. An ultra grid that cannot be made falls back to 256 once and is not retried.
    void applyQuality(OrvaneKit::VizQuality quality, const std::function<bool(int)>& allocate);
    void applyTrail(VizSize drawable, OrvaneKit::VizQuality quality,
                    const std::function<bool(int)>& allocate);

    void applyPalette(const InkPalette& palette);
    void reset();

    // One display frame: the splats it makes, then the step.
    InkFramePlan plan(const VizFrameInput& frame);
    // One step for given splats and a step already limited to 1/30 s.
    InkFramePlan step(std::span<const InkSplat> splats, float dt);

    std::vector<InkSplat> buildSplats(const VizFrameInput& frame, float dt);
    static float inkEnergy(const VizFrameInput& frame);
    InkStandingStats standingStats() const;
    InkVec2 fieldUV(InkVec2 canvas) const;

    OrvaneKit::VisualizerSkinID skin() const { return skin_; }
    const InkPalette& palette() const { return palette_; }
    int gridN() const { return gridN_; }
    int trailRes() const { return trailRes_; }
    bool seeded() const { return seeded_; }
    bool trailNeedsClear() const { return trailNeedsClear_; }
    std::uint32_t frameIndex() const { return frameIndex_; }
    float bandTime() const { return bandTime_; }
    float viscAccumulator() const { return viscAccumulator_; }
    float impulseRate() const { return impulseRate_; }
    InkVec2 fingerDir() const { return fingerDir_; }
    std::uint32_t lastTouchGen() const { return lastTouchGen_; }
    float viewAspect() const { return viewAspect_; }
    const OrvaneKit::InkNoteScatter& noteScatter() const { return noteScatter_; }
    // The member of each ping-pong pair that is "A" after the last step.
    std::uint8_t velFront() const { return vel_; }
    std::uint8_t dyeFront() const { return dye_; }

    // Test hooks for states a long run would reach.
    void setBandTime(float t) { bandTime_ = t; }
    void setViewAspect(float aspect) { viewAspect_ = aspect; }

private:
    OrvaneKit::VisualizerSkinID skin_;
    bool currentSkin_ = false;
    InkPalette palette_;
    int gridN_ = initialGrid;
    int requestedGridN_ = 0;
    int trailRes_ = initialTrail;
    bool seeded_ = false;
    bool trailNeedsClear_ = true;
    std::uint32_t frameIndex_ = 0;
    std::size_t bufIndex_ = 0;
    // Settings the palette copies in, and those it does not.
    float velDissipation_ = 0.99f;
    float dyeDissipation_ = 0.993f;
    float vorticity_ = 10.0f;
    float replenish_ = 0.012f;
    int viscosityPasses_ = 2;
    float exposure_ = 2.0f, bloom_ = 1.0f, bloomRadius_ = 0.02f;
    float streakDecay_ = 0.985f, streakDeposit_ = 0.26f, streakSpeedNorm_ = 26.0f, streakSpeedFloor_ = 0.07f;
    float streakTrailK_ = 2.4f, streakPointSize_ = 2.0f, streakDisturbNorm_ = 0.0f, streakWidth_ = 4.0f;
    InkRgb streakRampLo_{}, streakRampMid_{}, streakRampHi_{};
    float viewAspect_ = 1.0f;
    std::uint32_t lastTouchGen_ = 0;
    InkVec2 fingerDir_{0, 0};
    float bandTime_ = 0;
    float viscAccumulator_ = 0;
    OrvaneKit::InkNoteScatter noteScatter_;
    float impulseRate_ = 0;
    // Which member of each ping-pong pair is currently "A".
    std::uint8_t vel_ = 0, dye_ = 0, prs_ = 0, band_ = 0, trail_ = 0;
};

} // namespace MirelumeApp
