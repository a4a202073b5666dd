#pragma once
// The visualizer host's frame road without the widget: one GPU device, the frame feed, the shader
// preflight, the pipeline cache and at most one live renderer, drawing each frame into an off-screen
// target that the view then shows. It decides when a renderer is built, resized, reset or torn
// down, which skins failed (for good) and what the placeholder says, and writes the diagnostics
// counters. Main thread only; with `prepareInBackground`, the shader library, the preflight and each
// new renderer with its first frame are made by a preparer on a thread of its own (the fluid skins'
// shaders take seconds to compile on a software rasteriser), and frames are not drawn meanwhile.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gpu/Gpu.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VizTypes.h"
#include "recording/QvRecordingSession.h"
#include "model/QvVizDiagnostics.h"
#include "model/QvVizFeedProbe.h"
#include "orvane.h"
#include "visualizers/QvVizFrameFeed.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"
#include "visualizers/gpu/VizRendererPreparer.h"
#include "visualizers/gpu/VizShaderCheck.h"

namespace MirelumeApp {

class QvVizHostCore {
public:
    static constexpr const char* kNoDevice = "Visualizer unavailable: no Metal device";
    static constexpr const char* kNoQueue = "Visualizer unavailable: no command queue";
    static constexpr const char* kNoLibrary = "Visualizer unavailable: no Metal library";
    static constexpr const char* kBuildFailed = "Visualizer unavailable: renderer failed to build";
    static constexpr const char* kUnavailablePrefix = "Visualizer unavailable: ";

    // Makes the GPU device; null means there is none.
    using DeviceSource = std::function<std::unique_ptr<gpu::Device>()>;
    // Where the diagnostics' feed probe line goes (standard output unless a test listens).
    using LineSink = std::function<void(const std::string&)>;
    // Builds a skin's renderer (the factory; tests hand in their own to watch the calls).
    using RendererFactory = std::function<std::unique_ptr<VizRenderer>(
        OrvaneKit::VisualizerSkinID, gpu::Device&, VizPipelineCache&, gpu::PixelFormat,
        std::optional<std::uint64_t>)>;

    // Makes the shader library the skins are built from; null means it did not compile.
    using LibrarySource = std::function<std::shared_ptr<gpu::Library>(gpu::Device&)>;

    struct Setup {
        OrvaneEngine* engine = nullptr;
        void* analysisBuffer = nullptr;
        DeviceSource device = [] { return gpu::Device::makeHeadless(); };
        // Counts the feed probe and prints its line (QV_VIZ_DIAG).
        bool feedProbe = false;
        LineSink probeSink;
        // Fixed renderer seeds, for pictures that replay; none takes fresh bytes per renderer.
        std::optional<std::uint64_t> replaySeed;
        RendererFactory factory; // none: VizRendererFactory::make
        LibrarySource library;   // none: the program's own (VizMetalLibrary::make)
        // Builds renderers away from this thread (the editor's hero); off: each is built in the
        // frame that first needs it.
        bool prepareInBackground = false;
    };

    // `now` is the media clock's reading at construction (the feed probe's window starts there).
    QvVizHostCore(Setup setup, QvVizDiagnostics& diagnostics, double now);
    ~QvVizHostCore();
    QvVizHostCore(const QvVizHostCore&) = delete;
    QvVizHostCore& operator=(const QvVizHostCore&) = delete;

    OrvaneKit::VisualizerSkinID skin() const { return skinID_; }
    // Switches skins: the old renderer goes at once, the new one is built by the next frame.
    void setSkin(OrvaneKit::VisualizerSkinID skin);

    // The text shown in place of the skin, if any: a fatal failure, or the current skin's failure.
    std::optional<std::string> placeholder() const;
    bool fatal() const { return fatalFailure_; }

    // One frame at the drawable's pixel size. False (and nothing drawn) when no frame was made: a
    // fatal failure, a side of at most one pixel, or the skin's renderer still being prepared. With a
    // renderer the frame is encoded (the touch fades afterwards through `touchDecay`); without one the target
    // is only cleared.
    struct FrameResult {
        bool drawn = false;
        std::optional<VizFrameInput> frame; // what the renderer encoded
    };
    FrameResult step(VizSize drawableSize, VizSize viewSize, OrvaneKit::VizQuality quality,
                     const VizTouchState& touch, double now);
    // Top row first, B, G, R, A bytes; the target's size is the last drawn frame's.
    bool readback(void* out, std::size_t bytesPerRow);
    int targetWidth() const { return target_ ? target_->width() : 0; }
    int targetHeight() const { return target_ ? target_->height() : 0; }

    bool preparesInBackground() const { return setup_.prepareInBackground; }
    // A new skin's renderer is being prepared in the background (the last picture stays shown).
    bool preparing() const { return preparing_; }

    QvVizFrameFeed& feed() { return feed_; }
    void setRecordingSession(std::shared_ptr<QvRecordingSession> session) { recording_ = std::move(session); }

    // Inspection, for tests and the diagnostics.
    gpu::Device* device() { return device_.get(); }
    const VizRenderer* activeRenderer() const { return renderer_.get(); }
    long long preflightRuns() const { return preparer_ ? preparer_->preflightRuns() : preflightRuns_; }
    std::size_t cachedPipelines() const {
        return cache_ ? cache_->computeCount() + cache_->renderCount() : 0;
    }
    const std::map<OrvaneKit::VisualizerSkinID, std::string>& failedSkins() const { return failedSkins_; }

private:
    VizRenderer* ensureRenderer(VizSize drawableSize, OrvaneKit::VizQuality quality);
    VizRenderer* adoptPrepared(VizSize drawableSize, OrvaneKit::VizQuality quality);
    void install(std::unique_ptr<VizRenderer> renderer, VizSize drawableSize, OrvaneKit::VizQuality quality);
    void syncGeometry(VizSize drawableSize, OrvaneKit::VizQuality quality);
    void failSkin(OrvaneKit::VisualizerSkinID skin, std::string message);
    void failFatally(std::string message);
    void tearDownRenderer();
    bool prepareTarget(int width, int height);
    // A prepared renderer draws through its own device (whose context compiled its passes' code
    // during the preparation); everything else through the host's.
    gpu::Device& drawDevice();

    Setup setup_;
    QvVizDiagnostics& diagnostics_;
    OrvaneKit::VisualizerSkinID skinID_ = OrvaneKit::VisualizerSkinID::cloud;
    std::shared_ptr<QvRecordingSession> recording_;
    QvVizFrameFeed feed_;
    QvVizFeedProbe feedProbe_;
    std::unique_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::Library> metalLibrary_;
    bool metalLibraryAttempted_ = false;
    std::unique_ptr<VizPipelineCache> cache_;
    std::unique_ptr<VizShaderCheck> preflight_;
    std::set<OrvaneKit::VisualizerSkinID> preflightPassed_;
    long long preflightRuns_ = 0;
    std::unique_ptr<VizRenderer> renderer_;
    // A prepared renderer's own device and cache, kept while it is the active one.
    std::unique_ptr<VizRendererPreparer::Prepared> preparedParts_;
    std::unique_ptr<VizRendererPreparer> preparer_;
    bool preparing_ = false;
    std::optional<OrvaneKit::VisualizerSkinID> activeRendererID_;
    VizSize lastNotifiedSize_{};
    std::optional<OrvaneKit::VizQuality> lastNotifiedQuality_;
    bool fatalFailure_ = false;
    std::optional<std::string> fatalMessage_;
    std::map<OrvaneKit::VisualizerSkinID, std::string> failedSkins_;
    std::unique_ptr<gpu::OffscreenTarget> target_;
    const gpu::Device* targetDevice_ = nullptr;
};

} // namespace MirelumeApp
