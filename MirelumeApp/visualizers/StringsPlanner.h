#pragma once
// The strings skin apart from the GPU: 64 string records (amplitude, rate, flash) kept in the
// renderer's shared buffer and written in place each frame. Grains pluck strings by a hashed
// counter, notes pluck the string at their pitch, the pointer plucks the string it enters and its
// neighbours, and the output's level swells them all a little.
#include <array>
#include <cstdint>
#include <span>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct StringsStyle {
    int segments = 64;
    int stringsLow = 36, stringsMed = 48, stringsHigh = 64;
    float baseFreq = 3, freqSpread = 0.6f;
    float halfThickness = 0.0045f, ampScale = 0.045f, glow = 0.7f;
    float decay = 0.965f, soundFollow = 0.1f, soundAmpScale = 0.08f, idle = 0.03f;
    float pluckTouch = 1.4f, pluckGrainGain = 1;
    int maxGrainPlucksPerFrame = 6;
    float touchFlash = 1;
    int touchSpreadStrings = 3;
    float touchSpreadFalloff = 0.55f, touchSpreadAmpScale = 0.6f, touchSpreadFlashScale = 0.8f;
    std::array<float, 4> colDim{0.12f, 0.18f, 0.3f, 1};
    std::array<float, 4> colBright{0.8f, 0.95f, 1, 1};
};

// GPU records, little-endian 4-byte fields.
struct StringState {
    float amp = 0, freq = 0, flash = 0, zero = 0;
    bool operator==(const StringState&) const = default;
};
struct StringsU {
    std::array<float, 4> colDim{}, colBright{};
    float time = 0, swell = 0, halfThickness = 0, aspect = 1;
    float brightness = 0, ampScale = 0, glow = 0, zero0 = 0;
    std::uint32_t count = 0, segments = 0, zero1 = 0, zero2 = 0;
    bool operator==(const StringsU&) const = default;
};
static_assert(sizeof(StringState) == 16 && sizeof(StringsU) == 80);

class StringsPlanner {
public:
    static constexpr int maxStrings = 64;
    static constexpr std::size_t stateBytes = maxStrings * sizeof(StringState);

    static int stringCount(OrvaneKit::VizQuality quality, const StringsStyle& style = {});
    // Vertices of one string's strip: a pair across the string at each of segments + 1 places.
    int stripVertices() const { return (style_.segments + 1) * 2; }
    // The rate of string i (a fixed hash of its index).
    static float rateOf(int i, const StringsStyle& style = {});
    // The string a grain pluck with this counter hits among `count`.
    static int grainString(std::uint32_t counter, int count);
    // The string a note plucks among `count`.
    static int noteString(float midiNote, int count);

    void setDrawableSize(VizSize size) { drawableSize_ = size; }
    void reset();
    // Advances the records in place (all 64) and returns the frame's uniforms.
    const StringsU& plan(const VizFrameInput& frame, std::span<StringState, maxStrings> states);

    const StringsStyle& style() const { return style_; }
    float soundEnv() const { return soundEnv_; }
    std::uint32_t pluckCounter() const { return pluckCounter_; }
    int lastTouchString() const { return lastTouchString_; }

private:
    void touchPluck(const VizTouchState& touch, int count, std::span<StringState, maxStrings> states);

    StringsStyle style_;
    bool initialized_ = false;
    VizSize drawableSize_{1, 1};
    float soundEnv_ = 0;
    int lastTouchString_ = -1;
    std::uint32_t pluckCounter_ = 0;
    StringsU u_;
};

} // namespace MirelumeApp
