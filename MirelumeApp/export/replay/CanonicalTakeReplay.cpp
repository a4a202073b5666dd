/*
 * Replays a recorded take through an offscreen renderer and reports how the skin fared. render()
 * reads the file frame by frame, has reconstruct() turn each recorded frame into renderer input,
 * times the drawing, counts failed and uniform pictures and passes each drawn picture to the
 * handler. Time comes from the frame's index and not from a clock, and the renderer is seeded
 * before the first frame. SkinRenderReport::summary() then puts the counts into one line, with the
 * gravest finding first.
 */
#include "export/replay/CanonicalTakeReplay.h"

namespace MirelumeApp {

namespace {

std::vector<VizFloatPair> pairs(const std::vector<OrvaneKit::WireStereoSample>& samples) {
    std::vector<VizFloatPair> out;
    out.reserve(samples.size());
    for (const auto& s : samples) out.push_back({s.left, s.right});
    return out;
}

// Copies the patch values that the recording supplies. The delay values and the exciter chain are
// not read from it: they get the same fixed state on each frame, with a delay mix of 0.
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

// Depends on its arguments alone; time, step and sizes come from the caller, not from the recorded
// frame.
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
    // A frame may come without scopes; the scope fields and the feedback level then keep the
    // defaults of a new VizFrameInput. Only master and dry are stereo samples that need converting
    // to pairs.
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

// ---- the canonical replay ----

#include <chrono>

#include "OrvaneKit/recording/VizRecordingFile.h"
#include "export/replay/SSIM.h"

namespace MirelumeApp {

// The order of the tests matters. Without its own renderer, good-looking frames would prove
// nothing about this skin, so that comes before any count. Failed frames come next: 3 failed and
// 97 rendered read "3 of 100 frames failed to render".
std::string SkinRenderReport::summary() const {
    const std::string name(OrvaneKit::rawValue(skinID));
    if (!resolvedItsOwnRenderer)
        return name +
               ": DID NOT RENDER \xE2\x80\x94 no renderer of its own; renderFrame would have silently drawn "
               "Cloud instead (missing shader function, or an unbuilt skin)";
    if (framesFailed >= 1)
        return name + ": INCOMPLETE \xE2\x80\x94 " + std::to_string(framesFailed) + " of " +
               std::to_string(framesFailed + framesRendered) + " frames failed to render";
    // Requires at least one rendered frame; otherwise a report of 0 rendered and 0 uniform would
    // match and claim that nothing was drawn.
    if (framesRendered > 0 && framesRendered == uniformFrames)
        return name + ": DREW NOTHING \xE2\x80\x94 all " + std::to_string(framesRendered) + " frames uniform";
    return name + ": rendered " + std::to_string(framesRendered) + " frames, " +
           std::to_string(uniformFrames) + " uniform";
}

std::string CanonicalTakeReplayError::description() const {
    switch (kind) {
        case Case::takeNotFound:
            return "canonical take not found at " + url.string();
        case Case::takeUnreadable:
            return "canonical take at " + url.string() + " could not be read: " + underlying;
        case Case::noFrames:
            // Leaves the switch for the last return, so the function also returns a text after the
            // switch.
            break;
    }
    return "canonical take at " + url.string() + " contains no complete frames";
}

CanonicalReplayResult CanonicalTakeReplay::render(const std::filesystem::path& takeAt,
                                                  OrvaneKit::VisualizerSkinID skin,
                                                  OffscreenFrameRenderer& renderer,
                                                  OrvaneKit::VizQuality quality,
                                                  const FrameHandler& handler) {
    // With an error code, exists() reports trouble by returning false instead of throwing, so a
    // path that cannot be examined is also reported as not found.
    std::error_code ignored;
    if (!std::filesystem::exists(takeAt, ignored))
        return CanonicalTakeReplayError{CanonicalTakeReplayError::Case::takeNotFound, takeAt, {}};
    renderer.prepareDeterministicReplay(deterministicSeed);
    SkinRenderReport report;
    report.skinID = skin;
    // Only noted here. A skin without its own renderer is still replayed and counted, and
    // summary() names the problem ahead of the counts.
    report.resolvedItsOwnRenderer = renderer.resolvesOwnRenderer(skin);
    auto opened = OrvaneKit::VizRecordingFile::Reader::open(takeAt);
    if (!opened)
        return CanonicalTakeReplayError{CanonicalTakeReplayError::Case::takeUnreadable, takeAt,
                                        opened.error().description()};
    auto& reader = *opened.value();
    if (reader.frameCount() < 1)
        return CanonicalTakeReplayError{CanonicalTakeReplayError::Case::noFrames, takeAt, {}};

    const VizSize size = renderer.resolution();
    // The view is half the drawable in each direction, as on a display with two pixels per point:
    // 1920 by 1080 pixels give a view of 960 by 540.
    const VizSize half{size.width / 2.0, size.height / 2.0};
    double totalMs = 0.0;
    std::int64_t attempts = 0;
    // The loop ends when the reader has no further record, not at frameCount(). The index also
    // advances past a failed frame, so later frames keep their own time and handler index.
    for (std::int64_t i = 0;; ++i) {
        const auto record = reader.next();
        if (!record) break;
        const VizFrameInput input =
            reconstruct(*record, static_cast<double>(i) / frameRate, 1.0f / 30.0f, size, half, quality);
        // The clock covers renderFrame() alone, without reading or rebuilding the frame. A steady
        // clock cannot jump when the system time is changed.
        const auto start = std::chrono::steady_clock::now();
        auto picture = renderer.renderFrame(input, skin);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Failed attempts are timed as well, which is why the mean divides by attempts: 10 ms for
        // a drawn frame and 20 ms for a failed one give 15 ms.
        totalMs += ms;
        ++attempts;
        report.frameTimeMaxMs = std::max(report.frameTimeMaxMs, ms);
        if (!picture) {
            ++report.framesFailed;
            continue;
        }
        ++report.framesRendered;
        // A uniform picture still counts as rendered and still goes to the handler. If no
        // statistics can be had, the frame is not counted as uniform.
        if (const auto statistics = SSIM::frameStatistics(SSIM::viewOf(*picture));
            statistics && statistics->isUniform())
            ++report.uniformFrames;
        // The handler sees drawn frames only. A failure it returns ends the replay at once, and
        // the caller gets that error in place of the report gathered so far.
        if (handler)
            if (auto failure = handler(i, picture)) return CanonicalReplayHandlerError{*failure};
    }
    // With no attempts the mean is 0 instead of a division by zero.
    report.frameTimeMeanMs = attempts ? totalMs / static_cast<double>(attempts) : 0.0;
    return report;
}

} // namespace MirelumeApp
