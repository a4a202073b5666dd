/*
 * Supplies the maths and colours for a picture made by iterating z² + c on a plane folded into
 * mirrored wedges. The orbit functions pick c by swinging along the rim of the Mandelbrot set's
 * main cardioid and scaling the point from the origin. The ramp functions sample such a picture on
 * a square grid and reduce the escape values to one span. The palette functions hold a fixed list
 * of colour sets and mix two of them.
 */
#include "OrvaneKit/Simulations/RadialMandala.h"

#include "SimMath.h"

#include "OrvaneKit/Simulations/Checked.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {
using SimMath::kTwoPi;
} // namespace

namespace RadialMandalaOrbit {

// A triangle wave of period 1, eased by smoothstep so that motion slows at both turns: 0 gives 0,
// 0.125 gives 0.15625, 0.5 gives 1 and 0.75 gives 0.5. Using floor keeps the wave periodic for
// negative x.
float pingPong(float x) {
    const float f = x - std::floor(x);
    const float t = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
    return t * t * (3.0f - 2.0f * t);
}

// The rim is e^(i theta)/2 - e^(2i theta)/4 split into its two parts: theta 0 gives the cusp
// (0.25, 0), pi gives (-0.75, 0).
Point2 cardioidRim(float theta) {
    return {0.5f * std::cos(theta) - 0.25f * std::cos(2.0f * theta),
            0.5f * std::sin(theta) - 0.25f * std::sin(2.0f * theta)};
}

Point2 c(float arcPhase01, float depthPhase01, float arcLo, float arcHi, float depthLo, float depthHi) {
    const float theta = arcLo + pingPong(arcPhase01) * (arcHi - arcLo);
    const float s = depthLo + (depthHi - depthLo) * (0.5f + 0.5f * std::sin(kTwoPi * depthPhase01));
    const Point2 rim = cardioidRim(theta);
    // The origin lies inside the cardioid, so a positive s moves the point outside the rim and a
    // small negative s moves it inside.
    const float push = 1.0f + s;
    return {rim.x * push, rim.y * push};
}

bool isInsideMainCardioid(Point2 p) {
    const float qx = p.x - 0.25f;
    const float qy = p.y;
    const float d = std::sqrt(qx * qx + qy * qy);
    // At the cusp itself atan2 gives 0 and the bound below becomes 0, so the strict comparison
    // would call this point outside.
    if (d <= 1e-6f) {
        return true;
    }
    // Seen from the cusp, the rim lies at 0.5 * (1 - cos(angle)). The origin has d = 0.25 at angle
    // pi, where the bound is 1, so it is inside.
    return d < 0.5f * (1.0f - std::cos(std::atan2(qy, qx)));
}

} // namespace RadialMandalaOrbit

namespace RadialMandalaAutoRamp {

// Cells whose orbit stays bounded for maxIter steps add nothing, so the result can be shorter than
// the grid or empty. bailout2 is a squared radius and must be above 1, or the nested logarithm has
// no finite value.
std::vector<float> escapedNu(Point2 c, float foldCount, float foldPhase, float planeHalfWidth, float bailout2,
                             int maxIter, int gridEdge) {
    std::vector<float> out;
    if (maxIter <= 0 || gridEdge <= 0) {
        return out;
    }
    const float wedge = kTwoPi / std::max(foldCount, 1.0f);
    const float edge = static_cast<float>(gridEdge);
    for (int i = 0; i < gridEdge; ++i) {
        // Samples sit at cell centres: with gridEdge 2 they fall at -0.5 and +0.5 times
        // planeHalfWidth.
        const float y = ((static_cast<float>(i) + 0.5f) / edge - 0.5f) * 2.0f * planeHalfWidth;
        for (int j = 0; j < gridEdge; ++j) {
            const float x = ((static_cast<float>(j) + 0.5f) / edge - 0.5f) * 2.0f * planeHalfWidth;
            float phi = std::fmod(std::atan2(y, x) + foldPhase, kTwoPi);
            // fmod keeps the sign of its first argument, so negative angles are moved up by a full
            // turn before folding.
            if (phi < 0.0f) {
                phi += kTwoPi;
            }
            phi = std::fmod(phi, wedge);
            if (phi < 0.0f) {
                phi += wedge;
            }
            // Mirrors the upper half of each wedge onto the lower: with six folds the wedge is 60
            // degrees, and 50 becomes 10.
            if (phi > wedge / 2.0f) {
                phi = wedge - phi;
            }
            const float r = std::sqrt(x * x + y * y);
            float zx = r * std::cos(phi);
            float zy = r * std::sin(phi);
            for (int k = 0; k < maxIter; ++k) {
                const float nx = zx * zx - zy * zy + c.x;
                const float ny = 2.0f * zx * zy + c.y;
                zx = nx;
                zy = ny;
                const float mag2 = zx * zx + zy * zy;
                if (mag2 > bailout2) {
                    // The logarithm makes the count continuous, since one more squaring roughly
                    // doubles log|z| and cancels the extra step. Escaping at k = 3 with |z| = e^4
                    // gives 4 - log2(4) = 2.
                    out.push_back(static_cast<float>(k + 1) - std::log2(std::log(std::sqrt(mag2))));
                    break;
                }
            }
        }
    }
    return out;
}

// Works on its own copy, so sorting leaves the caller's samples in their order.
std::optional<float> targetSpan(std::vector<float> escapedNu, float cellCount, float litFraction,
                                float spanMin, float spanMax) {
    if (escapedNu.size() < static_cast<std::size_t>(minEscapedSamples)) {
        return std::nullopt;
    }
    std::sort(escapedNu.begin(), escapedNu.end());
    const float darkShare = std::clamp(1.0f - litFraction, 0.0f, 1.0f);
    const auto last = static_cast<std::int64_t>(escapedNu.size() - 1);
    // Picks the value below which the dark share of samples lies: 101 samples and litFraction 0.25
    // give index 75.
    const auto index = checkedTrunc(static_cast<double>(static_cast<float>(last) * darkShare), 0, last);
    const float v = escapedNu[static_cast<std::size_t>(index)];
    // spanMin is applied last, so it wins if the two limits cross.
    return std::max(spanMin, std::min(cellCount * v, spanMax));
}

} // namespace RadialMandalaAutoRamp

namespace RadialMandalaPalette {

namespace {
struct LCh {
    float l, c, h;
};
OKLabColor make(LCh v) { return OKLabColor::fromLCh(v.l, v.c, v.h); }
// The result is filled by position, so the argument order must follow the member order of
// RadialMandalaPaletteCombo.
RadialMandalaPaletteCombo combo(const char* name, LCh near, LCh mid, LCh high, LCh peak, LCh interior) {
    return {name, make(near), make(mid), make(high), make(peak), make(interior)};
}
} // namespace

const std::vector<RadialMandalaPaletteCombo>& combos() {
    // Built on the first call and kept until the program ends, so returned references stay valid.
    static const std::vector<RadialMandalaPaletteCombo> list{
        combo("Sapphire Bloom", {0.02f, 0.02f, 250}, {0.32f, 0.11f, 250}, {0.58f, 0.13f, 290},
              {0.82f, 0.10f, 320}, {0.03f, 0.02f, 260}),
        combo("Amethyst Rose", {0.02f, 0.02f, 290}, {0.34f, 0.12f, 290}, {0.60f, 0.13f, 320},
              {0.86f, 0.06f, 340}, {0.03f, 0.02f, 300}),
        combo("Midnight Orchid", {0.02f, 0.02f, 265}, {0.30f, 0.11f, 265}, {0.56f, 0.14f, 310},
              {0.84f, 0.09f, 325}, {0.03f, 0.02f, 270}),
        combo("Twilight Iris", {0.02f, 0.02f, 275}, {0.33f, 0.115f, 275}, {0.60f, 0.12f, 300},
              {0.88f, 0.05f, 310}, {0.03f, 0.02f, 280}),
    };
    return list;
}

RadialMandalaPaletteCombo blend(const RadialMandalaPaletteCombo& from, const RadialMandalaPaletteCombo& to,
                                float t) {
    // A name cannot be mixed, so it switches at t = 0.5 while the five colours move gradually.
    return {t < 0.5f ? from.name : to.name,
            OKLabColor::lerp(from.stopNear, to.stopNear, t),
            OKLabColor::lerp(from.stopMid, to.stopMid, t),
            OKLabColor::lerp(from.stopHigh, to.stopHigh, t),
            OKLabColor::lerp(from.stopPeak, to.stopPeak, t),
            OKLabColor::lerp(from.interior, to.interior, t)};
}

} // namespace RadialMandalaPalette

} // namespace OrvaneKit
