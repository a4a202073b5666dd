/*
 * Turns each frame's stereo window into a plan of glowing line traces over a fixed grid. `plan`
 * reads the settings, lets `update` push one new trace when the window holds at least 8 pairs,
 * packs the history into one vertex array and emits the draws through a `PlanWriter`. The running
 * mean and the traces carry over between frames, so a plan depends on the frames seen since the
 * last `reset`.
 */
#include "visualizers/OscilloscopePlanner.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using pen::Vec2;

namespace {

// The settings function is supplied by the caller and may return anything; the span and the gain
// exponent rely on 0 … 1.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }

} // namespace

std::vector<pen::BufferSpec> OscilloscopePlanner::buffers() {
    return {{vbuf, vbufBytes, {}}, {grid, pen::gridBytes, pen::graticuleBytes()}};
}

OscilloscopePlanner::OscilloscopePlanner(std::function<OscSettings::Levels()> settings)
    : settings_(std::move(settings)), traces_(style_.maxTraces),
      vertices_(static_cast<std::size_t>(vertexCapacity + 4), Vec2{0, 0}) {}

void OscilloscopePlanner::reset() {
    traces_.clear();
    dc_ = 0;
}

// Needs at least 8 pairs, which `plan` checks: with fewer, the clamp's lower bound would exceed
// its upper one.
void OscilloscopePlanner::update(const std::vector<VizFloatPair>& window, float gain, float speed) {
    const int count = static_cast<int>(window.size());
    float sum = 0;
    for (const auto& p : window) sum += pen::mono(p);
    dc_ += (sum / static_cast<float>(count) - dc_) * style_.dcFollow;
    // The span never reaches past the window, whatever the speed.
    int t = static_cast<int>((1.0f - 0.88f * speed) * static_cast<float>(count));
    t = std::clamp(t, 8, count);
    span_ = t;
    const int n = std::min(style_.maxPoints, t);
    std::vector<Vec2>& trace = traces_.pushFront();
    trace.reserve(static_cast<std::size_t>(style_.maxPoints));
    const float denominator = static_cast<float>(std::max(n, 2) - 1);
    for (int k = 0; k < n; ++k) {
        // Integer steps spread the n samples over the span: 1024 pairs at speed 0.5 give t = 573
        // and n = 360, so k = 359 reads pair 571.
        const int j = k * t / n;
        const float x = 2.0f * static_cast<float>(k) / denominator - 1.0f;
        const float y =
            pen::tanhFast((pen::mono(window[static_cast<std::size_t>(j)]) - dc_) * gain) * style_.fit;
        trace.push_back({x, y});
    }
    pen::smooth(trace, style_.smoothPasses, false);
}

const VizFramePlan& OscilloscopePlanner::plan(const VizFrameInput& frame) {
    const OscSettings::Levels levels = settings_ ? settings_() : OscSettings::Levels{};
    const float level = unit(levels.level), speed = unit(levels.speed);
    // Level 0 gives a gain of 0.1, level 0.5 gives 1 and level 1 gives 10.
    gain_ = std::pow(10.0f, (level - 0.5f) * 2.0f);
    const float pixelScale = pen::pixelScale(frame.drawableSize);
    // A shorter window adds no trace, so the earlier ones keep their age and brightness.
    if (frame.scope.size() >= 8) update(frame.scope, gain_, speed);

    // Newest first, packed; a trace that would overflow ends the copy.
    struct Copied {
        int offset, count, age;
    };
    Copied copied[8];
    int copiedCount = 0;
    int offset = 0;
    for (std::size_t i = 0; i < traces_.size() && copiedCount < 8; ++i) {
        const auto& trace = traces_[i];
        const int m = std::min(static_cast<int>(trace.size()), style_.maxPoints);
        if (offset + m > vertexCapacity) break;
        std::copy_n(trace.begin(), m, vertices_.begin() + offset);
        copied[copiedCount++] = {offset, m, static_cast<int>(i)};
        offset += m;
    }

    pen::PlanWriter w(plan_);
    w.begin();
    using P = VizPlanPrimitive;
    w.drawFrom(pipelines.coreKey, grid, 0, P::line, pen::gridInner,
               pen::BeamU{style_.gridColor, style_.gridAlpha, 1.0f});
    w.drawFrom(pipelines.coreKey, grid, pen::gridInner, P::line, pen::gridCenter,
               pen::BeamU{style_.gridColor, style_.gridCenterAlpha, 1.0f});
    const float haloSize = style_.haloSize * pixelScale;
    if (traces_.empty()) {
        // The resting line sits in the spare vertices past `vertexCapacity`, where packed traces
        // cannot reach.
        vertices_[vertexCapacity] = {-1.0f, 0.0f};
        vertices_[vertexCapacity + 1] = {1.0f, 0.0f};
        w.draw(pipelines.coreKey, vbuf, vertexCapacity, P::lineStrip, 2,
               pen::BeamU{style_.beamColor, style_.coreAlpha * style_.restingAlpha, haloSize});
    }
    for (int c = 0; c < copiedCount; ++c) {
        const auto [at, m, age] = copied[c];
        // Ages 0, 1 and 2 are drawn at 1, 0.45 and about 0.2 of full opacity.
        const float a = std::pow(style_.ageFalloff, static_cast<float>(age));
        w.draw(pipelines.haloKey, vbuf, at, P::point, m,
               pen::BeamU{style_.beamColor, style_.haloAlpha * a, haloSize});
        w.draw(pipelines.haloKey, vbuf, at, P::point, m,
               pen::BeamU{style_.beamColor, style_.bodyAlpha * a, style_.bodySize * pixelScale});
        w.draw(pipelines.coreKey, vbuf, at, P::lineStrip, m,
               pen::BeamU{style_.beamColor, style_.coreAlpha * a, haloSize});
    }
    // The whole array is sent, including vertices left from earlier frames; the draws above
    // address only the ranges filled now.
    w.writeBuffer(vbuf,
                  {reinterpret_cast<const std::uint8_t*>(vertices_.data()), vertices_.size() * sizeof(Vec2)});
    return plan_;
}

} // namespace MirelumeApp
