#pragma once
// The line segments of a binary fractal tree: a trunk that forks into two children at every joint,
// each turned by its own angle and shortened by its own ratio, with a constant curl added at every
// fork. A fractional effective depth cuts the recursion and fades the outermost level in, so the
// renderer can grow and shrink the tree smoothly.
#include "OrvaneKit/Simulations/Point2.h"

#include <cstdint>
#include <vector>

namespace OrvaneKit {

struct FractalTreeParams {
    float startAngle = 0.0f; // direction of the trunk (pi/2 points up)
    float angleA = 0.0f;     // added to the parent's direction for child A
    float angleB = 0.0f;     // subtracted from the parent's direction for child B
    float ratioA = 0.0f;     // child A's length relative to its parent
    float ratioB = 0.0f;
    float curlBias = 0.0f; // turn added at every fork before both children's turns

    // a + t * (b - a) per field, computed as t * (b - a) + a.
    static FractalTreeParams lerp(const FractalTreeParams& a, const FractalTreeParams& b, float t);

    bool operator==(const FractalTreeParams&) const = default;
};

struct FractalTreeSegment {
    Point2 start;
    Point2 end;     // start + length * dirUnit
    Point2 dirUnit; // (cos, sin) of the segment's direction
    std::int64_t depth = 0;
    float edgeAlpha = 1.0f; // below 1 on the partly grown outermost level

    bool operator==(const FractalTreeSegment&) const = default;
};

namespace FractalTreeGeometry {

// The tree in pre-order (a segment, then child A's subtree, then child B's). Depths at or above
// effectiveDepthF are left out and the level at its fractional edge carries the fraction as alpha;
// children no longer than minSegmentLength are left out with their subtrees; at most segmentCap
// segments, the first ones in pre-order. Recursion goes at most maxDepth + 1 deep.
std::vector<FractalTreeSegment> build(const FractalTreeParams& params, Point2 origin, float trunkLength,
                                      float minSegmentLength, std::int64_t maxDepth, std::int64_t segmentCap,
                                      float effectiveDepthF);

} // namespace FractalTreeGeometry

} // namespace OrvaneKit
