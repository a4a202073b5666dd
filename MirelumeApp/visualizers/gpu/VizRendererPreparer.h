#pragma once
// Builds skins' renderers away from the host's thread. On a thread of its own, each request runs
// the shader preflight, builds the renderer with its pipelines and draws one first frame, all on a
// GPU device of its own that shares its objects with the host's device. The driver compiles and
// links the skin's shaders there (and llvmpipe generates their code at the first draw), which for
// the fluid skins takes seconds; the host's thread meanwhile keeps its frames and events. A
// finished renderer comes back with its device and pipeline cache and is used on the host's thread
// only from then on. The default shader library is compiled by the first request, on this thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gpu/Gpu.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VizTypes.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class VizShaderCheck;

class VizRendererPreparer {
public:
    // How much lower the preparer's thread runs than the editor's.
    static constexpr int kNiceness = 5;

    using RendererFactory = std::function<std::unique_ptr<VizRenderer>(
        OrvaneKit::VisualizerSkinID, gpu::Device&, VizPipelineCache&, gpu::PixelFormat,
        std::optional<std::uint64_t>)>;
    using LibrarySource = std::function<std::shared_ptr<gpu::Library>(gpu::Device&)>;

    struct Setup {
        RendererFactory factory; // none: VizRendererFactory::make
        LibrarySource library;   // none: the program's own (VizMetalLibrary::make)
        std::optional<std::uint64_t> replaySeed;
        gpu::PixelFormat pixelFormat = gpu::PixelFormat::bgra8Unorm;
    };

    struct Prepared {
        OrvaneKit::VisualizerSkinID skin = OrvaneKit::VisualizerSkinID::cloud;
        VizSize drawableSize;
        OrvaneKit::VizQuality quality = OrvaneKit::VizQuality::high;
        // Declared in this order so that the renderer goes before its cache and its device.
        std::unique_ptr<gpu::Device> device;
        std::unique_ptr<VizPipelineCache> cache;
        std::unique_ptr<VizRenderer> renderer;
        // Without a renderer: why. A failed preflight carries its message; no device or no library
        // at all means no skin can be drawn.
        enum class Failure { none, preflight, buildFailed, noDevice, noLibrary };
        Failure failure = Failure::none;
        std::string message;
    };

    // `host` is the device the renderers will draw with; it must outlive the preparer.
    VizRendererPreparer(gpu::Device& host, Setup setup);
    // Waits for the request in hand; nothing is handed over afterwards.
    ~VizRendererPreparer();
    VizRendererPreparer(const VizRendererPreparer&) = delete;
    VizRendererPreparer& operator=(const VizRendererPreparer&) = delete;

    // Asks for the skin at this size and quality. Nothing when that skin is already asked for or in
    // hand; a different request that has not started yet is replaced.
    void request(OrvaneKit::VisualizerSkinID skin, VizSize drawableSize, OrvaneKit::VizQuality quality);
    // The oldest finished request, once.
    std::unique_ptr<Prepared> take();
    // Whether a request is waiting, in hand or finished and not taken.
    bool busy() const;
    // How many shader preflights ran (a skin that passed is not checked again).
    long long preflightRuns() const;

private:
    struct Request {
        OrvaneKit::VisualizerSkinID skin;
        VizSize drawableSize;
        OrvaneKit::VizQuality quality;
    };
    void run();
    std::unique_ptr<Prepared> prepare(const Request& request);
    void warmUp(Prepared& prepared);

    gpu::Device& host_;
    Setup setup_;
    // Used by the preparer's thread only.
    std::unique_ptr<gpu::Device> compileDevice_;
    std::shared_ptr<gpu::Library> library_;
    bool libraryAttempted_ = false;
    std::unique_ptr<VizShaderCheck> check_;
    std::set<OrvaneKit::VisualizerSkinID> passed_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    std::optional<OrvaneKit::VisualizerSkinID> inHand_;
    std::unique_ptr<Prepared> finished_;
    long long preflightRuns_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace MirelumeApp
