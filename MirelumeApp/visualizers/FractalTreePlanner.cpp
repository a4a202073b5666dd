/*
 * Grows up to four looping trees and writes them as triangles into the caller's buffer. plan()
 * handles the touch first, since a tap spawns a tree and a drag sets a lasting lean, then the idle
 * spawn, then eases breath, wind and push into one bend shared by all trees. Each tree is rebuilt
 * every frame from its own fixed parameters plus that bend, and writeVertices() appends it at the
 * running cursor. Spawns vary through hashes of a generation number, so the same frames give the
 * same trees.
 */
#include "visualizers/FractalTreePlanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// Smoothstep: the slope is zero at both ends, so growth starts and stops without a jerk. An input
// of 0.25 gives 0.0625 * 2.5 = 0.156.
float smooth(float u) {
    const float c = clamp01(u);
    return c * c * (3.0f - 2.0f * c);
}
// Rebuilt takes may carry non-finite pointer places: they count as the centre.
VizFloatPair finiteUV(VizFloatPair uv) {
    return {std::isfinite(uv.first) ? uv.first : 0.5f, std::isfinite(uv.second) ? uv.second : 0.5f};
}

} // namespace

FractalTreePlanner::FractalTreePlanner() { reset(); }

void FractalTreePlanner::drawableSizeWillChange(VizSize size) {
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double ht = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    viewAspect_ = static_cast<float>(w / ht);
}

// Leaves one default tree at the start of its growth, so there is something to draw before any
// touch. The view aspect is kept.
void FractalTreePlanner::reset() {
    trees_.assign(1, TreeInstance{style_.defaultParams, 0.0f});
    touchWasActive_ = false;
    touchMovedMax_ = pushEnv_ = restLean_ = idleSinceLastSpawn_ = 0;
    idleSpawnSeq_ = 0;
    windPhase_ = breatheEnv_ = wind_ = 0;
}

// Acts on the changes between frames: press, hold and release. It relies on touchWasActive_ still
// holding the previous frame's state, which is why that is updated last.
void FractalTreePlanner::updateTouch(const VizTouchState& touch) {
    const VizFloatPair uv = finiteUV(touch.uv);
    if (touch.active && !touchWasActive_) {
        touchDownUV_ = uv;
        touchDownGeneration_ = touch.generation;
        touchMovedMax_ = 0;
    } else if (touch.active) {
        // The farthest distance is kept rather than the current one, so a drag that returns to its
        // start does not count as a tap.
        touchMovedMax_ = std::max(touchMovedMax_,
                                  std::hypot(uv.first - touchDownUV_.first, uv.second - touchDownUV_.second));
    } else if (touchWasActive_) {
        // A tap plants a tree where the finger went down and leaves the lean alone; a drag keeps a
        // share of the push reached so far as the new resting lean.
        if (touchMovedMax_ < style_.tapMoveThreshold)
            spawnTree(touchDownUV_.first, touchDownGeneration_);
        else
            restLean_ = pushEnv_ * style_.pushRetainFrac;
    }
    touchWasActive_ = touch.active;
}

void FractalTreePlanner::spawnTree(float uvX, std::uint32_t generation) {
    // The vector is in order of age, so dropping the front removes the oldest tree.
    if (trees_.size() >= 4) trees_.erase(trees_.begin());
    // All the jitter below derives from the generation, with a different offset per parameter so
    // that they vary separately. Subtracting 0.5 and doubling centres each hash on the default: a
    // hash of 0.5 changes nothing.
    const float a = static_cast<float>(generation) * 1.618034f * 12.9898f;
    const float j = style_.reseedAngleJitterDeg * std::numbers::pi_v<float> / 180.0f;
    const auto& d = style_.defaultParams;
    OrvaneKit::FractalTreeParams p;
    // A tap in the middle keeps the default direction; the left and right edges turn it by the
    // full range either way.
    p.startAngle = d.startAngle + style_.reseedOrientationRange * 2.0f * (uvX - 0.5f);
    p.angleA = d.angleA + j * 2.0f * (CoralBloomPlanner::hash(a + 547.631f) - 0.5f);
    p.angleB = d.angleB + j * 2.0f * (CoralBloomPlanner::hash(a + 1017.029f) - 0.5f);
    p.ratioA = std::clamp(d.ratioA + style_.reseedRatioJitter * 2.0f *
                                         (CoralBloomPlanner::hash(a + 1486.427f) - 0.5f),
                          style_.ratioFloor, style_.ratioCeiling);
    p.ratioB = std::clamp(d.ratioB + style_.reseedRatioJitter * 2.0f *
                                         (CoralBloomPlanner::hash(a + 1799.359f) - 0.5f),
                          style_.ratioFloor, style_.ratioCeiling);
    p.curlBias = d.curlBias + style_.reseedCurlBiasJitterDeg * std::numbers::pi_v<float> / 180.0f * 2.0f *
                                  (CoralBloomPlanner::hash(a + 2268.757f) - 0.5f);
    trees_.push_back({p, 0.0f});
    // Any spawn restarts the idle wait, so a tap also puts off the next automatic tree.
    idleSinceLastSpawn_ = 0;
}

float FractalTreePlanner::totalVoiceEnergy(const std::vector<OrvaneKit::VizVoice>& voices) {
    float sum = 0;
    for (const auto& v : voices)
        if (std::isfinite(v.energy)) sum += std::clamp(v.energy, 0.0f, 1.2f);
    return std::min(sum, 1.6f);
}

int FractalTreePlanner::tierMaxDepth(OrvaneKit::VizQuality quality) const {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return style_.maxDepthLow;
        case Q::medium:
            return style_.maxDepthMedium;
        case Q::high:
        case Q::ultra:
            return style_.maxDepthHigh;
    }
    return style_.maxDepthHigh;
}

// Rises over the ramp, stays at 1 for the hold, then falls back to 0. The pieces meet at the same
// values, so there is no jump, and a ramp of zero length never reaches the division.
float FractalTreePlanner::growth(float g) const {
    const float ramp = style_.growthRampSec, hold = style_.growthHoldSec;
    if (g < ramp) return smooth(g / ramp);
    if (g < ramp + hold) return 1.0f;
    return 1.0f - smooth(clamp01((g - ramp - hold) / style_.growthRetractSec));
}

// Appends six vertices, two triangles, per segment from cursor on and returns the new cursor,
// which the next tree continues from.
std::size_t FractalTreePlanner::writeVertices(const std::vector<OrvaneKit::FractalTreeSegment>& segments,
                                              int tierMaxDepth, std::size_t cursor,
                                              std::span<TreeVertex> out) const {
    const std::size_t room = std::min(out.size(), maxVertices);
    const float depthScale = 1.0f / static_cast<float>(std::max(tierMaxDepth, 1));
    for (const auto& s : segments) {
        // Stops at a whole segment, so a full buffer never ends in half a stroke. Later trees then
        // add nothing either, which means the newest lose out first.
        if (cursor + 6 > room) break;
        const float depth = static_cast<float>(s.depth);
        const float t = clamp01(depth * depthScale);
        float c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = style_.trunkColor[i] + t * (style_.twigColor[i] - style_.trunkColor[i]);
        const float alpha = style_.strokeAlpha * s.edgeAlpha;
        const float w =
            std::max(style_.minHalfWidth, style_.baseHalfWidth * std::pow(style_.widthRatio, depth));
        // The direction turned by a quarter and scaled to the half width: (1, 0) becomes (0, w).
        // It relies on dirUnit having length 1.
        const float ox = -w * s.dirUnit.y, oy = w * s.dirUnit.x;
        const auto vertex = [&](OrvaneKit::Point2 p, float side) {
            return TreeVertex{p.x + side * ox, p.y + side * oy, side, 0, c[0], c[1], c[2], alpha};
        };
        TreeVertex* v = out.data() + cursor;
        v[0] = vertex(s.start, 1);
        v[1] = vertex(s.start, -1);
        v[2] = vertex(s.end, 1);
        // The second triangle shares the edge from start -1 to end +1 and runs in the same winding
        // as the first.
        v[3] = v[1];
        v[4] = vertex(s.end, -1);
        v[5] = v[2];
        cursor += 6;
    }
    return cursor;
}

// Returns the number of vertices written; anything in out beyond that is left untouched.
std::size_t FractalTreePlanner::plan(const VizFrameInput& frame, std::span<TreeVertex> out) {
    const float dt = vizFiniteDt(frame.dt);
    updateTouch(frame.touch);
    idleSinceLastSpawn_ += dt;
    if (idleSinceLastSpawn_ >= style_.idleAutoSpawnSec) {
        ++idleSpawnSeq_;
        // The base offsets idle generations from the plain sequence count, and the tree's
        // horizontal place is hashed from the same number.
        const std::uint32_t g = idleSpawnSeq_ + idleGenerationBase;
        spawnTree(CoralBloomPlanner::hash(static_cast<float>(g) * 1.618034f * 12.9898f + 3207.553f), g);
    }
    const float kBreath = std::exp(-dt / std::max(style_.breatheFollowTau, 0.0001f));
    breatheEnv_ += (1.0f - kBreath) * (totalVoiceEnergy(frame.voices) - breatheEnv_);
    const float breath = clamp01(breatheEnv_ / std::max(style_.breatheEnergyRef, 0.0001f));
    windPhase_ += 2.0f * std::numbers::pi_v<float> / style_.windPeriodSec * dt;
    // Taking off a whole turn leaves the sine unchanged and keeps the phase small, so a float does
    // not lose precision over a long run.
    if (windPhase_ > 4.0f * std::numbers::pi_v<float>) windPhase_ -= 2.0f * std::numbers::pi_v<float>;
    // Silence still leaves the baseline share of the sway, and full breath gives all of it: a
    // share of 0.4 at breath 0.5 would give 0.7 of the angle.
    wind_ = std::sin(windPhase_) * style_.windAngleDegrees * std::numbers::pi_v<float> / 180.0f *
            (style_.baselineSwayFrac + (1.0f - style_.baselineSwayFrac) * breath);
    // The finger's distance from the centre sets the lean, up to the maximum at either edge. Once
    // it lifts, the push eases to restLean_, which updateTouch() has already set for this frame.
    const float target = frame.touch.active ? (finiteUV(frame.touch.uv).first - 0.5f) * 2.0f *
                                                  style_.pushMaxAngleDeg * std::numbers::pi_v<float> / 180.0f
                                            : restLean_;
    const float kPush = std::exp(-dt / std::max(style_.pushFollowTau, 0.0001f));
    pushEnv_ += (1.0f - kPush) * (target - pushEnv_);

    const float bend = wind_ + pushEnv_;
    const int depth = tierMaxDepth(frame.quality);
    const float cycle = style_.growthRampSec + style_.growthHoldSec + style_.growthRetractSec;
    std::size_t cursor = 0;
    for (auto& tree : trees_) {
        tree.growthElapsed += dt;
        // Subtracting the cycle instead of setting zero keeps the remainder, so the loop's timing
        // does not drift.
        if (tree.growthElapsed > cycle) tree.growthElapsed -= cycle;
        // A fractional depth lets the outermost level grow in gradually: with a minimum of 2 and a
        // tier depth of 10, a growth of 0.5 gives 6.
        const float effective =
            style_.growthMinDepth +
            growth(tree.growthElapsed) * (static_cast<float>(depth) - style_.growthMinDepth);
        // The bend goes into a copy; added to tree.params it would pile up frame after frame.
        OrvaneKit::FractalTreeParams p = tree.params;
        p.angleA += bend;
        p.angleB += bend;
        const auto segments = OrvaneKit::FractalTreeGeometry::build(
            p, style_.origin, style_.trunkLength, style_.minSegmentLength, depth, segmentCap, effective);
        cursor = writeVertices(segments, depth, cursor, out);
    }
    return cursor;
}

} // namespace MirelumeApp
