/*
 * Plans each frame of the skin as a list of GPU passes: a field pass, a flow pass that reads the
 * field and one ink texture while writing the other, and a present pass. plan() drives it all.
 * Touch and onsets feed the simulation, the simulation steps, and the border window, hues and
 * uniform records are then derived from the stepped state. Two flags tie the frames together:
 * flowCur_ says which ink texture is read next, and needsFlowSeed_ asks for both to be cleared
 * first.
 */
#include "visualizers/NewtonBasinsPlanner.h"

#include <algorithm>
#include <cmath>

#include "OrvaneKit/Simulations/NewtonBasinsField.h"
#include "visualizers/VizSineHash.h"

namespace MirelumeApp {

using OrvaneKit::Point2;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;
namespace Palette = OrvaneKit::NewtonBasinsPalette;

namespace {

// Slots beyond the simulation's ring stay all zero, so the record has a fixed size whatever the
// ring holds.
std::array<std::array<float, 4>, NewtonBasinsPlanner::shocks>
shockRing(const OrvaneKit::NewtonBasinsSim& sim) {
    std::array<std::array<float, 4>, NewtonBasinsPlanner::shocks> out{};
    const auto ring = sim.shocks();
    for (std::size_t i = 0; i < out.size() && i < ring.size(); ++i)
        out[i] = {ring[i].position.x, ring[i].position.y, ring[i].age, ring[i].amp};
    return out;
}

} // namespace

// The order is a contract with plan(): index 0 is the field, 1 and 2 are the ink pair.
const std::vector<std::string>& NewtonBasinsPlanner::textureNames() {
    static const std::vector<std::string> names{std::string(FP::fieldTexture), "flow0", "flow1"};
    return names;
}

NewtonBasinsPlanner::NewtonBasinsPlanner() : sim_(OrvaneKit::NewtonBasinsSimConfig{}, simulationSeed) {
    seedState();
}

// Serves both the constructor and reset(). Textures and flowCur_ are kept, because needsFlowSeed_
// has both ink textures cleared before the next flow pass.
void NewtonBasinsPlanner::seedState() {
    sim_ = OrvaneKit::NewtonBasinsSim(OrvaneKit::NewtonBasinsSimConfig{}, simulationSeed);
    pageIndex_ = 0;
    hues_ = Palette::pages()[0];
    borderLo_ = style_.borderLoSeed;
    borderSpan_ = style_.borderSpanSeed;
    lastTouchGeneration_ = 0;
    touchWasActive_ = false;
    touchDownTime_ = 0;
    touchMovedUV_ = 0;
    needsFlowSeed_ = true;
    // Comes last because it probes the new simulation's roots; the style seeds set above remain
    // only if the probe gives no window.
    recalibrateBorderWindow(std::nullopt);
}

void NewtonBasinsPlanner::drawableSizeWillChange(VizSize size, VizQuality quality,
                                                 const FP::TextureMaker& make) {
    drawableSize_ = size;
    viewAspect_ = FP::viewAspect(size);
    ensureTextures(quality, make);
}

bool NewtonBasinsPlanner::ensureTextures(VizQuality quality, const FP::TextureMaker& make) {
    if (!textures_.ensure(quality, drawableSize_, make)) return false;
    // A new set holds no ink yet.
    flowCur_ = 0;
    needsFlowSeed_ = true;
    return true;
}

// Maps a 0 to 1 touch position to the simulation's plane: (0.5, 0.5) is the origin and y is
// flipped to point up. A coordinate that is not a number counts as 0, which is an edge of the view
// and not its centre.
Point2 NewtonBasinsPlanner::planePosition(VizFloatPair uv) const {
    const auto s = FP::aspectScale(viewAspect_);
    const float scale = sim_.config().scale;
    return {2.0f * scale * ((vizFiniteOrZero(uv.first) - 0.5f) * s[0]),
            2.0f * scale * (-(vizFiniteOrZero(uv.second) - 0.5f) * s[1])};
}

void NewtonBasinsPlanner::applyTouch(const VizTouchState& touch, double time) {
    // A new generation starts a new drag even if the release of the previous touch was never seen.
    if (touch.active && touch.generation != lastTouchGeneration_) {
        lastTouchGeneration_ = touch.generation;
        touchDownTime_ = time;
        touchMovedUV_ = 0;
        sim_.beginDrag(planePosition(touch.uv));
    } else if (touch.active && touchWasActive_) {
        // Path length is summed, not distance from the start, so a finger that moves out and back
        // does not count as a tap.
        touchMovedUV_ += std::hypot(vizFiniteOrZero(touch.delta.first), vizFiniteOrZero(touch.delta.second));
        sim_.updateDrag(planePosition(touch.uv));
    } else if (!touch.active && touchWasActive_) {
        const double held = time - touchDownTime_;
        // A tap of 0.2 s that moved 0.01 turns the page, the last wrapping to the first; 0.3 s
        // does not. The drag ends either way.
        if (held < style_.tapMaxSec && touchMovedUV_ < style_.tapMaxMoveUV)
            pageIndex_ = (pageIndex_ + 1) % static_cast<int>(Palette::pages().size());
        sim_.endDrag();
    }
    touchWasActive_ = touch.active;
}

void NewtonBasinsPlanner::applyOnsets(const std::vector<VizNoteOnset>& onsets) {
    // Slots wrap onto the five roots: slot 7 strikes root 2.
    for (const VizNoteOnset& o : FP::finiteOnsets(onsets))
        sim_.noteOnset(o.slot % roots, o.midiNote, o.velocity, o.count);
}

// Slots 0 to 3 drive their own roots and the last root takes the mean of all voices, including
// those in higher slots. Energies 0.8 in slot 0 and 0.4 in slot 5 give root 0 0.8 and root 4 0.6.
// No voices gives all zeros, and a repeated slot keeps its last voice.
std::array<float, NewtonBasinsPlanner::roots>
NewtonBasinsPlanner::mappedVoiceEnergies(const std::vector<OrvaneKit::VizVoice>& voices) {
    std::array<float, roots> out{};
    float sum = 0.0f;
    for (const auto& v : voices) {
        const float e = std::clamp(vizFiniteOrZero(v.energy), 0.0f, 1.0f);
        if (v.slot >= 0 && v.slot < roots - 1) out[static_cast<std::size_t>(v.slot)] = e;
        sum += e;
    }
    if (!voices.empty()) out[roots - 1] = sum / static_cast<float>(voices.size());
    return out;
}

// A page turn only changes the targets; hues_ keeps its values, so colours glide to the new page
// over several frames.
void NewtonBasinsPlanner::easeHues(float dt) {
    const auto& page = Palette::pages()[static_cast<std::size_t>(pageIndex_)];
    const auto offsets = sim_.pitchOffsets();
    for (std::size_t i = 0; i < hues_.size(); ++i) {
        const float offset = i < offsets.size() ? offsets[i] : 0.0f;
        hues_[i] =
            Palette::easedHue(hues_[i], Palette::laneTarget(page[i], offset), dt, Palette::hueEaseRate);
    }
}

// Without dt the window jumps to the probe's result, as seeding needs; with dt it eases there.
void NewtonBasinsPlanner::recalibrateBorderWindow(std::optional<float> dt) {
    const auto rootsAt = sim_.rootPositions();
    const auto sm = OrvaneKit::NewtonBasinsProbe::convergedSm(
        rootsAt, sim_.config().scale, static_cast<int>(style_.maxIter), style_.probeGridEdge);
    const auto window = OrvaneKit::NewtonBasinsProbe::borderWindow(
        sm, style_.borderLoQuantile, style_.borderHiQuantile, style_.borderLoMin, style_.borderLoMax,
        style_.borderSpanMin, style_.borderSpanMax);
    // No usable window leaves the previous one in force.
    if (!window) return;
    if (!dt) {
        borderLo_ = window->first;
        borderSpan_ = window->second;
        return;
    }
    // The exponential form makes the easing independent of frame rate. With tau 2.5 s, a 1/60 s
    // frame closes about 0.7% of the gap.
    const float follow = 1.0f - std::exp(-*dt / std::max(style_.borderFollowTau, 0.0001f));
    borderLo_ += (window->first - borderLo_) * follow;
    borderSpan_ += (window->second - borderSpan_) * follow;
}

// Loudness is read back from the journey speed, as its place between the floor and the floor plus
// the energy gain. At 1/60 s the calm end (0.3 s) keeps about 0.946 of the ink and the loud end
// (0.6 s) about 0.973.
float NewtonBasinsPlanner::inkDecay(float dt) const {
    const auto& config = sim_.config();
    const float speed = sim_.currentJourneySpeedMultiplier();
    const float loud = std::clamp(
        (speed - config.journeySpeedFloor) / std::max(config.journeySpeedEnergyGain, 0.0001f), 0.0f, 1.0f);
    const float tau =
        std::max(style_.flowTauCalmSec + (style_.flowTauLoudSec - style_.flowTauCalmSec) * loud, 0.0001f);
    return std::exp(-dt / tau);
}

NewtonFieldU NewtonBasinsPlanner::fieldRecord(double time) const {
    NewtonFieldU u;
    const auto positions = sim_.rootPositions();
    const auto energies = sim_.displayEnergies();
    for (std::size_t i = 0; i < roots; ++i) {
        const Point2 p = i < positions.size() ? positions[i] : Point2{};
        u.roots[i] = {p.x, p.y, i < energies.size() ? energies[i] : 0.0f, 0.0f};
        const auto rgb = Palette::rgb(hues_[i], Palette::saturation, Palette::lightness);
        u.colours[i] = {rgb[0], rgb[1], rgb[2], 0.0f};
    }
    u.shocks = shockRing(sim_);
    u.time = static_cast<float>(time);
    u.scale = sim_.config().scale;
    u.maxIter = style_.maxIter;
    u.borderLo = borderLo_;
    u.borderSpan = borderSpan_;
    u.borderChurnAmp = style_.borderChurnAmp;
    return u;
}

NewtonFlowU NewtonBasinsPlanner::flowRecord(float dt, float decay) const {
    NewtonFlowU u;
    const auto positions = sim_.rootPositions();
    for (std::size_t i = 0; i < roots && i < positions.size(); ++i)
        u.roots[i] = {positions[i].x, positions[i].y, 0.0f, 0.0f};
    u.shocks = shockRing(sim_);
    const float speed = sim_.currentJourneySpeedMultiplier();
    u.dt = dt;
    u.decay = decay;
    u.scale = sim_.config().scale;
    // Both drift speeds scale with the journey speed, while the cap and the wake speed below do
    // not.
    u.toward = style_.flowTowardSpeed * speed;
    u.along = style_.flowAlongSpeed * speed;
    u.maxSpeed = style_.flowMaxSpeed;
    u.wakeSpeed = style_.flowWakeSpeed;
    u.inkBleed = style_.flowInkBleed;
    u.unsharp = style_.flowUnsharp;
    // One texel in UV units; the max keeps the division defined while no texture has an edge.
    u.texel = 1.0f / static_cast<float>(std::max(textures_.current, 1));
    u.grainCells = style_.grainCells;
    return u;
}

NewtonPresentU NewtonBasinsPlanner::presentRecord() const {
    NewtonPresentU u;
    u.aspectScale = FP::aspectScale(viewAspect_);
    u.blurRadius = style_.presentBlurRadiusTexels / static_cast<float>(std::max(textures_.current, 1));
    u.grainCells = style_.grainCells;
    u.grainDepth = style_.grainDepth;
    u.grainEdgeGain = style_.grainEdgeGain;
    return u;
}

const VizFramePlan& NewtonBasinsPlanner::plan(const VizFrameInput& frame, const FP::TextureMaker& make) {
    // The returned reference is to this member, so the next call overwrites it.
    plan_.clear();
    ensureTextures(frame.quality, make);
    // Without textures the plan is empty and neither touch, onsets nor simulation advance.
    if (!textures_.held) return plan_;
    const float dt = FP::stepDt(frame.dt);
    const double time = std::isfinite(frame.time) ? frame.time : 0.0;
    // Input goes in before the step so that it acts in this frame; the window and hues follow it
    // because they read the stepped simulation.
    applyTouch(frame.touch, time);
    applyOnsets(frame.noteOnsets);
    const auto energies = mappedVoiceEnergies(frame.voices);
    sim_.step(dt, energies);
    recalibrateBorderWindow(dt);
    easeHues(dt);

    const auto& names = textureNames();
    const NewtonFieldU field = fieldRecord(time);
    plan_.passes.push_back(FP::offscreenPass(names[0], FP::pipelineKey(fieldFunction), FP::bytesOf(field)));

    float decay = inkDecay(dt);
    // Runs once after a reset or a new texture set: the clears precede the flow pass that samples
    // the ink, and its decay is sent as 0.
    if (needsFlowSeed_) {
        plan_.passes.push_back(FP::clearPass(names[1]));
        plan_.passes.push_back(FP::clearPass(names[2]));
        needsFlowSeed_ = false;
        decay = 0.0f;
    }
    const NewtonFlowU flow = flowRecord(dt, decay);
    // With flowCur_ 0 this reads flow0 and writes flow1, with 1 the reverse, so a pass never
    // samples its own target.
    const std::string& read = names[static_cast<std::size_t>(1 + flowCur_)];
    const std::string& write = names[static_cast<std::size_t>(2 - flowCur_)];
    plan_.passes.push_back(
        FP::offscreenPass(write, FP::pipelineKey(flowFunction), FP::bytesOf(flow), {names[0], read}));
    // The swap is for the next frame; write still names the texture just drawn, which the present
    // pass samples.
    flowCur_ = 1 - flowCur_;

    const NewtonPresentU present = presentRecord();
    plan_.passes.push_back(
        FP::presentPass(FP::pipelineKey(presentFunction), FP::bytesOf(present), {write, names[0]}));
    return plan_;
}

} // namespace MirelumeApp
