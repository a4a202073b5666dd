#pragma once
// The visualizer's perceptual colour: OKLab lightness and opponent axes. Palettes are written and
// blended in OKLab because equal steps look equal there; renderers send the values to the GPU as
// they are, and only tests and tools convert them to sRGB here.
#include <array>
#include <string>
#include <vector>

namespace OrvaneKit {

struct OKLabColor {
    float l = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    constexpr OKLabColor() = default;
    constexpr OKLabColor(float lightness, float axisA, float axisB) : l(lightness), a(axisA), b(axisB) {}

    // From lightness, chroma and hue angle in degrees.
    static OKLabColor fromLCh(float lightness, float chroma, float hueDegrees);

    float chroma() const;

    // Componentwise from + (to - from) * t; t is not clamped.
    static OKLabColor lerp(const OKLabColor& from, const OKLabColor& to, float t);

    // Linear sRGB, each channel clamped to [0, 1].
    std::array<float, 3> linearSRGB() const;

    // "#rrggbb" of the gamma-encoded sRGB colour.
    std::string hexString() const;

    bool operator==(const OKLabColor&) const = default;
};

// One palette of the Julia bloom field: the four ramp stops from near to peak, the colour of the
// set's interior and the glow colour.
struct JuliaBloomPaletteCombo {
    std::string name;
    OKLabColor stopNear;
    OKLabColor stopMid;
    OKLabColor stopHigh;
    OKLabColor stopPeak;
    OKLabColor interior;
    OKLabColor glow;

    bool operator==(const JuliaBloomPaletteCombo&) const = default;
};

namespace JuliaBloomPalette {
// The six palettes, in the order the skin steps through them.
const std::vector<JuliaBloomPaletteCombo>& combos();
// The cross-fade from one palette to the next: the name switches at t = 0.5, colours move linearly.
JuliaBloomPaletteCombo blend(const JuliaBloomPaletteCombo& from, const JuliaBloomPaletteCombo& to, float t);
} // namespace JuliaBloomPalette

} // namespace OrvaneKit
