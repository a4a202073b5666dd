#pragma once
// The ripple tank apart from the GPU: two ambient sources breathing near the centre, one source
// per sounding voice on a ring (its wave number following the pitch) and one at the pointer, each
// with a level that rises and falls at its own rates, written as the records the one full-view
// pass sums into interfering circular waves.
#include <array>
#include <cstdint>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

// GPU records, little-endian 4-byte fields.
struct RippleSource {
    float x = 0, y = 0; // view uv
    float k = 0;        // wave number, already scaled to the drawable
    float amp = 0;
    float damp = 0; // already scaled
    float zero = 0;
    bool operator==(const RippleSource&) const = default;
};
struct RippleU {
    float time = 0, aspect = 1;
    std::int32_t sourceCount = 0;
    float speed = 0;
    std::array<float, 4> waveColor{}, bgColor{};
    float decay = 0, gain = 0, zero0 = 0, zero1 = 0;
    bool operator==(const RippleU&) const = default;
};
static_assert(sizeof(RippleSource) == 24 && sizeof(RippleU) == 64);

struct RippleFramePlan {
    RippleU u;
    std::array<RippleSource, 8> sources{}; // the first u.sourceCount are live
    bool operator==(const RippleFramePlan&) const = default;
};

class RippleTankPlanner {
public:
    struct Style {
        int maxSources = 8;
        std::array<float, 4> waveColor{0.40f, 0.92f, 0.82f, 1.0f};
        std::array<float, 4> bgColor{0.015f, 0.06f, 0.09f, 1.0f};
        float speed = 4.2f, decay = 1.7f, gain = 1.2f;
        float freqBase = 26, freqPerSemi = 0.9f;
        float touchAmp = 1.0f, touchFreq = 40, touchDecay = 3.6f;
        float ambientAmp = 0.3f, attackRate = 9, releaseRate = 2.6f;
    };
    static constexpr std::size_t sourceBytes = 8 * sizeof(RippleSource);
    static constexpr int voiceSlots = 16;

    void drawableSizeWillChange(VizSize size) { drawableSize_ = size; }
    void reset();
    const RippleFramePlan& plan(const VizFrameInput& frame);

    // max(height, 300) / 500 of the stored drawable (a broken height counts as 1).
    float scale() const;
    float voiceLevel(int slot) const { return voiceLevel_[static_cast<std::size_t>(slot)]; }
    float touchLevel() const { return touchLevel_; }
    const Style& style() const { return style_; }

private:
    Style style_;
    VizSize drawableSize_{1, 1};
    float touchLevel_ = 0;
    std::array<float, 2> touchHeldUV_{0.5f, 0.5f};
    std::array<float, voiceSlots> voiceLevel_{};
    RippleFramePlan plan_;
};

} // namespace MirelumeApp
