/*
 * Supplies the arithmetic for pictures of Newton's method on a polynomial known only by its roots:
 * palette hues, a convergence probe, and the flow and shading of the ink. The probe and the flow
 * both rest on reciprocalSum, whose reciprocal is the Newton step. The probe's samples from
 * convergedSm go to borderWindow, which turns their spread into a display range. Apart from the
 * constant hue table, the functions keep no state.
 */
#include "OrvaneKit/Simulations/NewtonBasinsField.h"

#include "OrvaneKit/Simulations/Checked.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

struct Complex {
    float re, im;
};

// 1 / u as conj(u) / (|u|^2 + 1e-12): finite even where u vanishes.
Complex reciprocal(Complex u) {
    const float norm = u.re * u.re + u.im * u.im + 1e-12f;
    return {u.re / norm, -u.im / norm};
}

// For a polynomial p with these simple roots the sum of 1 / (z - r) equals p'(z) / p(z), so no
// coefficients are needed.
Complex reciprocalSum(Point2 z, std::span<const Point2> roots) {
    Complex sum{0.0f, 0.0f};
    for (const auto& r : roots) {
        const Complex term = reciprocal({z.x - r.x, z.y - r.y});
        sum.re += term.re;
        sum.im += term.im;
    }
    return sum;
}

// The argument order matters: std::min and std::max return their first argument when a comparison
// with NaN fails, so a NaN v comes out as lo.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Needs ascending, non-empty input, since size() - 1 would wrap on an empty vector.
float quantile(const std::vector<float>& sorted, float q) {
    const auto last = static_cast<std::int64_t>(sorted.size() - 1);
    const float share = clampf(q, 0.0f, 1.0f); // NaN becomes 0
    const auto index = checkedTrunc(static_cast<double>(static_cast<float>(last) * share), 0, last);
    return sorted[static_cast<std::size_t>(index)];
}

} // namespace

namespace NewtonBasinsPalette {

const std::array<std::array<float, 5>, 3>& pages() {
    static const std::array<std::array<float, 5>, 3> list{{
        {355, 210, 40, 160, 280},
        {200, 30, 350, 100, 250},
        {218, 224, 212, 230, 208},
    }};
    return list;
}

// Gives the shorter way round the circle: from 350 to 10 the remainder is -340, which becomes +20.
float hueDiff(float target, float current) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    }
    if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

// The result is not wrapped, so 350 eased fully to 10 becomes 370; rgb accepts such hues. Capping
// the share at 1 keeps a long dt from overshooting.
float easedHue(float current, float target, float dt, float rate) {
    return current + hueDiff(target, current) * std::min(dt * rate, 1.0f);
}

float laneTarget(float pageHue, float pitchOffset) { return pageHue + pitchOffset * hueLaneWidthDeg; }

RGB rgb(float hue, float saturation, float lightness) {
    // The second fmod brings negative hues into range: -30 becomes 330.
    const float h = std::fmod(std::fmod(hue, 360.0f) + 360.0f, 360.0f);
    const float c = (1.0f - std::fabs(2.0f * lightness - 1.0f)) * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
    const float m = lightness - c / 2.0f;
    RGB out;
    if (h < 60.0f) {
        out = {c, x, 0.0f};
    } else if (h < 120.0f) {
        out = {x, c, 0.0f};
    } else if (h < 180.0f) {
        out = {0.0f, c, x};
    } else if (h < 240.0f) {
        out = {0.0f, x, c};
    } else if (h < 300.0f) {
        out = {x, 0.0f, c};
    } else {
        out = {c, 0.0f, x};
    }
    return {out[0] + m, out[1] + m, out[2] + m};
}

} // namespace NewtonBasinsPalette

namespace NewtonBasinsProbe {

// Each grid cell adds at most one value, and cells that never converge add none, so the size of
// the result counts the converged cells.
std::vector<float> convergedSm(std::span<const Point2> roots, float scale, int maxIter, int gridEdge) {
    std::vector<float> out;
    if (roots.empty() || gridEdge <= 0) {
        return out;
    }
    const float edge = static_cast<float>(gridEdge);
    // ln(1e-7), the divisor the smoothing is defined with.
    const float logEps = -16.118095f;
    for (int i = 0; i < gridEdge; ++i) {
        // Samples sit at cell centres: with an edge of 4 and a scale of 1 they are -0.75, -0.25,
        // 0.25 and 0.75.
        const float y = ((static_cast<float>(i) + 0.5f) / edge - 0.5f) * 2.0f * scale;
        for (int j = 0; j < gridEdge; ++j) {
            Point2 z{((static_cast<float>(j) + 0.5f) / edge - 0.5f) * 2.0f * scale, y};
            for (int k = 0; k < maxIter; ++k) {
                const Complex step = reciprocal(reciprocalSum(z, roots));
                z = {z.x - step.re, z.y - step.im};
                float w = INFINITY;
                for (const auto& r : roots) {
                    const float dx = z.x - r.x;
                    const float dy = z.y - r.y;
                    w = std::min(w, dx * dx + dy * dy);
                }
                if (w < convergeEps2) {
                    // Smooths the whole-number step count: w = 1e-7 gives a = 1 and the value k,
                    // while w = 1e-14 gives a = 2 and k - 1. The cap at 1 also covers w = 0, where
                    // a is infinite.
                    const float a = std::log(w) / logEps;
                    out.push_back(static_cast<float>(k) - std::min(std::log2(a), 1.0f));
                    break;
                }
            }
        }
    }
    return out;
}

// Returns a start and a width, not two ends. The vector is taken by value because it gets sorted.
// The width is measured from the already limited start, and spanMin holds even if the upper
// quantile falls below that start.
std::optional<std::pair<float, float>> borderWindow(std::vector<float> sm, float loQuantile, float hiQuantile,
                                                    float loMin, float loMax, float spanMin, float spanMax) {
    if (sm.size() < static_cast<std::size_t>(minConvergedSamples)) {
        return std::nullopt;
    }
    std::sort(sm.begin(), sm.end());
    const float lo = std::max(loMin, std::min(quantile(sm, loQuantile), loMax));
    const float span = std::max(spanMin, std::min(quantile(sm, hiQuantile) - lo, spanMax));
    return std::pair{lo, span};
}

} // namespace NewtonBasinsProbe

namespace NewtonBasinsFlow {

// Splits the motion into two perpendicular axes: toward scales the axis of the Newton step, along
// the one across it. The root distances affect the direction, but the speed hardly at all except
// where n is tiny.
Point2 velocity(Point2 at, std::span<const Point2> roots, float toward, float along, float maxSpeed) {
    if (roots.empty()) {
        return {0.0f, 0.0f};
    }
    const Complex s = reciprocalSum(at, roots);
    const float norm = s.re * s.re + s.im * s.im + 1e-12f;
    const Point2 n{-s.im / norm, s.re / norm};
    const float nLength = std::sqrt(n.x * n.x + n.y * n.y);
    // Negated so that a NaN length also stops the flow.
    if (!(nLength > 1e-6f)) {
        return {0.0f, 0.0f};
    }
    // The added 1e-5 fades the speed near zero length: a length of 1e-5 gives half speed.
    const Point2 unit{n.x / (nLength + 1e-5f), n.y / (nLength + 1e-5f)};
    Point2 v{toward * unit.y + along * -unit.x, toward * unit.x + along * unit.y};
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    if (speed > maxSpeed) {
        const float k = maxSpeed / speed;
        v = {v.x * k, v.y * k};
    }
    return v;
}

// Pushes the centre away from the neighbours' mean, then holds it within the range of centre and
// neighbours, so repeated passes cannot build up overshoot. With centre 0.5, neighbours 0.4 and
// 0.5 and amount 1, the mean 0.45 gives 0.55, which is held at 0.5.
RGB sharpenedHistory(RGB center, std::span<const RGB> neighbors, float amount) {
    if (neighbors.empty()) {
        return center;
    }
    RGB out;
    for (std::size_t c = 0; c < 3; ++c) {
        float sum = 0.0f;
        float lo = center[c];
        float hi = center[c];
        for (const auto& n : neighbors) {
            sum += n[c];
            if (!std::isnan(n[c])) {
                lo = std::min(lo, n[c]);
                hi = std::max(hi, n[c]);
            }
        }
        const float mean = sum / static_cast<float>(neighbors.size());
        const float s = center[c] + (center[c] - mean) * amount;
        // A NaN mean leaves the centre as it was rather than poisoning the history.
        out[c] = std::isnan(s) ? center[c] : clampf(s, lo, hi);
    }
    return out;
}

RGB compositeInk(RGB wash, float inkStrength) {
    const float k = clampf(inkStrength, 0.0f, 1.0f);
    return {wash[0] + (inkColor[0] - wash[0]) * k, wash[1] + (inkColor[1] - wash[1]) * k,
            wash[2] + (inkColor[2] - wash[2]) * k};
}

// Edges contribute up to 0.6 and shade up to 0.75, with the sum capped at 1 so that depth is the
// full strength. Shade rises smoothly for darkness from 0.03 to 0.45: at 0.24, t and smooth are
// 0.5, adding 0.375.
float grainStrength(float washLuminance, float edgeMagnitude, float depth, float edgeGain) {
    const float dark = clampf((paperLuminance - washLuminance) / paperLuminance, 0.0f, 1.0f);
    const float t = clampf((dark - 0.03f) / 0.42f, 0.0f, 1.0f);
    const float smooth = t * t * (3.0f - 2.0f * t);
    const float edge = clampf(edgeMagnitude * edgeGain, 0.0f, 1.0f) * 0.6f;
    return depth * std::min(edge + 0.75f * smooth, 1.0f);
}

} // namespace NewtonBasinsFlow

} // namespace OrvaneKit
