/*
 * Runs a fixed phrase frame by frame at 60 frames a second and gathers what each frame held and
 * how the last one looked. Everything that can fail (shader check, renderer, target) comes first
 * and returns early with a text in unavailable. After that each frame goes in a strict order:
 * pointer and note events, audio into the ring, the feed's frame, overrides, the sink, drawing,
 * then the decay of the gesture. Audio, pointer and frame times all derive from the frame index,
 * never from a real clock.
 */
#include "VizDemoPhrase.h"

#include <array>
#include <memory>

#include "model/QvVizPointerStrum.h"
#include "orvane.h"
#include "telemetry/StereoPushBuffer.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

namespace viz_test {

using namespace MirelumeApp;

namespace {

// The engine draws from a process-wide random generator and seeds its grain cloud freshly per
// instance; both are fixed here so that a phrase replays sample for sample.
struct EngineHandle {
    EngineHandle() {
        // Seeded before the engine exists, so that any draw made during creation is already fixed;
        // the cloud's seed needs the handle and follows.
        orve_debug_seed_dsp_rng_for_test(1);
        e = orve_create(512, 48000);
        orve_set_cloud_seed_deterministic(e, true);
    }
    ~EngineHandle() { orve_destroy(e); }
    OrvaneEngine* e = nullptr;
};

struct NoteEvent {
    int frame;
    int note;
};
// Notes start 20 frames apart and last kNoteFrames, so note 60 sounds from frame 0 and is released
// at frame 15, five frames before the next. The last release falls at frame 75, which a shorter
// run does not reach.
constexpr std::array<NoteEvent, 4> kNotes{{{0, 60}, {20, 64}, {40, 67}, {60, 72}}};
constexpr int kNoteFrames = 15;
// Two blocks make one video frame: 2 * 400 = 800 samples, which is 48000 / 60. Changing one of
// these numbers alone makes sound and picture drift apart.
constexpr int kBlock = 400;

// The gesture script's pointer events for frame k, before that frame is built.
void playGesture(QvVizPointerStrum& strum, int k) {
    if (k == 24) strum.press({0.25f, 0.30f});
    if (k >= 25 && k <= 40) {
        // Runs from 1/16 at frame 25 to 1 at frame 40; frame 32 gives 0.5 and so the point (0.35,
        // 0.35).
        const float t = static_cast<float>(k - 24) / 16.0f;
        strum.drag({0.25f + 0.20f * t, 0.30f + 0.10f * t});
    }
    if (k == 41) strum.release();
    if (k == 70) strum.press({0.75f, 0.70f});
    if (k == 71) strum.release();
}

} // namespace

DemoPhraseResult playDemoPhrase(gpu::Device& device, const DemoPhraseOptions& options,
                                const DemoFrameSink& frameSink) {
    DemoPhraseResult result;
    // Called twice, so the check and the pipeline cache each get a library of their own from the
    // same source.
    const auto library = [&] {
        return options.librarySource ? device.makeLibrary(*options.librarySource)
                                     : VizMetalLibrary::make(device);
    };
    VizShaderCheck check(device, library());
    if (auto message = check.check(options.skin)) {
        result.unavailable = "Visualizer unavailable: " + *message;
        return result;
    }
    VizPipelineCache cache(device, library());
    std::shared_ptr<VizRenderer> renderer;
    try {
        renderer = options.build ? options.build(device, cache)
                                 : VizRendererFactory::make(options.skin, device, cache,
                                                            gpu::PixelFormat::bgra8Unorm, options.seed);
    } catch (...) {
        // A direct build throws where the factory gives none; the result says the same.
    }
    // Reached when the factory returns null, and also when a direct build returns null or throws.
    if (!renderer) {
        result.unavailable = "Visualizer unavailable: renderer failed to build";
        return result;
    }
    gpu::OffscreenTarget target(device, options.width, options.height);
    if (!target.valid()) {
        result.unavailable = "no render target";
        return result;
    }
    const VizSize size{static_cast<double>(options.width), static_cast<double>(options.height)};
    renderer->drawableSizeWillChange(size, options.quality);
    renderer->reset(OrvaneKit::VizResetReason::selected);
    // Null for every skin but the cloud; burstAt then still gets its entry per frame, always
    // false.
    const auto* cloud = dynamic_cast<const CloudVizRenderer*>(renderer.get());

    // Declared before the feed and the strum, which are built on this engine, so that it is
    // destroyed after them.
    EngineHandle engine;
    auto ring = std::make_unique<qvviz::AnalysisPushBuffer>();
    QvVizFrameFeed feed(engine.e, ring.get());
    std::vector<float> left(kBlock), right(kBlock);
    int clockFrame = 0;
    // The clock reads clockFrame by reference, so the loop must set it before it plays a gesture.
    QvVizPointerStrum strum(engine.e, [&clockFrame] { return clockFrame / 60.0; });
    if (options.gestures) strum.pushExciter(options.skin);

    for (int k = 0; k < options.frames; ++k) {
        clockFrame = k;
        if (options.gestures) playGesture(strum, k);
        // Events come before the rendering, so a note that starts at frame k is already in that
        // frame's audio.
        for (const NoteEvent& n : kNotes) {
            if (n.frame == k) orve_note_on(engine.e, n.note, 100);
            if (n.frame + kNoteFrames == k) orve_note_off(engine.e, n.note);
        }
        for (int b = 0; b < 2; ++b) {
            orve_render(engine.e, nullptr, left.data(), right.data(), kBlock);
            ring->push(left.data(), right.data(), kBlock);
        }
        const double now = k / 60.0;
        // The gesture script wins over options.touch when both are set.
        const VizTouchState touch = options.gestures ? strum.touch()
                                    : options.touch  ? options.touch(k)
                                                     : VizTouchState::idle;
        VizFrameInput frame = feed.makeFrame(options.quality, size, size, touch, now);
        // Overrides are applied ahead of the sink, so recorded frames carry them too.
        if (options.patch) frame.patch = *options.patch;
        if (options.vocal) frame.vocal = options.vocal;
        if (frameSink) frameSink(k, frame);
        result.onsetCounts.push_back(frame.noteOnsets.size());
        result.impulseCounts.push_back(frame.impulses.size());
        result.firstImpulseX.push_back(frame.impulses.empty() ? 0.0f : frame.impulses.front().position.x);

        auto commands = device.makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target.texture(),
                                    0,
                                    gpu::LoadAction::clear,
                                    gpu::StoreAction::store,
                                    {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
        renderer->encode(*commands, pass, frame);
        commands->commit();
        // Waiting here keeps frames from overlapping on the one shared target and has the last one
        // finished before readback.
        commands->waitUntilCompleted();
        // Exact equality is meant: the entry is true only when the planner's last burst bears this
        // very frame's time.
        result.burstAt.push_back(cloud != nullptr && cloud->planner().burstLastNoteAt() == frame.time);
        if (options.gestures) strum.decay(frame.dt);
    }
    result.picture.width = options.width;
    result.picture.height = options.height;
    result.picture.bgra = target.readback();
    result.renderer = std::move(renderer);
    return result;
}

} // namespace viz_test
