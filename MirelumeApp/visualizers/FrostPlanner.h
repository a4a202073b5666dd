#pragma once
// The frost skin apart from the GPU: the size of the frost grid and when it is made anew, the
// finger's taps and drags, the growth the voices drive, the crystal and smudge each note leaves,
// the melt the damping sets, the strokes rasterised into the grid as triangles, and the records
// the melt and present passes read. The growth itself is the tip field's; nothing here is random:
// a note's place comes from a sine hash of the note counter, the note and the time bucket.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "OrvaneKit/Simulations/FrostTipField.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct FrostGrid {
    int width = 0;
    int height = 0;
    bool operator==(const FrostGrid&) const = default;
};

// GPU records, little-endian 4-byte fields, sent without tail padding.
struct FrostSmudge {
    float u = 0.5f, v = 0.5f; // screen UV
    float birth = -1000.0f;   // frame time, seconds
    float radius = 0.05f;     // UV
    bool operator==(const FrostSmudge&) const = default;
};
struct FrostMeltU {
    float dt = 0;
    float time = 0;
    float meltRate = 0;
    float meltImmunityLo = 0;
    float meltImmunityHi = 0;
    float touchActive = 0;
    std::array<float, 2> touchUV{};
    std::array<float, 2> touchDelta{};
    float touchMeltRadius = 0;
    float aspect = 1;
    bool operator==(const FrostMeltU&) const = default;
};
struct FrostDepositVertex {
    float x = 0, y = 0; // grid UV
    float side = 0;     // +-1 across a stroke; 0 on a barb's spine, 1 on its outer edge
    float alpha = 0;
    bool operator==(const FrostDepositVertex&) const = default;
};
struct FrostPresentU {
    std::array<float, 2> texel{};
    float now = 0;
    float tipGlowTau = 0;
    std::array<float, 2> uvScale{1, 1};
    float warmBokeh = 0;
    float brightness = 0;
    std::array<float, 4> tint{};
    std::array<std::array<float, 4>, 6> backdrop{};
    std::array<float, 4> bokehColor{}, glowColor{}, smudgeTint{};
    std::array<float, 4> smudge{}; // amp, bloom time, life, fade start
    bool operator==(const FrostPresentU&) const = default;
};
static_assert(sizeof(FrostSmudge) == 16 && sizeof(FrostMeltU) == 48 && sizeof(FrostDepositVertex) == 16 &&
              sizeof(FrostPresentU) == 208);

enum class FrostPass { clear, melt, deposit, smudgeCopy, present };

// One frame. Textures are the grid pair's indices: the clear (if any) empties `meltSource`, the
// melt writes `meltDestination`, and the deposit and present use `meltDestination`.
struct FrostFramePlan {
    std::vector<FrostPass> passes;
    int meltSource = 0;
    int meltDestination = 1;
    FrostMeltU melt;
    std::vector<FrostDepositVertex> vertices; // into vertex buffer `vertexBuffer` from vertex 0
    int vertexBuffer = 0;
    std::array<FrostSmudge, 8> smudges{}; // into smudge buffer `smudgeBuffer`
    int smudgeBuffer = 0;
    FrostPresentU present;
    bool operator==(const FrostFramePlan&) const = default;
};

enum class FrostBackdrop { paleGreen = 0, steelBlue = 1 };

class FrostPlanner {
public:
    struct Style {
        bool warmBokeh = false;
        FrostBackdrop backdrop = FrostBackdrop::paleGreen;
        std::array<float, 3> tint{0.42f, 0.52f, 0.62f};
        std::array<float, 3> bokehColor{0.10f, 0.15f, 0.12f};
        std::array<float, 3> glowColor{0.95f, 0.97f, 1.0f};
        std::array<float, 3> smudgeTint{0.92f, 0.96f, 1.0f};
        float coreAlpha = 1.0f;
        float tipTaper = 0.55f;
        float tipGlowTau = 1.4f;
        float meltImmunityLo = 4;
        float meltImmunityHi = 24;
        float meltRateFloor = 0.002f;
        float meltRateRange = 0.022f;
        float touchMeltRadius = 0.035f;
        float smudgeAmp = 0.5f;
        float smudgeBloomTime = 0.3f;
        float smudgeLife = 8;
        float smudgeFadeStart = 3;
        float energyEaseTau = 2;
        float growthFloor = 0.15f;
        float growthSpan = 0.85f;
        float tapMaxDragUV = 0.015f;
        float tapSmudgeRadius = 0.045f;
    };
    static constexpr std::uint64_t tipSeed = 0x46524f5354323032ull;
    static constexpr int maxSegments = 512;
    static constexpr int maxVertices = 15360;
    static constexpr std::size_t vertexBufferBytes = maxVertices * sizeof(FrostDepositVertex);
    static constexpr std::size_t smudgeBufferBytes = 8 * sizeof(FrostSmudge);
    static constexpr int buffersInRotation = 3;
    static constexpr FrostGrid initialGrid{2048, 2048};

    // Makes a grid pair of that size; false when it could not be made (the old pair stays).
    using Allocate = std::function<bool(FrostGrid)>;

    FrostPlanner();

    static FrostGrid targetGrid(OrvaneKit::VizQuality quality, VizSize size);

    // The pair made at construction (2048 x 2048). The request memo stays 0 x 0, so the first
    // grid check always makes the grid its quality and size ask for.
    void allocatedInitial();
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality, const Allocate& allocate);
    // A new pair when quality or size ask for another (ultra falls back to high once); a failure
    // keeps the old pair. The tip field starts over whenever the grid's size changed.
    void ensureGrid(OrvaneKit::VizQuality quality, VizSize size, const Allocate& allocate);
    // One frame, after `ensureGrid`.
    const FrostFramePlan& plan(const VizFrameInput& frame);
    // The melt pass could not be encoded: no swap, deposit and present use the unmelted texture.
    void meltSkipped();
    // Every reset reason alike: the grid is cleared, growth starts over, smudges age out; the note
    // counter, smudge cursor and buffer rotation go on.
    void reset();

    // Parts of the plan, for tests.
    int buildDepositVertices(const std::vector<OrvaneKit::FrostSegment>& segments,
                             std::vector<FrostDepositVertex>& out) const;
    FrostPresentU presentUniforms(float now, const VizFrameInput& frame) const;
    // The place a note scatters to for the given count, note and frame time.
    static std::array<float, 2> scatter(std::uint32_t noteCount, float midiNote, double time);

    FrostGrid grid() const { return grid_; }
    FrostGrid requestedGrid() const { return requested_; }
    int current() const { return cur_; }
    bool needsClear() const { return needsClear_; }
    VizSize drawableSize() const { return drawableSize_; }
    const std::array<FrostSmudge, 8>& smudges() const { return smudges_; }
    int smudgeCursor() const { return smudgeCursor_; }
    std::uint32_t noteCounter() const { return noteCounter_; }
    float energyEase() const { return energyEase_; }
    const OrvaneKit::FrostTipField& tipField() const { return tipField_; }
    const Style& style() const { return style_; }

private:
    bool tryAllocate(FrostGrid grid, const Allocate& allocate);
    void writeSmudge(std::array<float, 2> uv, float birth, float radius);

    Style style_;
    FrostGrid grid_{};
    FrostGrid requested_{};
    bool hasTextures_ = false;
    int cur_ = 0;
    bool needsClear_ = true;
    VizSize drawableSize_{1, 1};
    OrvaneKit::FrostTipField tipField_{tipSeed};
    int vbIndex_ = 0;
    int sbIndex_ = 0;
    std::array<FrostSmudge, 8> smudges_{};
    int smudgeCursor_ = 0;
    float energyEase_ = 0;
    std::uint32_t noteCounter_ = 0;
    std::optional<std::uint32_t> trackedTouchGeneration_;
    float touchGestureAccumDrag_ = 0;
    std::array<float, 2> lastActiveTouchUV_{0.5f, 0.5f};
    bool touchWasActive_ = false;
    FrostFramePlan plan_;
};

} // namespace MirelumeApp
