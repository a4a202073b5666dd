/*
 * Grows a two-way branching tree as a flat list of line segments, depth first from the trunk.
 * Build rejects unusable input, sizes the list and sets the depth limit, then a recursive visitor
 * appends each segment before its children. Parameter sets can be blended before a build, so one
 * shape can morph into another.
 */
#include "OrvaneKit/Simulations/FractalTree.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

float mix(float a, float b, float t) { return t * (b - a) + a; }

struct Builder {
    const FractalTreeParams& params;
    float minSegmentLength;
    float effectiveDepthF;
    std::int64_t limit;
    std::int64_t remaining;
    std::vector<FractalTreeSegment>& out;

    // The budget is shared by the whole recursion and the A side goes first, so a cap cuts the B
    // side hardest: with a cap of 3 and enough depth, the result is the trunk, its A child and
    // that child's A child.
    void visit(Point2 pos, float theta, float length, std::int64_t depth) {
        if (depth > limit || length <= minSegmentLength || remaining <= 0) {
            return;
        }
        const auto d = static_cast<float>(depth);
        if (d >= effectiveDepthF) {
            return;
        }
        float alpha = 1.0f;
        // The fractional part of the depth fades in the last level. At 3.4, depth 2 is opaque,
        // depth 3 gets alpha 0.4 and depth 4 is not drawn.
        if (d > effectiveDepthF - 1.0f) {
            alpha = effectiveDepthF - d;
            if (!(alpha > 0.001f)) {
                return;
            }
        }
        const Point2 dir{std::cos(theta), std::sin(theta)};
        const Point2 end{pos.x + length * dir.x, pos.y + length * dir.y};
        out.push_back({pos, end, dir, depth, alpha});
        remaining -= 1;
        const float curled = theta + params.curlBias;
        visit(end, curled + params.angleA, length * params.ratioA, depth + 1);
        visit(end, curled - params.angleB, length * params.ratioB, depth + 1);
    }
};

} // namespace

// Angles blend as plain numbers without wrapping, and t is not clamped.
FractalTreeParams FractalTreeParams::lerp(const FractalTreeParams& a, const FractalTreeParams& b, float t) {
    return {mix(a.startAngle, b.startAngle, t), mix(a.angleA, b.angleA, t), mix(a.angleB, b.angleB, t),
            mix(a.ratioA, b.ratioA, t),         mix(a.ratioB, b.ratioB, t), mix(a.curlBias, b.curlBias, t)};
}

std::vector<FractalTreeSegment> FractalTreeGeometry::build(const FractalTreeParams& params, Point2 origin,
                                                           float trunkLength, float minSegmentLength,
                                                           std::int64_t maxDepth, std::int64_t segmentCap,
                                                           float effectiveDepthF) {
    std::vector<FractalTreeSegment> out;
    // The negated comparisons also reject NaN.
    if (maxDepth < 0 || segmentCap <= 0 || !(trunkLength > minSegmentLength) || !(effectiveDepthF > 0.0f)) {
        return out;
    }
    // The full binary tree, but never more than 2^20 - 1 segments or the cap.
    const std::int64_t levels = std::min<std::int64_t>(maxDepth, 19) + 1;
    out.reserve(
        static_cast<std::size_t>(std::min<std::int64_t>((std::int64_t{1} << levels) - 1, segmentCap)));
    // The ceiling of a huge (or infinite) depth does not fit an integer: at or past maxDepth + 1
    // the depth limit is maxDepth anyway, so compare in floating point first.
    std::int64_t limit = maxDepth;
    if (static_cast<double>(effectiveDepthF) < static_cast<double>(maxDepth) + 1.0) {
        limit = std::min(maxDepth, static_cast<std::int64_t>(std::ceil(effectiveDepthF)));
    }
    Builder builder{params, minSegmentLength, effectiveDepthF, limit, segmentCap, out};
    builder.visit(origin, params.startAngle, trunkLength, 0);
    return out;
}

} // namespace OrvaneKit
