/*
 * Turns one frame of audio levels, patch settings and touch into vertex arrays and a plan of GPU
 * draws. encode() matches the layout to the patch, advances the clock, takes in onsets and touch,
 * moves the envelopes and bell, and then draws wires, pulses and blocks. The drawing methods
 * append to shared arrays, which writePlan() finally copies as bytes into plan_. Layout, wire
 * lengths, pulses, envelopes and clock persist between frames, so the order of these steps
 * matters.
 */
#include "visualizers/SignalFlowPlanner.h"

#include "visualizers/SignalFlowMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MirelumeApp {

using OrvaneKit::Point2;
using OrvaneKit::SignalFlowLayout;
using OrvaneKit::WireID;
using namespace SignalFlowMath;

// ---- envelopes ----

void SFEnvelopes::step(const VizFrameInput& frame, float dt) {
    // Rises go at 18 per second and falls at 2.6, so a stage lights up fast and fades slowly. At
    // dt = 0.05 a rise covers 0.9 of the gap and a fall 0.13; the cap at 1 keeps a longer step
    // from overshooting the target.
    const auto follow = [dt](float& e, float target) {
        const float x = std::min(target, 1.0f);
        const float rate = x > e ? 18.0f : 2.6f;
        e += (x - e) * std::min(rate * dt, 1.0f);
    };
    const float exciterLevel = rms(frame.scopeExciter);
    const float cloudLevel = rms(frame.scopeCloud);
    float reverbLevel = 0;
    if (!frame.scopeReverb.empty()) {
        reverbLevel = rms(frame.scopeReverb);
    } else if (!frame.scope.empty()) {
        double sum = 0;
        for (const VizFloatPair& s : frame.scope) {
            const double m = (static_cast<double>(flowFinite(s.first)) + flowFinite(s.second)) / 2;
            sum += m * m;
        }
        reverbLevel = static_cast<float>(std::sqrt(sum / static_cast<double>(frame.scope.size())));
    }
    const float feedback = flowFinite(frame.feedbackLevel);
    // Lifts small mixes strongly: 0.25 gives 1 - 0.75^5.5, about 0.79, and 0.5 already about 0.98,
    // while 0 stays 0 and so darkens the stage.
    const auto wet = [](float mix) { return 1.0f - std::pow(1.0f - flowClamp01(mix), 5.5f); };
    follow(exc, (exciterLevel + noteKick) * 1.5f);
    follow(bus, exciterLevel * 1.5f);
    follow(resA, rms(frame.scopeResA) * 1.5f);
    follow(resB, rms(frame.scopeResB) * 1.5f);
    follow(cloud, cloudLevel * 1.5f);
    // The 0.55 floor keeps the stage lit by its mix even in silence; the cloud level adds the rest
    // and has its full effect from one third up.
    follow(delay, (0.55f + 0.45f * std::min(cloudLevel * 3.0f, 1.0f)) * wet(frame.patch.delayMix));
    follow(verb, (0.55f + 0.45f * std::min(reverbLevel * 2.2f, 1.0f)) * wet(frame.patch.reverbMix));
    follow(fb, feedback * 3.0f);
    follow(touch, flowFinite(frame.touch.strength) * 1.5f);
    follow(bDrive, frame.patch.parallelMode != 0 ? feedback * 2.4f : 0.0f);
    // Lowered after exc has used it, so a new kick counts in full for its first frame; a kick of 1
    // is gone after about a third of a second.
    noteKick = std::max(0.0f, noteKick - 3.0f * dt);
}

// ---- the planner ----

SignalFlowPlanner::SignalFlowPlanner(std::optional<SignalFlowAtlasImage> atlas)
    : atlas_(std::move(atlas)), layout_(Point2{1, 1}, false) {
    rebuildWireLengths();
}

void SignalFlowPlanner::drawableSizeWillChange(VizSize size) {
    drawableSize_ = size;
    rebuildLayout(layout_.exciterChain);
}

void SignalFlowPlanner::reset() { pulses_ = {}; }

void SignalFlowPlanner::rebuildLayout(bool exciterChain) {
    layout_ = SignalFlowLayout(
        Point2{static_cast<float>(drawableSize_.width), static_cast<float>(drawableSize_.height)},
        exciterChain);
    // The pulses are given the lengths apart from the layout, so both must be refreshed together
    // or streaks would be stepped along wires of the old size.
    rebuildWireLengths();
}

void SignalFlowPlanner::rebuildWireLengths() {
    wireLengths_.clear();
    for (const auto& [id, wire] : layout_.wires) wireLengths_[id] = wire.length;
}

void SignalFlowPlanner::clearVertices() {
    lineVerts_.clear();
    pointVerts_.clear();
    texVerts_.clear();
}

void SignalFlowPlanner::stepClock(double time, double& now, float& dt) {
    // A time that is not a number steps nothing and leaves the clock where it was.
    if (!std::isfinite(time)) {
        now = lastTime_;
        dt = 0;
        return;
    }
    now = time;
    double step = now - lastTime_;
    // A clock that jumps back gives a step of 0, but lastTime_ still takes the new time, so the
    // next frame measures from there.
    if (step < 0) step = 0;
    // After a 2-second pause dt is 0.05 while now moves the full 2 seconds: envelopes and bell
    // advance gently, dashes and pulses jump to their new place.
    if (step >= 0.05) step = 0.05;
    dt = static_cast<float>(step);
    lastTime_ = now;
}

const VizFramePlan& SignalFlowPlanner::encode(const VizFrameInput& frame) {
    // 1, 2: fresh arrays; the flavour follows the patch's exciter chain.
    clearVertices();
    const bool hasChain = frame.patch.exciterChain.has_value();
    if (hasChain != layout_.exciterChain) {
        rebuildLayout(hasChain);
        // Streaks refer to wires by ID, and those still travelling belong to the layout just
        // replaced.
        pulses_ = {};
    }
    const VizExciterChain* chain = layout_.exciterChain ? &*frame.patch.exciterChain : nullptr;

    // 3: the clock.
    double now = 0;
    float dt = 0;
    stepClock(frame.time, now, dt);

    // 4: the loudest onset of the frame kicks the flash and sends pulses down the path.
    if (const auto onset = VizNoteOnset::coalesced(frame.noteOnsets)) {
        env_.noteKick = std::max(env_.noteKick, flowFinite(onset->velocity));
        lastOnsetTime_ = now;
        if (chain)
            pulses_.chainNoteOn(now, chain->slotAPerVoice, chain->slotBName.has_value());
        else
            pulses_.noteOn(now);
    }

    // 5: a fresh firm touch strums, then the envelopes follow the frame.
    if (flowFinite(frame.touch.strength) > 0.35f && env_.touch < 0.2f) pulses_.strum(now);
    env_.step(frame, dt);

    // 6: the bell's pendulum, pushed at 6.5 Hz by the exciter and feedback levels.
    const float drive = std::min(2.2f * env_.exc + 0.5f * env_.fb, 1.4f);
    // A damped spring: bellOmega² × 0.02 is a stiffness of about 33.4, so left alone the bell
    // swings at roughly 0.9 Hz, well below the push. The velocity is updated before the angle uses
    // it, which keeps the stepping itself from feeding the swing.
    bellVel_ += (-bellOmega * bellAngle_ * bellOmega * 0.02f - 2.2f * bellVel_) * dt;
    bellVel_ += std::sin(static_cast<float>(now) * bellOmega) * drive * dt * 14.0f;
    bellAngle_ = std::clamp(bellAngle_ + bellVel_ * dt, -0.32f, 0.32f);

    // 7, 8: the wire styles and the dashes crawling along every styled wire.
    styles_ = wireStylesFor(env_, frame.patch, chain);
    for (const auto& [id, wire] : layout_.wires) {
        const auto style = styles_.find(id);
        if (style == styles_.end()) continue;
        const bool feedback = id == WireID::fbDown || id == WireID::fbUp || id == WireID::fbToB;
        drawDashes(wire, now, feedback, style->second);
    }

    // 9: the pulses.
    pulses_.step(now, flowFinite(frame.feedbackLevel), wireLengths_, layout_.unit);
    for (const auto& streak : pulses_.streaks) {
        const auto wire = layout_.wires.find(streak.wire);
        if (wire != layout_.wires.end()) drawStreak(streak, wire->second, now);
    }

    // 10: the blocks and their captions.
    drawBlocks(frame, chain);

    // 13: the plan.
    writePlan();
    return plan_;
}

std::map<WireID, SFWireStyle> SignalFlowPlanner::wireStylesFor(const SFEnvelopes& env,
                                                               const VizPatchState& patch,
                                                               const VizExciterChain* chain) {
    using namespace SFPalette;
    const SFColor delayColour = mixRgb(ice, amber, flowClamp01(patch.delayTone));
    const bool parallel = patch.parallelMode != 0;
    std::map<WireID, SFWireStyle> t;
    // An intensity of 0 does not hide a wire: drawDashes() still gives it an alpha of 0.28 and a
    // width of 1.5 units.
    t[WireID::bellToA] = {green, env.exc};
    t[WireID::touchToB] = {ice, env.touch};
    t[WireID::aToCloud] = {teal, env.resA};
    t[WireID::bToCloud] = {teal, env.resB};
    t[WireID::cloudToDelay] = {violet, env.cloud};
    t[WireID::delayToVerb] = {delayColour, env.delay};
    t[WireID::verbToOut] = {verb, env.verb};
    t[WireID::fbDown] = {amber, env.fb};
    // The feedback level favours one branch by mode: parallel gives fbToB all of it and fbUp a
    // fifth, otherwise fbUp has it all and fbToB 0.15.
    t[WireID::fbUp] = {amber, env.fb * (parallel ? 0.2f : 1.0f)};
    t[WireID::fbToB] = {amber, env.fb * (parallel ? 1.0f : 0.15f)};
    if (chain) {
        const float k = env.noteKick;
        const bool slotB = chain->slotBName.has_value();
        const bool perVoice = chain->slotAPerVoice;
        const auto [gA, gB] = chainGains(*chain);
        t[WireID::notesToA] = {green, k};
        t[WireID::notesToB] = {slotB ? ice : line, slotB ? k : 0.0f};
        t[WireID::aToMix] = {perVoice ? green : line, perVoice ? gA * k : 0.0f};
        t[WireID::bToMix] = {slotB ? ice : line, slotB ? gB * k : 0.0f};
        t[WireID::mixToEnv] = {perVoice ? green : line, perVoice ? k : 0.0f};
        t[WireID::envToFilter] = {perVoice ? green : line, perVoice ? k : 0.0f};
        t[WireID::busToFilter] = {perVoice ? line : green, perVoice ? env.bus : env.exc};
        t[WireID::filterToA] = {chain->filterInert ? green : amber, env.exc};
    }
    return t;
}

void SignalFlowPlanner::drawDashes(const SignalFlowLayout::Wire& wire, double now, bool feedback,
                                   SFWireStyle style) {
    const float u = layout_.unit;
    const float period = 16 * u;
    // Also catches a unit that is not a number. Without this, a period of 0 would leave s standing
    // still in the loop below.
    if (!(period > 0)) return;
    const float length = wire.length;
    const float phase = static_cast<float>(now * 46.0 * static_cast<double>(u)) * (feedback ? 0.7f : 1.0f);
    const float width = (1.5f + 1.2f * style.intensity) * u;
    const SFColor colour = withAlpha(style.color, 0.28f + 0.5f * style.intensity);
    std::vector<Point2> points;
    // Starts one period early so that a dash entering the wire shows in part. With u = 1 and a
    // phase of 46, s begins at 14 - 16 = -2: that dash is cut to 0 … 5, and the next runs from 14
    // to 21.
    for (float s = std::fmod(phase, period) - period; s < length; s += period) {
        const float a = std::max(s, 0.0f);
        const float b = std::min(s + 7 * u, length);
        if (b <= a) continue;
        // A dash spans at most 7 units, and 7 / 4 truncates to 1, so it is drawn as one straight
        // piece; setting 1 also keeps the division below valid for shorter ones.
        int n = static_cast<int>((b - a) / (4 * u));
        if (n < 2) n = 1;
        points.clear();
        for (int i = 0; i <= n; ++i)
            points.push_back(SignalFlowLayout::point(wire.points, a + (b - a) * static_cast<float>(i) / n));
        ribbon(points, width, colour);
    }
}

void SignalFlowPlanner::drawStreak(const OrvaneKit::Streak& streak, const SignalFlowLayout::Wire& wire,
                                   double now) {
    const float u = layout_.unit;
    const float speed =
        streak.isFeedback ? OrvaneKit::SignalFlowPulses::fbSpeed : OrvaneKit::SignalFlowPulses::speed;
    float head = static_cast<float>(now - streak.born) * speed * u;
    if (!(head > 0)) return;
    head = std::min(head, wire.length);
    const float trail = OrvaneKit::SignalFlowPulses::trail * u;
    // Taken from the capped head, so at the wire's end the comet stands still for as long as the
    // streak lasts.
    const float tail = head - trail;
    const SFColor colour = streak.isFeedback ? SFPalette::amber : SFPalette::ice;
    // Counted steps, so rounding never adds or drops a segment.
    for (int k = 0;; ++k) {
        const float s = tail + static_cast<float>(k) * 4 * u;
        if (!(s < head)) break;
        const float t = (s - tail) / trail;
        const std::array<Point2, 2> segment{SignalFlowLayout::point(wire.points, s),
                                            SignalFlowLayout::point(wire.points, std::min(head, s + 4 * u))};
        // t runs from 0 at the tail to nearly 1 at the head, taking the width from 1.1 toward 3.2
        // units and the alpha from 0.06 toward 0.91.
        ribbon(segment, (1.1f + 2.1f * t) * u, withAlpha(colour, 0.06f + 0.85f * t * t));
    }
}

// ---- primitives ----

void SignalFlowPlanner::ribbon(std::span<const Point2> p, float width, SFColor color) {
    const std::size_t n = p.size();
    if (n < 2) return;
    // The two vertices of point i: either side of it along the normal of its tangent.
    const auto side = [&](std::size_t i, float sign) -> SFVertex {
        Point2 t;
        // An inner point adds the unit directions of its two edges, so a long edge weighs no more
        // than a short one. If the path turns straight back they cancel, and both vertices fall on
        // the point itself.
        if (i == 0)
            t = subPoints(p[1], p[0]);
        else if (i == n - 1)
            t = subPoints(p[n - 1], p[n - 2]);
        else
            t = addPoints(normalized(subPoints(p[i + 1], p[i])), normalized(subPoints(p[i], p[i - 1])));
        t = normalized(t);
        const Point2 at{p[i].x - sign * t.y * width / 2, p[i].y + sign * t.x * width / 2};
        return {{at.x, at.y}, {}, color};
    };
    // Joined to the strip so far by its last vertex again and this ribbon's first.
    if (!lineVerts_.empty()) {
        // The loop pushes the first vertex again, so the joint reads last, last, first, first:
        // triangles with no area that separate the ribbons without a new draw. Two extra vertices
        // keep the count even and the winding the same.
        lineVerts_.push_back(lineVerts_.back());
        lineVerts_.push_back(side(0, 1));
    }
    for (std::size_t i = 0; i < n; ++i) {
        lineVerts_.push_back(side(i, 1));
        lineVerts_.push_back(side(i, -1));
    }
}

void SignalFlowPlanner::label(std::string_view text, Point2 at, float scale, SFColor color) {
    if (!atlas_) return;
    const SignalFlowAtlasEntry* e = atlas_->find(text);
    if (!e) return;
    const float w = scale * static_cast<float>(e->widthPx), h = scale * static_cast<float>(e->heightPx);
    const float x0 = at.x - w / 2, y0 = at.y - h / 2, x1 = x0 + w, y1 = y0 + h;
    const auto uL = static_cast<float>(e->u), uR = static_cast<float>(e->u + e->uWidth);
    const auto vT = static_cast<float>(e->v), vB = static_cast<float>(e->v + e->vHeight);
    // Bottom-left, top-left, bottom-right, top-right: the order in which a strip covers the
    // rectangle with two triangles.
    const std::array<SFTexVertex, 4> quad{
        SFTexVertex{{x0, y1}, {uL, vB}, color}, SFTexVertex{{x0, y0}, {uL, vT}, color},
        SFTexVertex{{x1, y1}, {uR, vB}, color}, SFTexVertex{{x1, y0}, {uR, vT}, color}};
    if (!texVerts_.empty()) {
        texVerts_.push_back(texVerts_.back());
        texVerts_.push_back(quad[0]);
    }
    texVerts_.insert(texVerts_.end(), quad.begin(), quad.end());
}

void SignalFlowPlanner::glow(Point2 at, float size, SFColor color) {
    pointVerts_.push_back({{at.x, at.y}, size, 0, color});
}

float SignalFlowPlanner::hash(float x) {
    // Stays in float: the large factor magnifies rounding, so double precision would give other
    // values and move what is placed by them.
    const float y = std::sin(x) * 43758.547f;
    return y - std::floor(y);
}

// ---- the plan ----

namespace {
template <typename T> std::vector<std::uint8_t> bytesOf(const std::vector<T>& records) {
    std::vector<std::uint8_t> bytes(records.size() * sizeof(T));
    if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}
} // namespace

void SignalFlowPlanner::writePlan() {
    plan_.clear();
    const std::array<float, 2> viewport{static_cast<float>(drawableSize_.width),
                                        static_cast<float>(drawableSize_.height)};
    std::array<std::uint8_t, 8> viewportBytes{};
    std::memcpy(viewportBytes.data(), viewport.data(), viewportBytes.size());
    VizPlanPass pass;
    pass.load = VizPlanLoad::clear;
    pass.clearColor = {SFPalette::bg[0], SFPalette::bg[1], SFPalette::bg[2], 1.0};
    const auto draw = [&](const char* pipeline, const char* buffer, std::size_t bytes) {
        VizPlanDraw d;
        d.pipeline = pipeline;
        d.bindings.push_back(VizPlanBinding::ofBuffer(VizPlanStage::vertex, 0, buffer, 0, bytes));
        d.bindings.push_back(VizPlanBinding::ofBytes(VizPlanStage::vertex, 1, viewportBytes));
        return d;
    };
    if (!lineVerts_.empty()) {
        plan_.buffers.push_back({lineBuffer, bytesOf(lineVerts_)});
        // The buffer is pushed before this call because the draw takes its byte count from
        // buffers.back().
        VizPlanDraw d = draw(linePipeline, lineBuffer, plan_.buffers.back().bytes.size());
        d.primitive = VizPlanPrimitive::triangleStrip;
        d.vertexCount = static_cast<int>(lineVerts_.size());
        pass.draws.push_back(std::move(d));
    }
    if (!pointVerts_.empty()) {
        // Each glow is a quad of four strip vertices, its record pulled by the instance.
        plan_.buffers.push_back({pointBuffer, bytesOf(pointVerts_)});
        VizPlanDraw d = draw(pointPipeline, pointBuffer, plan_.buffers.back().bytes.size());
        d.primitive = VizPlanPrimitive::triangleStrip;
        d.vertexCount = 4;
        d.instanceCount = static_cast<int>(pointVerts_.size());
        pass.draws.push_back(std::move(d));
    }
    if (!texVerts_.empty() && atlas_) {
        plan_.buffers.push_back({texBuffer, bytesOf(texVerts_)});
        VizPlanDraw d = draw(texPipeline, texBuffer, plan_.buffers.back().bytes.size());
        d.bindings.push_back(VizPlanBinding::ofTexture(VizPlanStage::fragment, 0, atlasTexture));
        d.bindings.push_back(VizPlanBinding::ofSampler(VizPlanStage::fragment, 0, atlasSampler));
        d.primitive = VizPlanPrimitive::triangleStrip;
        d.vertexCount = static_cast<int>(texVerts_.size());
        pass.draws.push_back(std::move(d));
    }
    // Added even without draws, so an empty frame still clears to the background. The draws are
    // listed lines first, then glows, then captions, so captions end up on top.
    plan_.passes.push_back(std::move(pass));
}

} // namespace MirelumeApp
