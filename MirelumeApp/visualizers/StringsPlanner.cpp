/*
 * Advances the string records that the caller owns and fills the uniforms that go with them.
 * plan() sets up the records on its first call after construction or reset(), fades them, then
 * applies plucks from grains, notes and the pointer in turn. Fading comes first so that a new
 * pluck appears at full strength in its own frame. The same span has to be passed each time,
 * because amplitudes and flashes live there and not in this class.
 */
#include "visualizers/StringsPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizFrameGuards.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// trunc(x) clamped to 0 … count − 1, with the clamp made in floating point first so that no
// out-of-range value is converted.
int indexOf(float x, int count) {
    // count must be at least 1, since std::clamp needs its lower bound not to exceed the upper
    // one.
    const float bounded = std::clamp(finiteOrZero(x), 0.0f, static_cast<float>(count - 1));
    return static_cast<int>(bounded);
}

} // namespace

// No count may exceed maxStrings, because plucks use it to index the 64 records.
int StringsPlanner::stringCount(OrvaneKit::VizQuality quality, const StringsStyle& style) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return style.stringsLow;
        case Q::medium:
            return style.stringsMed;
        case Q::high:
        case Q::ultra:
            break;
    }
    return style.stringsHigh;
}

float StringsPlanner::rateOf(int i, const StringsStyle& style) {
    // The hash spreads the rates around baseFreq: with the defaults 0 gives 3 * 0.7 = 2.1 and
    // values near 1 approach 3 * 1.3 = 3.9.
    const float r = fract(std::sin((static_cast<float>(i) * 1.7f + 0.3f) * 12.9898f + 156.466f) * 43758.547f);
    return (r * style.freqSpread + 1.0f - 0.5f * style.freqSpread) * style.baseFreq;
}

int StringsPlanner::grainString(std::uint32_t counter, int count) {
    const float r = fract(std::sin(static_cast<float>(counter) * 1.37f * 12.9898f + 234.699f) * 43758.547f);
    return indexOf(r * static_cast<float>(count), count);
}

int StringsPlanner::noteString(float midiNote, int count) {
    // Notes 36 to 84 span the strings, so note 60 gives 0.5 and string 32 of 64. Pitches beyond
    // the range stop at 0.02 and 0.98, which are strings 1 and 62 of 64.
    const float g = std::clamp((midiNote - 36.0f) / 48.0f, 0.02f, 0.98f);
    return indexOf(g * static_cast<float>(count), count);
}

// The records are not touched here; the next plan() rewrites them all. pluckCounter_ runs on, so
// grains continue their sequence of strings.
void StringsPlanner::reset() {
    initialized_ = false;
    lastTouchString_ = -1;
    soundEnv_ = 0;
}

void StringsPlanner::touchPluck(const VizTouchState& touch, int count,
                                std::span<StringState, maxStrings> states) {
    // Forgetting the string on release lets a new press on the same one pluck again.
    if (!touch.active) {
        lastTouchString_ = -1;
        return;
    }
    const int k = indexOf(static_cast<float>(count) * finiteOrZero(touch.uv.first), count);
    if (k == lastTouchString_) return;
    // At speed 1, t is 0.9 and the amplitude 1.4 * 0.9 = 1.26; the nearest neighbours get 1.26 *
    // 0.6 * 0.55 = 0.42. Maxima are taken so that a weak pluck never damps a string that swings
    // more strongly.
    const float t = std::min(0.4f + 0.5f * finiteOrZero(touch.speed), 1.0f);
    const float a = style_.pluckTouch * t;
    auto& s = states[static_cast<std::size_t>(k)];
    s.amp = std::max(s.amp, a);
    s.flash = std::max(s.flash, t * style_.touchFlash);
    for (int j = 1; j <= style_.touchSpreadStrings; ++j) {
        const float w = std::pow(style_.touchSpreadFalloff, static_cast<float>(j));
        for (const int n : {k - j, k + j}) {
            if (n < 0 || n >= count) continue;
            auto& neighbour = states[static_cast<std::size_t>(n)];
            neighbour.amp = std::max(neighbour.amp, a * style_.touchSpreadAmpScale * w);
            neighbour.flash =
                std::max(neighbour.flash, style_.touchFlash * style_.touchSpreadFlashScale * w * t);
        }
    }
    lastTouchString_ = k;
}

const StringsU& StringsPlanner::plan(const VizFrameInput& frame, std::span<StringState, maxStrings> states) {
    const int count = stringCount(frame.quality, style_);
    if (!initialized_) {
        for (int i = 0; i < maxStrings; ++i)
            states[static_cast<std::size_t>(i)] = {0, rateOf(i, style_), 0, 0};
        initialized_ = true;
    }
    // Decay factors are given per thirtieth of a second. At 60 frames per second f is 0.5, so two
    // frames fade a string as much as one frame at 30.
    const float f = 30.0f * safeStep(frame.dt);
    const float keepAmp = std::pow(style_.decay, f), keepFlash = std::pow(0.88f, f);
    // Fades all the records, also those above count, so strings that return with a higher quality
    // have not kept an old swing.
    for (auto& s : states) {
        s.amp *= keepAmp;
        s.flash *= keepFlash;
    }
    float level = 0;
    for (const auto& impulse : frame.impulses) level += finiteOrZero(impulse.amplitude);
    level = std::min(level, 2.0f);
    soundEnv_ += (1.0f - std::pow(1.0f - style_.soundFollow, f)) * (level - soundEnv_);

    int plucks = 0;
    for (const auto& impulse : frame.impulses) {
        if (plucks >= style_.maxGrainPlucksPerFrame) break;
        const float amplitude = finiteOrZero(impulse.amplitude);
        // Faint grains neither use up the frame's pluck allowance nor advance the counter.
        if (amplitude <= 0.05f) continue;
        ++pluckCounter_;
        ++plucks;
        auto& s = states[static_cast<std::size_t>(grainString(pluckCounter_, count))];
        s.amp = std::max(s.amp, std::min(amplitude, 1.0f) * style_.pluckGrainGain);
    }
    for (const auto& onset : frame.noteOnsets) {
        // A note without a finite pitch has no string of its own, so it is dropped rather than
        // sent to a default one.
        if (!std::isfinite(onset.midiNote)) continue;
        const float v = finiteOrZero(onset.velocity);
        auto& s = states[static_cast<std::size_t>(noteString(onset.midiNote, count))];
        s.amp = std::max(s.amp, 0.7f + 0.5f * v);
        s.flash = std::min(0.7f + 0.3f * v, 1.0f);
    }
    touchPluck(frame.touch, count, states);

    u_.colDim = style_.colDim;
    u_.colBright = style_.colBright;
    u_.time = static_cast<float>(frame.time);
    // The idle part keeps a slight swell in silence: 0.03, rising to 0.19 when the envelope
    // reaches its level cap of 2.
    u_.swell = style_.soundAmpScale * soundEnv_ + style_.idle;
    u_.halfThickness = style_.halfThickness;
    u_.aspect = drawableAspect(drawableSize_);
    u_.brightness = std::clamp(finiteOrZero(frame.patch.brightness), 0.0f, 1.0f);
    u_.ampScale = style_.ampScale;
    u_.glow = style_.glow;
    u_.count = static_cast<std::uint32_t>(count);
    u_.segments = static_cast<std::uint32_t>(style_.segments);
    return u_;
}

} // namespace MirelumeApp
