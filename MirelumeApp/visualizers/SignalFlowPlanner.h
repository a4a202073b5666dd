#pragma once
// The signal-flow skin apart from the GPU: the schematic's layout, the activity envelopes, the
// swinging exciter bell, the crawling dashes and travelling pulses on the wires, every block's
// drawing and the captions, written per frame into three vertex arrays of 32-byte records and a
// frame plan of (at most) three draws. Nothing in it is random, so a replay of the same frames
// plans the same bytes.
#include "OrvaneKit/Simulations/SignalFlowLayout.h"
#include "OrvaneKit/Simulations/SignalFlowPulses.h"
#include "visualizers/SignalFlowLabelAtlas.h"
#include "visualizers/VizFrameInput.h"
#include "visualizers/VizFramePlan.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace MirelumeApp {

using SFColor = std::array<float, 4>; // straight RGBA

namespace SFPalette {
inline constexpr SFColor bg{0.027f, 0.043f, 0.07f, 1};
inline constexpr SFColor line{0.192f, 0.275f, 0.373f, 1};
inline constexpr SFColor ice{0.549f, 0.839f, 1, 1};
inline constexpr SFColor teal{0.22f, 0.776f, 0.776f, 1};
inline constexpr SFColor amber{1, 0.694f, 0.306f, 1};
inline constexpr SFColor green{0.49f, 0.941f, 0.651f, 1};
inline constexpr SFColor violet{0.718f, 0.612f, 1, 1};
inline constexpr SFColor verb{0.435f, 0.659f, 0.863f, 1};
inline constexpr SFColor ink{0.91f, 0.953f, 1, 1};
} // namespace SFPalette

// The GPU records, 32 bytes each, copied byte for byte into the buffers.
struct SFVertex {
    std::array<float, 2> pos{}; // pixels, origin top-left, y down
    std::array<float, 2> pad{};
    SFColor color{};
    bool operator==(const SFVertex&) const = default;
};
struct SFPointVertex {
    std::array<float, 2> pos{}; // centre of the glow
    float size = 0;             // diameter in pixels
    float pad = 0;
    SFColor color{};
    bool operator==(const SFPointVertex&) const = default;
};
struct SFTexVertex {
    std::array<float, 2> pos{};
    std::array<float, 2> uv{}; // atlas units, v = 0 at the top row
    SFColor color{};
    bool operator==(const SFTexVertex&) const = default;
};
static_assert(sizeof(SFVertex) == 32 && sizeof(SFPointVertex) == 32 && sizeof(SFTexVertex) == 32);

// Smoothed activity of each stage; all but noteKick stay within 0 … 1.
struct SFEnvelopes {
    float exc = 0, resA = 0, resB = 0, cloud = 0, delay = 0, verb = 0, fb = 0, touch = 0, bDrive = 0, bus = 0,
          noteKick = 0;
    bool operator==(const SFEnvelopes&) const = default;

    // One frame's follow toward the frame's levels (non-finite inputs count as silence).
    void step(const VizFrameInput& frame, float dt);
};

struct SFWireStyle {
    SFColor color{};
    float intensity = 0;
    bool operator==(const SFWireStyle&) const = default;
};

class SignalFlowPlanner {
public:
    // Names of the renderer's objects in the plans.
    static constexpr const char* lineBuffer = "sf_lines";
    static constexpr const char* pointBuffer = "sf_points";
    static constexpr const char* texBuffer = "sf_labels";
    static constexpr const char* linePipeline = "sf_line";
    static constexpr const char* pointPipeline = "sf_point";
    static constexpr const char* texPipeline = "sf_tex";
    static constexpr const char* atlasTexture = "sf_atlas";
    static constexpr const char* atlasSampler = "sf_atlas_linear";
    static constexpr float bellOmega = 40.840702f; // 2π × 6.5 Hz

    // The caption atlas as built for the renderer; none draws no captions.
    explicit SignalFlowPlanner(std::optional<SignalFlowAtlasImage> atlas);

    void drawableSizeWillChange(VizSize size);
    // Every reason alike: the running pulses go; envelopes, bell and layout stay.
    void reset();
    const VizFramePlan& encode(const VizFrameInput& frame);

    // ---- state, for the GPU side and tests ----
    const std::optional<SignalFlowAtlasImage>& atlas() const { return atlas_; }
    const OrvaneKit::SignalFlowLayout& layout() const { return layout_; }
    const std::map<OrvaneKit::WireID, float>& wireLengths() const { return wireLengths_; }
    const OrvaneKit::SignalFlowPulses& pulses() const { return pulses_; }
    OrvaneKit::SignalFlowPulses& pulses() { return pulses_; }
    const SFEnvelopes& env() const { return env_; }
    SFEnvelopes& env() { return env_; }
    float bellAngle() const { return bellAngle_; }
    float bellVel() const { return bellVel_; }
    double lastTime() const { return lastTime_; }
    double lastOnsetTime() const { return lastOnsetTime_; }
    const std::vector<SFVertex>& lineVerts() const { return lineVerts_; }
    const std::vector<SFPointVertex>& pointVerts() const { return pointVerts_; }
    const std::vector<SFTexVertex>& texVerts() const { return texVerts_; }
    const std::map<OrvaneKit::WireID, SFWireStyle>& wireStyles() const { return styles_; }
    const VizFramePlan& plan() const { return plan_; }

    // ---- the drawing primitives (the vertex arrays are emptied by encode) ----
    void clearVertices();
    // A triangle strip of two vertices per point, joined to the strip so far.
    void ribbon(std::span<const OrvaneKit::Point2> points, float width, SFColor color);
    // One quad cut from the atlas, scaled and centred at `at`; nothing when the caption is missing.
    void label(std::string_view text, OrvaneKit::Point2 at, float scale, SFColor color);
    void glow(OrvaneKit::Point2 at, float size, SFColor color);

    // The crawling dashes of one wire at a time (arc-length phase in pixels).
    void drawDashes(const OrvaneKit::SignalFlowLayout::Wire& wire, double now, bool feedback,
                    SFWireStyle style);
    // The comet of one streak.
    void drawStreak(const OrvaneKit::Streak& streak, const OrvaneKit::SignalFlowLayout::Wire& wire,
                    double now);

    // ---- the block drawings ----
    void drawBell(const OrvaneKit::SignalFlowLayout::Node& node);
    void drawTouch(const OrvaneKit::SignalFlowLayout::Node& node, const VizFrameInput& frame,
                   std::string_view caption);
    void drawRing(const OrvaneKit::SignalFlowLayout::Node& node, std::span<const float> window,
                  float glowLevel);
    void drawCloud(const OrvaneKit::SignalFlowLayout::Node& node, const VizFrameInput& frame);
    void drawDelay(const OrvaneKit::SignalFlowLayout::Node& node, const VizFrameInput& frame);
    void drawMist(const OrvaneKit::SignalFlowLayout::Node& node, const VizFrameInput& frame);
    void drawSaturator(const OrvaneKit::SignalFlowLayout::Node& node);
    void drawOut(const OrvaneKit::SignalFlowLayout::Node& node);
    void drawChain(const VizExciterChain& chain, const VizFrameInput& frame);
    void drawMix(const OrvaneKit::SignalFlowLayout::Node& node, const VizExciterChain& chain);
    void drawEnvelope(const OrvaneKit::SignalFlowLayout::Node& node, const VizExciterChain& chain,
                      float level, double now);
    void drawFilter(const OrvaneKit::SignalFlowLayout::Node& node, const VizExciterChain& chain,
                    float brightness, float level);

    // The wire styles of a frame (classic wires, then the chain's when there is one).
    static std::map<OrvaneKit::WireID, SFWireStyle>
    wireStylesFor(const SFEnvelopes& env, const VizPatchState& patch, const VizExciterChain* chain);
    // The single-precision sine hash the drawings place their particles with.
    static float hash(float x);

private:
    void rebuildLayout(bool exciterChain);
    void rebuildWireLengths();
    void stepClock(double time, double& now, float& dt);
    void drawBlocks(const VizFrameInput& frame, const VizExciterChain* chain);
    void writePlan();

    std::optional<SignalFlowAtlasImage> atlas_;
    VizSize drawableSize_{1, 1};
    OrvaneKit::SignalFlowLayout layout_;
    std::map<OrvaneKit::WireID, float> wireLengths_;
    OrvaneKit::SignalFlowPulses pulses_;
    SFEnvelopes env_;
    float bellAngle_ = 0;
    float bellVel_ = 0;
    double lastTime_ = 0;
    double lastOnsetTime_ = -1e9;
    std::vector<SFVertex> lineVerts_;
    std::vector<SFPointVertex> pointVerts_;
    std::vector<SFTexVertex> texVerts_;
    std::map<OrvaneKit::WireID, SFWireStyle> styles_;
    VizFramePlan plan_;
};

} // namespace MirelumeApp
