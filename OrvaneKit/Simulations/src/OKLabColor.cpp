/*
 * Converts OKLab colours to linear sRGB and hex text, and offers palettes whose stops are written
 * as lightness, chroma and hue. Stops become OKLab once, when the list is built, and blending then
 * happens in that space. Gamma encoding is applied only on the way to hex, so linearSRGB results
 * are still linear light.
 */
#include "OrvaneKit/Simulations/OKLabColor.h"

#include "SimMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace OrvaneKit {

namespace {

using SimMath::kPi;

float clamp01(float v) {
    // NaN falls to 0 so that a bad colour never turns into an out-of-range byte.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Applies the sRGB curve, with its straight part near black, before rounding: linear 0.5 encodes
// to about 0.735 and becomes 188.
int encodeByte(float linear) {
    const double x = clamp01(linear);
    const double encoded = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
    const double scaled = std::round(std::clamp(encoded, 0.0, 1.0) * 255.0);
    return static_cast<int>(scaled);
}

} // namespace

OKLabColor OKLabColor::fromLCh(float lightness, float chroma, float hueDegrees) {
    const float radians = hueDegrees * kPi / 180.0f;
    return {lightness, chroma * std::cos(radians), chroma * std::sin(radians)};
}

float OKLabColor::chroma() const { return std::sqrt(a * a + b * b); }

// Mixes a and b in a straight line instead of turning the hue, so opposite hues pass near grey. t
// is not limited, and values outside 0..1 extrapolate.
OKLabColor OKLabColor::lerp(const OKLabColor& from, const OKLabColor& to, float t) {
    return {from.l + (to.l - from.l) * t, from.a + (to.a - from.a) * t, from.b + (to.b - from.b) * t};
}

std::array<float, 3> OKLabColor::linearSRGB() const {
    const float lp = l + 0.3963377774f * a + 0.2158037573f * b;
    const float mp = l - 0.1055613458f * a - 0.0638541728f * b;
    const float sp = l - 0.0894841775f * a - 1.2914855480f * b;
    // Cubing undoes the cube root built into OKLab and must come before the second matrix. A grey
    // with l = 0.5 gives 0.125 in all three, and so about 0.125 in each channel.
    const float lc = lp * lp * lp;
    const float mc = mp * mp * mp;
    const float sc = sp * sp * sp;
    const float r = 4.0767416621f * lc - 3.3077115913f * mc + 0.2309699292f * sc;
    const float g = -1.2684380046f * lc + 2.6097574011f * mc - 0.3413193965f * sc;
    const float bl = -0.0041960863f * lc - 0.7034186147f * mc + 1.7076147010f * sc;
    // Colours outside sRGB are cut channel by channel, which can shift their hue.
    return {clamp01(r), clamp01(g), clamp01(bl)};
}

std::string OKLabColor::hexString() const {
    const auto rgb = linearSRGB();
    // Holds the hash, six digits and the terminator exactly; encodeByte stays within 0..255, so
    // each channel fits two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", encodeByte(rgb[0]), encodeByte(rgb[1]),
                  encodeByte(rgb[2]));
    return text;
}

namespace JuliaBloomPalette {

namespace {

struct LCh {
    float l, c, h;
};

OKLabColor make(LCh v) { return OKLabColor::fromLCh(v.l, v.c, v.h); }

// The result is filled by position, so the argument order here and in blend must match the
// struct's fields.
JuliaBloomPaletteCombo combo(const char* name, LCh near, LCh mid, LCh high, LCh peak, LCh interior,
                             LCh glow) {
    return {name, make(near), make(mid), make(high), make(peak), make(interior), make(glow)};
}

} // namespace

const std::vector<JuliaBloomPaletteCombo>& combos() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<JuliaBloomPaletteCombo> list{
        combo("Teal Ember", {0.03f, 0.02f, 200}, {0.30f, 0.09f, 200}, {0.62f, 0.13f, 70}, {0.88f, 0.075f, 60},
              {0.05f, 0.03f, 40}, {0.35f, 0.14f, 45}),
        combo("Indigo Dawn", {0.03f, 0.02f, 280}, {0.32f, 0.11f, 280}, {0.68f, 0.10f, 350},
              {0.90f, 0.04f, 20}, {0.05f, 0.03f, 300}, {0.40f, 0.12f, 320}),
        combo("Moss Gold", {0.03f, 0.02f, 140}, {0.30f, 0.09f, 140}, {0.68f, 0.12f, 90}, {0.88f, 0.075f, 85},
              {0.05f, 0.02f, 120}, {0.38f, 0.10f, 100}),
        combo("Violet Ice", {0.03f, 0.02f, 290}, {0.28f, 0.10f, 290}, {0.62f, 0.10f, 220},
              {0.94f, 0.05f, 200}, {0.05f, 0.03f, 300}, {0.35f, 0.12f, 300}),
        combo("Copper Verdigris", {0.03f, 0.02f, 40}, {0.34f, 0.11f, 40}, {0.66f, 0.11f, 160},
              {0.92f, 0.08f, 170}, {0.05f, 0.02f, 160}, {0.36f, 0.11f, 165}),
        combo("Aurora", {0.03f, 0.02f, 160}, {0.30f, 0.10f, 160}, {0.62f, 0.11f, 270}, {0.88f, 0.04f, 290},
              {0.05f, 0.03f, 250}, {0.36f, 0.12f, 270}),
    };
    return list;
}

JuliaBloomPaletteCombo blend(const JuliaBloomPaletteCombo& from, const JuliaBloomPaletteCombo& to, float t) {
    // A name cannot be mixed, so it switches at the halfway point, where exactly 0.5 already takes
    // the second name.
    return {t < 0.5f ? from.name : to.name,
            OKLabColor::lerp(from.stopNear, to.stopNear, t),
            OKLabColor::lerp(from.stopMid, to.stopMid, t),
            OKLabColor::lerp(from.stopHigh, to.stopHigh, t),
            OKLabColor::lerp(from.stopPeak, to.stopPeak, t),
            OKLabColor::lerp(from.interior, to.interior, t),
            OKLabColor::lerp(from.glow, to.glow, t)};
}

} // namespace JuliaBloomPalette

} // namespace OrvaneKit
