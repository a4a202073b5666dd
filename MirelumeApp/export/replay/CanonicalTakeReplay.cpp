#include "export/replay/CanonicalTakeReplay.h"

namespace MirelumeApp {

namespace {

std::vector<VizFloatPair> pairs(const std::vector<OrvaneKit::WireStereoSample>& samples) {
    std::vector<VizFloatPair> out;
    out.reserve(samples.size());
    for (const auto& s : samples) out.push_back({s.left, s.right});
    return out;
}

VizPatchState patchOf(const OrvaneKit::WirePatchState& wire) {
    VizPatchState patch;
    patch.resonatorModel = wire.resonatorModel;
    patch.structure = wire.structure;
    patch.brightness = wire.brightness;
    patch.damping = wire.damping;
    patch.position = wire.position;
    patch.bloom = wire.bloom;
    patch.textureMix = wire.textureMix;
    patch.cloudSize = wire.cloudSize;
    patch.cloudDensity = wire.cloudDensity;
    patch.cloudTexture = wire.cloudTexture;
    patch.cloudSpread = wire.cloudSpread;
    patch.cloudFeedback = wire.cloudFeedback;
    patch.reverbMix = wire.reverbMix;
    patch.reverbSize = wire.reverbSize;
    patch.reverbDamping = wire.reverbDamping;
    patch.reverbShimmer = wire.reverbShimmer;
    patch.parallelMode = wire.parallelMode;
    patch.freeze = wire.freeze;
    patch.delayMix = 0.0f;
    patch.delayTime = 0.5f;
    patch.delayFeedback = 0.5f;
    patch.delayPingPong = false;
    patch.delayTone = 0.5f;
    patch.exciterChain.reset();
    return patch;
}

} // namespace

VizFrameInput CanonicalTakeReplay::reconstruct(const OrvaneKit::VizWireFrame& frame, double time, float dt,
                                               VizSize drawableSize, VizSize viewSize,
                                               OrvaneKit::VizQuality quality) {
    VizFrameInput input;
    input.time = time;
    input.dt = dt;
    input.drawableSize = drawableSize;
    input.viewSize = viewSize;
    input.quality = quality;
    input.impulses = frame.impulses;
    input.heads = frame.heads;
    input.voices = frame.voices;
    input.noteOnsets.reserve(frame.noteOnsets.size());
    for (const auto& onset : frame.noteOnsets)
        input.noteOnsets.push_back({onset.slot, onset.midiNote, onset.velocity, onset.count});
    if (frame.scopes) {
        const auto& scopes = *frame.scopes;
        input.scope = pairs(scopes.master);
        input.scopeDry = pairs(scopes.dry);
        input.scopeExciter = scopes.exciter;
        input.scopeResA = scopes.resA;
        input.scopeResB = scopes.resB;
        input.scopeCloud = scopes.cloud;
        input.scopeReverb = scopes.reverb;
        input.feedbackLevel = scopes.feedbackLevel;
    }
    input.patch = patchOf(frame.patch);
    input.touch.active = frame.touch.active;
    input.touch.uv = {frame.touch.uv.x, frame.touch.uv.y};
    input.touch.delta = {frame.touch.delta.x, frame.touch.delta.y};
    input.touch.speed = frame.touch.speed;
    input.touch.strength = frame.touch.strength;
    input.touch.generation = frame.touch.generation;
    input.vocal = nullptr;
    return input;
}

} // namespace MirelumeApp
