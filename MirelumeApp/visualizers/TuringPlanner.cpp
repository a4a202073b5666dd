/*
 * Decides what a reaction-diffusion grid does in a frame: whether its state is resampled or
 * seeded, how many steps it runs, with which coefficients and drops, and how it is shown. A size
 * from targetGrid() is reported through allocated() once its textures exist; the next plan() hands
 * over the pending resample and seed requests and clears them. Leftover steps and grain energy are
 * kept between frames.
 */
#include "visualizers/TuringPlanner.h"

#include <algorithm>
#include <cmath>

#include "visualizers/VizFrameGuards.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

namespace {

// A drawable side for the grid: below 1 (or not finite) counts as 1.
double side(double v) { return std::isfinite(v) ? std::max(v, 1.0) : 1.0; }

} // namespace

TuringGrid TuringPlanner::targetGrid(OrvaneKit::VizQuality quality, VizSize size, const TuringStyle& style) {
    using Q = OrvaneKit::VizQuality;
    const double base = quality == Q::low ? 128 : quality == Q::medium ? 192 : quality == Q::high ? 256 : 384;
    // With the default style the four qualities give 64 (43 raised to the minimum), 65, 87 and
    // 130.
    const int edge = std::max(static_cast<int>(base * style.gridScale), style.minGridEdge);
    const double w = side(size.width), h = side(size.height);
    if (w == h) return {edge, edge};
    const double shorter = std::min(w, h) / std::max(w, h);
    // 1920 by 1080 at ultra gives 130 by 73. At high, 49 is raised to 64, so a small grid can be
    // squarer than the drawable.
    const int other = std::max(static_cast<int>(std::round(edge * shorter)), style.minGridEdge);
    return w > h ? TuringGrid{edge, other} : TuringGrid{other, edge};
}

// The height is a hash of note and velocity, so a repeat lands on the same spot. Note 36 sits at
// the left limit, 60 in the middle and 84 at the right limit.
std::array<float, 2> TuringPlanner::noteDropCenter(float n, float v) {
    const float x = std::clamp((n - 36.0f) / 48.0f, 0.06f, 0.94f);
    const float r = fract(std::sin(0.37f * 12.9898f * n + 1.7f * 78.233f * v) * 43758.547f);
    return {x, std::clamp(0.3f + 0.4f * r, 0.14f, 0.86f)};
}

void TuringPlanner::allocated(TuringGrid grid) {
    // A state that was never seeded (a fresh grid, or a reset not yet drawn) has nothing worth
    // carrying over: the new grid is seeded instead.
    if (grid_.width > 0 && !needsSeed_)
        resample_ = true;
    else
        needsSeed_ = true;
    grid_ = grid;
}

void TuringPlanner::buildInjects(const VizFrameInput& frame, float dt) {
    float level = 0;
    for (const auto& impulse : frame.impulses) level += std::min(finiteOrZero(impulse.amplitude), 1.0f);
    const float g = std::min(0.18f * level, 1.0f);
    // At 1/60 s this closes a twentieth of the gap; the cap stops an overshoot when dt exceeds a
    // third of a second.
    grainEnergy_ += (g - grainEnergy_) * std::min(3.0f * dt, 1.0f);

    std::uint32_t count = 0;
    if (frame.touch.active) {
        const float strength = finiteOrZero(frame.touch.strength);
        // Scaled by dt because a held touch injects again each frame: strength 1 at 1/60 s gives
        // 0.0525.
        plan_.injects[count++] = {finiteOrZero(frame.touch.uv.first), finiteOrZero(frame.touch.uv.second),
                                  dt * 30.0f * (strength + 0.5f) * style_.touchAmount, style_.touchRadius};
    }
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
        onset && std::isfinite(onset->midiNote)) {
        const float v = finiteOrZero(onset->velocity);
        const auto center = noteDropCenter(onset->midiNote, v);
        // A note lands once, so dt plays no part: velocity 1 gives 0.48.
        plan_.injects[count++] = {center[0], center[1], (1.0f + 0.6f * v) * style_.injectGain,
                                  1.6f * style_.injectRadius};
    }
    for (std::uint32_t i = count; i < plan_.injects.size(); ++i) plan_.injects[i] = {};
    plan_.injectCount = count;
}

const TuringFramePlan& TuringPlanner::plan(const VizFrameInput& frame) {
    const float dt = safeStep(frame.dt);
    plan_.resample = resample_;
    plan_.seed = needsSeed_;
    resample_ = false;
    needsSeed_ = false;

    const float s = std::clamp(finiteOrZero(frame.patch.structure), 0.0f, 1.0f);
    const float c = std::clamp(finiteOrZero(frame.patch.cloudTexture), 0.0f, 1.0f);
    TuringStepU& step = plan_.step;
    step = {};
    step.stepDt = 1;
    step.du = style_.du;
    step.dv = style_.dv;
    step.feed = style_.feedBase + style_.feedSpan * s;
    step.kill = style_.killBase + style_.killSpan * s;
    step.time = static_cast<float>(frame.time);
    // The drift uses the grain energy of the frame before, as the drops below update it.
    step.advect = (style_.advectBase + style_.advectSpan * c + style_.advectPerGrain * grainEnergy_) * dt;
    step.dragGain = frame.touch.active ? style_.touchDragGain : 0.0f;
    step.dragU = finiteOrZero(frame.touch.uv.first);
    step.dragV = finiteOrZero(frame.touch.uv.second);
    step.dragDeltaU = finiteOrZero(frame.touch.delta.first);
    step.dragDeltaV = finiteOrZero(frame.touch.delta.second);
    step.dragRadius = style_.touchDragRadius;

    buildInjects(frame, dt);

    // A frame of 0.01 s asks for 3.6 steps: 3 run and 0.6 waits, so the next such frame runs 4.
    const float x = style_.stepsPerSecond * dt + stepAccumulator_;
    const float cap = static_cast<float>(style_.maxSubstepsPerFrame);
    const float n = std::min(cap, std::trunc(x));
    // After a stall of 0.5 s, 24 of 180 steps run and 24 of the remaining 156 are kept; the rest
    // are dropped, so the backlog cannot grow without end.
    stepAccumulator_ = std::min(x - n, cap);
    plan_.steps = static_cast<int>(n);

    const float brightness = std::clamp(finiteOrZero(frame.patch.brightness), 0.0f, 1.0f);
    // Brightness 0 gives a threshold of 0.2, brightness 1 gives 0.12.
    plan_.present = {style_.threshold * (1.25f - 0.5f * brightness),
                     style_.softness,
                     style_.vignette,
                     0,
                     {style_.ink[0], style_.ink[1], style_.ink[2], 1},
                     {style_.paper[0], style_.paper[1], style_.paper[2], 1}};
    return plan_;
}

} // namespace MirelumeApp
