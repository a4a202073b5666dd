/*
 * Plans the passes of a simulation that alternates between two textures: what each pass reads and
 * writes, what is injected and how many steps run. allocated() records a new pair and whether it
 * is to be seeded or filled from the previous one. The next plan() puts that pass first, then the
 * injection, then the steps. computeSkipped() moves the current texture back when the planned
 * passes did not run.
 */
#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

float vizFiniteDt(float dt) { return std::isfinite(dt) ? dt : 1.0f / 30.0f; }

// Takes the fractional part of a scaled sine. The same x gives the same value between 0 and 1, so
// places look scattered yet can be reproduced.
float CoralBloomPlanner::hash(float x) {
    const float v = std::sin(x) * 43758.547f;
    return v - std::floor(v);
}

CoralGrid CoralBloomPlanner::targetGrid(OrvaneKit::VizQuality quality, VizSize size) {
    using Q = OrvaneKit::VizQuality;
    const int base = quality == Q::low ? 192 : quality == Q::medium ? 288 : quality == Q::ultra ? 512 : 384;
    // A NaN side counts as none: max() with a NaN first argument would keep the NaN.
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    // The longer side gets base cells and the other follows the view's shape, but not below 96:
    // 1600 by 900 at 384 gives 384 by 216, while 4000 by 500 at 192 gives 192 by 96, not 24.
    if (w >= h) return {base, std::max(96, static_cast<int>(std::round(base * h / w)))};
    return {std::max(96, static_cast<int>(std::round(base * w / h))), base};
}

std::optional<CoralGrid> CoralBloomPlanner::gridChange(OrvaneKit::VizQuality quality, VizSize size) const {
    const CoralGrid wanted = targetGrid(quality, size);
    if (hasPair_ && wanted == grid_) return std::nullopt;
    return wanted;
}

void CoralBloomPlanner::allocated(CoralGrid grid) {
    // A pair whose seeding is still pending has no picture to carry over, so its replacement is
    // seeded instead of resampled.
    if (hasPair_ && !needsSeed_)
        resamplePending_ = true;
    else
        needsSeed_ = true;
    hasPair_ = true;
    grid_ = grid;
    cur_ = 0;
}

std::vector<CoralInject> CoralBloomPlanner::buildInjects(const VizFrameInput& frame) {
    std::vector<CoralInject> out;
    const float dt = vizFiniteDt(frame.dt);
    for (const auto& impulse : frame.impulses) {
        if (static_cast<int>(out.size()) >= style_.maxInjectPerFrame) break;
        if (!finite(impulse.amplitude) || !finite(impulse.pan) || impulse.amplitude <= 0.02f) continue;
        // Counted only for impulses that pass the checks, so quiet or non-finite ones do not shift
        // the places of later ones.
        ++injectCounter_;
        const float c = static_cast<float>(injectCounter_);
        CoralInject inject;
        inject.x = std::clamp(
            0.5f * hash(c * 1.37f * 12.9898f + 156.466f) + 0.5f * (0.5f * impulse.pan + 0.5f), 0.05f, 0.95f);
        inject.y = std::clamp(hash(c * 1.91f * 78.233f + 38.9694f), 0.05f, 0.95f);
        // 30 * dt is 1 at 30 frames per second and 0.5 at 60, which keeps the amount per second
        // the same. The note below has no such factor, as an onset is a single event.
        inject.amount = std::min(impulse.amplitude, 1.0f) * style_.injectGain * (30.0f * dt);
        inject.radius = style_.injectRadius;
        out.push_back(inject);
    }
    const auto& touch = frame.touch;
    if (touch.active && out.size() < static_cast<std::size_t>(maxInject) && finite(touch.uv.first) &&
        finite(touch.uv.second) && finite(touch.strength)) {
        out.push_back({touch.uv.first, touch.uv.second,
                       (30.0f * dt) * (touch.strength + 0.5f) * style_.touchAmount, style_.touchRadius});
    }
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (onset && out.size() <= static_cast<std::size_t>(maxInject - 1) && finite(onset->midiNote) &&
        finite(onset->velocity)) {
        const float m = onset->midiNote, v = onset->velocity;
        const float k = static_cast<float>(std::min<std::int64_t>(onset->count, 4));
        CoralInject note;
        note.x = std::clamp((m - 36.0f) / 48.0f, 0.05f, 0.95f);
        note.y = std::clamp(0.4f * hash(m * 0.37f * 12.9898f + v * 1.7f * 78.233f) + 0.3f, 0.15f, 0.85f);
        note.amount = (0.8f + 0.25f * k) * (1.0f + 0.5f * v) * style_.injectGain;
        note.radius = 1.5f * style_.injectRadius;
        out.push_back(note);
    }
    return out;
}

CoralStepU CoralBloomPlanner::stepUniforms(const VizFrameInput& frame) const {
    const auto& patch = frame.patch;
    CoralStepU u;
    // The simulation step is fixed at 1; the frame's dt acts through the number of steps from
    // takeSteps().
    u.dt = 1.0f;
    u.du = style_.du;
    u.dv = style_.dvBase + style_.dvSpan * clamp01(patch.cloudTexture);
    u.feed = style_.feedBase + style_.feedSpan * clamp01(patch.structure);
    u.kill = style_.killBase + style_.killSpan * clamp01(patch.structure);
    const float time = static_cast<float>(frame.time);
    u.time = std::isfinite(time) ? time : 0.0f;
    return u;
}

CoralPresentU CoralBloomPlanner::presentUniforms(const VizFrameInput& frame) const {
    CoralPresentU u;
    u.texel = {1.0f / static_cast<float>(std::max(grid_.width, 1)),
               1.0f / static_cast<float>(std::max(grid_.height, 1))};
    u.bloom = style_.bloomBase + style_.bloomSpan * clamp01(frame.patch.bloom);
    u.edgeGlow = style_.edgeGlow;
    u.colorLow = opaque(style_.colorLow);
    u.colorHigh = opaque(style_.colorHigh);
    u.colorEdge = opaque(style_.colorEdge);
    u.brightness = clamp01(frame.patch.brightness);
    u.vignette = style_.vignette;
    return u;
}

void CoralBloomPlanner::computeSkipped() {
    cur_ = curBefore_;
    plan_.presentTexture = cur_;
    // The new pair has not received the old picture yet, so the resample is queued again for the
    // next plan().
    if (resampledThisFrame_) resamplePending_ = true;
    resampledThisFrame_ = false;
}

// Hands out whole steps and carries the remainder: 3.33 owed runs 3 and keeps 0.33. What exceeds
// the cap is carried only up to one more cap. With a cap of 4 and 10.5 owed, 4 run and 4 are kept,
// so a long stall does not leave an endless backlog.
int CoralBloomPlanner::takeSteps(float dt) {
    const float cap = static_cast<float>(style_.maxSubstepsPerFrame);
    // A negative dt owes nothing; the cap is applied before any conversion to an integer.
    const float a = std::max(vizFiniteDt(dt), 0.0f) * style_.stepsPerSecond + stepAccumulator_;
    const float whole = std::min(std::floor(a), cap);
    stepAccumulator_ = std::min(cap, a - whole);
    return static_cast<int>(whole);
}

const CoralFramePlan& CoralBloomPlanner::plan(const VizFrameInput& frame) {
    CoralFramePlan& p = plan_;
    p.passes.clear();
    curBefore_ = cur_;
    resampledThisFrame_ = resamplePending_;
    if (resamplePending_) {
        p.passes.push_back({CoralPass::Kind::resample, CoralPass::previous, cur_});
        resamplePending_ = false;
    }
    if (needsSeed_) {
        p.passes.push_back({CoralPass::Kind::seed, CoralPass::none, cur_});
        needsSeed_ = false;
    }
    p.injects = buildInjects(frame);
    if (!p.injects.empty()) {
        // A pass reads one texture and writes the other, so cur_ flips after it; resample and seed
        // write cur_ itself and leave it. Starting from 0, an injection and two steps go 0 to 1, 1
        // to 0 and 0 to 1, and texture 1 is presented.
        p.passes.push_back({CoralPass::Kind::inject, cur_, 1 - cur_});
        cur_ = 1 - cur_;
    }
    p.step = stepUniforms(frame);
    const int steps = takeSteps(frame.dt);
    for (int i = 0; i < steps; ++i) {
        p.passes.push_back({CoralPass::Kind::step, cur_, 1 - cur_});
        cur_ = 1 - cur_;
    }
    p.present = presentUniforms(frame);
    p.presentTexture = cur_;
    return p;
}

} // namespace MirelumeApp
