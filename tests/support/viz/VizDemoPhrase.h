#pragma once
// The visualizer's road played end to end without a window: a real engine plays four notes, its
// output is pushed into an analysis ring, the frame feed builds each video frame, and the skin's
// renderer (from the factory, after the shader check) draws it off screen. Used by the
// end-to-end tests and the benchmarks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace viz_test {

struct DemoPhraseOptions {
    DemoPhraseOptions() = default;
    DemoPhraseOptions(OrvaneKit::VisualizerSkinID skin, int frames, int width, int height, std::uint64_t seed)
        : skin(skin), frames(frames), width(width), height(height), seed(seed) {}

    OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::cloud;
    int frames = 90;
    int width = 320;
    int height = 190;
    std::uint64_t seed = 7;
    // The quality the renderer is told and every frame carries.
    OrvaneKit::VizQuality quality = OrvaneKit::VizQuality::high;
    // The patch every frame shows instead of the feed's (an exciter chain, say).
    std::optional<MirelumeApp::VizPatchState> patch;
    // The pointer on the hero in each frame (by frame index); idle without one.
    std::function<MirelumeApp::VizTouchState(int)> touch;
    // Plays the gesture script through the product's pointer strum on the phrase's engine and
    // clock (frame k at k/60 s), instead of `touch`: press at frame 24 at (0.25, 0.30), drag on
    // frames 25-40 to (0.45, 0.40), release at 41; a tap at (0.75, 0.70), pressed at 70 and
    // released at 71.
    bool gestures = false;
    // The sung-voice link handed to every frame.
    std::shared_ptr<MirelumeApp::VizVocalLink> vocal;
    // The shader library's text in place of the program's (one lacking a skin's functions, say).
    std::optional<std::string> librarySource;
    // Builds the renderer in place of the factory (a skin the factory keeps from this device).
    std::function<std::unique_ptr<MirelumeApp::VizRenderer>(gpu::Device&, MirelumeApp::VizPipelineCache&)>
        build;
};

struct DemoPhraseResult {
    // The host's text when the skin cannot be drawn (then there is no picture).
    std::optional<std::string> unavailable;
    gpu_test::Picture picture;                          // the last frame
    std::vector<std::size_t> onsetCounts;               // per frame
    std::vector<bool> burstAt;                          // per frame: the cloud started a note burst
    std::vector<std::size_t> impulseCounts;             // per frame
    std::vector<float> firstImpulseX;                   // per frame, 0 without impulses
    std::shared_ptr<MirelumeApp::VizRenderer> renderer; // as the last frame left it
};

// `frameSink` (optional) sees each frame as the feed made it, before it is drawn (the canonical
// take records them).
using DemoFrameSink = std::function<void(int index, const MirelumeApp::VizFrameInput& frame)>;
DemoPhraseResult playDemoPhrase(gpu::Device& device, const DemoPhraseOptions& options,
                                const DemoFrameSink& frameSink = {});

} // namespace viz_test
