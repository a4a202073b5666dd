/*
 * Plans one frame of a height-field simulation held in a pair of textures: the passes in order,
 * the drops to stamp and the records the passes read. plan() drives the rest: a pending seed comes
 * first, then at most one stamp pass for all drops, then the fixed-rate steps, with cur_ naming
 * the texture that holds the newest field. Drop debts, the drop counter, the accent height and the
 * step remainder carry over between frames, so a plan depends on the frames before it and plan()
 * belongs once in each frame. A size from gridChange() takes effect only through allocated().
 */
#include "visualizers/CymaticBasinPlanner.h"
#include "visualizers/VizPlannerMath.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

// The longer side gets the quality's base and the shorter one follows the aspect, but never below
// 96 cells. At the base of 256, 1920x1080 gives 256x144; at 128 the same view would give 72, so it
// becomes 128x96 and the cells are no longer square on screen.
CoralGrid CymaticBasinPlanner::targetGrid(OrvaneKit::VizQuality quality, VizSize size) {
    using Q = OrvaneKit::VizQuality;
    const int base = quality == Q::low ? 128 : quality == Q::medium ? 192 : quality == Q::ultra ? 384 : 256;
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double ht = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    if (w >= ht) return {base, std::max(96, static_cast<int>(std::round(base * ht / w)))};
    return {std::max(96, static_cast<int>(std::round(base * w / ht))), base};
}

std::optional<CoralGrid> CymaticBasinPlanner::gridChange(OrvaneKit::VizQuality quality, VizSize size) const {
    const CoralGrid wanted = targetGrid(quality, size);
    // Until the first allocated() call a size is returned every time, as no pair exists to compare
    // with.
    if (hasPair_ && wanted == grid_) return std::nullopt;
    return wanted;
}

void CymaticBasinPlanner::allocated(CoralGrid grid) {
    hasPair_ = true;
    grid_ = grid;
    // The pending seed writes cur_, so texture 0 is filled before a later pass reads it. The drop
    // and step remainders are kept.
    cur_ = 0;
    needsSeed_ = true;
}

std::vector<BasinStamp> CymaticBasinPlanner::buildStamps(const VizFrameInput& frame) {
    std::vector<BasinStamp> out;
    const float dt = vizFiniteDt(frame.dt);
    const float r0 = style_.impactRadius + 0.02f * clamp01(frame.patch.cloudSpread);
    std::array<float, 3> sum{}, peak{};
    // The sum of a head's grains sets how often it rains, the peak how hard each drop strikes. An
    // impulse with a head outside 0 to 2 counts for the nearest one, whereas a play head with such
    // a slot is skipped below.
    for (const auto& impulse : frame.impulses) {
        if (!finite(impulse.amplitude)) continue;
        const auto head = static_cast<std::size_t>(std::clamp<std::int64_t>(impulse.head, 0, 2));
        sum[head] += impulse.amplitude;
        peak[head] = std::max(peak[head], impulse.amplitude);
    }
    int headDrops = 0;
    for (const auto& head : frame.heads) {
        if (head.slot < 0 || head.slot > 2) continue;
        if (!finite(head.pan) || !finite(head.position) || !finite(head.velocity)) continue;
        const auto s = static_cast<std::size_t>(head.slot);
        float& owed = impactAccum_[s];
        // A silent, inactive head loses its debt, so it does not start with a leftover drop when
        // it returns. While its grains still sound it goes on raining.
        if (!head.active && sum[s] <= 0.01f) {
            owed = 0;
            continue;
        }
        // The rate runs from 1.2 to 9.2 drops a second. At the top rate and 60 frames a second
        // about 0.153 is added per frame, so a drop falls on every sixth or seventh frame.
        owed += (style_.impactRate + style_.impactRateGain * std::min(sum[s], 2.0f)) * dt;
        // The cap of 3 is shared by all heads, so those earlier in the list are served first and
        // the others keep their debt for later frames. The size limit leaves records for the touch
        // stamps.
        while (owed >= 1.0f && headDrops < style_.maxImpactsPerFrameTotal && out.size() <= 61) {
            owed -= 1.0f;
            ++impactCounter_;
            ++headDrops;
            const float c = static_cast<float>(impactCounter_);
            const float slot = static_cast<float>(s);
            BasinStamp stamp;
            // Pan from -1 to 1 maps to 0 to 1, with a jitter of up to 0.09 either way: a centred
            // head rains between 0.41 and 0.59.
            stamp.centre[0] = std::clamp(
                0.18f * (CoralBloomPlanner::hash(c * 1.37f * 12.9898f + (slot + 0.3f) * 78.233f) - 0.5f) +
                    (0.5f * head.pan + 0.5f),
                0.05f, 0.95f);
            // With sweepFollow at 0.6, a hash of 0.25 and a head position of 0.5 give 0.4 * 0.25 +
            // 0.6 * 0.5 = 0.4.
            stamp.centre[1] =
                std::clamp((1.0f - style_.sweepFollow) *
                                   CoralBloomPlanner::hash(c * 1.91f * 78.233f + (slot + 0.7f) * 12.9898f) +
                               style_.sweepFollow * head.position,
                           0.05f, 0.95f);
            stamp.strength = style_.impulseBase + style_.impulseGain * std::min(peak[s], 1.0f);
            stamp.radius = r0;
            stamp.push = {0.0f, style_.driftScale * std::clamp(head.velocity, -1.0f, 1.0f)};
            stamp.hue = style_.headHue[s];
            out.push_back(stamp);
        }
    }
    const auto onset = VizNoteOnset::coalesced(frame.noteOnsets);
    if (onset && out.size() <= 61 && finite(onset->midiNote) && finite(onset->velocity) &&
        std::isfinite(frame.time)) {
        const float m = onset->midiNote, v = onset->velocity;
        // Notes at most 0.6 s apart share one height, since each note restarts the wait: strikes
        // at 1.0, 1.5 and 2.0 s form one row. The start value of -10 lets a first note at time 0
        // pick its own height.
        if (frame.time - accentLastNoteAt_ > 0.6) {
            const float t = static_cast<float>(std::fmod(frame.time, 97.0));
            accentY_ = 0.25f + 0.45f * CoralBloomPlanner::hash(t * 78.233f + m * 3.7f * 12.9898f);
        }
        accentLastNoteAt_ = frame.time;
        BasinStamp stamp;
        // Notes 36 to 84 span the width, so note 60 lands at 0.5; the clamp keeps the outer ones
        // off the edges.
        stamp.centre = {std::clamp((m - 36.0f) / 48.0f, 0.08f, 0.92f), accentY_};
        stamp.strength = 0.16f + 0.16f * v;
        // One onset gives 1.25 times the drop radius, four or more give 1.7 times.
        stamp.radius = r0 * (1.1f + 0.15f * static_cast<float>(std::min<std::int64_t>(onset->count, 4)));
        stamp.hue = 0.5f;
        out.push_back(stamp);
    }
    const auto& touch = frame.touch;
    if (touch.active && out.size() <= 63 && finite(touch.uv.first) && finite(touch.uv.second) &&
        finite(touch.strength) && finite(touch.delta.first) && finite(touch.delta.second)) {
        BasinStamp press;
        press.centre = {touch.uv.first, touch.uv.second};
        press.strength = 0.14f + 0.4f * touch.strength;
        press.radius = 0.1f;
        press.hue = 0.5f;
        out.push_back(press);
        const float dx = touch.delta.first, dy = touch.delta.second;
        const float moved = std::sqrt(dx * dx + dy * dy);
        // The press has just taken a record, so the room is checked again: 64 stamps of 32 bytes
        // fill the 2048-byte buffer exactly.
        if (moved > 0.0001f && out.size() < static_cast<std::size_t>(maxStamps)) {
            BasinStamp wake;
            // The wake sits two frame movements behind the finger and is pushed the way the finger
            // moves.
            wake.centre = {clamp01(touch.uv.first - 2.0f * dx), clamp01(touch.uv.second - 2.0f * dy)};
            wake.strength = 0.08f + std::min(6.0f * moved, 0.35f);
            wake.radius = 0.07f;
            wake.push = {3.0f * dx, 3.0f * dy};
            wake.hue = 0.5f;
            out.push_back(wake);
        }
    }
    return out;
}

BasinStepU CymaticBasinPlanner::stepUniforms(const VizFrameInput& frame) const {
    BasinStepU u;
    // A higher patch damping lowers the value sent, from 0.99 at 0 to 0.93 at 1.
    u.damping = style_.dampingFloor - style_.dampingRange * clamp01(frame.patch.damping);
    u.waveSpeed2 = style_.waveSpeed2;
    u.heightDecay = style_.heightDecay;
    u.viscosity = style_.viscosity;
    u.tintDecay = style_.tintDecay;
    u.clampLimit = style_.clampLimit;
    const float time = static_cast<float>(frame.time);
    u.time = std::isfinite(time) ? time : 0.0f;
    u.forcingAmp = style_.forcingAmp;
    return u;
}

BasinPresentU CymaticBasinPlanner::presentUniforms(const VizFrameInput& frame) const {
    const auto& patch = frame.patch;
    BasinPresentU u;
    // The floor of 1 avoids a division by zero while the grid is still 0x0.
    u.texel = {1.0f / static_cast<float>(std::max(grid_.width, 1)),
               1.0f / static_cast<float>(std::max(grid_.height, 1))};
    u.normalStrength = style_.normalStrength;
    u.specPower = style_.specPower * (0.6f + 0.8f * clamp01(patch.brightness));
    u.baseColor = opaque(style_.baseColor);
    u.hueA = opaque(style_.headHueColors[0]);
    u.hueB = opaque(style_.headHueColors[1]);
    u.hueC = opaque(style_.headHueColors[2]);
    u.lightColor = opaque(style_.lightColor);
    u.lightDir = {style_.lightDir[0], style_.lightDir[1], 0, 0};
    u.heightColorScale = style_.heightColorScale;
    u.velocityGlow =
        style_.velocityGlow * (0.8f + 0.6f * clamp01((patch.reverbMix + patch.reverbSize) / 2.0f));
    u.vignette = style_.vignette;
    u.causticAmt = style_.causticAmt;
    return u;
}

int CymaticBasinPlanner::takeSteps(float dt) {
    const float cap = static_cast<float>(maxSubstepsPerFrame);
    const float a = std::max(vizFiniteDt(dt), 0.0f) * stepsPerSecond + stepAccumulator_;
    const float whole = std::min(std::floor(a), cap);
    // The fraction waits for the next frame: 1.5 steps owed run 1 and keep 0.5. After a stall the
    // backlog is cut to 4 steps, so 12 owed run 4, keep 4 and drop 4.
    stepAccumulator_ = std::min(cap, a - whole);
    return static_cast<int>(whole);
}

// Returns the member plan, which the next call overwrites.
const BasinFramePlan& CymaticBasinPlanner::plan(const VizFrameInput& frame) {
    BasinFramePlan& p = plan_;
    p.passes.clear();
    // Kept so that computeSkipped() can go back to the texture that was current before this
    // frame's flips.
    curBefore_ = cur_;
    if (needsSeed_) {
        p.passes.push_back({BasinPass::Kind::seed, BasinPass::none, cur_});
        needsSeed_ = false;
    }
    p.stamps = buildStamps(frame);
    if (!p.stamps.empty()) {
        // A pass reads one texture and writes the other, so cur_ must flip after each. From cur_
        // 0, a stamp and two steps run 0 to 1, 1 to 0 and 0 to 1, and texture 1 is presented.
        p.passes.push_back({BasinPass::Kind::stamp, cur_, 1 - cur_});
        cur_ = 1 - cur_;
    }
    p.step = stepUniforms(frame);
    const int steps = takeSteps(frame.dt);
    for (int i = 0; i < steps; ++i) {
        p.passes.push_back({BasinPass::Kind::step, cur_, 1 - cur_});
        cur_ = 1 - cur_;
    }
    p.present = presentUniforms(frame);
    p.presentTexture = cur_;
    return p;
}

} // namespace MirelumeApp
