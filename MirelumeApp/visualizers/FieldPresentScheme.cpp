/*
 * Supplies the arithmetic and pass building blocks for skins that draw a field into a texture and
 * then present it. The number helpers turn frame input into bounded values, mostly by replacing
 * non-finite input before it can reach state that lasts across frames, such as BreathFollower and
 * Spring. FieldTextures decides when the field must be made again and calls the given maker for
 * it. The pass builders share one helper that describes a full-view triangle, so they differ only
 * in target and load action.
 */
#include "visualizers/FieldPresentScheme.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp::FieldPresent {

float stepDt(float frameDt) {
    if (!std::isfinite(frameDt) || frameDt < 0.0f) return 0.0f;
    return std::min(frameDt, maxStep);
}

float viewAspect(VizSize size) {
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    return static_cast<float>(w / h);
}

std::array<float, 2> aspectScale(float aspect) {
    // Written as a negated comparison so that NaN takes this branch too. Otherwise an aspect of 2
    // gives (1, 0.5) and one of 0.5 gives (0.5, 1).
    if (!(aspect >= 0.05f)) return {0.05f, 1.0f};
    return {std::min(aspect, 1.0f), std::min(1.0f / aspect, 1.0f)};
}

// Only ultra depends on the drawable: its longer side is held between 1024 and 2816, so 2560x1440
// gives 2560. The other qualities keep their edge when the window is resized.
int fieldEdge(OrvaneKit::VizQuality quality, VizSize drawable) {
    using Q = OrvaneKit::VizQuality;
    switch (quality) {
        case Q::low:
            return 256;
        case Q::medium:
            return 384;
        case Q::high:
            return 640;
        case Q::ultra:
            break;
    }
    const double w = std::isfinite(drawable.width) ? drawable.width : 1.0;
    const double h = std::isfinite(drawable.height) ? drawable.height : 1.0;
    // Clamped before the conversion, so no size reaches an out-of-range float-to-int cast.
    return static_cast<int>(std::clamp(std::trunc(std::max(w, h)), 1024.0, 2816.0));
}

std::string pipelineKey(std::string_view fragment) {
    // A name shorter than two characters gives an empty key instead of a length that wraps around.
    return std::string(fragment.substr(0, fragment.size() >= 2 ? fragment.size() - 2 : 0));
}

float periodicAngle(double time, double period) {
    if (!(period > 0.0) || !std::isfinite(time)) return 0.0f;
    // Reducing in double before narrowing keeps the angle smooth at large times. Time 25 with
    // period 10 leaves 5, half a turn; a negative time gives a negative angle.
    return static_cast<float>(2.0 * kPi * (std::fmod(time, period) / period));
}

float totalVoiceEnergy(const std::vector<OrvaneKit::VizVoice>& voices) {
    float sum = 0.0f;
    for (const auto& v : voices) sum += std::isfinite(v.energy) ? std::clamp(v.energy, 0.0f, 1.2f) : 0.0f;
    return std::min(sum, 1.6f);
}

std::vector<VizNoteOnset> finiteOnsets(const std::vector<VizNoteOnset>& onsets) {
    std::vector<VizNoteOnset> out;
    out.reserve(onsets.size());
    for (VizNoteOnset o : onsets) {
        if (!std::isfinite(o.midiNote)) continue;
        if (!std::isfinite(o.velocity)) o.velocity = 0.0f;
        out.push_back(o);
    }
    return out;
}

float sineHash(float x) {
    const float v = std::sin(x) * 43758.547f;
    // Subtracting the floor keeps the fraction positive for negative input as well: -2.25 becomes
    // 0.75.
    return v - std::floor(v);
}

void BreathFollower::follow(float energy, float dt, float tau) {
    // The exponential makes the result independent of how a span is cut into frames: at a steady
    // energy, two half steps land where one whole step does. With dt 0.05 and tau 0.5 about 9.5%
    // of the gap closes.
    env += (energy - env) * (1.0f - std::exp(-dt / std::max(tau, 0.0001f)));
}

float BreathFollower::level(float energyRef) const {
    return std::clamp(env / std::max(energyRef, 0.0001f), 0.0f, 1.0f);
}

void Spring::step(float target, float k, float damping, float dt) {
    velocity += (k * (target - value) - damping * velocity) * dt;
    // Moving by the old velocity instead would feed energy into a lightly damped spring.
    value += velocity * dt;
}

bool FieldTextures::ensure(OrvaneKit::VizQuality quality, VizSize drawable, const TextureMaker& make) {
    const int edge = fieldEdge(quality, drawable);
    // Compares with the requested edge, not the current one: after a fallback from 2560 to 640 the
    // two differ, and a test on the current edge would rebuild every frame.
    if (edge == requested && held) return false;
    requested = edge;
    // Cleared before the maker runs, as a failed maker leaves no textures. If nothing can be made,
    // held stays false and the next call tries again.
    held = false;
    current = 0;
    if (!make) return false;
    if (make(edge)) {
        held = true;
        current = edge;
    } else if (quality == OrvaneKit::VizQuality::ultra && make(ultraFallbackEdge)) {
        held = true;
        current = ultraFallbackEdge;
    }
    return held;
}

namespace {

// Nothing is bound to the vertex stage, so the pipeline's vertex function has to place the three
// vertices without a buffer.
VizPlanDraw fullViewTriangle(std::string pipeline, std::span<const std::uint8_t> record,
                             const std::vector<std::string>& textures) {
    VizPlanDraw draw;
    draw.pipeline = std::move(pipeline);
    draw.bindings.push_back(VizPlanBinding::ofBytes(VizPlanStage::fragment, 0, record));
    for (std::size_t i = 0; i < textures.size(); ++i)
        draw.bindings.push_back(
            VizPlanBinding::ofTexture(VizPlanStage::fragment, static_cast<int>(i), textures[i]));
    if (!textures.empty())
        draw.bindings.push_back(VizPlanBinding::ofSampler(VizPlanStage::fragment, 0, std::string(sampler)));
    draw.primitive = VizPlanPrimitive::triangle;
    draw.vertexStart = 0;
    draw.vertexCount = 3;
    return draw;
}

} // namespace

VizPlanPass offscreenPass(std::string target, std::string pipeline, std::span<const std::uint8_t> record,
                          const std::vector<std::string>& textures) {
    VizPlanPass pass;
    pass.target = std::move(target);
    // The old contents need not be loaded, because the triangle covers the whole target.
    pass.load = VizPlanLoad::dontCare;
    pass.draws.push_back(fullViewTriangle(std::move(pipeline), record, textures));
    return pass;
}

VizPlanPass presentPass(std::string pipeline, std::span<const std::uint8_t> record,
                        const std::vector<std::string>& textures) {
    VizPlanPass pass;
    // An empty target name stands for the host's drawable.
    pass.target.clear();
    pass.load = VizPlanLoad::load; // the host's own attachment, as it set it up
    pass.draws.push_back(fullViewTriangle(std::move(pipeline), record, textures));
    return pass;
}

// The pass has no draws; its load action does all the work.
VizPlanPass clearPass(std::string target) {
    VizPlanPass pass;
    pass.target = std::move(target);
    pass.load = VizPlanLoad::clear;
    pass.clearColor = {0, 0, 0, 0};
    return pass;
}

} // namespace MirelumeApp::FieldPresent
