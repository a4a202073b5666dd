/*
 * Turns each frame's voices into an ordered list of strand records. plan() first lets
 * updateVoices() move the four slot agents, which may turn a replaced note into a ghost, then ages
 * the ghosts and the bed, and finally rebuilds draws_ through drawStrand(). Agents, ghosts and bed
 * level persist between calls, so frames have to be fed once each and in time order. The returned
 * list is a reference to draws_ and is overwritten by the next call.
 */
#include "visualizers/FilamentsPlanner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/VizPlannerMath.h"

namespace MirelumeApp {

// The constructor runs this too, so the reserve covers the largest frame, 2 * (1 bed + 10 ghosts +
// 4 agents) = 30 records, before the first plan(). The drawable size survives a reset.
void FilamentsPlanner::reset() {
    agents_.fill(FilamentAgent{});
    bedEnergy_ = 0;
    ghosts_.clear();
    draws_.reserve(maxDraws);
}

FilamentShape FilamentsPlanner::shapeFor(float midiNote, std::uint32_t generation) {
    // Far beyond any note, but keeps the rounding inside an integer's range.
    const long n = std::lround(std::clamp(midiNote, -1.0e6f, 1.0e6f));
    // C++ remainders keep the sign of the dividend, so 12 is added and the remainder taken again:
    // note -1 gives -1, then 11.
    const int k = static_cast<int>(((n % 12) + 12) % 12);
    FilamentShape s;
    // k % 3 and k % 4 together differ for all twelve pitch classes, so no two share both windA and
    // petals. Note 61 has k = 1 and gets windA 3, windB 3, petals 4.
    s.windA = static_cast<float>(k % 3 + 2);
    s.windB = k < 9 ? static_cast<float>(k / 3 + 3) : 3.0f;
    s.petals = static_cast<float>(k % 4 + 3);
    s.phase = 0.37f * static_cast<float>(generation % 17u) + 0.2f * static_cast<float>(k);
    return s;
}

// Different x and y frequencies keep the path from being a plain circle, and neither axis strays
// more than driftAmp from the slot's anchor. The slot must be 0 to 3, as it indexes the style
// arrays unchecked.
std::array<float, 2> FilamentsPlanner::orbitAnchor(int slot, float phase, float t) const {
    const auto& a = style_.anchors[static_cast<std::size_t>(slot)];
    const auto& f = style_.driftFreq[static_cast<std::size_t>(slot)];
    return {a[0] + style_.driftAmp * std::sin(kTwoPi * f[0] * t + phase),
            a[1] + style_.driftAmp * std::cos(1.3f * phase + kTwoPi * f[1] * t)};
}

void FilamentsPlanner::updateVoices(const VizFrameInput& frame, float time) {
    for (const auto& voice : frame.voices) {
        if (voice.slot < 0 || voice.slot > 3) continue;
        // Rounding a NaN note is undefined and a NaN energy would stick: such a voice is skipped.
        if (!std::isfinite(voice.midiNote) || !std::isfinite(voice.energy)) continue;
        const int s = static_cast<int>(voice.slot);
        FilamentAgent& agent = agents_[static_cast<std::size_t>(s)];
        if (voice.generation != agent.generation) {
            // The maximum generation marks an agent that has followed no note yet, so the first
            // note leaves no ghost.
            if (agent.generation != std::numeric_limits<std::uint32_t>::max() &&
                agent.energy > style_.ghostSpawnMin) {
                if (ghosts_.size() >= style_.maxGhosts) ghosts_.erase(ghosts_.begin());
                // This must run before the shape is replaced below: the ghost takes the old shape
                // and the place the old strand has right now.
                ghosts_.push_back({style_.tints[static_cast<std::size_t>(s)],
                                   orbitAnchor(s, agent.shape.phase, time), agent.shape,
                                   style_.spins[static_cast<std::size_t>(s)], agent.energy});
            }
            agent.shape = shapeFor(voice.midiNote, voice.generation);
            agent.generation = voice.generation;
        }
        const float v = voice.energy;
        // A fixed share of the gap is closed per call: rising from 0 towards 1 gives 0.3, then
        // 0.51. Energy carries over to a new note, and a slot absent from the frame's voices keeps
        // its value.
        agent.energy += (v - agent.energy) * (v > agent.energy ? style_.attack : style_.release);
    }
}

void FilamentsPlanner::drawStrand(const Strand& strand, const VizFrameInput& frame) {
    // Sizes below 1 or not finite become 1, so the aspect division never meets a zero or a NaN.
    const double w = std::isfinite(drawableSize_.width) ? std::max(drawableSize_.width, 1.0) : 1.0;
    const double ht = std::isfinite(drawableSize_.height) ? std::max(drawableSize_.height, 1.0) : 1.0;
    const bool touchFinite = std::isfinite(frame.touch.uv.first) && std::isfinite(frame.touch.uv.second);
    FilamentU u;
    std::copy(strand.tint.begin(), strand.tint.end(), u.tint);
    u.anchor[0] = strand.anchor[0];
    u.anchor[1] = strand.anchor[1];
    u.touch[0] = touchFinite ? 2.0f * frame.touch.uv.first - 1.0f : 0.0f;
    u.touch[1] = touchFinite ? 1.0f - 2.0f * frame.touch.uv.second : 0.0f;
    u.radius = strand.radius;
    u.windA = strand.shape.windA;
    u.windB = strand.shape.windB;
    u.spin = strand.spin;
    u.phase = strand.shape.phase;
    u.petals = strand.shape.petals;
    u.curl = strand.curl;
    u.time = frameTime(frame);
    u.aspect = static_cast<float>(w / ht);
    u.touchActive = strand.touchActive;
    u.samples = style_.samples;
    u.width = style_.broadWidth;
    u.alpha = style_.broadAlpha * strand.alphaScale;
    // push_back copies the record, so u can be reused with the core's width and alpha for the
    // second draw.
    draws_.push_back(u);
    u.width = style_.coreWidth;
    u.alpha = style_.coreAlpha * strand.alphaScale;
    draws_.push_back(u);
}

const std::vector<FilamentU>& FilamentsPlanner::plan(const VizFrameInput& frame) {
    const float time = frameTime(frame);
    // Capping the step at 1/30 s keeps a stall from making ghosts jump or vanish at once.
    const float dt = std::max(0.0f, std::min(vizFiniteDt(frame.dt), 1.0f / 30.0f));
    updateVoices(frame, time);

    const float k = std::exp(-dt / style_.ghostDecayTau);
    for (auto& g : ghosts_) {
        g.energy *= k;
        // Sideways motion is proportional to x, so ghosts spread away from the centre line while
        // sinking at a constant rate.
        g.anchor[0] += g.anchor[0] * style_.ghostSpread * dt;
        g.anchor[1] -= style_.ghostSink * dt;
    }
    std::erase_if(ghosts_, [&](const FilamentGhost& g) { return g.energy < style_.minEnergy; });

    const float bedTarget = frame.patch.parallelMode > 0 ? 0.6f : 0.0f;
    // From zero, the first frame in parallel mode gives 0.6 * 0.04 = 0.024, already above the 0.02
    // drawing threshold below.
    bedEnergy_ += (bedTarget - bedEnergy_) * 0.04f;

    draws_.clear();
    const float touchActive = frame.touch.active ? 1.0f : 0.0f;
    if (bedEnergy_ > 0.02f)
        drawStrand({{0.35f, 0.45f, 0.8f, 1.0f},
                    {0, 0},
                    0.78f,
                    {1, 1, 2, 0.6f},
                    0.04f,
                    1.6f * style_.curl,
                    touchActive,
                    bedEnergy_},
                   frame);
    for (const auto& g : ghosts_) {
        const float e = std::min(g.energy, 1.0f);
        // Ghosts pass 0 for touchActive, so a finger is reported only to the bed and the live
        // strands.
        drawStrand({g.color, g.anchor, style_.baseRadius + style_.energyRadius * e, g.shape, g.spin,
                    style_.curl, 0.0f, style_.ghostAlpha * e},
                   frame);
    }
    for (int s = 0; s < 4; ++s) {
        const FilamentAgent& agent = agents_[static_cast<std::size_t>(s)];
        if (agent.energy <= style_.minEnergy) continue;
        // Energy above 1 adds no size or light: the radius runs from about 0.16 to 0.36, with 0.26
        // at energy 0.5.
        const float e = std::min(agent.energy, 1.0f);
        drawStrand({style_.tints[static_cast<std::size_t>(s)], orbitAnchor(s, agent.shape.phase, time),
                    style_.baseRadius + style_.energyRadius * e, agent.shape,
                    style_.spins[static_cast<std::size_t>(s)], style_.curl, touchActive, e},
                   frame);
    }
    return draws_;
}

} // namespace MirelumeApp
