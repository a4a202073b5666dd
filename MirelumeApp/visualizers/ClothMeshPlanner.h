#pragma once
// The cloth mesh skin apart from the GPU: the live ripples (dropped by notes at a place from pitch
// and by the finger every little way it travels, aged and retired after their lifetime), the
// smoothed loudness that makes the mesh breathe, and the records the vertex function reads. The
// mesh itself never changes: a static line list over a 96 × 72 lattice.
#include <array>
#include <cstdint>
#include <vector>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct ClothRipple {
    float u = 0, v = 0; // mesh UV, v upward
    float age = 0;      // seconds
    float amp = 0;
    bool operator==(const ClothRipple&) const = default;
};
struct ClothU {
    std::array<float, 4> lineCol{};
    float time = 0, amb = 0, ringSpeed = 0, ringFreq = 0, ringWidth = 0, glow = 0, aspect = 1, soundEnv = 0;
    std::uint32_t gridN = 0, gridM = 0, rippleCount = 0, reserved = 0;
    bool operator==(const ClothU&) const = default;
};
static_assert(sizeof(ClothRipple) == 16 && sizeof(ClothU) == 64);

struct ClothFramePlan {
    std::vector<ClothRipple> ripples; // into the ripple buffer from record 0
    ClothU u;
    bool operator==(const ClothFramePlan&) const = default;
};

class ClothMeshPlanner {
public:
    struct Style {
        int gridN = 96, gridM = 72;
        float ambAmp = 0.008f, ambSound = 1.0f, soundFollow = 0.06f;
        float ringSpeed = 0.4f, ringFreq = 42, ringWidth = 13, glow = 6.0f;
        std::array<float, 4> lineCol{0.45f, 0.8f, 1.0f, 1.0f};
        int maxRipples = 20;
        float rippleLife = 1.5f, touchAmp = 0.02f, grainAmp = 0.024f, touchSpawnGap = 0.04f;
    };
    static constexpr std::size_t rippleBytes = 20 * sizeof(ClothRipple);
    static constexpr std::size_t indexCount = 27312;

    // The mesh's line list: each row's horizontal segments from column 0, then the vertical
    // segments of rows 0 to 70.
    static std::vector<std::uint16_t> lineIndices();

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    // Adds a ripple at a mesh UV; at the cap the oldest (the first of equal ages) gives way.
    void spawn(std::array<float, 2> uv, float amp);
    const ClothFramePlan& plan(const VizFrameInput& frame);

    const std::vector<std::array<float, 2>>& rippleUV() const { return rUV_; }
    const std::vector<float>& rippleAge() const { return rAge_; }
    const std::vector<float>& rippleAmp() const { return rAmp_; }
    float soundEnv() const { return soundEnv_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    VizSize drawableSize_{1, 1};
    std::vector<std::array<float, 2>> rUV_;
    std::vector<float> rAge_, rAmp_;
    float soundEnv_ = 0;
    std::array<float, 2> lastSpawnUV_{-1, -1};
    std::uint32_t grainCounter_ = 0;
    ClothFramePlan plan_;
};

} // namespace MirelumeApp
