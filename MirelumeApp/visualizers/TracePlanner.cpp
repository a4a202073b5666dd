/*
 * Plans a scope picture of two signals: a scrolling band for the dry one and gain-matched traces
 * for the output. plan() first feeds both windows into their lanes, then gathers the traces and
 * the band in vertices_ and records draws that point into it by offset. The lanes carry mean,
 * envelopes and history from call to call, and their follow and decay factors count calls, not
 * seconds, so an extra plan() moves the picture on.
 */
#include "visualizers/TracePlanner.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

using pen::Vec2;

namespace {

// An empty window would divide by zero; both callers return early below 8 samples.
float meanMono(const std::vector<VizFloatPair>& window) {
    float sum = 0;
    for (const auto& p : window) sum += pen::mono(p);
    return sum / static_cast<float>(window.size());
}

} // namespace

// vbuf gets no starting bytes because each plan() writes it; the graticule is supplied here and
// plan() only draws from it.
std::vector<pen::BufferSpec> TracePlanner::buffers() {
    return {{vbuf, vbufBytes, {}}, {grid, pen::gridBytes, pen::graticuleBytes()}};
}

// The 4 places past vertexCapacity keep the resting line clear of the copied traces and the band.
TracePlanner::TracePlanner() : vertices_(static_cast<std::size_t>(vertexCapacity + 4), Vec2{0, 0}) {
    dry_.color = style_.dryColor;
    dry_.center = style_.waveCenterY;
    dry_.history.reserve(static_cast<std::size_t>(style_.maxPoints + style_.dryDriftColumns));
    sum_.color = style_.sumColor;
    sum_.center = style_.sumCenterY;
}

void TracePlanner::reset() {
    for (Lane* lane : {&dry_, &sum_}) {
        lane->traces.clear();
        lane->history.clear();
        lane->dc = lane->rmsEnv = lane->peakEnv = 0;
    }
    noteFlash_ = 0;
}

void TracePlanner::processWaveform(const std::vector<VizFloatPair>& window, Lane& lane) {
    if (window.size() < 8) return;
    lane.dc += (meanMono(window) - lane.dc) * style_.dcFollow;
    float peak = 0;
    for (const auto& p : window) peak = std::max(peak, std::fabs(pen::mono(p) - lane.dc));
    // Rises at once and falls slowly: in silence it takes about 462 calls to halve, so the band's
    // scale does not jump between loud and quiet windows.
    lane.peakEnv = std::max(peak, lane.peakEnv * style_.wavePeakDecay);
    // The first window fills the paper with silence, so the waveform enters from the right edge.
    if (lane.history.empty()) lane.history.assign(static_cast<std::size_t>(style_.maxPoints), Vec2{0, 0});
    const std::size_t c = static_cast<std::size_t>(std::max(style_.dryDriftColumns, 1));
    const std::size_t m = window.size() / c;
    for (std::size_t r = 0; r < c; ++r) {
        // The last column takes the remainder: 512 samples in 3 columns give 170, 170 and 172.
        const std::size_t begin = r * m, end = r + 1 == c ? window.size() : begin + m;
        float lo = INFINITY, hi = -INFINITY;
        for (std::size_t j = begin; j < end; ++j) {
            const float v = pen::mono(window[j]) - lane.dc;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // With more columns than samples m is 0 and a column can be empty; without this its
        // infinities would enter the history.
        if (begin == end) lo = hi = 0;
        lane.history.push_back({lo, hi});
    }
    // At 3 new columns per call, the 360 kept columns cross the paper in 120 calls.
    const std::size_t keep = static_cast<std::size_t>(style_.maxPoints);
    if (lane.history.size() > keep)
        lane.history.erase(lane.history.begin(),
                           lane.history.begin() + static_cast<std::ptrdiff_t>(lane.history.size() - keep));
}

void TracePlanner::process(const std::vector<VizFloatPair>& window, Lane& lane) {
    if (window.size() < 8) return;
    lane.dc += (meanMono(window) - lane.dc) * style_.dcFollow;
    float squares = 0;
    for (const auto& p : window) {
        const float v = pen::mono(p) - lane.dc;
        squares += v * v;
    }
    const float rms = std::sqrt(squares / static_cast<float>(window.size()));
    lane.rmsEnv += (rms - lane.rmsEnv) * style_.rmsFollow;
    // A steady RMS of 0.1 gives a gain of 4; silence asks for 20 and is held at maxGain, 14, which
    // limits how far faint noise is raised.
    const float gain =
        std::clamp(style_.targetRMS / std::max(lane.rmsEnv, style_.rmsFloor), style_.minGain, style_.maxGain);
    const std::size_t count = window.size();
    const std::size_t n = std::min(static_cast<std::size_t>(style_.maxPoints), count);
    const std::size_t stride = std::max<std::size_t>(1, count / n);
    const float denominator = static_cast<float>(std::max<std::size_t>(n, 2) - 1);
    std::vector<Vec2>& trace = lane.traces.pushFront();
    trace.reserve(count);
    std::size_t k = 0;
    // The stride rounds down, so 1024 samples give a stride of 2 and 512 points. Those from k =
    // 360 on lie beyond x = 1, and plan() copies just the first maxPoints.
    for (std::size_t j = 0; j < count; j += stride, ++k) {
        const float x = 2.0f * static_cast<float>(k) / denominator - 1.0f;
        const float y =
            std::clamp((pen::mono(window[j]) - lane.dc) * gain, -1.0f, 1.0f) * style_.laneFit + lane.center;
        trace.push_back({x, y});
    }
    pen::smooth(trace, style_.smoothPasses, false);
}

const VizFramePlan& TracePlanner::plan(const VizFrameInput& frame) {
    processWaveform(frame.scopeDry, dry_);
    process(frame.scope, sum_);
    const float pixelScale = pen::pixelScale(frame.drawableSize);
    // Fades before the onset is added, so a new note shows at full strength in its own frame.
    noteFlash_ *= 0.88f;
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        const float count = static_cast<float>(std::min<std::int64_t>(onset->count, 4));
        const float velocity = pen::finiteOr0(onset->velocity);
        // From rest, one note at velocity 1 gives 0.525 and four give 0.9; the sum stops at 1,
        // where flashBoost() returns 1.25.
        noteFlash_ = std::min(1.0f, noteFlash_ + (0.6f + 0.4f * velocity) * (0.8f + 0.25f * count) * 0.5f);
    }
    const float boost = flashBoost();

    struct Copied {
        int offset, count, age;
        const Lane* lane;
    };
    Copied copied[8];
    int copiedCount = 0;
    int offset = 0;
    // The traces are copied now but drawn after the band, so copied[] remembers where each one
    // lies. They come newest first, which lets the index i serve as the age.
    for (const Lane* lane : {&dry_, &sum_}) {
        for (std::size_t i = 0; i < lane->traces.size() && copiedCount < 8; ++i) {
            const auto& trace = lane->traces[i];
            const int m = std::min(static_cast<int>(trace.size()), style_.maxPoints);
            // Three traces of 360 points and the band's 720 vertices use 1800 of the 2160 places.
            if (offset + m > vertexCapacity) break;
            std::copy_n(trace.begin(), m, vertices_.begin() + offset);
            copied[copiedCount++] = {offset, m, static_cast<int>(i), lane};
            offset += m;
        }
    }

    pen::PlanWriter w(plan_);
    w.begin();
    using P = VizPlanPrimitive;
    w.drawFrom(pipelines.coreKey, grid, 0, P::line, pen::gridInner,
               pen::BeamU{style_.gridColor, style_.gridAlpha, 1.0f});
    w.drawFrom(pipelines.coreKey, grid, pen::gridInner, P::line, pen::gridCenter,
               pen::BeamU{style_.gridColor, style_.gridCenterAlpha, 1.0f});
    const float haloSize = style_.haloSize * pixelScale;
    if (sum_.traces.empty()) {
        vertices_[vertexCapacity] = {-1.0f, sum_.center};
        vertices_[vertexCapacity + 1] = {1.0f, sum_.center};
        w.draw(pipelines.coreKey, vbuf, vertexCapacity, P::lineStrip, 2,
               pen::BeamU{sum_.color, style_.coreAlpha * style_.restingAlpha * boost, haloSize});
    }
    if (!dry_.history.empty()) {
        // A held peak of 0.5 gives a gain of 1.7; tanhFast then bends tall columns instead of
        // cutting them off.
        const float gainW = std::clamp(style_.wavePeakTarget / std::max(dry_.peakEnv, style_.rmsFloor),
                                       style_.minGain, style_.maxGain);
        const float denominator = static_cast<float>(std::max(style_.maxPoints - 1, 1));
        const int first = offset;
        const std::size_t columns = std::min(dry_.history.size(), static_cast<std::size_t>(style_.maxPoints));
        for (std::size_t i = 0; i < columns && offset + 2 <= vertexCapacity; ++i) {
            const auto [lo0, hi0] = dry_.history[i];
            const float x = 2.0f * static_cast<float>(i) / denominator - 1.0f;
            const float lo = pen::tanhFast(gainW * lo0) * style_.waveFit,
                        hi = pen::tanhFast(gainW * hi0) * style_.waveFit;
            // A silent column would have no height and vanish; waveMinHalf gives it 0.005 on
            // either side of its middle.
            const float half = std::max(style_.waveMinHalf, (hi - lo) / 2.0f), mid = (lo + hi) / 2.0f;
            vertices_[static_cast<std::size_t>(offset++)] = {x, mid - half + dry_.center};
            vertices_[static_cast<std::size_t>(offset++)] = {x, mid + half + dry_.center};
        }
        w.draw(pipelines.coreKey, vbuf, first, P::line, offset - first,
               pen::BeamU{dry_.color, style_.coreAlpha * 0.8f * boost, haloSize});
    }
    for (int c = 0; c < copiedCount; ++c) {
        const auto [at, m, age, lane] = copied[c];
        // Ages 0, 1 and 2 give 1, 0.5 and 0.25 before the boost.
        const float a = std::pow(style_.ageFalloff, static_cast<float>(age)) * boost;
        w.draw(pipelines.haloKey, vbuf, at, P::point, m,
               pen::BeamU{lane->color, style_.haloAlpha * a, haloSize});
        w.draw(pipelines.coreKey, vbuf, at, P::lineStrip, m,
               pen::BeamU{lane->color, style_.coreAlpha * a, haloSize});
    }
    // Comes last because the resting line and the band are still being filled in above. The whole
    // array goes out, with leftovers of earlier frames; the draws' offsets and counts keep those
    // off the picture.
    w.writeBuffer(vbuf,
                  {reinterpret_cast<const std::uint8_t*>(vertices_.data()), vertices_.size() * sizeof(Vec2)});
    return plan_;
}

} // namespace MirelumeApp
