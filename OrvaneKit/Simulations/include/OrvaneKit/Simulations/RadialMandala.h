#pragma once
// The CPU side of the radial mandala skin: where the Julia parameter c wanders, how wide the colour
// ramp must be for a chosen share of the picture to light up, and the skin's palettes.
#include "OrvaneKit/Simulations/OKLabColor.h"
#include "OrvaneKit/Simulations/Point2.h"

#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit {

namespace RadialMandalaOrbit {
// The Julia parameter: a point on the main cardioid's rim, swept between two angles and pushed
// outwards by a breathing depth, so the pattern keeps changing near the set's boundary.
Point2 c(float arcPhase01, float depthPhase01, float arcLo, float arcHi, float depthLo, float depthHi);
// Smoothed triangle wave of period 1: 0 at whole numbers, 1 at halves.
float pingPong(float x);
Point2 cardioidRim(float theta);
bool isInsideMainCardioid(Point2 p);
} // namespace RadialMandalaOrbit

namespace RadialMandalaAutoRamp {
inline constexpr int minEscapedSamples = 24;
// Smoothed escape counts of the escaping samples of a gridEdge x gridEdge probe of the folded plane.
std::vector<float> escapedNu(Point2 c, float foldCount, float foldPhase, float planeHalfWidth, float bailout2,
                             int maxIter, int gridEdge);
// The ramp span that lights the given fraction of the escaping samples; none with too few samples.
std::optional<float> targetSpan(std::vector<float> escapedNu, float cellCount, float litFraction,
                                float spanMin, float spanMax);
} // namespace RadialMandalaAutoRamp

struct RadialMandalaPaletteCombo {
    std::string name;
    OKLabColor stopNear;
    OKLabColor stopMid;
    OKLabColor stopHigh;
    OKLabColor stopPeak;
    OKLabColor interior;

    bool operator==(const RadialMandalaPaletteCombo&) const = default;
};

namespace RadialMandalaPalette {
const std::vector<RadialMandalaPaletteCombo>& combos();
RadialMandalaPaletteCombo blend(const RadialMandalaPaletteCombo& from, const RadialMandalaPaletteCombo& to,
                                float t);
} // namespace RadialMandalaPalette

} // namespace OrvaneKit
