#pragma once
// The tidal glass apart from the GPU: up to sixteen point masses drifting in a tank with the
// grains' energy, pulled toward a resting pointer or pushed from a fast one, kicked outward by a
// note near its pitch's place and swelling with the sound, written as the records one full-view
// pass turns into soft glass blobs. Seeded from a fixed hash, so a replay draws the same tank.
#include <array>
#include <cstdint>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct TidalMass {
    float x = 0, y = 0, radius = 0, zero = 0;
    bool operator==(const TidalMass&) const = default;
};
struct TidalU {
    std::array<float, 4> bodyCol{}, specCol{}, rimCol{}, glowCol{}, bgCol{};
    float aspect = 1, iso = 0, soft = 0, normalScale = 0, specPower = 0, fresPower = 0, glowAmt = 0;
    float brightness = 0;
    std::uint32_t count = 0;
    std::uint32_t zero0 = 0, zero1 = 0, zero2 = 0;
    bool operator==(const TidalU&) const = default;
};
static_assert(sizeof(TidalMass) == 16 && sizeof(TidalU) == 128);

struct TidalFramePlan {
    TidalU u;
    std::array<TidalMass, 24> masses{}; // the first u.count are written
    bool operator==(const TidalFramePlan&) const = default;
};

class TidalGlassPlanner {
public:
    struct Style {
        int massesLow = 8, massesMed = 12, massesHigh = 16;
        float radiusMin = 0.10f, radiusMax = 0.15f;
        float drift = 0.05f, damp = 0.992f, energize = 0.6f, swellAmt = 0.35f, swellFollow = 0.12f;
        float attract = 5, repel = 6.5f, flickSpeed = 1.0f;
        std::array<float, 4> bodyCol{0.04f, 0.12f, 0.24f, 1}, specCol{0.80f, 0.95f, 1, 1};
        std::array<float, 4> rimCol{0.35f, 0.78f, 1, 1}, glowCol{0.10f, 0.30f, 0.62f, 1};
        std::array<float, 4> bgCol{0.20f, 0.40f, 0.60f, 1};
        float iso = 1.1f, soft = 0.0035f, normalScale = 0.24f, specPower = 44, fresPower = 3, glowAmt = 0.55f;
    };
    static constexpr int maxMasses = 24;
    static constexpr std::size_t massBytes = maxMasses * sizeof(TidalMass);

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset() {
        seeded_ = false;
        swellEnv_ = 0;
    }
    const TidalFramePlan& plan(const VizFrameInput& frame);

    int massCount(OrvaneKit::VizQuality quality) const;
    struct Mass {
        std::array<float, 2> pos{}, vel{};
        float baseR = 0, phase = 0;
        bool operator==(const Mass&) const = default;
    };
    const std::array<Mass, maxMasses>& masses() const { return masses_; }
    bool seeded() const { return seeded_; }
    float swell() const { return swellEnv_; }
    const Style& style() const { return style_; }

private:
    void seed();
    void kick(const VizNoteOnset& onset, int n);

    Style style_;
    VizSize drawableSize_{1, 1};
    std::array<Mass, maxMasses> masses_{};
    float swellEnv_ = 0;
    bool seeded_ = false;
    TidalFramePlan plan_;
};

} // namespace MirelumeApp
