/*
 * Turns notes, touch and loudness into the ripples and uniforms of one cloth frame. plan() first
 * ages the ripples and retires the old ones, then adds new ones through spawn(), and last copies
 * the survivors into the plan it returns. A ripple is spread over three parallel vectors, so an
 * insertion or removal must touch all three at the same index.
 */
#include "visualizers/ClothMeshPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizFrameReading.h"

namespace MirelumeApp {

std::vector<std::uint16_t> ClothMeshPlanner::lineIndices() {
    // Must agree with the style's grid and with indexCount: 72 rows of 95 segments and 71 rows of
    // 96 make 13,656 segments, or 27,312 indices. The highest vertex, 6,911, fits in 16 bits.
    constexpr int n = 96, m = 72;
    std::vector<std::uint16_t> indices;
    indices.reserve(indexCount);
    for (int row = 0; row < m; ++row)
        for (int col = 0; col + 1 < n; ++col) {
            const int v = row * n + col;
            indices.push_back(static_cast<std::uint16_t>(v));
            indices.push_back(static_cast<std::uint16_t>(v + 1));
        }
    for (int row = 0; row + 1 < m; ++row)
        for (int col = 0; col < n; ++col) {
            const int v = row * n + col;
            indices.push_back(static_cast<std::uint16_t>(v));
            indices.push_back(static_cast<std::uint16_t>(v + n));
        }
    return indices;
}

// The note counter carries on, so notes after a reset continue the sequence of heights instead of
// restarting it.
void ClothMeshPlanner::reset() {
    rUV_.clear();
    rAge_.clear();
    rAmp_.clear();
    soundEnv_ = 0;
    lastSpawnUV_ = {-1, -1};
}

void ClothMeshPlanner::spawn(std::array<float, 2> uv, float amp) {
    if (static_cast<int>(rAge_.size()) >= style_.maxRipples && !rAge_.empty()) {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < rAge_.size(); ++i)
            if (rAge_[i] > rAge_[oldest]) oldest = i;
        const auto at = static_cast<std::ptrdiff_t>(oldest);
        rUV_.erase(rUV_.begin() + at);
        rAge_.erase(rAge_.begin() + at);
        rAmp_.erase(rAmp_.begin() + at);
    }
    rUV_.push_back(uv);
    rAge_.push_back(0);
    rAmp_.push_back(amp);
}

const ClothFramePlan& ClothMeshPlanner::plan(const VizFrameInput& frame) {
    // The cap makes ripples age less than real time over a slow frame, so a stall cannot retire
    // them all at once. A non-finite dt also ends up as 1/60.
    const float dt = std::min(vizFiniteDt(frame.dt), 1.0f / 60.0f);
    for (float& age : rAge_) age += dt;
    // The index stays put after an erase, because the next ripple has moved into that slot.
    for (std::size_t i = 0; i < rAge_.size();) {
        if (rAge_[i] > style_.rippleLife) {
            const auto at = static_cast<std::ptrdiff_t>(i);
            rUV_.erase(rUV_.begin() + at);
            rAge_.erase(rAge_.begin() + at);
            rAmp_.erase(rAmp_.begin() + at);
        } else {
            ++i;
        }
    }
    soundEnv_ += (vizLoudness(frame) - soundEnv_) * style_.soundFollow;

    if (const auto onset = vizFiniteOnset(frame)) {
        ++grainCounter_;
        const float k = static_cast<float>(grainCounter_);
        // Note 60 lands at (60 - 36) / 48 = 0.5; the clamp keeps very low and very high notes off
        // the edges.
        const float u = std::clamp((onset->midiNote - 36.0f) / 48.0f, 0.08f, 0.92f);
        const float w = CoralBloomPlanner::hash(k * 1.91f * 78.233f + 38.9694f) * 0.7f + 0.15f;
        const float c = static_cast<float>(std::clamp<std::int64_t>(onset->count, 0, 4));
        spawn({u, w}, style_.grainAmp * (0.8f + 0.25f * c) * (0.6f + 0.5f * onset->velocity));
    }

    const auto& touch = frame.touch;
    if (vizTouchUsable(touch)) {
        // Touch y runs downward and mesh v upward, so a touch at 0.25 drops its ripple at 0.75.
        const std::array<float, 2> p{touch.uv.first, 1.0f - touch.uv.second};
        const float dx = p[0] - lastSpawnUV_[0], dy = p[1] - lastSpawnUV_[1];
        // A negative u marks a touch that has not dropped a ripple yet, so its first usable frame
        // spawns one at once.
        if (lastSpawnUV_[0] < 0 || std::sqrt(dx * dx + dy * dy) > style_.touchSpawnGap) {
            spawn(p, (touch.strength + 0.6f) * style_.touchAmp);
            lastSpawnUV_ = p;
        }
    } else if (!touch.active) {
        lastSpawnUV_ = {-1, -1};
    }

    ClothFramePlan& p = plan_;
    const std::size_t n = std::min(static_cast<std::size_t>(style_.maxRipples), rAge_.size());
    p.ripples.resize(n);
    for (std::size_t i = 0; i < n; ++i) p.ripples[i] = {rUV_[i][0], rUV_[i][1], rAge_[i], rAmp_[i]};
    ClothU& u = p.u;
    u.lineCol = style_.lineCol;
    u.time = vizFrameTime(frame);
    u.amb = style_.ambAmp * (1.0f + style_.ambSound * soundEnv_);
    u.ringSpeed = style_.ringSpeed;
    u.ringFreq = style_.ringFreq;
    u.ringWidth = style_.ringWidth;
    u.glow = style_.glow;
    u.aspect = vizAspect(drawableSize_);
    u.soundEnv = soundEnv_;
    u.gridN = static_cast<std::uint32_t>(style_.gridN);
    u.gridM = static_cast<std::uint32_t>(style_.gridM);
    u.rippleCount = static_cast<std::uint32_t>(n);
    u.reserved = 0;
    return p;
}

} // namespace MirelumeApp
