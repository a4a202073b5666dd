#pragma once
// Replaying recorded visualizer frames: the one conversion of a recorded wire frame into the
// renderers' frame input, shared by the video export and the canonical take replay.
//
// The canonical take replay checks that a skin really draws: a reference take replayed through one
// skin off screen at a fixed size, frame rate and seed, reporting frames rendered, failed and flat,
// whether the skin had a renderer of its own, and the frame times. Nothing in the editor calls it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneKit/VisualizerSkinID.h"
#include "OrvaneKit/viz/VizWireFrame.h"
#include "export/replay/OffscreenFrameRenderer.h"
#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

struct SkinRenderReport {
    OrvaneKit::VisualizerSkinID skinID = OrvaneKit::VisualizerSkinID::cloud;
    std::int64_t framesRendered = 0;
    std::int64_t framesFailed = 0;
    std::int64_t uniformFrames = 0;
    bool resolvedItsOwnRenderer = false;
    double frameTimeMeanMs = 0.0;
    double frameTimeMaxMs = 0.0;
    bool operator==(const SkinRenderReport&) const = default;

    bool didGenuinelyRender() const {
        return resolvedItsOwnRenderer && framesFailed == 0 && framesRendered > 0 &&
               uniformFrames < framesRendered;
    }
    // "inkCherry: rendered 90 frames, 0 uniform", or what went wrong.
    std::string summary() const;
};

struct CanonicalTakeReplayError {
    enum class Case { takeNotFound, takeUnreadable, noFrames };
    Case kind = Case::takeNotFound;
    std::filesystem::path url;
    std::string underlying; // with takeUnreadable
    bool operator==(const CanonicalTakeReplayError&) const = default;
    std::string description() const;
};

// The handler's own failure, passed on as it gave it.
struct CanonicalReplayHandlerError {
    std::string description;
    bool operator==(const CanonicalReplayHandlerError&) const = default;
};

using CanonicalReplayResult =
    std::variant<SkinRenderReport, CanonicalTakeReplayError, CanonicalReplayHandlerError>;

struct CanonicalTakeReplay {
    static constexpr int renderWidth = 512;
    static constexpr int renderHeight = 512;
    static constexpr double frameRate = 30.0;
    static constexpr std::uint64_t deterministicSeed = 60234465492667309ull; // 0xD5FEED5EED0BAD

    // Called with each rendered picture; a text stops the replay and is passed on.
    using FrameHandler = std::function<std::optional<std::string>(
        std::int64_t index, const std::shared_ptr<media::BgraPicture>&)>;

    // Replays every record of the take at `takeAt` through `skin` with `renderer` (prepared with
    // the fixed seed), record i at i/30 s with steps of 1/30 s.
    static CanonicalReplayResult render(const std::filesystem::path& takeAt, OrvaneKit::VisualizerSkinID skin,
                                        OffscreenFrameRenderer& renderer, OrvaneKit::VizQuality quality,
                                        const FrameHandler& handler = {});

    // The frame at `time` with step `dt`: its lists copied, its scope block spread over the seven
    // scope fields (all empty, feedback 0, without one), its patch widened with the delay at rest
    // (the wire carries no delay state) and no exciter chain, its touch copied, no vocal link.
    static VizFrameInput reconstruct(const OrvaneKit::VizWireFrame& frame, double time, float dt,
                                     VizSize drawableSize, VizSize viewSize, OrvaneKit::VizQuality quality);
};

} // namespace MirelumeApp
