/*
 * Simulates one pen per lane and draws its past positions as a scrolling chart. In plan(), onsets
 * kick the pens, updateDynamics() moves each from its lane's energy, and advanceChart() records
 * the positions in ring buffers at the chart's own speed. The rings, ticks and arms then become
 * vertices and draws, all shifted by the same column fraction in accum_. buffers() supplies the
 * fixed rules once, while the pen and tick buffers are rewritten in each frame.
 */
#include "visualizers/SeismographPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

using pen::Vec2;

// The order of the lines matters: plan() draws the first ruleMinorCount vertices at one strength
// and the following ruleDivisionCount at another.
std::array<Vec2, SeismographPlanner::ruleVertCapacity> SeismographPlanner::rules() {
    const Style style;
    // L lane centres make 3L lane lines, 2 chart edges and L − 1 separators, so 8L + 2 vertices;
    // four lanes would need 34. The lambda writes unchecked, so the capacity has to match.
    std::array<Vec2, ruleVertCapacity> v{};
    std::size_t i = 0;
    const auto line = [&](float y) {
        v[i++] = {style.leftEdgeX, y};
        v[i++] = {style.writingEdgeX, y};
    };
    for (float c : style.laneCenters) {
        line(c - style.laneFit / 2.0f);
        line(c);
        line(c + style.laneFit / 2.0f);
    }
    line(style.chartTop);
    line(style.chartBottom);
    // Adding 1 on the left avoids the unsigned wrap that size() − 1 would have on an empty list.
    for (std::size_t l = 0; l + 1 < style.laneCenters.size(); ++l)
        line((style.laneCenters[l] + style.laneCenters[l + 1]) / 2.0f);
    return v;
}

std::vector<pen::BufferSpec> SeismographPlanner::buffers() {
    const auto r = rules();
    std::vector<std::uint8_t> ruleBytes(sizeof r);
    std::memcpy(ruleBytes.data(), r.data(), sizeof r);
    return {{penBuf, penVertCapacity * 8, {}},
            {ruleBuf, ruleVertCapacity * 8, ruleBytes},
            {tickBuf, tickVertCapacity * 8, {}}};
}

SeismographPlanner::SeismographPlanner() : penVerts_(static_cast<std::size_t>(penVertCapacity), Vec2{0, 0}) {
    for (int i = 0; i < lanes; ++i) {
        Pen& p = pens_[static_cast<std::size_t>(i)];
        p.color = style_.penColors[static_cast<std::size_t>(i)];
        p.laneCenter = style_.laneCenters[static_cast<std::size_t>(i)];
        p.jitterFreq = style_.jitterFreq[static_cast<std::size_t>(i)];
    }
    // Has to follow the loop, because reset() puts each pen and its history on its laneCenter.
    reset();
}

void SeismographPlanner::reset() {
    accum_ = 0;
    for (Pen& p : pens_) {
        p.baseline = p.sustainEnvelope = p.previousEnergy = p.kickPos = p.kickVel = 0;
        p.currentY = p.laneCenter;
        p.writeIndex = 0;
        // A history full of the lane centre draws as a flat line, so the chart spans its full
        // width from the first frame.
        p.history.assign(static_cast<std::size_t>(style_.historyCols), p.laneCenter);
    }
}

// Strikes push the velocity rather than the position, so the pen swings out over the next steps.
// Several onsets in one slot add up, and slots without a lane are skipped.
void SeismographPlanner::applyOnsets(const std::vector<VizNoteOnset>& onsets) {
    for (const VizNoteOnset& onset : onsets) {
        if (onset.slot < 0 || onset.slot >= lanes) continue;
        const float velocity = std::clamp(pen::finiteOr0(onset.velocity), 0.0f, 1.0f);
        // Velocity 0 still gives 35 % of kickGain, and velocity 1 gives all of it.
        pens_[static_cast<std::size_t>(onset.slot)].kickVel += (0.35f + 0.65f * velocity) * style_.kickGain;
    }
}

// Moves one pen by one step. The slow level, the spring, the tremor and the change in energy are
// summed as offsets, and the sum is then squeezed into the lane.
void SeismographPlanner::updateDynamics(Pen& p, float e, float dt, float t) const {
    // Rising and falling energy use different weights, applied once per call.
    const float k = e > p.baseline ? style_.baselineAttack : style_.baselineRelease;
    p.baseline += (e - p.baseline) * k;
    p.sustainEnvelope += (p.baseline - p.sustainEnvelope) * (1.0f - std::exp(-dt / style_.agcTau));
    // Only a level sustained above the threshold lowers the gain. The envelope lags by agcTau, so
    // a short peak passes almost at full size.
    const float excess = std::max(p.sustainEnvelope - style_.agcThreshold, 0.0f);
    const float shaped = std::tanh(style_.energyGain * p.baseline / (1.0f + excess * style_.agcStrength)) *
                         style_.baselineCeiling;
    // Reacts to the change since the last step, so a sudden start or stop flicks the pen. The
    // clamp bounds the flick in both directions.
    const float deriv = std::clamp((e - p.previousEnergy) * style_.derivativeGain, -style_.derivativeClamp,
                                   style_.derivativeClamp);
    p.previousEnergy = e;
    // Semi-implicit: the new velocity moves the position, which keeps the spring stable.
    p.kickVel += (-style_.kickSpring * p.kickPos - style_.kickDamping * p.kickVel) * dt;
    p.kickPos += p.kickVel * dt;
    // The two sines reach at most 1 + 0.6 together, and 0.625 × 1.6 = 1, so jitterAmp times the
    // energy term is the tremor's limit. Each lane's jitterFreq keeps the pens from trembling
    // alike.
    const float tremor = 0.625f *
                         (std::sin((40.0f * p.jitterFreq + 31.0f) * t) +
                          0.6f * std::sin((67.0f * p.jitterFreq + 53.0f) * t + 1.7f)) *
                         style_.jitterAmp * (style_.jitterFloor + style_.jitterEnergyGain * p.baseline);
    // tanh stays within ±1, so the pen can't go further than laneFit from its centre, however
    // strong the sum is.
    p.currentY = p.laneCenter + style_.laneFit * std::tanh(tremor + p.kickPos + shaped + deriv);
}

void SeismographPlanner::advanceChart(float dt) {
    accum_ += dt * style_.chartSpeed;
    // A long frame can fill several columns, all with the same position: 0.7 left over plus 1.6
    // new columns writes two and keeps 0.3.
    while (accum_ >= 1.0f) {
        for (Pen& p : pens_) {
            p.history[static_cast<std::size_t>(p.writeIndex)] = p.currentY;
            // writeIndex names the next slot to overwrite, which is also the oldest, so the newest
            // sample sits one before it.
            p.writeIndex = (p.writeIndex + 1) % static_cast<int>(p.history.size());
        }
        accum_ -= 1.0f;
    }
}

const VizFramePlan& SeismographPlanner::plan(const VizFrameInput& frame) {
    const float dt = pen::frameStep(frame.dt, 0.05f);
    // A time that isn't finite would make the tremor, and with it the stored history, NaN.
    const float t = std::isfinite(frame.time) ? static_cast<float>(frame.time) : 0.0f;
    applyOnsets(frame.noteOnsets);
    // Lanes without a voice stay at 0 and so release. If two voices share a slot, the later one
    // counts.
    std::array<float, lanes> energies{};
    for (const auto& voice : frame.voices)
        if (voice.slot >= 0 && voice.slot < lanes)
            energies[static_cast<std::size_t>(voice.slot)] =
                std::clamp(pen::finiteOr0(voice.energy), 0.0f, 1.0f);
    for (std::size_t i = 0; i < pens_.size(); ++i) updateDynamics(pens_[i], energies[i], dt, t);
    advanceChart(dt);
    const float pixelScale = pen::pixelScale(frame.drawableSize);

    const int cols = style_.historyCols;
    // cols points span cols − 1 gaps. The lower bound of 2 avoids a division by zero.
    const float w = (style_.writingEdgeX - style_.leftEdgeX) / static_cast<float>(std::max(cols, 2) - 1);
    for (int p = 0; p < lanes; ++p) {
        const Pen& pn = pens_[static_cast<std::size_t>(p)];
        const int h = static_cast<int>(pn.history.size());
        for (int j = 0; j < cols; ++j) {
            // Column j = 0 is the newest. The double modulo handles negative values: with
            // writeIndex 0, j 0 and h 240, −1 becomes 239.
            const int slot = ((pn.writeIndex - 1 - j) % h + h) % h;
            penVerts_[static_cast<std::size_t>(p * cols + j)] = {style_.writingEdgeX -
                                                                     (static_cast<float>(j) + accum_) * w,
                                                                 pn.history[static_cast<std::size_t>(slot)]};
        }
    }
    // Whole seconds back from the writing edge: minor ticks first, then division ticks.
    int ticks = 0;
    minorTicks_ = divisionTicks_ = 0;
    // Two passes put all minor ticks before the division ticks, so each kind is one contiguous
    // range to draw. Each k belongs to one pass, so together they store at most maxTicks ticks.
    for (const bool division : {false, true}) {
        for (int k = 0; k < maxTicks; ++k) {
            if ((k % style_.divisionEveryTicks == 0) != division) continue;
            const float x = style_.writingEdgeX - (static_cast<float>(k * style_.tickEveryCols) + accum_) * w;
            // x falls as k grows, so no later tick of this pass can be visible. The break ends
            // only this pass.
            if (x < style_.leftEdgeX - 0.05f) break;
            tickVerts_[static_cast<std::size_t>(2 * ticks)] = {x, style_.chartTop};
            tickVerts_[static_cast<std::size_t>(2 * ticks + 1)] = {x, style_.chartBottom};
            ++ticks;
            ++(division ? divisionTicks_ : minorTicks_);
        }
    }

    pen::PlanWriter wr(plan_);
    wr.begin();
    using P = VizPlanPrimitive;
    const pen::Color& g = style_.gridColor;
    wr.drawFrom(pipelines.coreKey, ruleBuf, 0, P::line, ruleMinorCount,
                pen::BeamU{g, style_.ruleAlpha, 1.0f});
    wr.drawFrom(pipelines.coreKey, ruleBuf, ruleMinorCount, P::line, ruleDivisionCount,
                pen::BeamU{g, style_.divisionAlpha, 1.0f});
    // Skips a draw that would have no vertices.
    if (minorTicks_ > 0)
        wr.drawFrom(pipelines.coreKey, tickBuf, 0, P::line, 2 * minorTicks_,
                    pen::BeamU{g, style_.tickAlpha, 1.0f});
    if (divisionTicks_ > 0)
        wr.drawFrom(pipelines.coreKey, tickBuf, 2 * minorTicks_, P::line, 2 * divisionTicks_,
                    pen::BeamU{g, style_.tickDivisionAlpha, 1.0f});
    const VizTouchState& touch = frame.touch;
    for (int p = 0; p < lanes; ++p) {
        const Pen& pn = pens_[static_cast<std::size_t>(p)];
        float glow = 1.0f;
        if (touch.active) {
            // The lane centre is mapped from 1 … −1 to 0 … 1 to compare it with the touch. The
            // glow falls off as a bell curve, to about 61 % of its gain at a distance of
            // touchSigma.
            const float d = pen::finiteOr0(touch.uv.second) - (1.0f - pn.laneCenter) / 2.0f;
            glow = 1.0f + pen::finiteOr0(touch.strength) * style_.touchGlowGain *
                              std::exp(-d * d / (2.0f * style_.touchSigma * style_.touchSigma));
        }
        glow_[static_cast<std::size_t>(p)] = glow;
        wr.draw(pipelines.haloKey, penBuf, p * cols, P::point, cols,
                pen::BeamU{pn.color, style_.lineHaloAlpha * glow, style_.lineHaloSize * pixelScale});
        wr.draw(pipelines.coreKey, penBuf, p * cols, P::lineStrip, cols,
                pen::BeamU{pn.color, style_.coreAlpha * glow, 1.0f});
        const int h = static_cast<int>(pn.history.size());
        // The head uses the last recorded column rather than currentY, so the arm meets the trace
        // exactly at its vertex for j = 0.
        const Vec2 head{style_.writingEdgeX - accum_ * w,
                        pn.history[static_cast<std::size_t>((pn.writeIndex - 1 + h) % h)]};
        // Held to 1, so a kick at most doubles the head's alpha, itself limited to 1, and enlarges
        // its halo by 40 %.
        const float kick = std::min(std::fabs(pn.kickPos) * style_.headKickBoost, 1.0f);
        const std::array<Vec2, 2> arm{Vec2{style_.armPivotX, pn.laneCenter}, head};
        wr.drawBytes(pipelines.haloKey, arm, P::point,
                     pen::BeamU{pn.color, style_.armHaloAlpha * glow, style_.armHaloSize * pixelScale});
        wr.drawBytes(pipelines.coreKey, arm, P::line, pen::BeamU{pn.color, style_.armAlpha * glow, 1.0f});
        const std::array<Vec2, 1> headVertex{head};
        wr.drawBytes(pipelines.haloKey, headVertex, P::point,
                     pen::BeamU{pn.color, std::min((1.0f + kick) * style_.headAlpha * glow, 1.0f),
                                (1.0f + 0.4f * kick) * style_.headHaloSize * pixelScale});
    }
    wr.writeBuffer(
        penBuf, {reinterpret_cast<const std::uint8_t*>(penVerts_.data()), penVerts_.size() * sizeof(Vec2)});
    // Ticks beyond this frame's count may be old, but the draw counts above leave them out.
    wr.writeBuffer(tickBuf, {reinterpret_cast<const std::uint8_t*>(tickVerts_.data()), sizeof tickVerts_});
    return plan_;
}

} // namespace MirelumeApp
